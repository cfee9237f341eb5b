/*
 * Turns the rows of either engine into one canonical text and hashes it. Soma::linha writes each
 * value as a letter, its content and a semicolon, with the help of letra, acrescentarInteiro and
 * acrescentarReal, and feeds the finished line to the running hash. Two tables give the same
 * checksum only when their rows arrive in the same order, with values of the same kinds.
 */
#include "servidor/TransferenciaLinha.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace Transferencia
{

const std::vector<DefTabela>& tabelasSistema()
{
    return TabelasSistema();
}

const std::vector<DefTabela>& tabelasClientes()
{
    return TabelasClientes();
}

bool nomeSimples(const QString& nome)
{
    static const QRegularExpression formato(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return formato.match(nome).hasMatch();
}

QString aspas(const QString& nome)
{
    return u'"' + nome + u'"';
}

char letra(TipoValor t)
{
    switch (t) {
    case TipoValor::Inteiro:
        return 'I';
    case TipoValor::Real:
        return 'R';
    case TipoValor::Texto:
        return 'T';
    case TipoValor::Bytes:
        return 'B';
    case TipoValor::Nulo:
        break;
    }
    return 'N';
}

void acrescentarInteiro(std::string& s, qint64 v)
{
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    s.append(b, r.ptr);
}

void acrescentarReal(std::string& s, double v)
{
    // to_chars would spell these "nan" and "inf"; the spellings here are those PostgreSQL reads,
    // since the copy to the server writes its numbers here too.
    if (std::isnan(v)) {
        s += "NaN";
        return;
    }
    if (std::isinf(v)) {
        s += v < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char b[40];
    const auto r = std::to_chars(b, b + sizeof b, v);
    s.append(b, r.ptr);
}

void Soma::linha(const Linha& l)
{
    m_texto.clear();
    for (const Valor& v : l) {
        m_texto += letra(v.tipo);
        switch (v.tipo) {
        case TipoValor::Inteiro:
            acrescentarInteiro(m_texto, v.i);
            break;
        case TipoValor::Real:
            acrescentarReal(m_texto, v.r);
            break;
        case TipoValor::Texto:
        case TipoValor::Bytes:
            // The byte count keeps a semicolon or newline inside a text from passing for a
            // separator: 5, "ab" and null give I5;T2:ab;N; and a newline.
            acrescentarInteiro(m_texto, v.n);
            m_texto += ':';
            m_texto.append(v.p, size_t(v.n));
            break;
        default:
            break;
        }
        m_texto += ';';
    }
    m_texto += '\n';
    m_hash.addData(QByteArrayView(m_texto.data(), qsizetype(m_texto.size())));
    ++m_linhas;
}

ResumoTabela Soma::resumo(const DefTabela& t) const
{
    return {t.banco, t.nome, m_linhas, QString::fromLatin1(m_hash.result().toHex())};
}

} // namespace Transferencia
