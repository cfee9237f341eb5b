/*
 * Computes modulo 11 check digits for CNPJ and CPF texts and cuts those texts into their
 * punctuated display forms. A CNPJ is summed from its right end, so one routine yields the first
 * digit and, given the text with that digit, the second. A CPF needs one pass that feeds both
 * sums.
 */
#include "modClientes.h"

namespace
{

// Value of one character in the CNPJ sums: its code minus 48, so digits keep their
// value and the capital letters of the alphanumeric CNPJ count 17 ("A") to 42 ("Z").
// -1 for anything else.
int valorCnpj(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z'))
        return int(u) - 48;
    return -1;
}

int valorDigito(const QString& texto, int posicao)
{
    if (posicao >= texto.size())
        return 0;
    const char16_t u = texto.at(posicao).unicode();
    return (u >= u'0' && u <= u'9') ? int(u - u'0') : 0;
}

int digitoModulo11(int soma)
{
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

bool ehDigito(const QString& texto, int posicao, int digito)
{
    return posicao < texto.size() && texto.at(posicao) == QChar(u'0' + digito);
}

} // namespace

QString DigitoCnpj(const QString& texto)
{
    if (texto.isEmpty())
        return QString();
    int soma = 0;
    int peso = 2;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        const int valor = valorCnpj(texto.at(i));
        if (valor < 0)
            return QString();
        soma += peso * valor;
        // Weights run 2 to 9 from the right and start over. For 0112223330001 the sum is 102,
        // remainder 3, digit 8.
        peso = peso == 9 ? 2 : peso + 1;
    }
    return QString(QChar(u'0' + digitoModulo11(soma)));
}

bool ValidarCnpj(const QString& texto)
{
    if (texto.size() != 15)
        return false;
    const QString d1 = DigitoCnpj(texto.left(13));
    if (d1.isEmpty() || texto.at(13) != d1.at(0))
        return false;
    const QString d2 = DigitoCnpj(texto.left(14));
    return !d2.isEmpty() && texto.at(14) == d2.at(0);
}

bool ValidarCpf(const QString& texto)
{
    int s1 = 0;
    int s2 = 0;
    for (int i = 0; i < 9; ++i) {
        const int v = valorDigito(texto, i);
        s1 += (10 - i) * v;
        s2 += (11 - i) * v;
    }
    const int d1 = digitoModulo11(s1);
    // The first digit takes part in the second sum with weight 2. For 111444777 the sums are 162,
    // giving 3, and 198 + 6 = 204, giving 5.
    s2 += 2 * d1;
    const int d2 = digitoModulo11(s2);
    return ehDigito(texto, 9, d1) && ehDigito(texto, 10, d2);
}

QString FormatarCnpj(const QString& texto)
{
    return texto.mid(0, 3) + u'.' + texto.mid(3, 3) + u'.' + texto.mid(6, 3) + u'/' +
           texto.mid(9, 4) + u'-' + texto.mid(13, 2);
}

QString FormatarCpf(const QString& texto)
{
    if (texto.isEmpty())
        return QString();
    return texto.mid(0, 3) + u'.' + texto.mid(3, 3) + u'.' + texto.mid(6, 3) + u'-' +
           texto.mid(9, 2);
}
