/*
 * Reads one sheet of an XLSX or ODS workbook, row by row, as lists of texts. The constructor opens
 * the zip, tells the format by its entries, lists the sheets and leaves a streaming XML reader at
 * the chosen one. Proximo then moves that single reader forward, through proximaXlsx or
 * proximaOds, so rows come once and in order, and Cabecalho simply takes the next one. The zip,
 * the open entry, the reader and the row counters live together in Dados, and the reader borrows
 * the entry, which borrows the zip. Damage found on the way is thrown as an error rather than
 * taken for the end of the sheet.
 */
#include "modLerPlanilha.h"

#include "BibliotecasTroca.h"
#include "modErros.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QXmlStreamReader>

#include <cmath>

namespace
{

// One entry of the zip as a device, never giving more than the size the zip declares
// for it (a zip that lies about it is damaged, not a bigger sheet).
class EntradaZip : public QIODevice
{
public:
    // Takes ownership of `f`, closed by the destructor; the zip it came from must still be open at
    // that time.
    EntradaZip(zip_file_t* f, qint64 tamanho) : m_f(f), m_tamanho(tamanho)
    {
        open(QIODevice::ReadOnly);
    }
    ~EntradaZip() override { zip_fclose(m_f); }
    bool isSequential() const override { return true; }
    bool falhou() const { return m_falhou; }

protected:
    qint64 readData(char* dados, qint64 max) override
    {
        if (m_falhou)
            return -1;
        const zip_int64_t n = zip_fread(m_f, dados, zip_uint64_t(max));
        // The count is checked before it is added, so no byte beyond the declared size reaches the
        // reader. The failure is remembered, because the XML reader or readAll may just see the
        // data stop; callers ask falhou() to tell that from a real end.
        if (n < 0 || m_lidos + n > m_tamanho) {
            m_falhou = true;
            return -1;
        }
        m_lidos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_f;
    qint64 m_tamanho;
    qint64 m_lidos = 0;
    bool m_falhou = false;
};

// Compares the local name without its prefix, so "id" finds `r:id` and "name" finds `table:name`.
// A missing attribute gives an empty string.
QString atributo(const QXmlStreamReader& x, QLatin1String nome)
{
    for (const QXmlStreamAttribute& a : x.attributes())
        if (a.name() == nome)
            return a.value().toString();
    return {};
}

// "AB12" -> 27 (0-based column); -1 when it is no reference.
int colunaDaReferencia(const QString& r)
{
    int c = 0;
    int letras = 0;
    for (QChar ch : r) {
        if (ch >= u'A' && ch <= u'Z') {
            // Base 26 with digits from 1 to 26: for "AB", A gives 1, then 1 * 26 + 2 = 28, less
            // one at the end is 27. More than three letters are refused, which also keeps `c` far
            // from overflow.
            c = c * 26 + (ch.unicode() - u'A' + 1);
            if (++letras > 3)
                return -1;
        } else {
            break;
        }
    }
    return letras ? c - 1 : -1;
}

// A number as the sheet stores it, without an exponent for whole numbers (a CPF typed
// as a number is 1.1144477735E10 in some writers).
QString numero(const QString& v)
{
    // Without an exponent the text stays exactly as stored, with no trip through a double that
    // could change its digits.
    if (!v.contains(u'E') && !v.contains(u'e'))
        return v;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Below 1e15 a double holds each whole number exactly, so 1.1144477735E10 becomes 11144477735
    // with no digit lost. Fractions such as 1.5E-3, and larger values, stay as written.
    if (ok && std::abs(d) < 1e15 && d == std::floor(d))
        return QString::number(qint64(d));
    return v;
}

} // namespace

// All the state of one open workbook. It cleans up after itself, so an error thrown halfway
// through the FontePlanilha constructor still closes the zip.
struct FontePlanilha::Dados {
    QString arquivo;
    zip_t* zip = nullptr;
    bool ods = false;
    QStringList folhas;
    QStringList caminhos; // XLSX: the entry of each sheet
    QStringList textos;   // XLSX shared strings
    std::unique_ptr<EntradaZip> entrada;
    QXmlStreamReader xml;
    qint64 linha = 0;
    qint64 proximaLinha = 1; // ODS: the number of the row read next
    // The filled ODS row being repeated, and how many copies proximaOds has yet to return.
    QStringList repetida;
    qint64 repeticoes = 0;

    ~Dados()
    {
        // The order matters: the reader lets go of the entry, the entry is closed, and only then
        // is the zip discarded. Left to the members' own destructors, the entry would be closed
        // after its zip was gone.
        xml.setDevice(nullptr);
        entrada.reset();
        if (zip)
            zip_discard(zip);
    }

    [[noreturn]] void falhar(const QString& motivo) const
    {
        QString onde = QDir::toNativeSeparators(arquivo);
        if (linha > 0)
            onde += QStringLiteral(", linha %1").arg(linha);
        throw ErroNorvelta(motivo + QStringLiteral("\r\n") + onde);
    }
    [[noreturn]] void danificado() const
    {
        falhar(QStringLiteral("A planilha está danificada ou incompleta."));
    }

    bool existe(const QString& nome) const
    {
        return zip_name_locate(zip, nome.toUtf8().constData(), 0) >= 0;
    }

    // Opens an entry for streaming, with `limite` as the most bytes it may unpack to. The device
    // returned must be destroyed before the zip.
    std::unique_ptr<EntradaZip> abrir(const QString& nome, qint64 limite) const
    {
        const zip_int64_t i = zip_name_locate(zip, nome.toUtf8().constData(), 0);
        if (i < 0)
            danificado();
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry that does not state its size is refused, since both the limit below and the
        // check in EntradaZip depend on it.
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            danificado();
        // Checked before anything is inflated: a small file that unpacks to gigabytes
        // is refused here.
        if (st.size > zip_uint64_t(limite))
            falhar(QStringLiteral("A planilha é grande demais para ser importada (%1 MB "
                                  "descompactados; o limite é %2 MB).")
                       .arg(qint64(st.size >> 20))
                       .arg(limite >> 20));
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!f)
            danificado();
        return std::make_unique<EntradaZip>(f, qint64(st.size));
    }

    QByteArray ler(const QString& nome, qint64 limite) const
    {
        auto e = abrir(nome, limite);
        const QByteArray b = e->readAll();
        // readAll returns whatever came before a failure, so the flag must be checked or a cut
        // entry would pass for a whole one.
        if (e->falhou())
            danificado();
        return b;
    }

    // To be called after each parsing loop: atEnd() is also true after an error, so the loop alone
    // cannot tell a finished document from a broken one. `e` is null when the XML was already
    // loaded whole by ler.
    void erroXml(QXmlStreamReader& x, const EntradaZip* e) const
    {
        if (x.hasError() || (e && e->falhou()))
            danificado();
    }

    // Fills folhas, caminhos and textos. The relations are read first because a sheet in the
    // workbook gives only a relation id, not the entry that holds it.
    void lerLivroXlsx()
    {
        // Sheet targets by relation id, relative to xl/.
        QMap<QString, QString> alvos;
        QXmlStreamReader rel(ler(QStringLiteral("xl/_rels/workbook.xml.rels"), 16 << 20));
        while (!rel.atEnd()) {
            rel.readNext();
            if (rel.isStartElement() && rel.name() == QLatin1String("Relationship"))
                alvos.insert(atributo(rel, QLatin1String("Id")),
                             atributo(rel, QLatin1String("Target")));
        }
        erroXml(rel, nullptr);
        QXmlStreamReader livro(ler(QStringLiteral("xl/workbook.xml"), 16 << 20));
        while (!livro.atEnd()) {
            livro.readNext();
            if (!livro.isStartElement() || livro.name() != QLatin1String("sheet"))
                continue;
            QString alvo = alvos.value(atributo(livro, QLatin1String("id")));
            // Targets are relative to xl/ unless they start with a slash: "worksheets/sheet1.xml"
            // becomes "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet1.xml" only loses its
            // slash.
            alvo = alvo.startsWith(u'/') ? alvo.mid(1) : QStringLiteral("xl/") + alvo;
            // A target that climbs out of the package names no entry of it.
            if (alvo.contains(QLatin1String("..")) || !existe(alvo))
                danificado();
            // Both lists grow together, so an index into folhas is also the index of its entry in
            // caminhos.
            folhas << atributo(livro, QLatin1String("name"));
            caminhos << alvo;
        }
        erroXml(livro, nullptr);
        if (folhas.isEmpty())
            falhar(QStringLiteral("A planilha não tem nenhuma folha."));
        // The entry is optional: a workbook without shared texts may lack it, and textos then
        // stays empty.
        if (existe(QStringLiteral("xl/sharedStrings.xml"))) {
            auto e = abrir(QStringLiteral("xl/sharedStrings.xml"), MaximoTextosPlanilha);
            QXmlStreamReader x(e.get());
            QString atual;
            // Depth inside phonetic guides (rPh), whose text is a reading aid and not part of the
            // cell. The other pieces of one item, such as runs with different formatting, are
            // joined.
            int fonetica = 0;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement()) {
                    if (x.name() == QLatin1String("si"))
                        atual.clear();
                    else if (x.name() == QLatin1String("rPh"))
                        ++fonetica;
                    else if (x.name() == QLatin1String("t") && !fonetica)
                        atual += x.readElementText();
                } else if (x.isEndElement()) {
                    // Added even when empty, because cells refer to these texts by position and a
                    // skipped one would shift all that follow.
                    if (x.name() == QLatin1String("si"))
                        textos << atual;
                    else if (x.name() == QLatin1String("rPh"))
                        --fonetica;
                }
            }
            erroXml(x, e.get());
        }
    }

    // An ODS keeps its sheets in the one content.xml, so this pass collects just the names,
    // skipping each table's content, and posicionar opens the entry again to read the rows.
    void lerLivroOds()
    {
        auto e = abrir(QStringLiteral("content.xml"), MaximoFolhaPlanilha);
        QXmlStreamReader x(e.get());
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("table")) {
                folhas << atributo(x, QLatin1String("name"));
                x.skipCurrentElement();
            }
        }
        erroXml(x, e.get());
        if (folhas.isEmpty())
            falhar(QStringLiteral("A planilha não tem nenhuma folha."));
    }

    // Leaves the reader where the row methods expect it: in an ODS on the start of the chosen
    // table, in an XLSX at the beginning of the sheet's own entry.
    void posicionar(int folha)
    {
        if (ods) {
            entrada = abrir(QStringLiteral("content.xml"), MaximoFolhaPlanilha);
            xml.setDevice(entrada.get());
            int n = -1;
            while (!xml.atEnd()) {
                xml.readNext();
                // `n` goes up only on the start of a table, since the tests before it must hold
                // first: for folha 1 it goes from -1 to 0 at the first table and to 1 at the
                // second.
                if (xml.isStartElement() && xml.name() == QLatin1String("table") && ++n == folha)
                    return;
            }
            erroXml(xml, entrada.get());
            danificado();
        }
        entrada = abrir(caminhos.at(folha), MaximoFolhaPlanilha);
        xml.setDevice(entrada.get());
    }

    // The text of an XLSX cell, positioned on its start.
    QString celulaXlsx()
    {
        // Read before the loop, which moves the reader off the cell's start and its attributes.
        // The loop ends on the end of the cell, where proximaXlsx goes on to the next one.
        const QString tipo = atributo(xml, QLatin1String("t"));
        QString valor, formula;
        bool temValor = false, temFormula = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v")) {
                valor = xml.readElementText();
                temValor = true;
            } else if (xml.name() == QLatin1String("f")) {
                formula = xml.readElementText();
                temFormula = true;
            } else if (xml.name() == QLatin1String("is")) {
                // Inline text sits either directly in `t` or in formatted runs, `r`, each with its
                // own `t`; the pieces are joined and anything else is skipped.
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("t"))
                        valor += xml.readElementText();
                    else if (xml.name() == QLatin1String("r"))
                        while (xml.readNextStartElement())
                            if (xml.name() == QLatin1String("t"))
                                valor += xml.readElementText();
                            else
                                xml.skipCurrentElement();
                    else
                        xml.skipCurrentElement();
                }
                temValor = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        // A formula saved without its result is returned as text, such as "=A1+B1", so that the
        // cell does not pass for an empty one.
        if (temFormula && !temValor)
            return u'=' + formula;
        // For this type the value is an index into textos: "0" is the first shared text. One that
        // is not a number or lies outside the list means a damaged file.
        if (tipo == QLatin1String("s")) {
            bool ok = false;
            const int i = valor.toInt(&ok);
            if (!ok || i < 0 || i >= textos.size())
                danificado();
            return textos.at(i);
        }
        // A cell without a type is a number. The remaining types, inline text among them, keep
        // their value as it stands.
        if (tipo.isEmpty() || tipo == QLatin1String("n"))
            return numero(valor);
        return valor;
    }

    std::optional<QStringList> proximaXlsx()
    {
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("row"))
                continue;
            bool ok = false;
            const qint64 r = atributo(xml, QLatin1String("r")).toLongLong(&ok);
            // The row's own number counts only if it moves forward: after row 4, r="7" gives 7,
            // while a missing r or r="3" gives 5. Thus linha rises with each row, empty ones
            // included.
            linha = ok && r > linha ? r : linha + 1;
            QStringList celulas;
            int proxima = 0;
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("c")) {
                    xml.skipCurrentElement();
                    continue;
                }
                const int c = colunaDaReferencia(atributo(xml, QLatin1String("r")));
                // A cell without a reference follows the one before it: cells at A1, D1 and then
                // one with none fall in columns 0, 3 and 4.
                const int coluna = c >= 0 ? c : proxima;
                // Called even for a column past the limit, because it is what moves the reader
                // beyond the cell.
                const QString v = celulaXlsx();
                proxima = coluna + 1;
                if (coluna >= MaximoColunasPlanilha)
                    continue;
                // Writers may leave empty cells out, so gaps are filled to keep each value under
                // its heading: A1 and D1 alone give four cells, the middle two empty.
                while (celulas.size() <= coluna)
                    celulas << QString();
                celulas[coluna] = v;
            }
            // Checked before the row is returned: an error in the middle ends the cell loop just
            // as the end of the row does, and half a row would go out as a whole one.
            erroXml(xml, entrada.get());
            if (vazia(celulas))
                continue;
            return celulas;
        }
        erroXml(xml, entrada.get());
        return std::nullopt;
    }

    static bool vazia(QStringList& celulas)
    {
        // Besides testing, it shortens the list: `a, "", b, "", " "` becomes `a, "", b`. Empty
        // cells in the middle stay, since they hold the position of those after them.
        while (!celulas.isEmpty() && celulas.last().trimmed().isEmpty())
            celulas.removeLast();
        return celulas.isEmpty();
    }

    // The text of an ODS paragraph, with its spaces, tabs and breaks.
    void textoOds(QString& t)
    {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isCharacters()) {
                t += xml.text();
            } else if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("s")) {
                    // ODS writes runs of spaces as an element with a count; a missing count reads
                    // as 0 and becomes one space. The upper bound stops a huge count from filling
                    // memory. Other elements, such as formatted spans, need no case because their
                    // characters arrive in this same loop.
                    const int n = atributo(xml, QLatin1String("c")).toInt();
                    t += QString(qBound(1, n, 1000), u' ');
                } else if (xml.name() == QLatin1String("tab")) {
                    t += u'\t';
                } else if (xml.name() == QLatin1String("line-break")) {
                    t += u'\n';
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("p")) {
                return;
            }
        }
    }

    QString celulaOds()
    {
        const QString tipo = atributo(xml, QLatin1String("value-type"));
        QString valor;
        // For these types the stored value is preferred to the text on display: a cell showing "R$
        // 1.234,50" with the value 1234.5 gives "1234.5", whatever its format or language.
        if (tipo == QLatin1String("float") || tipo == QLatin1String("percentage") ||
            tipo == QLatin1String("currency"))
            valor = numero(atributo(xml, QLatin1String("value")));
        else if (tipo == QLatin1String("date"))
            valor = atributo(xml, QLatin1String("date-value"));
        else if (tipo == QLatin1String("boolean"))
            valor = atributo(xml, QLatin1String("boolean-value")) == QLatin1String("true")
                        ? QStringLiteral("1")
                        : QStringLiteral("0");
        const QString formula = atributo(xml, QLatin1String("formula"));
        QString texto;
        bool paragrafo = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("p")) {
                // Paragraphs of one cell are joined by a line break, with none before the first.
                if (paragrafo)
                    texto += u'\n';
                paragrafo = true;
                textoOds(texto);
            } else {
                xml.skipCurrentElement();
            }
        }
        if (tipo.isEmpty() && !formula.isEmpty() && texto.isEmpty())
            return u'=' + formula.section(u':', 1);
        // Texts, and typed cells that lack their value attribute, fall back on the displayed
        // paragraphs.
        return valor.isEmpty() ? texto : valor;
    }

    std::optional<QStringList> proximaOds()
    {
        // Pending copies come first and leave the reader untouched; it is already past the row
        // they came from.
        if (repeticoes > 0) {
            --repeticoes;
            linha = proximaLinha++;
            return repetida;
        }
        while (!xml.atEnd()) {
            xml.readNext();
            // posicionar left the reader inside the chosen table, so the end of a table is the end
            // of the sheet; reading on would mix in the rows of the next one.
            if (xml.isEndElement() && xml.name() == QLatin1String("table"))
                return std::nullopt;
            if (!xml.isStartElement() || xml.name() != QLatin1String("table-row"))
                continue;
            const qint64 vezes =
                qMax<qint64>(1, atributo(xml, QLatin1String("number-rows-repeated")).toLongLong());
            QStringList celulas;
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("table-cell") &&
                    xml.name() != QLatin1String("covered-table-cell")) {
                    xml.skipCurrentElement();
                    continue;
                }
                // Empty cells repeated to the sheet's end cost nothing.
                const qint64 n = qBound(
                    qint64(1), atributo(xml, QLatin1String("number-columns-repeated")).toLongLong(),
                    qint64(MaximoColunasPlanilha));
                // The cell is read once and its value copied for each repeated column, up to the
                // column limit, so a cell repeated three times gives three equal fields.
                const QString v = celulaOds();
                for (qint64 k = 0; k < n && celulas.size() < MaximoColunasPlanilha; ++k)
                    celulas << v;
            }
            erroXml(xml, entrada.get());
            const qint64 primeira = proximaLinha;
            // Empty rows are passed over as one block but still counted: with row 5 next and an
            // empty row repeated 3 times, the next one is 8.
            proximaLinha += vezes;
            if (vazia(celulas))
                continue;
            linha = primeira;
            // A filled row repeated: as many rows as it says, read one at a time.
            repetida = celulas;
            // The first copy is returned now, hence the -1. For a row 5 repeated 3 times, linha is
            // 5, two copies stay pending and proximaLinha steps back to 6, so that the next two
            // calls return 6 and 7. The cap bounds how many rows a single element can produce.
            repeticoes = qMin<qint64>(vezes, 1 << 20) - 1;
            proximaLinha = primeira + 1;
            return celulas;
        }
        erroXml(xml, entrada.get());
        return std::nullopt;
    }
};

FontePlanilha::FontePlanilha(const QString& arquivo, const QString& folha)
    : d(std::make_unique<Dados>())
{
    d->arquivo = arquivo;
    int erro = 0;
    d->zip = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!d->zip) {
        // Separates a path that is no file from a file that is no readable zip, as zip_open fails
        // for both.
        if (!QFileInfo(arquivo).isFile())
            d->falhar(QStringLiteral("Não foi possível abrir o arquivo!"));
        d->falhar(QStringLiteral("O arquivo não é uma planilha XLSX ou ODS, ou está danificado "
                                 "ou incompleto."));
    }
    // The format is told by the entries inside, not by the file's ending. For an ODS the mimetype
    // entry must also match, because content.xml alone is found in other OpenDocument files too.
    if (d->existe(QStringLiteral("xl/workbook.xml"))) {
        d->lerLivroXlsx();
    } else if (d->existe(QStringLiteral("content.xml")) && d->existe(QStringLiteral("mimetype")) &&
               d->ler(QStringLiteral("mimetype"), 256).trimmed() ==
                   "application/vnd.oasis.opendocument.spreadsheet") {
        d->ods = true;
        d->lerLivroOds();
    } else {
        d->falhar(QStringLiteral("O arquivo não é uma planilha XLSX ou ODS."));
    }
    // Without a name the first sheet is read. A name must match exactly, including case, and the
    // error lists the sheets there are.
    int escolhida = 0;
    if (!folha.isEmpty()) {
        escolhida = int(d->folhas.indexOf(folha));
        if (escolhida < 0)
            d->falhar(QStringLiteral("A planilha não tem a folha \"%1\" (tem: %2).")
                          .arg(folha, d->folhas.join(QStringLiteral(", "))));
    }
    d->posicionar(escolhida);
}

// Defined here, where Dados is a complete type, as the unique_ptr needs in order to delete it.
FontePlanilha::~FontePlanilha() = default;

QStringList FontePlanilha::Cabecalho()
{
    // Takes the first row that is not empty, so it must be called before Proximo or a row of data
    // would serve as the heading. A sheet with no filled row gives an empty list.
    return Proximo().value_or(QStringList());
}

std::optional<QStringList> FontePlanilha::Proximo()
{
    return d->ods ? d->proximaOds() : d->proximaXlsx();
}

qint64 FontePlanilha::Linha() const
{
    return d->linha;
}

QString FontePlanilha::Nome() const
{
    return QFileInfo(d->arquivo).fileName();
}

QStringList FontePlanilha::Folhas() const
{
    return d->folhas;
}

bool EhPlanilha(const QString& arquivo)
{
    // Looks only at the ending, in any case ("Clientes.XLSX" counts), without opening the file;
    // the constructor is what checks the contents.
    const QString s = QFileInfo(arquivo).suffix().toLower();
    return s == QLatin1String("xlsx") || s == QLatin1String("ods");
}
