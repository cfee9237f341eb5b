// Export of everything a selection matches: CSV as the query window writes it, XLSX
// with text cells for codes and documents, page after page, whole or not at all.
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modSistema.h"
#include "troca/LibZip.h"
#include "troca/modExportarClientes.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Unpacks one part of an XLSX file, which is a zip of XML parts. An archive that does not open, a
// part that is absent and a short read all give an empty array, so callers test for that before
// looking at the text.
QByteArray lerDoZip(const QString& arquivo, const char* nome)
{
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY, &erro);
    if (!z)
        return {};
    QByteArray r;
    zip_stat_t st;
    // The unpacked size must be known first, since the buffer is made to fit it before the read.
    if (zip_stat(z, nome, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, nome, 0);
        r.resize(qsizetype(st.size));
        // zip_fread returns the bytes read, or -1 on error. Anything but the full size discards
        // the buffer, so half a part is never compared.
        if (f && zip_fread(f, r.data(), st.size) != zip_int64_t(st.size))
            r.clear();
        if (f)
            zip_fclose(f);
    }
    zip_close(z);
    return r;
}

// Splits at every CRLF, not at every record: a break inside quotes splits a record in two, and the
// CRLF that ends the file leaves an empty last item. Without a byte order mark the only item is
// "sem BOM", which then shows up in the failed comparison of the header.
QStringList linhasCsv(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    if (!b.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("sem BOM")};
    // The three bytes of the mark are skipped, or they would stick to the first column name.
    return QString::fromUtf8(b.mid(3)).split(QStringLiteral("\r\n"));
}

} // namespace

// Each test fills the database, exports it and reads the file back from disk, so what was really
// written is checked along with the counts ExportarClientes returns. The output folder is new for
// every test and data row, which lets canceladaNaoDeixaArquivo check the whole of it.
class TesteTrocaExportar : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_inst = std::make_unique<InstalacaoTeste>();
        m_saida = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_saida.reset();
        m_inst.reset();
    }
    void csvTudoQueAPesquisaAcha();
    void ieComoSeLe_data();
    void ieComoSeLe();
    void variasPaginas();
    void xlsxCelulasDeTexto();
    void canceladaNaoDeixaArquivo_data();
    void canceladaNaoDeixaArquivo();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<QTemporaryDir> m_saida;
};

void TesteTrocaExportar::csvTudoQueAPesquisaAcha()
{
    // Stored and exported forms differ on purpose here: digits without punctuation, a CNPJ with a
    // leading zero and an ISO date. The name holds the separator and the notes hold a line break,
    // so both need quotes in the file.
    InserirClienteTeste(ClienteTeste("Bruno; Filhos")
                            .empresa(true)
                            .tipo("3")
                            .codigo("0042")
                            .cnpjCpf("011222333000181")
                            .cep("01310100")
                            .nascimento("1980-03-07")
                            .extras("linha 1\r\nlinha 2"));
    InserirClienteTeste(ClienteTeste("Ana").cnpjCpf("11144477735").telefones("=1+1"));
    InserirClienteTeste(ClienteTeste("Xavier").ativo(false));

    const QString arquivo = m_saida->filePath("c.csv");
    const ResultadoExportacao r =
        ExportarClientes(FiltroClientes{}, arquivo, FormatoDoArquivo(arquivo));
    // Three records are inserted, and the inactive Xavier does not count.
    QCOMPARE(r.linhas, 2);
    // Two records give five items: the header, Ana, Bruno up to the break in his notes, the rest
    // of those notes, and the empty text after the last CRLF.
    const QStringList l = linhasCsv(arquivo);
    QCOMPARE(l.value(0), QString("ID;Ativo;Código;Pessoa;Nome;Nasc.;Tipo;CNPJ/CPF;IE/RG;Docs.;"
                                 "Endereço;Bairro;Cidade;Estado;CEP;Telefones;Contato;Email;"
                                 "WebSite;Banco;Agência;C/C.;Extras"));
    // By name; the inactive record is not in an "Ativos" search; notes keep their break.
    QCOMPARE(l.size(), 5);
    // The telephone "=1+1" comes out with an apostrophe in front, so that a spreadsheet opening
    // the CSV shows it as text instead of calculating it.
    QVERIFY2(l[1].endsWith(";Ativo;;Física;Ana;;Cliente;111.444.777-35;;;Rua das Flores, 10;;"
                           "Santos;SP;;'=1+1;;;;;;;"),
             qPrintable(l[1]));
    // The leading zero of the stored 011222333000181 is gone in 11.222.333/0001-81, and type 3 is
    // written out as Cliente/Fornecedor.
    QVERIFY2(l[2].contains(";Ativo;0042;Jurídica;\"Bruno; Filhos\";07/03/1980;Cliente/Fornecedor;"
                           "11.222.333/0001-81;;;Rua das Flores, 10;;Santos;SP;01310-100;"),
             qPrintable(l[2]));
    QCOMPARE(l[3], QString("linha 2\""));
    QCOMPARE(l[4], QString());
}

void TesteTrocaExportar::ieComoSeLe_data()
{
    QTest::addColumn<bool>("empresa");
    QTest::addColumn<QString>("uf");
    QTest::addColumn<QString>("ieRg");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("IE SP") << true << "SP"
                           << "110042490114"
                           << "110.042.490.114";
    // Punctuation already there is replaced and not kept: the hyphen before 114 becomes a point.
    QTest::newRow("IE SP pontuada de outro jeito") << true << "SP"
                                                   << "110.042.490-114"
                                                   << "110.042.490.114";
    QTest::newRow("IE MG") << true << "MG"
                           << "0623079040081"
                           << "062.307.904/0081";
    QTest::newRow("IE inválida") << true << "SP"
                                 << "110042490115"
                                 << "110042490115";
    QTest::newRow("IE de outra UF") << true << "MG"
                                    << "110042490114"
                                    << "110042490114";
    // A person's RG is never read as an IE, even when it would be a valid one.
    QTest::newRow("RG") << false << "SP"
                        << "12.345.678-9"
                        << "12.345.678-9";
    QTest::newRow("RG com algarismos de IE") << false << "SP"
                                             << "110042490114"
                                             << "110042490114";
}

void TesteTrocaExportar::ieComoSeLe()
{
    QFETCH(bool, empresa);
    QFETCH(QString, uf);
    QFETCH(QString, ieRg);
    QFETCH(QString, mostrado);
    InserirClienteTeste(ClienteTeste("Ana").empresa(empresa).estado(uf).ieRg(ieRg));
    const QString arquivo = m_saida->filePath("ie.csv");
    QCOMPARE(ExportarClientes(FiltroClientes{}, arquivo, FormatoExportacao::Csv).linhas, 1);
    const QStringList l = linhasCsv(arquivo);
    // The column is found by its title, so the test survives a change of order. Splitting at each
    // semicolon works because no field in these rows contains one.
    const int coluna = l.value(0).split(u';').indexOf("IE/RG");
    QVERIFY(coluna > 0);
    QCOMPARE(l.value(1).split(u';').value(coluna), mostrado);
}

void TesteTrocaExportar::variasPaginas()
{
    // More rows than one page, with equal names: every row once, none repeated.
    QList<ClienteTeste> clientes;
    // Every third row has the same name, 1500 of the 4500, so a name alone cannot tell the rows
    // apart. This is why the IDs are compared below.
    for (int i = 0; i < 4500; ++i)
        clientes << ClienteTeste(i % 3 == 0 ? QString("Mesmo Nome") : QString("Nome %1").arg(i));
    InserirClientesTeste(clientes);
    const QString arquivo = m_saida->filePath("muitos.csv");
    QList<qint64> passos;
    const ResultadoExportacao r = ExportarClientes(FiltroClientes{}, arquivo,
                                                   FormatoExportacao::Csv, [&](qint64 f, qint64 t) {
                                                       passos << f;
                                                       // Returning false cancels the export, so a wrong
                                                       // total would stop it at the first call.
                                                       return t == 4500;
                                                   });
    QCOMPARE(r.linhas, 4500);
    // The callback gets the running count after each page: two full pages of 2000 and a last one
    // of 500.
    QCOMPARE(passos, (QList<qint64>{2000, 4000, 4500}));
    QStringList l = linhasCsv(arquivo);
    // The header and the empty item after the last CRLF go, leaving one line per record.
    l.removeFirst();
    l.removeLast();
    QSet<QString> ids;
    for (const QString& linha : l)
        ids.insert(linha.section(u';', 0, 0));
    // The set drops repeated IDs, so a row written twice or left out would make it smaller than
    // 4500.
    QCOMPARE(ids.size(), 4500);
}

void TesteTrocaExportar::xlsxCelulasDeTexto()
{
    InserirClienteTeste(ClienteTeste("Ana")
                            .codigo("0042")
                            .cnpjCpf("01234567890")
                            .cep("01310100")
                            .nascimento("1980-03-07")
                            .telefones("=HYPERLINK(\"x\")"));
    ExecutarComando("update Clientes set strAgencia = '0001', strConta = '00123-4'", BancoClientes);
    const QString arquivo = m_saida->filePath("c.xlsx");
    QCOMPARE(ExportarClientes(FiltroClientes{}, arquivo, FormatoDoArquivo(arquivo)).linhas, 1);
    const QString folha = QString::fromUtf8(lerDoZip(arquivo, "xl/worksheets/sheet1.xml"));
    QVERIFY(!folha.isEmpty());
    // Zeros kept: text cells, never numbers; a formula stays text without an apostrophe.
    for (const char* texto : {"0042", "012.345.678-90", "01310-100", "0001", "00123-4",
                              "=HYPERLINK(\"x\")", "Código", "Ativo", "Física", "Cliente"})
        QVERIFY2(folha.contains(QString("t=\"inlineStr\"><is><t>%1</t>").arg(texto)) ||
                     folha.contains(QString("<t>%1</t>").arg(texto)),
                 texto);
    // A formula would sit in an f element of the sheet; with none there, the telephone can only be
    // text.
    QVERIFY(!folha.contains("<f>"));
    // 07/03/1980 as the spreadsheet's day number, with a date format.
    QVERIFY2(folha.contains(QRegularExpression("<c r=\"F2\" s=\"\\d+\"><v>29287</v></c>")),
             qPrintable(folha.mid(folha.indexOf("<c r=\"F2\""), 60)));
    // The cell holds a plain number and would show as 29287 without a date format. In that day
    // count 1 January 1980 is 29221, and 7 March comes 66 days later (31 + 29 + 6).
    const QString estilos = QString::fromUtf8(lerDoZip(arquivo, "xl/styles.xml"));
    QVERIFY(estilos.contains("dd/mm/yyyy"));
}

void TesteTrocaExportar::canceladaNaoDeixaArquivo_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("csv") << "c.csv";
    QTest::newRow("xlsx") << "c.xlsx";
}

void TesteTrocaExportar::canceladaNaoDeixaArquivo()
{
    QFETCH(QString, nome);
    QList<ClienteTeste> clientes;
    // 2100 rows are more than one page of 2000, so rows are still waiting when the callback
    // refuses to go on.
    for (int i = 0; i < 2100; ++i)
        clientes << ClienteTeste(QString("Nome %1").arg(i));
    InserirClientesTeste(clientes);
    const QString arquivo = m_saida->filePath(nome);
    // A new name: nothing is left; an old file stays as it was.
    ExportarClientes(FiltroClientes{}, arquivo, FormatoDoArquivo(arquivo),
                     [](qint64, qint64) { return false; });
    QVERIFY(!QFile::exists(arquivo));
    // The second run meets an existing file, which must keep its content when the export is
    // cancelled.
    GravarArquivo(arquivo, "antigo");
    const ResultadoExportacao r = ExportarClientes(
        FiltroClientes{}, arquivo, FormatoDoArquivo(arquivo), [](qint64, qint64) { return false; });
    QVERIFY(r.cancelada);
    QCOMPARE(LerArquivo(arquivo), QByteArray("antigo"));
    // Hidden files are listed too, so a temporary file left beside the target would be found.
    QCOMPARE(QDir(m_saida->path()).entryList(QDir::Files | QDir::Hidden), QStringList{nome});
}

QTEST_GUILESS_MAIN(TesteTrocaExportar)
#include "test_troca_exportar.moc"
