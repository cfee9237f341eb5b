/*
 * Turns the numbers stored for a customer into the punctuated forms people read, and strips a CNPJ
 * or CPF back to its bare characters. The CNPJ/CPF and CEP formatters recognise a value by length
 * and characters alone, without computing check digits, and hand it back unchanged when it does
 * not fit. ExibicaoClientes runs the formatters over a whole result, cell by cell, into a new
 * RecordSet.
 */
#include "modExibicaoClientes.h"

#include "modInscricaoEstadual.h"

namespace
{

bool soDigitos(const QString& t)
{
    // Without this test an empty text would pass the loop and count as digits.
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Digits and the capital letters of the alphanumeric CNPJ; the last two are digits.
bool cnpj14(const QString& t)
{
    if (t.size() != 14)
        return false;
    for (QChar c : t)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')))
            return false;
    return soDigitos(t.right(2));
}

} // namespace

QString ExibirCnpjCpf(const QString& numero)
{
    QString t = numero.trimmed();
    // "012345678000195" loses its zero here and comes out as 12.345.678/0001-95; the zero goes
    // only when the other 14 characters pass as a CNPJ.
    if (t.size() == 15 && t.startsWith(u'0') && cnpj14(t.mid(1)))
        t = t.mid(1);
    if (cnpj14(t))
        return t.mid(0, 2) + u'.' + t.mid(2, 3) + u'.' + t.mid(5, 3) + u'/' + t.mid(8, 4) + u'-' +
               t.mid(12, 2);
    if (t.size() == 11 && soDigitos(t))
        return t.mid(0, 3) + u'.' + t.mid(3, 3) + u'.' + t.mid(6, 3) + u'-' + t.mid(9, 2);
    // The argument itself, not the trimmed t, so outer blanks survive.
    return numero;
}

QString ExibirCep(const QString& cep)
{
    const QString t = cep.trimmed();
    if (t.size() == 8 && soDigitos(t))
        return t.left(5) + u'-' + t.mid(5);
    return cep;
}

QString ExibirIeRg(const QString& ieRg, bool empresa, const QString& uf)
{
    return empresa ? ExibirInscricaoEstadual(uf, ieRg) : ieRg;
}

QString CnpjCpfSemPontuacao(const QString& texto)
{
    QString t;
    t.reserve(texto.size());
    for (QChar c : texto)
        if (c != u'.' && c != u'/' && c != u'-' && !c.isSpace())
            t.append(c);
    return t;
}

RecordSet ExibicaoClientes(const RecordSet& clientes)
{
    const QStringList& colunas = clientes.Colunas();
    // The -1 of an absent column never equals a cell index, so its formatting is skipped.
    auto coluna = [&](const QString& nome) {
        for (int c = 0; c < colunas.size(); ++c)
            if (colunas[c].compare(nome, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    const int cnpj = coluna(QStringLiteral("strCnpjCpf"));
    const int cep = coluna(QStringLiteral("strCep"));
    const int ie = coluna(QStringLiteral("strIeRg"));
    const int empresa = coluna(QStringLiteral("blnEmpresa"));
    const int estado = coluna(QStringLiteral("strEstado"));
    QVector<QVector<QVariant>> linhas;
    linhas.reserve(clientes.RecordCount());
    RecordSet rs = clientes;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QVector<QVariant> linha;
        linha.reserve(colunas.size());
        for (int c = 0; c < colunas.size(); ++c) {
            QVariant v = rs.Campo(c);
            // Nulls stay null instead of becoming empty text; strIeRg is formatted only when the
            // result also has blnEmpresa and strEstado.
            if (!v.isNull() && c == cnpj)
                v = ExibirCnpjCpf(v.toString());
            else if (!v.isNull() && c == cep)
                v = ExibirCep(v.toString());
            else if (!v.isNull() && c == ie && empresa >= 0 && estado >= 0)
                v = ExibirIeRg(v.toString(), rs.Campo(empresa).toLongLong() != 0,
                               rs.Campo(estado).toString());
            linha.append(v);
        }
        linhas.append(linha);
    }
    return RecordSet(colunas, linhas);
}
