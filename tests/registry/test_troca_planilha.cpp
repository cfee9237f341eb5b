// Import from XLSX and ODS: what the export writes comes back whole (zeros kept), cells
// by their column letters, shared and inline texts, formula cells, the sheet chosen by
// name; a truncated file, a zip bomb, a sheet that is missing: a message naming the file
// and nothing written.
#include "RegistrosTeste.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modSistema.h"
#include "troca/LibZip.h"
#include "troca/modExportarClientes.h"
#include "troca/modLerPlanilha.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// A zip with these entries, stored as given.
void gravarZip(const QString& arquivo, const QList<QPair<QString, QByteArray>>& entradas)
{
    int erro = 0;
    // A file already at this path is emptied first, so no entry of an earlier zip remains.
    zip_t* z = zip_open(QFile::encodeName(arquivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    QVERIFY(z);
    // libzip reads the buffers when the archive is closed, not when they are added, so they must
    // live until zip_close. The vector may move its elements as it grows, but the bytes of each
    // QByteArray stay where they are.
    std::vector<QByteArray> guardados;
    for (const auto& [nome, conteudo] : entradas) {
        guardados.push_back(conteudo);
        // The final 0 tells libzip not to free the buffer, which belongs to guardados.
        zip_source_t* s =
            zip_source_buffer(z, guardados.back().constData(), guardados.back().size(), 0);
        QVERIFY(zip_file_add(z, nome.toUtf8().constData(), s, ZIP_FL_OVERWRITE) >= 0);
    }
    // The file is written here; until now the entries were just queued.
    QVERIFY(zip_close(z) == 0);
}

// linhas is inserted as markup, so texts inside it must already be escaped, as in "&amp;".
QByteArray folhaXlsx(const QByteArray& linhas)
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
           "spreadsheetml/2006/main\"><sheetData>" +
           linhas + "</sheetData></worksheet>";
}

// The rows given go to the second sheet, "Clientes"; the first, "Capa", holds one unrelated cell.
// A reader that took the first sheet instead of the one asked for would show up at once. The two
// targets are written in both usual ways, one relative to the workbook and one from the root of
// the package.
QList<QPair<QString, QByteArray>> xlsx(const QByteArray& folha1, const QByteArray& textos = {})
{
    // The order matters to recusado, which replaces entry 2, the relationships, by its index.
    QList<QPair<QString, QByteArray>> e{
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Capa\" r:id=\"rId1\"/>"
                            "<sheet name=\"Clientes\" r:id=\"rId2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", folhaXlsx("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
                                               "<t>capa</t></is></c></row>")},
        {"xl/worksheets/sheet2.xml", folhaXlsx(folha1)}};
    // Without shared texts the part is left out altogether, so a caller can append its own.
    if (!textos.isEmpty())
        e << qMakePair(QString("xl/sharedStrings.xml"), "<sst>" + textos + "</sst>");
    return e;
}

} // namespace

// Most tests build a workbook by hand, open it through FontePlanilha, run ImportarClientes over
// it, and then look in the Clientes table for what arrived. The report and the table are both
// checked, since either could be right without the other.
class TesteTrocaPlanilha : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_inst = std::make_unique<InstalacaoTeste>();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_dir.reset();
        m_inst.reset();
    }

    void exportadoVolta()
    {
        // The values are chosen to break if a cell is treated as a number: "0042" would become 42
        // and "0001" would become 1.
        InserirClienteTeste(ClienteTeste("Açougue Zé").codigo("0042").cnpjCpf("11222333000181"));
        ExecutarComando("update Clientes set strAgencia = '0001', strConta = '00123-4', "
                        "datNascimento = '1980-03-07'",
                        BancoClientes);
        const QString a = m_dir->filePath("c.xlsx");
        ExportarClientes(FiltroClientes{}, a, FormatoExportacao::Xlsx);
        // With the original switched off, the query for blnAtivo = 1 below finds the imported
        // client and not the one it was exported from.
        ExecutarComando("update Clientes set blnAtivo = 0", BancoClientes);
        FontePlanilha fonte(a);
        const ResultadoImportacao r = ImportarClientes(fonte, {}, true);
        // The message may be built even when the check passes, and the list is then empty.
        // value(0) gives a blank entry in that case, where an index would be out of range.
        QVERIFY2(r.recusadas.isEmpty(), qPrintable(r.recusadas.value(0).motivo));
        QCOMPARE(r.importadas, 1);
        const RecordSet rs =
            AbrirRegistros("select * from Clientes where blnAtivo = 1", BancoClientes);
        QCOMPARE(rs.Campo("strNome").toString(), QString("Açougue Zé"));
        QCOMPARE(rs.Campo("strCodigo").toString(), QString("0042"));
        QCOMPARE(rs.Campo("strAgencia").toString(), QString("0001"));
        QCOMPARE(rs.Campo("strConta").toString(), QString("00123-4"));
        // The 14 digits given above are stored as 15, with a zero in front. The 11 digits of a CPF
        // stay as they are, as celulasXlsx shows.
        QCOMPARE(rs.Campo("strCnpjCpf").toString(), QString("011222333000181"));
        QCOMPARE(rs.Campo("datNascimento").toString(), QString("1980-03-07"));
    }

    void celulasXlsx()
    {
        // Shared and inline texts, a gap between cells, a number with an exponent, a
        // computed formula (its value), one never computed (refused as a formula).
        const QString a = m_dir->filePath("f.xlsx");
        // Row 1 takes its headings from shared texts 0 to 4: Nome, CPF, Endereço, then Cidade in E
        // and UF in F. Column D has no cell at all, so counting cells instead of reading their
        // letters would shift Cidade and UF one to the left. "UF" is stored in two runs that must
        // be joined, while the phonetic "x" after them must be ignored. Texts 5 and 6 are "Santos"
        // and "SP". There is no row 2.
        gravarZip(a, xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\">"
                          "<v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"E1\" t=\"s\"><v>3"
                          "</v></c><c r=\"F1\" t=\"s\"><v>4</v></c></row>"
                          "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><r><t>Jo</t></r><r><t>ão"
                          "</t></r></is></c><c r=\"B3\"><v>1.1144477735E10</v></c><c r=\"C3\" "
                          "t=\"str\"><f>\"Rua \"&amp;\"A\"</f><v>Rua A</v></c><c r=\"E3\" "
                          "t=\"s\"><v>5</v></c><c r=\"F3\" t=\"s\"><v>6</v></c></row>"
                          "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>Ana</t></is></c>"
                          "<c r=\"C4\"><f>SUM(X1:X9)</f></c><c r=\"E4\" t=\"s\"><v>5</v></c>"
                          "<c r=\"F4\" t=\"s\"><v>6</v></c></row>",
                          "<si><t>Nome</t></si><si><t>CPF</t></si><si><t>Endereço</t></si>"
                          "<si><t>Cidade</t></si><si><r><t>U</t></r><r><t>F</t></r><rPh><t>x"
                          "</t></rPh></si><si><t>Santos</t></si><si><t>SP</t></si>"));
        FontePlanilha fonte(a, "Clientes");
        QCOMPARE(fonte.Folhas(), QStringList({"Capa", "Clientes"}));
        const ResultadoImportacao r = ImportarClientes(fonte, {}, true);
        QCOMPARE(r.importadas, 1);
        QCOMPARE(r.recusadas.size(), 1);
        // The number is the row's own in the sheet. Counting the rows present would give 3, as row
        // 2 does not exist.
        QCOMPARE(r.recusadas[0].linha, 4);
        // C4 has a formula but no stored value, unlike C3, whose "Rua A" is taken. Refusing row 4
        // does not hold back row 3.
        QCOMPARE(r.recusadas[0].motivo, QString("Fórmula de planilha em vez de valor"));
        const RecordSet rs = AbrirRegistros("select * from Clientes", BancoClientes);
        QCOMPARE(rs.Campo("strNome").toString(), QString("João"));
        // Stored as 1.1144477735E10, it must come back as plain digits, without exponent or
        // decimal point.
        QCOMPARE(rs.Campo("strCnpjCpf").toString(), QString("11144477735"));
        QCOMPARE(rs.Campo("strEndereco").toString(), QString("Rua A"));
        QCOMPARE(rs.Campo("strEstado").toString(), QString("SP"));
    }

    void ods()
    {
        // The blank row repeated 1000000 times over 16384 columns would be some 16 billion cells
        // if expanded, so repeats of blank cells must be skipped by count. The heading row has 5
        // cells and 16379 blanks, again 16384. The filled row is repeated twice and must give two
        // clients.
        const QByteArray conteudo =
            "<?xml version=\"1.0\"?><office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
            "<office:spreadsheet><table:table table:name=\"Clientes\">"
            "<table:table-row><table:table-cell><text:p>Nome</text:p></table:table-cell>"
            "<table:table-cell><text:p>Endereço</text:p></table:table-cell>"
            "<table:table-cell><text:p>Cidade</text:p></table:table-cell>"
            "<table:table-cell><text:p>UF</text:p></table:table-cell>"
            "<table:table-cell><text:p>Nascimento</text:p></table:table-cell>"
            "<table:table-cell table:number-columns-repeated=\"16379\"/></table:table-row>"
            "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
            "table:number-columns-repeated=\"16384\"/></table:table-row>"
            "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell><text:p>Ana"
            "<text:s text:c=\"2\"/>Maria</text:p></table:table-cell><table:table-cell>"
            "<text:p>Rua</text:p></table:table-cell><table:table-cell><text:p>Rio</text:p>"
            "</table:table-cell><table:table-cell><text:p>RJ</text:p></table:table-cell>"
            "<table:table-cell office:value-type=\"date\" office:date-value=\"1980-03-07\">"
            "<text:p>07/03/80</text:p></table:table-cell></table:table-row>"
            "</table:table></office:spreadsheet></office:body></office:document-content>";
        const QString a = m_dir->filePath("c.ods");
        gravarZip(a, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                      {"content.xml", conteudo}});
        // No sheet is named here, unlike in the XLSX tests; the file's one table is used.
        FontePlanilha fonte(a);
        const ResultadoImportacao r = ImportarClientes(fonte, {}, true);
        // The two come from a single row element with a repeat of 2. With the default options, the
        // second is imported although it equals the first.
        QCOMPARE(r.importadas, 2);
        const RecordSet rs =
            AbrirRegistros("select strNome, datNascimento from Clientes", BancoClientes);
        // The element between the names stands for two blanks, and both must survive.
        QCOMPARE(rs.Campo(0).toString(), QString("Ana  Maria"));
        // Taken from the cell's date value; the text shown, 07/03/80, leaves the century open.
        QCOMPARE(rs.Campo(1).toString(), QString("1980-03-07"));
    }

    void recusado_data()
    {
        QTest::addColumn<QString>("caso");
        // An empty message means that the file must be accepted. "danificad" is cut short so that
        // it fits both genders of the word.
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("truncado") << "truncado"
                                  << "danificad";
        QTest::newRow("não é zip") << "texto"
                                   << "não é uma planilha";
        QTest::newRow("zip sem planilha") << "zip"
                                          << "não é uma planilha";
        QTest::newRow("folha que falta") << "folha"
                                         << "não tem a folha \"Outra\"";
        QTest::newRow("textos no limite") << "limite"
                                          << "";
        QTest::newRow("textos um byte além") << "bomba"
                                             << "grande demais";
        QTest::newRow("alvo fora do pacote") << "fora"
                                             << "danificad";
    }
    void recusado()
    {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        const QString a = m_dir->filePath("p.xlsx");
        // A heading and no client below it, so even the accepted case leaves the table empty and
        // the count at the end holds for every row. The cell has no letter, so its place comes
        // from its order.
        const QByteArray linhas = "<row r=\"1\"><c t=\"inlineStr\"><is><t>Nome</t></is></c></row>";
        if (caso == "truncado") {
            gravarZip(a, xlsx(linhas));
            QFile f(a);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // A zip keeps its directory at the end, so half a file has lost it while still
            // beginning like a zip.
            f.resize(f.size() / 2);
        } else if (caso == "texto") {
            GravarArquivo(a, "Nome;Cidade\r\n");
        } else if (caso == "zip") {
            gravarZip(a, {{"a.txt", "x"}});
        } else if (caso == "limite" || caso == "bomba") {
            // Shared texts that inflate to exactly the limit, or one byte past it.
            const QByteArray inicio = "<sst><si><t>Nome</t></si><!--";
            const QByteArray fim = "--></sst>";
            const qint64 total = MaximoTextosPlanilha + (caso == "bomba" ? 1 : 0);
            // The opening takes 29 bytes and the closing 9, so total - 38 blanks make the part
            // exactly total bytes long. The workbook is built without shared texts so that this
            // part is the only one of that name.
            gravarZip(a, xlsx(linhas, {}) << qMakePair(
                             QString("xl/sharedStrings.xml"),
                             inicio + QByteArray(total - inicio.size() - fim.size(), ' ') + fim));
        } else if (caso == "fora") {
            auto e = xlsx(linhas);
            // Entry 2 is the relationships part in the list that xlsx() returns; another order
            // there would make this overwrite a different part.
            e[2].second = "<Relationships><Relationship Id=\"rId1\" Target=\"../../etc/x\"/>"
                          "</Relationships>";
            gravarZip(a, e);
        } else {
            // The file for "folha" is sound; what is wrong is the sheet name asked for below.
            gravarZip(a, xlsx(linhas));
        }
        // Opening and importing share one try, so a case passes whichever of the two finds the
        // fault.
        try {
            FontePlanilha fonte(a, caso == "folha" ? "Outra" : "Clientes");
            ImportarClientes(fonte, {}, true);
            QVERIFY2(mensagem.isEmpty(), "importou");
        } catch (const ErroNorvelta& e) {
            QVERIFY2(!mensagem.isEmpty() && e.mensagem().contains(mensagem) &&
                         e.mensagem().contains("p.xlsx"),
                     qPrintable(e.mensagem()));
        }
        // Checked after refusals and acceptance alike: a refused file must not leave some of its
        // rows behind.
        QCOMPARE(AbrirRegistros("select count(*) from Clientes", BancoClientes).Campo(0).toInt(),
                 0);
    }

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TesteTrocaPlanilha)
#include "test_troca_planilha.moc"
