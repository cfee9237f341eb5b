#include "modInscricaoEstadual.h"

#include <initializer_list>

namespace
{

using Pesos = std::initializer_list<int>;

int dig(const QString& t, int i)
{
    return t.at(i).unicode() - u'0';
}

// Sum of the digits of `t` from position `inicio` times the weights, left to right.
int soma(const QString& t, Pesos pesos, int inicio = 0)
{
    int s = 0;
    int i = inicio;
    for (int p : pesos)
        s += dig(t, i++) * p;
    return s;
}

// Weights n, n-1, ..., 2 over the first n-1 digits: the most common rule.
int somaDecrescente(const QString& t, int n, int inicio = 0)
{
    int s = 0;
    for (int p = n; p >= 2; --p)
        s += dig(t, inicio + n - p) * p;
    return s;
}

// Rest below 2 gives 0, otherwise 11 minus the rest (the same as "11 - rest, 10 and 11
// become 0").
int modulo11(int s)
{
    const int r = s % 11;
    return r < 2 ? 0 : 11 - r;
}

// 11 minus the rest, with 10 and 11 taken as 0 and 1.
int modulo11Menos10(int s)
{
    const int d = 11 - s % 11;
    return d >= 10 ? d - 10 : d;
}

int modulo10(int s)
{
    const int r = s % 10;
    return r == 0 ? 0 : 10 - r;
}

bool confere(const QString& t, int posicao, int digito)
{
    return dig(t, posicao) == digito;
}

// Applies a mask of '9' (one digit each) and punctuation.
QString mascara(const QString& t, const char* forma)
{
    QString saida;
    int i = 0;
    for (const char* c = forma; *c; ++c) {
        if (*c == '9')
            saida.append(i < t.size() ? t.at(i++) : QChar(u'?'));
        else
            saida.append(QLatin1Char(*c));
    }
    return saida;
}

bool somenteDigitos(const QString& t)
{
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return !t.isEmpty();
}

// Each check returns the mask of the number's form, or nullptr when it fails.
using Regra = const char* (*)(const QString&);

const char* ieAC(const QString& t)
{
    if (t.size() != 13 || !t.startsWith(QLatin1String("01")))
        return nullptr;
    if (!confere(t, 11, modulo11(soma(t, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))))
        return nullptr;
    if (!confere(t, 12, modulo11(soma(t, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))))
        return nullptr;
    return "99.999.999/999-99";
}

// Alagoas and Rio Grande do Norte: the sum times 10, modulo 11.
int moduloVezes10(int s)
{
    const int d = (s * 10) % 11;
    return d == 10 ? 0 : d;
}

const char* ieAL(const QString& t)
{
    if (t.size() != 9 || !t.startsWith(QLatin1String("24")))
        return nullptr;
    // Third digit: kind of company (normal, rural producer, substitute, street vendor,
    // micro-company).
    if (!QStringLiteral("03578").contains(t.at(2)))
        return nullptr;
    return confere(t, 8, moduloVezes10(somaDecrescente(t, 9))) ? "999999999" : nullptr;
}

const char* ieAP(const QString& t)
{
    if (t.size() != 9 || !t.startsWith(QLatin1String("03")))
        return nullptr;
    // The number without its check digit picks two constants by range.
    const int numero = t.left(8).toInt();
    int p = 0, d = 0;
    if (numero >= 3000001 && numero <= 3017000) {
        p = 5;
        d = 0;
    } else if (numero >= 3017001 && numero <= 3019022) {
        p = 9;
        d = 1;
    }
    int digito = 11 - (p + somaDecrescente(t, 9)) % 11;
    if (digito == 10)
        digito = 0;
    else if (digito == 11)
        digito = d;
    return confere(t, 8, digito) ? "999999999" : nullptr;
}

const char* ieAM(const QString& t)
{
    if (t.size() != 9)
        return nullptr;
    const int s = somaDecrescente(t, 9);
    int digito = s < 11 ? 11 - s : modulo11(s);
    if (digito >= 10)
        digito = 0;
    return confere(t, 8, digito) ? "99.999.999-9" : nullptr;
}

const char* ieBA(const QString& t)
{
    if (t.size() != 8 && t.size() != 9)
        return nullptr;
    // Without its two check digits the number has n digits. The second check digit
    // (the last) is worked out first; the digit that picks the modulus is the first for
    // 8-digit numbers and the second for 9-digit ones.
    const int n = int(t.size()) - 2;
    const QChar escolha = t.at(t.size() == 8 ? 0 : 1);
    const bool dez = QStringLiteral("0123458").contains(escolha);
    auto calcula = [dez](int s) { return dez ? modulo10(s) : modulo11(s); };
    const int d2 = calcula(somaDecrescente(t, n + 1));
    if (!confere(t, n + 1, d2))
        return nullptr;
    int s1 = 0;
    for (int i = 0; i < n; ++i)
        s1 += dig(t, i) * (n + 2 - i);
    s1 += d2 * 2;
    if (!confere(t, n, calcula(s1)))
        return nullptr;
    return t.size() == 8 ? "999999-99" : "9999999-99";
}

const char* ieCE(const QString& t)
{
    if (t.size() != 9)
        return nullptr;
    return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "99999999-9" : nullptr;
}

const char* ieDF(const QString& t)
{
    if (t.size() != 13 || !(t.startsWith(QLatin1String("07")) || t.startsWith(QLatin1String("08"))))
        return nullptr;
    if (!confere(t, 11, modulo11(soma(t, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))))
        return nullptr;
    if (!confere(t, 12, modulo11(soma(t, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))))
        return nullptr;
    return "99999999999-99";
}

const char* ieES(const QString& t)
{
    if (t.size() != 9)
        return nullptr;
    return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "999.999.99-9" : nullptr;
}

const char* ieGO(const QString& t)
{
    if (t.size() != 9)
        return nullptr;
    const int prefixo = t.left(2).toInt();
    if (prefixo != 10 && prefixo != 11 && prefixo != 15 && !(prefixo >= 20 && prefixo <= 29))
        return nullptr;
    const int numero = t.left(8).toInt();
    // One old number was issued with either final digit.
    if (numero == 11094402 && (t.at(8) == u'0' || t.at(8) == u'1'))
        return "99.999.999-9";
    const int r = somaDecrescente(t, 9) % 11;
    int digito;
    if (r == 0)
        digito = 0;
    else if (r == 1)
        digito = numero >= 10103105 && numero <= 10119997 ? 1 : 0;
    else
        digito = 11 - r;
    return confere(t, 8, digito) ? "99.999.999-9" : nullptr;
}

const char* ieMA(const QString& t)
{
    if (t.size() != 9 || !t.startsWith(QLatin1String("12")))
        return nullptr;
    return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "999999999" : nullptr;
}

const char* ieMT(const QString& t)
{
    if (t.size() != 11)
        return nullptr;
    return confere(t, 10, modulo11(soma(t, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))) ? "9999999999-9"
                                                                             : nullptr;
}

const char* ieMS(const QString& t)
{
    if (t.size() != 9 || !(t.startsWith(QLatin1String("28")) || t.startsWith(QLatin1String("50"))))
        return nullptr;
    return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "99999999-9" : nullptr;
}

const char* ieMG(const QString& t)
{
    if (t.size() != 13)
        return nullptr;
    // First digit: a zero goes in after the municipality code; weights 1 and 2 in turn;
    // the digits of the products are added; the digit completes the next ten.
    const QString igualado = t.left(3) + u'0' + t.mid(3, 8);
    int s = 0;
    for (int i = 0; i < 12; ++i) {
        const int produto = dig(igualado, i) * (i % 2 == 0 ? 1 : 2);
        s += produto / 10 + produto % 10;
    }
    if (!confere(t, 11, modulo10(s)))
        return nullptr;
    if (!confere(t, 12, modulo11(soma(t, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}))))
        return nullptr;
    return "999.999.999/9999";
}

const char* iePA(const QString& t)
{
    if (t.size() != 9 || !t.startsWith(QLatin1String("15")))
        return nullptr;
    return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "99-999999-9" : nullptr;
}

const char* iePB(const QString& t)
{
    if (t.size() != 9)
        return nullptr;
    return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "99999999-9" : nullptr;
}

const char* iePR(const QString& t)
{
    if (t.size() != 10)
        return nullptr;
    if (!confere(t, 8, modulo11(soma(t, {3, 2, 7, 6, 5, 4, 3, 2}))))
        return nullptr;
    if (!confere(t, 9, modulo11(soma(t, {4, 3, 2, 7, 6, 5, 4, 3, 2}))))
        return nullptr;
    return "99999999-99";
}

const char* iePE(const QString& t)
{
    if (t.size() == 9) {
        // Current form (e-Fisco): two check digits.
        if (!confere(t, 7, modulo11(somaDecrescente(t, 8))))
            return nullptr;
        if (!confere(t, 8, modulo11(somaDecrescente(t, 9))))
            return nullptr;
        return "9999999-99";
    }
    if (t.size() == 14) {
        // Older form, still printed on many documents.
        if (!confere(t, 13, modulo11Menos10(soma(t, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}))))
            return nullptr;
        return "99.9.999.9999999-9";
    }
    return nullptr;
}

const char* iePI(const QString& t)
{
    if (t.size() != 9)
        return nullptr;
    return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "999999999" : nullptr;
}

const char* ieRJ(const QString& t)
{
    if (t.size() != 8)
        return nullptr;
    return confere(t, 7, modulo11(soma(t, {2, 7, 6, 5, 4, 3, 2}))) ? "99.999.99-9" : nullptr;
}

const char* ieRN(const QString& t)
{
    if ((t.size() != 9 && t.size() != 10) || !t.startsWith(QLatin1String("20")))
        return nullptr;
    const int n = int(t.size());
    if (!confere(t, n - 1, moduloVezes10(somaDecrescente(t, n))))
        return nullptr;
    return n == 9 ? "99.999.999-9" : "99.9.999.999-9";
}

const char* ieRS(const QString& t)
{
    if (t.size() != 10)
        return nullptr;
    return confere(t, 9, modulo11(soma(t, {2, 9, 8, 7, 6, 5, 4, 3, 2}))) ? "999/9999999" : nullptr;
}

const char* ieRO(const QString& t)
{
    if (t.size() == 14) {
        if (!confere(t, 13, modulo11Menos10(soma(t, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))))
            return nullptr;
        return "9999999999999-9";
    }
    if (t.size() == 9) {
        // Form before August 2000: municipality, company number, one digit computed over
        // the company number only.
        if (!confere(t, 8, modulo11Menos10(soma(t, {6, 5, 4, 3, 2}, 3))))
            return nullptr;
        return "999.99999-9";
    }
    return nullptr;
}

const char* ieRR(const QString& t)
{
    if (t.size() != 9 || !t.startsWith(QLatin1String("24")))
        return nullptr;
    return confere(t, 8, soma(t, {1, 2, 3, 4, 5, 6, 7, 8}) % 9) ? "99999999-9" : nullptr;
}

const char* ieSC(const QString& t)
{
    if (t.size() != 9)
        return nullptr;
    return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "999.999.999" : nullptr;
}

// São Paulo: the rest modulo 11, of which only the last digit counts.
int restoSP(int s)
{
    return (s % 11) % 10;
}

const char* ieSP(const QString& t)
{
    if (t.size() == 13 && t.at(0) == u'P') {
        // Rural producer: P, eight digits, a check digit, three digits.
        const QString n = t.mid(1);
        if (!somenteDigitos(n) || !confere(n, 8, restoSP(soma(n, {1, 3, 4, 5, 6, 7, 8, 10}))))
            return nullptr;
        return "P-99999999.9/999";
    }
    if (t.size() != 12 || !somenteDigitos(t))
        return nullptr;
    if (!confere(t, 8, restoSP(soma(t, {1, 3, 4, 5, 6, 7, 8, 10}))))
        return nullptr;
    if (!confere(t, 11, restoSP(soma(t, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}))))
        return nullptr;
    return "999.999.999.999";
}

const char* ieSE(const QString& t)
{
    if (t.size() != 9)
        return nullptr;
    return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "99999999-9" : nullptr;
}

const char* ieTO(const QString& t)
{
    if (t.size() == 9)
        return confere(t, 8, modulo11(somaDecrescente(t, 9))) ? "99.999.999-9" : nullptr;
    if (t.size() == 11) {
        // Older form: the third and fourth digits tell the kind of company and stay out
        // of the sum.
        const QString tipo = t.mid(2, 2);
        if (tipo != QLatin1String("01") && tipo != QLatin1String("02") &&
            tipo != QLatin1String("03") && tipo != QLatin1String("99"))
            return nullptr;
        const QString base = t.left(2) + t.mid(4, 6);
        return confere(t, 10, modulo11(somaDecrescente(base, 9))) ? "99.99.999999-9" : nullptr;
    }
    return nullptr;
}

struct Estado {
    const char* sigla;
    Regra regra;
};

const Estado Estados[] = {
    {"AC", ieAC}, {"AL", ieAL}, {"AM", ieAM}, {"AP", ieAP}, {"BA", ieBA}, {"CE", ieCE},
    {"DF", ieDF}, {"ES", ieES}, {"GO", ieGO}, {"MA", ieMA}, {"MG", ieMG}, {"MS", ieMS},
    {"MT", ieMT}, {"PA", iePA}, {"PB", iePB}, {"PE", iePE}, {"PI", iePI}, {"PR", iePR},
    {"RJ", ieRJ}, {"RN", ieRN}, {"RO", ieRO}, {"RR", ieRR}, {"RS", ieRS}, {"SC", ieSC},
    {"SE", ieSE}, {"SP", ieSP}, {"TO", ieTO},
};

Regra regraDe(const QString& uf)
{
    for (const Estado& e : Estados)
        if (uf == QLatin1String(e.sigla))
            return e.regra;
    return nullptr;
}

} // namespace

bool SiglaEstadoValida(const QString& uf)
{
    return regraDe(uf) != nullptr;
}

ResultadoIe ConferirInscricaoEstadual(const QString& uf, const QString& texto)
{
    ResultadoIe resultado{SituacaoIe::NaoAplicavel, texto};
    const Regra regra = regraDe(uf.trimmed().toUpper());
    const QString aparado = texto.trimmed();
    if (!regra || aparado.isEmpty())
        return resultado;
    if (aparado.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0) {
        resultado = {SituacaoIe::Valida, QStringLiteral("ISENTO")};
        return resultado;
    }
    QString t;
    t.reserve(aparado.size());
    for (QChar c : aparado) {
        if (c == u'.' || c == u'-' || c == u'/' || c == u' ')
            continue;
        t.append(c.toUpper());
    }
    resultado.situacao = SituacaoIe::Invalida;
    // Only São Paulo's rural producer form carries a letter, and only in front.
    const bool produtorSP = regra == ieSP && t.startsWith(u'P');
    if (!somenteDigitos(produtorSP ? t.mid(1) : t))
        return resultado;
    // Mato Grosso's numbers are completed to 11 digits with zeros in front.
    if (regra == ieMT && t.size() >= 9 && t.size() < 11)
        t = QString(11 - t.size(), u'0') + t;
    const char* forma = regra(t);
    if (!forma)
        return resultado;
    resultado.situacao = SituacaoIe::Valida;
    resultado.formatada =
        produtorSP ? mascara(t.mid(1), forma + 2).prepend(QStringLiteral("P-")) : mascara(t, forma);
    return resultado;
}

QString ExibirInscricaoEstadual(const QString& uf, const QString& texto)
{
    const ResultadoIe r = ConferirInscricaoEstadual(uf, texto);
    return r.situacao == SituacaoIe::Valida ? r.formatada : texto;
}
