/*
 * Turns the bytes of a CSV file into records of text fields. The constructor peeks at up to the
 * first 1 MiB to settle the encoding and the separator once, and both then hold for the whole
 * file. Each call of Proximo pulls physical lines through lerLinhaBruta, has decodificar turn them
 * into text and splits them, joining further lines while a quote is open. Failures go through
 * falhar, which adds the file and, once a line has been read, the current line number.
 */
#include "modLerCsv.h"

#include "modErros.h"
#include "modTexto.h"

#include <QDir>

namespace
{

// Valid UTF-8 throughout (a sequence cut at the end of the sample counts as valid).
bool utf8Valido(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int seguem = 0;
        // The lead byte tells how many bytes must follow: 0xC3 asks for one, 0xE2 for two. 0xC0,
        // 0xC1 and anything above 0xF4 never start a valid sequence, nor does a stray continuation
        // byte.
        if (c < 0x80)
            seguem = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            seguem = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            seguem = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            seguem = 3;
        else
            return false;
        for (int k = 1; k <= seguem; ++k) {
            if (i + k >= n)
                return true;
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += seguem + 1;
    }
    return true;
}

} // namespace

LeitorCsv::LeitorCsv(const QString& arquivo, CodificacaoCsv codificacao)
    : m_arquivo(arquivo), m_f(arquivo), m_codificacao(codificacao)
{
    if (!m_f.open(QIODevice::ReadOnly))
        throw ErroNorvelta(QStringLiteral("Não foi possível abrir o arquivo!") +
                           QStringLiteral("\r\n") + QDir::toNativeSeparators(arquivo));
    // The encoding from the bytes of the whole file's start, as spreadsheets do: text
    // that is not valid UTF-8 was saved by a Windows program.
    const QByteArray amostra = m_f.peek(1 << 20);
    // peek left the position at the start, so the three BOM bytes are read away here; otherwise
    // they would stick to the first column name. A BOM settles only the automatic choice, an
    // encoding picked by the caller stays.
    if (amostra.startsWith("\xEF\xBB\xBF")) {
        m_f.read(3);
        if (m_codificacao == CodificacaoCsv::Automatica)
            m_codificacao = CodificacaoCsv::Utf8;
    }
    if (amostra.contains('\0'))
        falhar(QStringLiteral("O arquivo não é um texto CSV (contém bytes nulos)."));
    if (m_codificacao == CodificacaoCsv::Automatica)
        m_codificacao = utf8Valido(amostra) ? CodificacaoCsv::Utf8 : CodificacaoCsv::Windows1252;
    // The separator of the heading: the one it holds more of outside quotes.
    const QByteArray primeira = amostra.left(amostra.indexOf('\n'));
    int pv = 0, v = 0;
    bool aspas = false;
    for (char c : primeira) {
        if (c == '"')
            aspas = !aspas;
        else if (!aspas && c == ';')
            ++pv;
        else if (!aspas && c == ',')
            ++v;
    }
    // A tie goes to ";", also when neither occurs. The heading `nome;"cidade, UF";fone` counts two
    // ";" and no ",", because the comma is inside quotes.
    m_separador = v > pv ? QChar(u',') : QChar(u';');
}

void LeitorCsv::falhar(const QString& motivo) const
{
    QString onde = QDir::toNativeSeparators(m_arquivo);
    // Still 0 while the constructor runs, so its errors name the file alone.
    if (m_linha > 0)
        onde += QStringLiteral(", linha %1").arg(m_linha);
    throw ErroNorvelta(motivo + QStringLiteral("\r\n") + onde);
}

QString LeitorCsv::decodificar(const QByteArray& bytes) const
{
    if (m_codificacao == CodificacaoCsv::Windows1252)
        return DecodificarWindows1252(bytes);
    // The constructor tested only the sample, and not at all when the caller chose UTF-8, so each
    // line is tested again before conversion. fromUtf8 would otherwise put replacement characters
    // into the data without an error.
    if (!utf8Valido(bytes))
        falhar(QStringLiteral("O arquivo mistura codificações de texto: escolha a codificação "
                              "(UTF-8 ou Windows-1252) e corrija a linha."));
    return QString::fromUtf8(bytes);
}

bool LeitorCsv::lerLinhaBruta(QByteArray& linha)
{
    // One byte more than the limit is asked for, so that a line cut by the limit can be told from
    // one that fits: it comes back oversized and without its line feed.
    linha = m_f.readLine(MaximoRegistroCsv + 1);
    // Even a blank line holds its line feed, so an empty result means there is nothing more to
    // read.
    if (linha.isEmpty())
        return false;
    ++m_linha;
    if (linha.size() > MaximoRegistroCsv && !linha.endsWith('\n'))
        falhar(QStringLiteral("Linha longa demais para um cadastro."));
    if (linha.contains('\0'))
        falhar(QStringLiteral("O arquivo não é um texto CSV (contém bytes nulos)."));
    return true;
}

std::optional<QStringList> LeitorCsv::Proximo()
{
    QByteArray bruta;
    // Blank lines between records are skipped.
    do {
        if (!lerLinhaBruta(bruta))
            return std::nullopt;
    } while (bruta.trimmed().isEmpty());
    // Taken after the blank lines and before any continuation line, so Linha() gives where the
    // record begins even if its quoted fields span several lines.
    m_linhaRegistro = m_linha;
    QStringList campos;
    QString campo;
    bool aspas = false;
    qint64 tamanho = bruta.size();
    for (;;) {
        const QString texto = decodificar(bruta);
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const QChar c = texto.at(i);
            if (aspas) {
                if (c == u'"') {
                    // Inside quotes a doubled quote stands for one: `"a ""b"" c"` gives `a "b" c`.
                    // A single one closes the quoted part.
                    if (i + 1 < texto.size() && texto.at(i + 1) == u'"') {
                        campo += u'"';
                        ++i;
                    } else {
                        aspas = false;
                    }
                } else {
                    campo += c;
                }
            } else if (c == u'"' && campo.isEmpty()) {
                // A quote opens a quoted part only at the start of a field; in `cano 5"` it is
                // kept as ordinary text.
                aspas = true;
            } else if (c == m_separador) {
                campos << campo;
                campo.clear();
            } else if (c == u'\r' || c == u'\n') {
                // End of the record: only outside quotes.
            } else {
                campo += c;
            }
        }
        if (!aspas)
            break;
        // A line break inside quotes belongs to the field.
        if (!lerLinhaBruta(bruta)) {
            // By now m_linha is at the end of the file; the error should point to the line where
            // the unclosed record began.
            m_linha = m_linhaRegistro;
            falhar(QStringLiteral("Aspas abertas e não fechadas até o fim do arquivo."));
        }
        // lerLinhaBruta limits one physical line only; this sum limits the whole record, so an
        // unclosed quote cannot gather the rest of a huge file in memory.
        tamanho += bruta.size();
        if (tamanho > MaximoRegistroCsv)
            falhar(QStringLiteral("Linha longa demais para um cadastro."));
    }
    // The last field has no separator after it, so it is added here: `a;b;` gives three fields,
    // the last one empty.
    campos << campo;
    return campos;
}
