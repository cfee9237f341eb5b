// The update window against a real HTTP server on 127.0.0.1: listing, connection
// failures, and the installation of the checked modules.
#include "internet/BaixarArquivo.h"
#include "internet/frmInternet.h"

#include "PublicacaoTeste.h"
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteJanelas.h"

#include "Aparencia.h"
#include "RegistroJanelas.h"
#include "modConfig.h"
#include "modLancamento.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace
{

// Drives the update window against an HTTP server in the test program, from the listing to the
// installed files. init builds a temporary installation, a publication that serves catalogue and
// signed files, and a scripted interface that records messages and answers questions from a queue,
// so no dialog blocks. A test publishes what it needs, opens the window with abrir, works its
// controls by name, and then checks messages, status texts, requests, files and database rows. The
// program has its own main because it can also start itself as a second process, playing a module
// that is running.
const QString Obrigatorio = QStringLiteral("S");
// The last field of a catalogue line: "S" lists a module with a star and already checked, "N"
// lists it unchecked and leaves the choice to the user.
const QString Opcional = QStringLiteral("N");

// One catalogue line as the tests write it. The version is text without a point, "102" being shown
// as 1.02, which also lets a test send a malformed one such as "1.2". The database is named with
// .mdb; the tests publish its update script under the same base name with .nbd.
struct Linha {
    QString modulo, versao, programa, banco, tipo;
};

} // namespace

class TesteFrmInternet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void janelaEControles();
    void listagem_data();
    void listagem();
    void obrigatorioContinuaMarcado();
    void semServidor();
    void simTentaDeNovo();
    void catalogoComPaginaDeErro();
    void anuncio_data();
    void anuncio();
    void informacoes();
    void nenhumMarcado();
    void opcionalFalhaObrigatorioInstala();
    void bancoSemCabecalho();
    void moduloNovoComBancoExistente();
    void atualizacaoDoPainel();
    void scriptComComandoRecusado_data();
    void scriptComComandoRecusado();
    void autenticidade_data();
    void autenticidade();
    void moduloEmExecucao_data();
    void moduloEmExecucao();
    void configuracaoQueFalta_data();
    void configuracaoQueFalta();
    void catalogoGrandeDemais();
    void obrigatoriosRecusadosNumaMensagem();
    void falhasNumaMensagem();
    void erroNaBaixaDevolveAJanela();
    void instalacaoSomenteLeitura();
    void catalogoLentoCancelavelEPainelOcupado();
    void cancelarDuranteABaixa();
    void catalogoParadoCancelado();

private:
    std::unique_ptr<frmInternet> abrir()
    {
        // The window is built first and loaded later so that the spy can be attached in between.
        // Attached after Carregar, it would miss the "Conectando" message that listagem expects
        // first. The window is not shown here: tests that need it visible call open themselves.
        auto j = std::make_unique<frmInternet>(SessaoPrograma());
        m_status = std::make_unique<QSignalSpy>(Controle<QStatusBar>(j.get(), "SttBrStatus"),
                                                &QStatusBar::messageChanged);
        j->Carregar();
        return j;
    }
    static QStringList Itens(frmInternet* j)
    {
        QStringList r;
        auto* lista = Controle<QTreeWidget>(j, "lstvwInternet");
        for (int i = 0; i < lista->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = lista->topLevelItem(i);
            // One string per row: key, shown name, shown version and check mark. A required
            // Clientes at 102 on the first catalogue line reads "N1|Clientes*|1.02|1".
            r << QStringList{it->data(0, frmInternet::PapelChave).toString(), it->text(0),
                             it->text(1), it->checkState(0) == Qt::Checked ? "1" : "0"}
                     .join('|');
        }
        return r;
    }
    // What the window says of a module that brings a database of its own: on a server
    // that is the reason it gives.
    static QString FalhaBancoProprio(const QString& modulo, const QString& banco)
    {
        QString m = "Falha na Baixa do Módulo: '" + modulo + "'...";
        // The reason is added only with a database server. In directory mode the expected message
        // ends after the first line, so the same call serves both kinds of run.
        if (MotorServidor())
            m += "\r\nO módulo traz um banco de dados próprio (" + banco +
                 "), que não pode ser instalado no servidor de banco de dados. Nada do módulo "
                 "foi instalado.";
        return m;
    }
    static bool MarcaExiste()
    {
        try {
            // The scripts in these tests create the table Marca, so its presence tells whether a
            // script left something behind. The query is made for its error alone: any ErroBanco
            // counts as "not there".
            AbrirRegistros("select count(*) from Marca", BancoClientes);
            return true;
        } catch (const ErroBanco&) {
            return false;
        }
    }
    static QString Status(frmInternet* j)
    {
        return Controle<QStatusBar>(j, "SttBrStatus")->currentMessage();
    }
    QStringList statusMostrados() const
    {
        // The texts since the spy was created or last cleared, in order. Clearing the status bar
        // emits the signal too, so empty strings are part of the list, and semServidor relies on
        // that.
        QStringList r;
        for (const QList<QVariant>& s : *m_status)
            r << s.value(0).toString();
        return r;
    }
    void catalogo(const QList<Linha>& linhas)
    {
        QList<QByteArray> l;
        // Replaces the served catalogue, so it can be called again while a window is open, as
        // simTentaDeNovo does from inside the question.
        for (const Linha& x : linhas)
            l << m_pub->linha(x.modulo, x.versao, x.programa, x.banco, x.tipo);
        m_pub->catalogo(l);
    }
    int versao(const QString& modulo)
    {
        RecordSet rs = AbrirRegistros("select numVersao from Modulos where strModulo = ?",
                                      BancoSistema, {modulo});
        // -1 stands for a module without a row in Modulos, which the tests use to tell "never
        // registered" from "still at the old version".
        return rs.Eof() ? -1 : rs.Campo(0).toInt();
    }
    QString programa(const QString& nome) const { return m_inst->programa() + "/" + nome; }
    void marcar(frmInternet* j, int linha)
    {
        // The index is the row in the window, not the line in the catalogue: lines that are not
        // offered have no row.
        Controle<QTreeWidget>(j, "lstvwInternet")
            ->topLevelItem(linha)
            ->setCheckState(0, Qt::Checked);
    }

    // The publication is built on the installation and so is declared after it, which destroys it
    // first. cleanup resets the members explicitly, in the reverse of their order of creation.
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<PublicacaoTeste> m_pub;
    std::unique_ptr<InterfaceRoteirizadaComPonteiro> m_ui;
    std::unique_ptr<QSignalSpy> m_status;
    int m_encerramentos = 0;
};

void TesteFrmInternet::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_pub = std::make_unique<PublicacaoTeste>(*m_inst);
    m_ui = std::make_unique<InterfaceRoteirizadaComPonteiro>();
    m_encerramentos = 0;
    // Replaces the ending of the program with a counter, so that an update of the panel can be
    // tested without ending the test run.
    frmInternet::DefinirEncerramento([this] { ++m_encerramentos; });
    // An announcement for the tests that do not care about it. Without one the window would meet
    // an error page, and a page starting with "<HTML>" closes it, as anuncio checks.
    m_pub->servidor.servir("modulo.next", "Estoque");
}

void TesteFrmInternet::cleanup()
{
    // The spy goes first, then the interface, then the publication with its server, and last the
    // installation they were built around.
    m_status.reset();
    m_ui.reset();
    m_pub.reset();
    m_inst.reset();
}

void TesteFrmInternet::janelaEControles()
{
    catalogo({});
    auto j = abrir();
    QCOMPARE(j->windowTitle(), QString(" Atualização via Internet do Norvelta"));
    auto* lista = Controle<QTreeWidget>(j.get(), "lstvwInternet");
    QCOMPARE(lista->headerItem()->text(0), QString("Módulo / Pacote"));
    QCOMPARE(lista->headerItem()->text(1), QString("Versão"));
    QCOMPARE(lista->toolTip(),
             QString(" Relação de módulo(s) disponível(is) para baixar da internet "));
    auto* baixar = Controle<QPushButton>(j.get(), "cmdDownload");
    QCOMPARE(baixar->text(), QString("Baixar Módulo(s)"));
    QCOMPARE(baixar->toolTip(),
             QString(" Executar baixa dos módulo(s) selecionado(s) da internet "));
    QVERIFY(baixar->font().bold());
    QCOMPARE(Controle<QPushButton>(j.get(), "cmdInfo")->text(), QString("Informações"));
    QCOMPARE(Controle<QGroupBox>(j.get(), "fraDesenv")->title(),
             QString(" Próximo Módulo a ser Disponibilizado Gratuitamente "));
    QCOMPARE(Controle<QLabel>(j.get(), "lblProxModulo")->text(), QString("Estoque"));
    // The announcement is text from the server; as plain text its tags are shown as they are, not
    // rendered. The "<b>" row of anuncio depends on this.
    QCOMPARE(Controle<QLabel>(j.get(), "lblProxModulo")->textFormat(), Qt::PlainText);
    QCOMPARE(j->font().family(), FamiliaNorvelta);
    QCOMPARE(j->font().pointSizeF(), 8.25);
    QVERIFY(m_ui->eventos.isEmpty());
}

void TesteFrmInternet::listagem_data()
{
    QTest::addColumn<QList<Linha>>("linhas");
    QTest::addColumn<QStringList>("arquivos"); // program files beside the panel
    QTest::addColumn<QStringList>("itens");

    // A new installation has its modules at version 101, Clientes and Seguranca among them, while
    // Estoque and O'Neil have no row in Modulos. A row of the table therefore combines three
    // things: the served version against 101, whether the module is registered, and whether its
    // program file exists.
    const QStringList comArquivos{"Clientes", "Seguranca", "Estoque", "O'Neil"};
    // The program is named like the module, so a name in the list of files is enough to make that
    // module's program exist.
    auto l = [](const QString& m, const QString& v, const QString& t) {
        return Linha{m, v, m, "db" + m + ".mdb", t};
    };
    QTest::newRow("so a assinatura") << QList<Linha>{} << comArquivos << QStringList();
    QTest::newRow("versao igual com arquivo")
        << QList<Linha>{l("Clientes", "101", Opcional)} << comArquivos << QStringList();
    QTest::newRow("versao maior") << QList<Linha>{l("Clientes", "102", Opcional)} << comArquivos
                                  << QStringList{"N1|Clientes|1.02|0"};
    // Versions only go up: an older one would re-run the script lines of the newer.
    QTest::newRow("versao menor nao e oferecida")
        << QList<Linha>{l("Clientes", "100", Opcional)} << comArquivos << QStringList();
    QTest::newRow("versao menor, nem sem o arquivo")
        << QList<Linha>{l("Clientes", "100", Opcional)} << QStringList() << QStringList();
    QTest::newRow("fora de Modulos com arquivo") << QList<Linha>{l("Estoque", "101", Opcional)}
                                                 << comArquivos << QStringList{"N1|Estoque|1.01|0"};
    // The missing file alone gets an optional module offered again at the version it already has.
    // The next row shows that a required one in the same state is not offered.
    QTest::newRow("opcional sem arquivo") << QList<Linha>{l("Clientes", "101", Opcional)}
                                          << QStringList() << QStringList{"N1|Clientes|1.01|0"};
    QTest::newRow("obrigatorio sem arquivo e mesma versao")
        << QList<Linha>{l("Clientes", "101", Obrigatorio)} << QStringList() << QStringList();
    QTest::newRow("obrigatorio marcado") << QList<Linha>{l("Seguranca", "102", Obrigatorio)}
                                         << comArquivos << QStringList{"N1|Seguranca*|1.02|1"};
    // The number in the key is the line's place in the catalogue, not in the list: Seguranca at
    // 101 is not offered but still uses up N2, so Estoque, the second row shown, is N3.
    QTest::newRow("chaves N1 e N3")
        << QList<Linha>{l("Clientes", "102", Opcional), l("Seguranca", "101", Obrigatorio),
                        l("Estoque", "100", Opcional)}
        << comArquivos << QStringList{"N1|Clientes|1.02|0", "N3|Estoque|1.00|0"};
    // The apostrophe must not upset the lookup of the name in the database.
    QTest::newRow("apostrofo fora de Modulos") << QList<Linha>{l("O'Neil", "101", Opcional)}
                                               << comArquivos << QStringList{"N1|O'Neil|1.01|0"};
    // Not offered, so "clientes" was matched with the registered Clientes at 101; taken as an
    // unknown module it would have been listed.
    QTest::newRow("nome do modulo em caixa diferente")
        << QList<Linha>{l("clientes", "101", Opcional)} << QStringList{"clientes"} << QStringList();
}

void TesteFrmInternet::listagem()
{
    QFETCH(QList<Linha>, linhas);
    QFETCH(QStringList, arquivos);
    QFETCH(QStringList, itens);
    catalogo(linhas);
    for (const QString& a : arquivos)
        m_inst->instalarPrograma(a);
    auto j = abrir();
    QCOMPARE(Itens(j.get()), itens);
    QCOMPARE(Status(j.get()), itens.isEmpty()
                                  ? QString("Nenhum Módulo para a ser Atualizado ou Incluído...")
                                  : QString("Módulos Disponíveis para Baixa da Internet..."));
    // With nothing to offer the button is off. After a failed connection it stays on, as
    // semServidor checks.
    QCOMPARE(Controle<QPushButton>(j.get(), "cmdDownload")->isEnabled(), !itens.isEmpty());
    QCOMPARE(statusMostrados().value(0), QString("Conectando com a Internet..."));
    QVERIFY(m_ui->eventos.isEmpty());
    // The wait cursor set during the query must be gone once Carregar returns.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TesteFrmInternet::obrigatorioContinuaMarcado()
{
    // A name with an apostrophe that is installed at the served version is not offered.
    ExecutarComando("insert into Modulos (strModulo, numVersao, blnAcesso) values (?, 101, 1)",
                    BancoSistema, {"O'Neil"});
    m_inst->instalarPrograma("O'Neil");
    // Lines are passed raw here to add what the catalogo helper cannot: a blank line after Estoque
    // and a line with only two fields. Neither yields a row nor a message.
    m_pub->catalogo({m_pub->linha("Clientes", "102", "Clientes", "dbClientes.mdb", "S"),
                     m_pub->linha("O'Neil", "101", "O'Neil", "dbONeil.mdb", "N"),
                     m_pub->linha("Estoque", "100", "Estoque", "dbEstoque.mdb", "N") + "\r\n",
                     "Curta\t101\r\n"});
    auto j = abrir();
    QCOMPARE(Itens(j.get()), (QStringList{"N1|Clientes*|1.02|1", "N3|Estoque|1.00|0"}));
    auto* lista = Controle<QTreeWidget>(j.get(), "lstvwInternet");
    // Unchecking a required module is undone at once by the window, whereas the optional one below
    // goes on and off freely.
    lista->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(lista->topLevelItem(0)->checkState(0), Qt::Checked);
    lista->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QCOMPARE(lista->topLevelItem(1)->checkState(0), Qt::Checked);
    lista->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(lista->topLevelItem(1)->checkState(0), Qt::Unchecked);
}

void TesteFrmInternet::semServidor()
{
    m_pub->configurar("EnderecoAtualizacao", ServidorHttpTeste::EnderecoSemServidor());
    // Queues a No for the connection question. The interface takes its answers from this list, so
    // it must be filled before the window loads.
    m_ui->respostas << false;
    auto j = abrir();
    QCOMPARE(m_ui->mensagens(), QStringList{"Não localizou conexão com a Internet.\r\n"
                                            "Confirma Conexão com a Internet?"});
    QCOMPARE(m_ui->eventos.first().tipo, EventoInterface::Pergunta);
    QVERIFY(!m_ui->eventos.first().naoPadrao);
    QCOMPARE(Status(j.get()), QString("Falha na Conexão..."));
    QVERIFY(Itens(j.get()).isEmpty());
    QCOMPARE(Controle<QLabel>(j.get(), "lblProxModulo")->text(), QString());
    QVERIFY(Controle<QPushButton>(j.get(), "cmdDownload")->isEnabled());
    QVERIFY(statusMostrados().contains(QString()));
    // After No the announcement is still asked for, and the status bar says so.
    const QStringList status = statusMostrados();
    // Answering No clears the status bar, and the last empty text marks that moment. What follows
    // it belongs to the request for the announcement, which fails in its turn because the whole
    // server is out of reach.
    QCOMPARE(status.mid(status.lastIndexOf(QString())),
             (QStringList{QString(), "Conectando com a Internet...", "Falha na Conexão..."}));
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TesteFrmInternet::simTentaDeNovo()
{
    // The first attempt meets an error page; the catalogue is there when the user says Yes.
    m_ui->respostas << true;
    // Runs when the question is shown, before its answer takes effect, so the second attempt finds
    // a catalogue that the first did not.
    m_ui->aoMostrar = [this](const EventoInterface&) {
        catalogo({{"Clientes", "102", "Clientes", "dbClientes.mdb", Obrigatorio}});
    };
    auto j = abrir();
    QCOMPARE(m_ui->mensagens().size(), 1);
    // One failed request and one repeat: Yes tries again once, without a further question.
    QCOMPARE(m_pub->servidor.pedidos("norvelta.file"), 2);
    QCOMPARE(Itens(j.get()), QStringList{"N1|Clientes*|1.02|1"});
    QCOMPARE(Status(j.get()), QString("Módulos Disponíveis para Baixa da Internet..."));
}

void TesteFrmInternet::catalogoComPaginaDeErro()
{
    // A page in HTML instead of the catalogue counts as no connection and brings the question,
    // here answered with No.
    m_pub->servidor.servir("norvelta.file", "<html><body>Erro 500</body></html>", 500);
    m_ui->respostas << false;
    auto j = abrir();
    QCOMPARE(m_ui->mensagens().size(), 1);
    QCOMPARE(Status(j.get()), QString("Falha na Conexão..."));
    QVERIFY(Itens(j.get()).isEmpty());

    // A text that is no catalogue asks nothing and fails the same way.
    m_ui->limpar();
    // The first line is not "norvelta.file", so the well-formed module line after it must be
    // ignored.
    m_pub->servidor.servir("norvelta.file", "outro.file\r\nClientes\t102\ta\tb.mdb\tS");
    j->AtualInternet();
    QVERIFY(m_ui->eventos.isEmpty());
    QCOMPARE(Status(j.get()), QString("Falha na Conexão..."));
    QVERIFY(Itens(j.get()).isEmpty());
}

void TesteFrmInternet::anuncio_data()
{
    QTest::addColumn<QByteArray>("anuncio");
    QTest::addColumn<bool>("fecha");
    // Only this row closes the window: the test is for "<HTML>" in capitals, so the lower-case
    // page in the next row is shown as if it were an announcement.
    QTest::newRow("pagina de erro") << QByteArray("<HTML><BODY>404</BODY></HTML>") << true;
    QTest::newRow("minusculas") << QByteArray("<html>x</html>") << false;
    QTest::newRow("texto") << QByteArray("Controle de Estoque <b>") << false;
}

void TesteFrmInternet::anuncio()
{
    QFETCH(QByteArray, anuncio);
    QFETCH(bool, fecha);
    catalogo({});
    m_pub->servidor.servir("modulo.next", anuncio, fecha ? 404 : 200);
    auto j = abrir();
    QCOMPARE(Controle<QLabel>(j.get(), "lblProxModulo")->text(), QString::fromLatin1(anuncio));
    j->open();
    if (fecha) {
        // The window is visible right after open and closes a little later, hence the repeated
        // check. The other branch waits 100 ms to give a wrong closing time to happen.
        QTRY_VERIFY(!j->isVisible());
    } else {
        QTest::qWait(100);
        QVERIFY(j->isVisible());
        j->done(QDialog::Rejected);
    }
}

void TesteFrmInternet::informacoes()
{
    catalogo({});
    auto j = abrir();
    Controle<QPushButton>(j.get(), "cmdInfo")->click();
    QCOMPARE(m_ui->eventos.size(), 1);
    // The page is handed to the scripted interface as an event of its own kind, so no browser
    // starts during the test.
    QCOMPARE(m_ui->eventos[0].tipo, EventoInterface::Endereco);
    QCOMPARE(m_ui->eventos[0].texto, ConfigInstalacao("PaginaProduto"));
}

void TesteFrmInternet::nenhumMarcado()
{
    // An optional module starts unchecked, so clicking without touching the list leaves nothing to
    // download: a message, the button still usable and no request for the file.
    catalogo({{"Estoque", "100", "Estoque", "dbEstoque.mdb", Opcional}});
    auto j = abrir();
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    QCOMPARE(m_ui->mensagens(), QStringList{"Por favor, Selecione pelo menos 1 (um) Módulo,\r\n"
                                            "para executar a Baixa da Internet!"});
    QCOMPARE(m_ui->eventos[0].icone, Icone::Informacao);
    QVERIFY(Controle<QPushButton>(j.get(), "cmdDownload")->isEnabled());
    QCOMPARE(m_pub->servidor.pedidos("Estoque"), 0);
}

void TesteFrmInternet::opcionalFalhaObrigatorioInstala()
{
    catalogo({{"Estoque", "100", "Estoque", "dbEstoque.mdb", Opcional},
              {"Clientes", "102", "Clientes", "dbClientes.mdb", Obrigatorio}});
    // Signed, but a program of another platform.
    m_pub->publicar("Estoque", "MZ\x90 programa");
    // With a database server Estoque already fails over this database of its own; in directory
    // mode it fails over the program. Either way the module is refused and the expected text comes
    // from FalhaBancoProprio.
    m_pub->publicar("dbEstoque.mdb", PublicacaoTeste::Banco());
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("1.02"));
    // Each line starts with the version it belongs to. Going from 101 to 102 only the 102 line
    // runs: 100 and 101 are not newer than what is installed and 103 is beyond the target. Three
    // of the lines create the same table, so running one too many would also collide.
    m_pub->publicar("dbClientes.nbd",
                    "100CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (100);\r\n"
                    "101CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (101);\r\n"
                    "102CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (102);\r\n"
                    "103INSERT INTO Marca VALUES (103);INSERT INTO Marca VALUES (1030)");
    auto j = abrir();
    marcar(j.get(), 0);
    // Drops the texts of the listing, so that the sequence compared below begins with the
    // download.
    m_status->clear();
    Controle<QPushButton>(j.get(), "cmdDownload")->click();

    // Failures come first, in a warning, and then the successes: a module that fails does not stop
    // the next one.
    QCOMPARE(m_ui->mensagens(), (QStringList{FalhaBancoProprio("Estoque", "dbEstoque.mdb"),
                                             "Atualizações nos Módulos com Sucesso!\r\n\r\n"
                                             "Clientes\r\n"}));
    QCOMPARE(m_ui->eventos[0].icone, Icone::Aviso);
    QCOMPARE(m_ui->eventos[1].icone, Icone::Informacao);
    QCOMPARE(versao("Clientes"), 102);
    QCOMPARE(versao("Estoque"), -1);
    // Nothing of the failed module may stay behind, neither program nor database nor a row in
    // Modulos.
    QVERIFY(!QFileInfo::exists(programa("Estoque")));
    QVERIFY(!QFileInfo::exists(m_inst->banco() + "/dbEstoque.mdb"));
    QCOMPARE(LerArquivo(programa("Clientes")), PublicacaoTeste::Programa("1.02"));
    // The 103 line waits for version 1.03.
    QCOMPARE(Numeros("select n from Marca order by n", BancoClientes), (QList<int>{102}));
    // The star belongs to the text shown in the list, so it appears while the status is checked
    // and is gone in the steps that use the module's real name. The last entry comes from the
    // refresh after the installation.
    QCOMPARE(statusMostrados().mid(0, 6),
             (QStringList{"Verificando Status do Módulo: 'Estoque' na Internet...",
                          "Baixando o Módulo: 'Estoque' da Internet...",
                          "Verificando Status do Módulo: 'Clientes*' na Internet...",
                          "Baixando o Módulo: 'Clientes' da Internet...",
                          "Executando Script de Atualização do Módulo: 'Clientes'...",
                          "Conectando com a Internet..."}));
    QCOMPARE(Status(j.get()), QString());
    // After a success the window ends as accepted; the panel itself was not updated, so nothing is
    // restarted or ended.
    QCOMPARE(j->result(), int(QDialog::Accepted));
    QCOMPARE(m_encerramentos, 0);
    QVERIFY(m_ui->programas().isEmpty());
}

void TesteFrmInternet::bancoSemCabecalho()
{
    catalogo({{"Estoque", "100", "Estoque", "dbEstoque.mdb", Obrigatorio}});
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    // The length keeps the null bytes: four bytes before the text and fifteen of text make 19. The
    // file is published properly, so it is its content that gets it refused in directory mode, and
    // the good program must then not be installed either.
    m_pub->publicar("dbEstoque.mdb", QByteArray("\0\x01\0\0Standard Jet DB", 19));
    auto j = abrir();
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    QCOMPARE(m_ui->mensagens(), QStringList{FalhaBancoProprio("Estoque", "dbEstoque.mdb")});
    QVERIFY(!QFileInfo::exists(programa("Estoque")));
    QVERIFY(!QFileInfo::exists(m_inst->banco() + "/dbEstoque.mdb"));
    QCOMPARE(versao("Estoque"), -1);
    // The window stays with its refreshed list.
    QCOMPARE(Itens(j.get()), QStringList{"N1|Estoque*|1.00|1"});
    QVERIFY(Controle<QPushButton>(j.get(), "cmdDownload")->isEnabled());
    // Once for the first listing and once for the refresh after the failure.
    QCOMPARE(m_pub->servidor.pedidos("norvelta.file"), 2);
}

void TesteFrmInternet::moduloNovoComBancoExistente()
{
    if (MotorServidor())
        QSKIP("um banco próprio do módulo é do modo diretório");
    // The database the module names is already in place. It must then be brought up to date by the
    // script and not be downloaded over, which the last check of the test confirms by counting
    // requests.
    QFile::copy(m_inst->banco() + "/dbClientes.mdb", m_inst->banco() + "/dbEstoque.mdb");
    catalogo({{"Estoque", "105", "Estoque", "dbEstoque.mdb", Opcional}});
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    // The module has no version yet, so every line up to the served 105 applies: 001 creates the
    // table that 104 fills.
    m_pub->publicar("dbEstoque.nbd", "001CREATE TABLE Marca (n INTEGER);\r\n"
                                     "104INSERT INTO Marca VALUES (104);");
    auto j = abrir();
    marcar(j.get(), 0);
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    QCOMPARE(m_ui->mensagens(),
             QStringList{"Atualizações nos Módulos com Sucesso!\r\n\r\nEstoque\r\n"});
    QCOMPARE(Numeros("select n from Marca", "dbEstoque.mdb"), QList<int>{104});
    // The new module gets exactly one row, with the served version and with access granted.
    RecordSet rs = AbrirRegistros(
        "select numVersao, blnAcesso from Modulos where strModulo = 'Estoque'", BancoSistema);
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.Campo("numVersao").toInt(), 105);
    QCOMPARE(rs.Campo("blnAcesso").toInt(), 1);
    QCOMPARE(m_pub->servidor.pedidos("dbEstoque.mdb"), 0);
}

void TesteFrmInternet::scriptComComandoRecusado_data()
{
    QTest::addColumn<QByteArray>("recusado");
    // In a directory a table that is there already is skipped and the rest runs.
    QTest::addColumn<bool>("puladoNoDiretorio");
    QTest::newRow("tabela que nao existe")
        << QByteArray("INSERT INTO Nenhuma VALUES (2);") << false;
    QTest::newRow("tabela que ja existe")
        << QByteArray("CREATE TABLE Clientes (n INTEGER);") << true;
}

void TesteFrmInternet::scriptComComandoRecusado()
{
    // Its third statement is refused: unless it is skipped, the whole update is refused, the
    // database keeps its state and the version stays, so the next update runs it again.
    QFETCH(QByteArray, recusado);
    QFETCH(bool, puladoNoDiretorio);
    catalogo({{"Clientes", "102", "Clientes", "dbClientes.mdb", Obrigatorio}});
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("1.02"));
    // The refused statement sits between two inserts. If it is skipped, the table ends with 1 and
    // 3; if it stops the script, even the table created before it must be gone.
    m_pub->publicar("dbClientes.nbd", "102CREATE TABLE Marca (n INTEGER);INSERT INTO Marca "
                                      "VALUES (1);" +
                                          recusado + "INSERT INTO Marca VALUES (3);");
    auto j = abrir();
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    // Only this combination succeeds: directory mode and a table that already exists. In the other
    // three the update is refused as a whole.
    if (!MotorServidor() && puladoNoDiretorio) {
        QCOMPARE(m_ui->mensagens(),
                 QStringList{"Atualizações nos Módulos com Sucesso!\r\n\r\nClientes\r\n"});
        QCOMPARE(Numeros("select n from Marca order by n", BancoClientes), (QList<int>{1, 3}));
        QCOMPARE(versao("Clientes"), 102);
        return;
    }
    QCOMPARE(m_ui->mensagens().size(), 1);
    const QString m = m_ui->mensagens().first();
    // Only the start is compared, because the cause of the refusal follows it. The check after it
    // makes sure that the server's own wording, such as "relation", does not reach the user.
    QVERIFY2(m.startsWith(MotorServidor()
                              ? "Falha na Baixa do Módulo: 'Clientes'...\r\nO script de "
                                "atualização não pôde ser executado no servidor de banco de "
                                "dados; nada dele foi gravado.\r\n"
                              : "Falha na Baixa do Módulo: 'Clientes'...\r\nO script de "
                                "atualização não pôde ser executado; nada dele foi gravado.\r\n"),
             qPrintable(m));
    QVERIFY2(!m.contains("Detalhe") && !m.contains("relation"), qPrintable(m));
    QVERIFY(!MarcaExiste());
    QCOMPARE(versao("Clientes"), 101);
    // The program was good, but without its script it must not be installed.
    QVERIFY(!QFileInfo::exists(programa("Clientes")));
}

void TesteFrmInternet::atualizacaoDoPainel()
{
    // The panel's program is served as Painel.new and installed under that name, leaving the name
    // Painel untouched. It is put in place executable, ready for the restart.
    catalogo({{"Painel", "102", "Painel.new", "dbClientes.mdb", Obrigatorio}});
    m_pub->publicar("Painel.new", PublicacaoTeste::Programa("painel 1.02"));
    // The manifest is written out because this script carries the name of the Clientes database
    // but belongs to the module Painel at 102. The script is empty, so only the program and the
    // version change.
    m_pub->publicar("dbClientes.nbd", "",
                    Manifesto{"Painel", 102, TipoArquivo::Script, "dbClientes.mdb", {}});
    auto j = abrir();
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    QCOMPARE(m_ui->mensagens(),
             QStringList{"Atualizações nos Módulos com Sucesso!\r\n\r\nPainel\r\n\r\n\r\n"
                         "Painel Atualizado, é necessário Nova Entrada no Sistema!"});
    QCOMPARE(LerArquivo(programa("Painel.new")), PublicacaoTeste::Programa("painel 1.02"));
    QVERIFY(QFileInfo(programa("Painel.new")).isExecutable());
    QVERIFY(!QFileInfo::exists(programa("Painel")));
    QCOMPARE(versao("Painel"), 102);
    // After the message, the suite's main program is started without arguments and the ending is
    // asked for once, since the running panel is still the old one.
    const auto iniciados = m_ui->programas();
    QCOMPARE(iniciados.size(), 1);
    QCOMPARE(iniciados[0].texto, CaminhoPrograma(Programa::Norvelta));
    QVERIFY(iniciados[0].argumentos.isEmpty());
    QCOMPARE(m_encerramentos, 1);
}

void TesteFrmInternet::autenticidade_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("programa sem assinatura") << "programa sem assinatura";
    QTest::newRow("assinatura de outro arquivo") << "assinatura de outro arquivo";
    QTest::newRow("script alterado") << "script alterado";
}

void TesteFrmInternet::autenticidade()
{
    QFETCH(QString, caso);
    catalogo({{"Clientes", "102", "Clientes", "dbClientes.mdb", Obrigatorio}});
    const QByteArray prog = PublicacaoTeste::Programa("forjado");
    const QByteArray script = "102CREATE TABLE Marca (n INTEGER);";
    // The last argument says whether the file is signed; it is false only in the first case.
    m_pub->publicar("Clientes", prog, caso != "programa sem assinatura");
    m_pub->publicar("dbClientes.nbd", script);
    // Puts the script's signature in the place of the program's: a genuine signature, but made for
    // other bytes.
    if (caso == "assinatura de outro arquivo")
        m_pub->assinatura("Clientes",
                          m_pub->servidor.respostas.value("/norvelta/dbClientes.nbd.sig").corpo);
    // Served again after signing, with one more line: the signature still fits only the shorter
    // script.
    if (caso == "script alterado")
        m_pub->servidor.servir("dbClientes.nbd", script + "102DELETE FROM Clientes;");
    auto j = abrir();
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    // All three cases give the same bare message, without a reason, and leave files, tables and
    // versions as they were.
    QCOMPARE(m_ui->mensagens(), QStringList{"Falha na Baixa do Módulo: 'Clientes'..."});
    QVERIFY(!QFileInfo::exists(programa("Clientes")));
    QVERIFY(!MarcaExiste());
    QCOMPARE(Numeros("select numVersao from Modulos order by intID", BancoSistema),
             (QList<int>{101, 101, 101}));
}

void TesteFrmInternet::moduloEmExecucao_data()
{
    QTest::addColumn<bool>("encerrar");
    // The running copy belongs to another installation of the same user.
    QTest::addColumn<bool>("outraInstalacao");
    QTest::newRow("recusado") << false << false;
    QTest::newRow("aceito") << true << false;
    QTest::newRow("de outra instalacao") << true << true;
}

void TesteFrmInternet::moduloEmExecucao()
{
    if (MotorServidor())
        QSKIP("o segundo módulo traz um banco próprio, recusado no servidor");
    QFETCH(bool, encerrar);
    QFETCH(bool, outraInstalacao);
    // The running copy is found by its window title, which includes the installed version. That is
    // why the exact text is fixed here before anything is started.
    const QString titulo = TituloModulo(QStringLiteral("Clientes"));
    QCOMPARE(titulo, QString(" Clientes > Norvelta - versão 1.01"));
    QTemporaryDir outra;
    QProcess modulo;
    // Starts this same program as the module: the arguments lead main to JanelaRegistrada, with
    // the title and the directory of the installation it should belong to.
    modulo.start(QCoreApplication::applicationFilePath(),
                 {"--janela-registrada", titulo,
                  outraInstalacao ? outra.path() : QCoreApplication::applicationDirPath()});
    // The child prints one line once its window is registered and shown; reading it means there is
    // something to detect.
    QVERIFY(modulo.waitForReadyRead(15000));
    if (outraInstalacao) {
        // Looks for a moment as the other installation, to prove that the window really is
        // registered there. Back in its own, the same title must not be found; otherwise the check
        // below would pass for the wrong reason.
        DefinirInstalacaoJanelas(outra.path());
        QTRY_VERIFY_WITH_TIMEOUT(JanelaAberta(titulo), 10000);
        DefinirInstalacaoJanelas(QString());
        QVERIFY(!JanelaAberta(titulo));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(JanelaAberta(titulo), 10000);
    }

    catalogo({{"Clientes", "102", "Clientes", "dbClientes.mdb", Obrigatorio},
              {"Estoque", "100", "Estoque", "dbEstoque.mdb", Obrigatorio}});
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("clientes"));
    m_pub->publicar("dbClientes.nbd", "");
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    m_pub->publicar("dbEstoque.mdb", PublicacaoTeste::Banco());
    // No answer is queued for the other installation, since no question is expected there.
    if (!outraInstalacao)
        m_ui->respostas << encerrar;
    auto j = abrir();
    Controle<QPushButton>(j.get(), "cmdDownload")->click();

    const QString pergunta = "Existe uma instância do Módulo 'Clientes'.\r\n"
                             "Confirme Encerramento Automático do Módulo?";
    const QString lista = encerrar ? "Clientes\r\nEstoque\r\n" : "Estoque\r\n";
    if (outraInstalacao) {
        // Neither asked about nor ended: it is not this installation's program.
        QCOMPARE(m_ui->mensagens(),
                 QStringList{"Atualizações nos Módulos com Sucesso!\r\n\r\n" + lista});
        QCOMPARE(versao("Clientes"), 102);
        // The foreign copy must survive the update, so the test has to end it itself.
        QCOMPARE(modulo.state(), QProcess::Running);
        modulo.kill();
        modulo.waitForFinished();
        return;
    }
    QCOMPARE(m_ui->mensagens(),
             (QStringList{pergunta, "Atualizações nos Módulos com Sucesso!\r\n\r\n" + lista}));
    // Here No is the preset answer, unlike in the connection question, because Yes ends a running
    // program.
    QVERIFY(m_ui->eventos[0].naoPadrao);
    QCOMPARE(versao("Estoque"), 100);
    QCOMPARE(versao("Clientes"), encerrar ? 102 : 101);
    QCOMPARE(QFileInfo::exists(programa("Clientes")), encerrar);
    // With No the module is left out before anything of it is downloaded, while Estoque, next in
    // the list, is still installed.
    QCOMPARE(m_pub->servidor.pedidos("Clientes"), encerrar ? 1 : 0);
    if (encerrar) {
        // The other process closes in its own time after the request, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(modulo.state(), QProcess::NotRunning, 15000);
    } else {
        QCOMPARE(modulo.state(), QProcess::Running);
        modulo.kill();
        modulo.waitForFinished();
    }
}

void TesteFrmInternet::configuracaoQueFalta_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    QTest::newRow("sem endereco") << "EnderecoAtualizacao"
                                  << "";
    QTest::newRow("sem chave publica") << "ChavePublicaAtualizacao"
                                       << "";
    QTest::newRow("chave publica malformada") << "ChavePublicaAtualizacao"
                                              << "abc";
}

void TesteFrmInternet::configuracaoQueFalta()
{
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    catalogo({{"Clientes", "102", "Clientes", "dbClientes.mdb", Obrigatorio}});
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("clientes"));
    m_pub->publicar("dbClientes.nbd", "");
    m_pub->configurar(chave, valor);
    auto j = abrir();
    // A missing address already shows while abrir loads the window. The key is needed only for the
    // download, so those rows need the click to bring out the message.
    if (chave == "ChavePublicaAtualizacao")
        Controle<QPushButton>(j.get(), "cmdDownload")->click();
    // One message naming the setting to fix, not the connection question nor a failure.
    QCOMPARE(m_ui->mensagens().size(), 1);
    QVERIFY2(m_ui->mensagens()[0].contains(chave + " no arquivo norvelta.ini"),
             qPrintable(m_ui->mensagens()[0]));
    QCOMPARE(m_ui->eventos[0].tipo, EventoInterface::Mensagem);
    // Neither the program nor its signature is requested: the key is checked before the download
    // starts.
    QCOMPARE(m_pub->servidor.pedidos("Clientes"), 0);
    QCOMPARE(m_pub->servidor.pedidos("Clientes.sig"), 0);
    QCOMPARE(versao("Clientes"), 101);
}

void TesteFrmInternet::catalogoGrandeDemais()
{
    // 200,000 module lines: refused at once, with one message.
    QByteArray c = "norvelta.file";
    const QByteArray l = "\r\nM\t102\thttp://127.0.0.1:1/M\thttp://127.0.0.1:1/dbM.mdb\tS";
    c.reserve(c.size() + 200000 * l.size());
    // Each line has 57 bytes, so the body comes to some 11.4 MB. The room is reserved first to
    // avoid copying it again and again as it grows.
    for (int i = 0; i < 200000; ++i)
        c += l;
    m_pub->servidor.servir("norvelta.file", c);
    auto j = abrir();
    QCOMPARE(m_ui->mensagens().size(), 1);
    QVERIFY(m_ui->mensagens()[0].startsWith("O catálogo de módulos do servidor de atualização é "
                                            "grande demais"));
    QVERIFY(Itens(j.get()).isEmpty());
    QCOMPARE(Status(j.get()), QString("Falha na Conexão..."));

    // Within the line limit but past the byte limit, the same.
    m_ui->limpar();
    // A single module line whose program field alone is as long as the byte limit; with the rest
    // of the text the body is over it, although two lines are far from the line limit.
    m_pub->servidor.servir("norvelta.file", "norvelta.file\r\nA\t102\t" +
                                                QByteArray(LimiteBytesCatalogo, 'x') +
                                                "\tdbA.mdb\tS");
    j->AtualInternet();
    QCOMPARE(m_ui->mensagens().size(), 1);
    QVERIFY(Itens(j.get()).isEmpty());
}

void TesteFrmInternet::obrigatoriosRecusadosNumaMensagem()
{
    // Five lines are refused, each for what it names or for its version, and Seguranca is the only
    // one accepted. It keeps the key N6, since refused lines count as places in the catalogue too.
    QList<Linha> linhas{{"Norvelta", "102", "Norvelta", "dbClientes.mdb", Obrigatorio},
                        {"norvelta.ini", "102", "norvelta.ini", "dbClientes.mdb", Obrigatorio},
                        {"Estoque", "1.2", "Estoque", "dbEstoque.mdb", Obrigatorio},
                        {"Caixa", "102", "Caixa", "config.nv", Obrigatorio},
                        {"Painel", "102", "Painel", "dbPainel.mdb", Obrigatorio},
                        {"Seguranca", "102", "Seguranca", "dbSeguranca.mdb", Obrigatorio}};
    // Thirty more refused lines make 35 in all. The message names ten and sums up the rest, hence
    // "e mais 25" at its end.
    for (int i = 0; i < 30; ++i)
        linhas << Linha{"config.nv", "102", "x", "dbX.mdb", Obrigatorio};
    catalogo(linhas);
    auto j = abrir();
    QCOMPARE(Itens(j.get()), QStringList{"N6|Seguranca*|1.02|1"});
    QCOMPARE(m_ui->mensagens().size(), 1);
    const QString m = m_ui->mensagens()[0];
    QVERIFY2(m.contains("'Norvelta', 'norvelta.ini', 'Estoque', 'Caixa', 'Painel'"), qPrintable(m));
    QVERIFY(m.endsWith(" e mais 25."));
}

void TesteFrmInternet::falhasNumaMensagem()
{
    catalogo({{"Estoque", "100", "Estoque", "dbEstoque.mdb", Obrigatorio},
              {"Caixa", "100", "Caixa", "dbCaixa.mdb", Obrigatorio},
              {"Clientes", "102", "Clientes", "dbClientes.mdb", Obrigatorio}});
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("1.02"));
    m_pub->publicar("dbClientes.nbd", "");
    auto j = abrir();
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    // Nothing is published for Estoque and Caixa, so both fail, and their texts are joined in one
    // message instead of two. Clientes still installs and is reported separately.
    QCOMPARE(m_ui->mensagens(), (QStringList{FalhaBancoProprio("Estoque", "dbEstoque.mdb") +
                                                 "\r\n" + FalhaBancoProprio("Caixa", "dbCaixa.mdb"),
                                             "Atualizações nos Módulos com Sucesso!\r\n\r\n"
                                             "Clientes\r\n"}));
}

void TesteFrmInternet::erroNaBaixaDevolveAJanela()
{
    catalogo({{"Clientes", "102", "Clientes", "dbClientes.mdb", Obrigatorio}});
    auto j = abrir();
    // The system database loses its table between the listing and the download.
    ExecutarComando("alter table Modulos rename to Antigos", BancoSistema);
    m_ui->limpar();
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    QCOMPARE(m_ui->eventos.size(), 1);
    QCOMPARE(m_ui->eventos[0].icone, Icone::Erro);
    QVERIFY2(m_ui->eventos[0].texto.contains("Modulos", Qt::CaseInsensitive),
             qPrintable(m_ui->eventos[0].texto));
    ExecutarComando("alter table Antigos rename to Modulos", BancoSistema);
    // The error must undo the busy state: button on again and cursor restored. The second download
    // and the Esc below prove that it is really over, because Esc during a download would cancel
    // it and not close the window.
    QVERIFY(Controle<QPushButton>(j.get(), "cmdDownload")->isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
    // Not busy any more: the download works again, and Esc closes the window.
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("1.02"));
    m_pub->publicar("dbClientes.nbd", "");
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    QCOMPARE(versao("Clientes"), 102);
    j->open();
    QTest::keyClick(j.get(), Qt::Key_Escape);
    QVERIFY(!j->isVisible());
}

void TesteFrmInternet::instalacaoSomenteLeitura()
{
    catalogo({{"Estoque", "100", "Estoque", "dbEstoque.mdb", Obrigatorio}});
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    m_pub->publicar("dbEstoque.mdb", PublicacaoTeste::Banco());
    auto j = abrir();
    // Read-only for this user; root writes anyway, so a read-only mount stands in there.
    const QString dir = m_inst->programa();
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    bool montado = false;
    // Creating a file in spite of the permissions means the user is root. The directory is then
    // mounted read-only over itself, and the attempt is repeated because a mount that reports
    // success may still be writable.
    if (QTemporaryFile(dir + "/x-XXXXXX").open()) {
        montado = QProcess::execute("mount", {"--bind", "-o", "ro", dir, dir}) == 0;
        if (!montado || QTemporaryFile(dir + "/x-XXXXXX").open()) {
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("no way to make a directory read-only here");
        }
    }
    // A failed check returns early, and cleanup has to find a writable directory, so restoring is
    // left to the guard. The mount goes first: permissions cannot be changed on a read-only file
    // system.
    const auto restaurar = qScopeGuard([&] {
        if (montado)
            QProcess::execute("umount", {dir});
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    QCOMPARE(m_ui->mensagens().size(), 1);
    // The message names the directory, and the checks below show that this was found out before
    // anything was requested from the server.
    QVERIFY2(m_ui->mensagens()[0].startsWith(
                 "Esta instalação não permite gravar na pasta dos programas:\r\n" + dir),
             qPrintable(m_ui->mensagens()[0]));
    QCOMPARE(m_pub->servidor.pedidos("Estoque"), 0);
    QCOMPARE(m_pub->servidor.pedidos("Estoque.sig"), 0);
    QCOMPARE(versao("Estoque"), -1);
    QVERIFY(Controle<QPushButton>(j.get(), "cmdDownload")->isEnabled());
}

namespace
{

frmInternet* janelaVisivel()
{
    // frmInternet::Abrir gives back no pointer, so code that runs while the window is open finds
    // it among the top-level widgets. Null means none is visible.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmInternet*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

} // namespace

void TesteFrmInternet::catalogoLentoCancelavelEPainelOcupado()
{
    // A catalogue that trickles in: the window shows at once and "Cancelar" stops it.
    DefinirPrazosDownload({60000, 60000, 0});
    m_pub->servidor.intervaloLentoMs = 200;
    m_pub->servidor.servir("norvelta.file", "norvelta.file\r\nA\t102\tA\tdbA.mdb\tS", 200,
                           ServidorHttpTeste::Modo::Lento);
    QWidget painel;
    auto* icone = new QPushButton("icone", &painel);
    painel.show();
    int janelas = 0;
    bool ocupadoDurante = false;
    bool iconeDesligado = false;
    QString statusAposCancelar;
    // Abrir returns only when the window is closed, so whatever has to be seen in the meantime is
    // gathered by this timer, inside the window's own event loop, and compared afterwards.
    QTimer::singleShot(600, [&] {
        frmInternet* j = janelaVisivel();
        QVERIFY(j);
        ocupadoDurante = QGuiApplication::overrideCursor() != nullptr;
        iconeDesligado = !icone->isEnabled();
        // A second click of the panel only brings the open window forward.
        frmInternet::Abrir(SessaoPrograma(), &painel);
        // Counts the windows of this kind after the second Abrir: still one.
        for (QWidget* w : QApplication::topLevelWidgets())
            janelas += qobject_cast<frmInternet*>(w) ? 1 : 0;
        // Stopped while it first loads, the window closes.
        Controle<QPushButton>(j, "cmdCancelar")->click();
        // Read directly after the click: cancelling only asks the query to stop, so the status
        // still shows the connection.
        statusAposCancelar = Status(j);
    });
    QElapsedTimer relogio;
    relogio.start();
    frmInternet::Abrir(SessaoPrograma(), &painel);
    // The catalogue has 32 bytes; at one every 200 ms it would take 6.4 s. Coming back in under 5
    // s means that the cancelling ended it.
    QVERIFY(relogio.elapsed() < 5000);
    QVERIFY(!frmInternet::Aberta());
    QCOMPARE(janelas, 1);
    QVERIFY(ocupadoDurante);
    QVERIFY(iconeDesligado);
    QVERIFY(icone->isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(statusAposCancelar, QString("Conectando com a Internet..."));
    QVERIFY(m_ui->mensagens().isEmpty());

    // A refresh of an open window stops the same way, and the window stays.
    catalogo({});
    frmInternet j(SessaoPrograma());
    // Loaded once from a quick catalogue, so that the slow query that follows is a refresh. The
    // difference decides the outcome: cancelled in its first load the window closes, cancelled in
    // a refresh it stays.
    j.Carregar();
    m_pub->servidor.servir("norvelta.file", "norvelta.file", 200, ServidorHttpTeste::Modo::Lento);
    j.open();
    QTimer::singleShot(300, [&] { QTest::keyClick(&j, Qt::Key_Escape); });
    j.AtualInternet();
    QVERIFY(j.isVisible());
    QCOMPARE(Status(&j), QString("Consulta ao servidor de atualização cancelada."));
    j.done(QDialog::Rejected);
    DefinirPrazosDownload({});
}

void TesteFrmInternet::catalogoParadoCancelado()
{
    // A server that takes the connection and never answers.
    QTcpServer mudo;
    QVERIFY(mudo.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> conexoes;
    // Accepted connections are kept and never answered, so the client sees neither data nor a
    // closed socket and has to wait.
    connect(&mudo, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* c = mudo.nextPendingConnection())
            conexoes << c;
    });
    // The first load offers a module and so turns the download button on; otherwise its state
    // during and after the refresh would say nothing.
    catalogo({{"Estoque", "100", "Estoque", "dbEstoque.mdb", Obrigatorio}});
    frmInternet j(SessaoPrograma());
    j.Carregar();
    QVERIFY(Controle<QPushButton>(&j, "cmdDownload")->isEnabled());
    m_ui->limpar();
    // Changed after the load: the refresh reads the address again and so meets the silent server.
    m_pub->configurar("EnderecoAtualizacao",
                      QStringLiteral("http://127.0.0.1:%1/").arg(mudo.serverPort()));
    j.open();
    // Starts as true so that the check fails if the timer never ran.
    bool baixarDuranteConexao = true;
    QString statusDuranteConexao;
    QTimer::singleShot(300, [&] {
        baixarDuranteConexao = Controle<QPushButton>(&j, "cmdDownload")->isEnabled();
        statusDuranteConexao = Status(&j);
        Controle<QPushButton>(&j, "cmdCancelar")->click();
    });
    QElapsedTimer relogio;
    relogio.start();
    // Does not return until the query ends. Nothing would ever arrive, so only the click made by
    // the timer can end it this soon.
    j.AtualInternet();
    // Stopped at once: no question about the connection, no wait for the announcement.
    QVERIFY2(relogio.elapsed() < 5000, qPrintable(QString::number(relogio.elapsed())));
    QVERIFY2(m_ui->eventos.isEmpty(), qPrintable(m_ui->mensagens().join('|')));
    QCOMPARE(statusDuranteConexao, QString("Conectando com a Internet..."));
    QVERIFY(!baixarDuranteConexao);
    QCOMPARE(Status(&j), QString("Consulta ao servidor de atualização cancelada."));
    QVERIFY(j.isVisible());
    // The button is as it was before the refresh.
    QVERIFY(Controle<QPushButton>(&j, "cmdDownload")->isEnabled());
    j.done(QDialog::Rejected);
    // The sockets are children of the server object, so an early return from a failed check frees
    // them with it; here they are released explicitly.
    qDeleteAll(conexoes);
}

void TesteFrmInternet::cancelarDuranteABaixa()
{
    // A module whose program trickles in: Esc stops it and nothing of it is installed.
    DefinirPrazosDownload({60000, 60000, 0});
    // Its database is one of the suite's, so that the module reaches its download on a
    // server too.
    catalogo({{"Estoque", "100", "Estoque", "dbClientes.mdb", Obrigatorio}});
    const QByteArray prog = PublicacaoTeste::Programa(QByteArray(5000, 'e'));
    m_pub->publicar("Estoque", prog);
    m_pub->servidor.intervaloLentoMs = 10;
    // Takes the place of the quick answer with the very same bytes, so the signature published
    // before still fits. With more than 5000 bytes at 10 ms a step, the Esc after 300 ms falls
    // well inside the transfer.
    m_pub->servidor.servir("Estoque", prog, 200, ServidorHttpTeste::Modo::Lento);
    auto j = abrir();
    j->open();
    QTimer::singleShot(300, [&] { QTest::keyClick(j.get(), Qt::Key_Escape); });
    Controle<QPushButton>(j.get(), "cmdDownload")->click();
    QVERIFY(j->isVisible());
    QVERIFY(m_ui->mensagens().isEmpty());
    QCOMPARE(versao("Estoque"), -1);
    // Hidden files are listed too, so a partial download left under a temporary name would be
    // noticed.
    QCOMPARE(QDir(m_inst->programa()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"norvelta.ini"});
    QCOMPARE(Status(j.get()), QString("Baixa cancelada: o módulo em andamento não foi instalado."));
    QVERIFY(Controle<QPushButton>(j.get(), "cmdDownload")->isEnabled());
    j->done(QDialog::Rejected);
    DefinirPrazosDownload({});
}

// A module's main window in another process, for the running-copy detection:
// --janela-registrada TITLE PROGRAM_DIRECTORY
static int JanelaRegistrada(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget janela;
    janela.setWindowTitle(QString::fromUtf8(argv[2]));
    // Comes before the registration, so that the window is entered under the directory it was
    // given and not under this program's own.
    DefinirInstalacaoJanelas(QString::fromUtf8(argv[3]));
    RegistroJanela registro(&janela, janela.windowTitle());
    janela.show();
    // Written only when the window is registered and visible. Qt::endl also flushes, without which
    // the waiting parent might see nothing while this process stays in its event loop.
    QTextStream(stdout) << "pronto" << Qt::endl;
    return app.exec();
}

int main(int argc, char** argv)
{
    // Decided before anything else, because the child creates its own QApplication and Qt Test
    // would not know the option. Four arguments: the program, the option, the title and the
    // directory.
    if (argc == 4 && QByteArray(argv[1]) == "--janela-registrada")
        return JanelaRegistrada(argc, argv);
    QApplication app(argc, argv);
    TesteFrmInternet teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "test_internet_frminternet.moc"
