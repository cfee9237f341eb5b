// The query window's "Exportar": everything the last search matched, not only the rows
// shown, as a CSV file that spreadsheets under Brazilian settings open as they are.
#include "GradeNorvelta.h"
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "mfrmCliPrincipal.h"
#include "modExportarCsv.h"
#include "modSistema.h"
#include "modUltimaPasta.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Checks the text of a single field directly, and the whole export through the main window, the
// query window and its button. The installation and the scripted interface are made anew for each
// test; the scripted interface supplies the file name and records the messages and dialogs that
// the tests then examine.
class TesteExportarCsv : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void campos_data();
    void campos();
    void tudoQueAPesquisaAcha();
    void semLinhas();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
};

void TesteExportarCsv::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    // The session is shared by the whole process, so the rights are set again before each test and
    // before a window is built from them.
    SessaoPrograma().direitos = {true, true, true};
}

// Undoes init in reverse: the windows go first, while the scripted interface and the installation
// they work with still exist.
void TesteExportarCsv::cleanup()
{
    FecharJanelas();
    m_iu.reset();
    m_inst.reset();
}

void TesteExportarCsv::campos_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("campo");
    QTest::newRow("simples") << "Ana"
                             << "Ana";
    // The semicolon separates the fields, so a value that contains one is put in quotes.
    QTest::newRow("ponto e vírgula") << "a;b"
                                     << "\"a;b\"";
    // Quotes inside the value are doubled, and the field is quoted as a whole.
    QTest::newRow("aspas") << "o \"Zé\""
                           << "\"o \"\"Zé\"\"\"";
    QTest::newRow("linhas") << "a\r\nb"
                            << "\"a\r\nb\"";
    // The apostrophe goes in before the quoting, so it stands inside the outer quotes and the
    // quotes around x are doubled.
    QTest::newRow("fórmula") << "=HYPERLINK(\"x\")"
                             << "\"'=HYPERLINK(\"\"x\"\")\"";
    // A telephone number with a plus sign gets the apostrophe too, but no quotes, as nothing in it
    // would break the line.
    QTest::newRow("mais") << "+55 11 3333"
                          << "'+55 11 3333";
    QTest::newRow("arroba") << "@soma"
                            << "'@soma";
    QTest::newRow("vazio") << ""
                           << "";
}

void TesteExportarCsv::campos()
{
    QFETCH(QString, valor);
    QFETCH(QString, campo);
    QCOMPARE(CampoCsv(valor), campo);
}

void TesteExportarCsv::tudoQueAPesquisaAcha()
{
    // More than the grid's 100 rows, and one the grid hides after its deletion.
    QList<ClienteTeste> clientes;
    // Three digits with leading zeros make the name order the number order, from 000 to 129.
    for (int i = 0; i < 130; ++i)
        clientes << ClienteTeste(QString("Cliente %1").arg(i, 3, 10, QChar('0')));
    InserirClientesTeste(clientes);
    // Carla sorts before Cliente 000, so she is among the 100 rows shown and her row can be
    // hidden.
    const int apagado = InserirClienteTeste(ClienteTeste("Carla"));
    InserirClienteTeste(ClienteTeste("Xavier").ativo(false));

    mfrmCliPrincipal principal(SessaoPrograma());
    principal.show();
    principal.consultas_Click();
    auto* consulta = principal.Filha<frmCliConsultas>();
    Controle<QPushButton>(consulta, "cmdPesquisar")->click();
    QCOMPARE(consulta->Grade()->model()->rowCount(), 100);
    // Deletes the record in the database as well as hiding its row; the export must leave it out.
    ExecutarComando("delete from Clientes where intID = ?", BancoClientes, {apagado});
    consulta->OcultarLinha(apagado);
    // Filters typed after the search do not change what it matched.
    Controle<QLineEdit>(consulta, "txtNome")->setText("Nada disso");
    m_iu->limpar();
    // No extension is given; the file is opened further down with .csv added.
    const QString arquivo = QDir(m_inst->raiz()).filePath("saida/clientes");
    QDir().mkpath(QFileInfo(arquivo).path());
    // Queues the answer for the file dialog, so it must come before the click.
    m_iu->arquivos.enqueue(arquivo);
    Controle<QPushButton>(consulta, "cmdExportar")->click();
    // 132 records were written; without the deleted Carla and the inactive Xavier, 130 remain.
    QCOMPARE(m_iu->mensagens(),
             QStringList{"Exportação Realizada com Sucesso!\r\n130 cadastro(s) exportado(s)."});
    // The first event is the file dialog, and its first argument is the folder it starts in: the
    // documents folder, as nothing was exported before.
    QCOMPARE(m_iu->eventos.first().argumentos.value(0), PastaDocumentos());

    QFile f(arquivo + ".csv");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The three bytes of the UTF-8 mark are checked here and cut off before the text is decoded.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList linhas = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    QVERIFY(linhas.value(0).startsWith("ID;Ativo;Código;Pessoa;Nome;"));
    // One heading, 130 records and the empty piece after the last line break make 132, so index
    // 130 is the last record.
    QCOMPARE(linhas.size(), 132);
    QVERIFY2(linhas[130].contains(";Ativo;;Física;Cliente 129;;Cliente;"), qPrintable(linhas[130]));

    // The next export opens in the folder used.
    m_iu->limpar();
    Controle<QPushButton>(consulta, "cmdExportar")->click();
    QCOMPARE(m_iu->eventos.first().argumentos.value(0), QFileInfo(arquivo).path());
}

void TesteExportarCsv::semLinhas()
{
    mfrmCliPrincipal principal(SessaoPrograma());
    principal.consultas_Click();
    auto* consulta = principal.Filha<frmCliConsultas>();
    // Exports before any search was made. The single event is the notice, so no file dialog was
    // opened.
    Controle<QPushButton>(consulta, "cmdExportar")->click();
    QCOMPARE(m_iu->eventos.size(), 1);
    QCOMPARE(m_iu->eventos.first().tipo, EventoInterface::Mensagem);
    QCOMPARE(m_iu->eventos.first().icone, Icone::Informacao);
}

QTEST_MAIN(TesteExportarCsv)
#include "test_exportar_csv.moc"
