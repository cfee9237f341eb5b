// The registry's main window: start-up check, rights and menus, title, "&Novos", "&Fechar".
#include "RegistroJanelas.h"
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "mfrmCliPrincipal.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"
#include "relatorios/frmCliEtiquetas.h"
#include "relatorios/frmCliListagem.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QtTest>

// Drives mfrmCliPrincipal from the start-up check to its closing, with a new test installation and
// a new scripted interface for each data row. iniciar sets the credential and calls Iniciar with
// the matching argument; Iniciar then fills the session returned by SessaoPrograma, and the tests
// compare that session, the menu entries and the title with the rows they wrote. The session and
// the credential belong to the whole process, so init and cleanup reset them around each test.
// Rows in the database must therefore be written before iniciar is called, and menu entries
// triggered after it.
class TestePrincipal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // QtTest runs a slot ending in _data once to fill the table, then its namesake once per row,
    // with init and cleanup around each row.
    void recusaSemCredencial_data();
    void recusaSemCredencial();
    void administradorSemLinhaDeAcessos();
    void direitos_data();
    void direitos();
    void titulo_data();
    void titulo();
    void novosSubstituiJanela_data();
    void novosSubstituiJanela();
    void janelasFilhasUmaVez();
    void fecharSemPainel();
    void fecharTrazPainel();
    void baseCompletadaDepoisDeMostrar_data();
    void baseCompletadaDepoisDeMostrar();

private:
    bool iniciar(mfrmCliPrincipal& janela, int usuario);
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
};

void TestePrincipal::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_inst->usarBase();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    // The session outlives the window and the test, so rights left by an earlier row would spoil
    // the check in recusaSemCredencial that all three are false.
    SessaoPrograma().direitos = {false, false, false};
    DefinirCredencial(QString());
}

void TestePrincipal::cleanup()
{
    DefinirCredencial(QString());
    // Taken down in the reverse of the order used by init, so the interface goes while the
    // installation still exists.
    m_iu.reset();
    m_inst.reset();
}

// User and programme must be the same in the credential and in the argument: an argument made for
// Programa::Painel is refused, as the row "tag do painel" shows. The result of Iniciar is passed
// on so that each caller can stop at a failed start.
bool TestePrincipal::iniciar(mfrmCliPrincipal& janela, int usuario)
{
    CredenciarUsuario(usuario, Programa::Clientes);
    return janela.Iniciar({MontarArgumento(usuario, Programa::Clientes)});
}

void TestePrincipal::recusaSemCredencial_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<bool>("credencial");
    QTest::newRow("sem argumentos") << QStringList{} << true;
    QTest::newRow("sem credencial") << QStringList{MontarArgumento(1, Programa::Clientes)} << false;
    QTest::newRow("tag do painel") << QStringList{MontarArgumento(1, Programa::Painel)} << true;
}

void TestePrincipal::recusaSemCredencial()
{
    QFETCH(QStringList, argumentos);
    QFETCH(bool, credencial);
    if (credencial)
        CredenciarUsuario(1, Programa::Clientes);
    mfrmCliPrincipal janela(SessaoPrograma());
    // Shown before Iniciar on purpose: a window that had never been visible would pass the
    // isVisible check below without the refusal having closed it.
    janela.show();
    QVERIFY(!janela.Iniciar(argumentos));
    QVERIFY(!janela.isVisible());
    // Exactly one message is allowed. QCOMPARE leaves the test when the list differs, so
    // eventos.first() is reached only after something was recorded.
    QCOMPARE(m_iu->mensagens(), QStringList{EntradaRecusada});
    QCOMPARE(m_iu->eventos.first().icone, Icone::Erro);
    QVERIFY(!SessaoPrograma().direitos.novo && !SessaoPrograma().direitos.ler &&
            !SessaoPrograma().direitos.alterar);
}

// User 1 gets all three rights although Acessos is empty, while user 2 in direitos gets none
// without a row. The rule hangs on the user, not on a default for missing rows.
void TestePrincipal::administradorSemLinhaDeAcessos()
{
    QCOMPARE(ContarLinhas("Acessos", BancoSistema), 0);
    SessaoPrograma().diretorioBanco.clear(); // the start-up finds it through the per-user setting
    mfrmCliPrincipal janela(SessaoPrograma());
    QVERIFY(iniciar(janela, 1));
    QCOMPARE(SessaoPrograma().idUsuario, 1);
    QCOMPARE(SessaoPrograma().diretorioBanco, m_inst->banco());
    QVERIFY(SessaoPrograma().direitos.novo && SessaoPrograma().direitos.ler &&
            SessaoPrograma().direitos.alterar);
    QCOMPARE(SessaoPrograma().nomeEmpresa, QString("Nome da sua Empresa"));
    QVERIFY(Controle<QAction>(&janela, "novos")->isEnabled());
    QVERIFY(Controle<QAction>(&janela, "consultas")->isEnabled());
    QVERIFY(Controle<QMenu>(&janela, "relatorios")->menuAction()->isEnabled());
    QVERIFY(Controle<QAction>(&janela, "fechar")->isEnabled());
    bool achou = false;
    for (QLabel* l : janela.statusBar()->findChildren<QLabel*>())
        achou = achou || l->text() == "Nome da sua Empresa [Administrador]";
    QVERIFY(achou);
    QVERIFY(m_iu->eventos.isEmpty());
}

void TestePrincipal::direitos_data()
{
    QTest::addColumn<bool>("comLinha");
    QTest::addColumn<bool>("novo");
    QTest::addColumn<bool>("ler");
    QTest::addColumn<bool>("alterar");
    // novo and ler differ in both rows that write a Clientes line, so a menu entry tied to the
    // wrong one of the two rights fails in at least one of them.
    QTest::newRow("novo sem ler") << true << true << false << false;
    QTest::newRow("ler e alterar") << true << false << true << true;
    QTest::newRow("sem linha") << false << false << false << false;
}

void TestePrincipal::direitos()
{
    QFETCH(bool, comLinha);
    QFETCH(bool, novo);
    QFETCH(bool, ler);
    QFETCH(bool, alterar);
    InserirUsuarioTeste(UsuarioTeste("Beatriz").id(2));
    // Rows of other modules must not count.
    InserirDireitoTeste(2, "Painel", true, true, true);
    InserirDireitoTeste(2, "Seguranca", true, true, true);
    if (comLinha)
        InserirDireitoTeste(2, "Clientes", novo, ler, alterar);
    mfrmCliPrincipal janela(SessaoPrograma());
    QVERIFY(iniciar(janela, 2));
    QCOMPARE(SessaoPrograma().direitos.novo, novo);
    QCOMPARE(SessaoPrograma().direitos.ler, ler);
    QCOMPARE(SessaoPrograma().direitos.alterar, alterar);
    QCOMPARE(Controle<QAction>(&janela, "novos")->isEnabled(), novo);
    QCOMPARE(Controle<QAction>(&janela, "consultas")->isEnabled(), ler);
    // The state of a menu in the menu bar is that of its menuAction, so this is what is compared
    // for "relatorios" and "importacao".
    QCOMPARE(Controle<QMenu>(&janela, "relatorios")->menuAction()->isEnabled(), ler);
    // Import goes with "Novo", in a menu of its own: "Ler" alone does not reach it, and
    // "Novo" without "Ler" does.
    auto* importacao = Controle<QMenu>(&janela, "importacao");
    QCOMPARE(importacao->menuAction()->isEnabled(), novo);
    QVERIFY(importacao->actions().contains(Controle<QAction>(&janela, "importar")));
    QVERIFY(importacao->actions().contains(Controle<QAction>(&janela, "desfazerImportacao")));
    QVERIFY(!Controle<QMenu>(&janela, "relatorios")
                 ->actions()
                 .contains(Controle<QAction>(&janela, "importar")));
    QVERIFY(Controle<QAction>(&janela, "fechar")->isEnabled());
    QVERIFY(m_iu->eventos.isEmpty());
    // Even the row without rights gets a visible window, with "fechar" enabled as its way out.
    janela.show();
    QVERIFY(janela.isVisible());
}

void TestePrincipal::titulo_data()
{
    QTest::addColumn<int>("versao");
    QTest::addColumn<QString>("titulo");
    // numVersao is the version times one hundred, and both decimals are kept: 101 becomes 1.01 and
    // 110 becomes 1.10, not 1.1.
    QTest::newRow("101") << 101 << " Clientes > Norvelta - versão 1.01";
    QTest::newRow("110") << 110 << " Clientes > Norvelta - versão 1.10";
}

void TestePrincipal::titulo()
{
    QFETCH(int, versao);
    QFETCH(QString, titulo);
    // Changed before the window starts, so the title can only match both rows if it is built from
    // this row of Modulos.
    ExecutarComando("update Modulos set numVersao = ? where strModulo = 'Clientes'", BancoSistema,
                    {versao});
    mfrmCliPrincipal janela(SessaoPrograma());
    QVERIFY(iniciar(janela, 1));
    QCOMPARE(janela.windowTitle(), titulo);
}

void TestePrincipal::novosSubstituiJanela_data()
{
    QTest::addColumn<bool>("minimizada");
    QTest::newRow("maximizada") << false;
    // A minimised child is still open: it must not stay beside the new one.
    QTest::newRow("minimizada") << true;
}

void TestePrincipal::novosSubstituiJanela()
{
    QFETCH(bool, minimizada);
    mfrmCliPrincipal janela(SessaoPrograma());
    QVERIFY(iniciar(janela, 1));
    janela.show();
    Controle<QAction>(&janela, "novos")->trigger();
    QList<frmClientes*> abertas = janela.findChildren<frmClientes*>();
    QCOMPARE(abertas.size(), 1);
    // A QPointer turns null when its object is destroyed, which tells a replaced window from one
    // that is only hidden.
    QPointer<frmClientes> primeira = abertas.first();
    // Marks the first window. The empty txtNome at the end proves a new form, and the empty event
    // list proves that nothing was asked before the half-typed text was dropped.
    Controle<QLineEdit>(primeira, "txtNome")->setText("Meio digitado");
    if (minimizada) {
        // The form is the inner widget of an MDI frame, and the minimised state belongs to the
        // frame.
        auto* moldura = qobject_cast<QMdiSubWindow*>(primeira->parentWidget());
        QVERIFY(moldura);
        moldura->showMinimized();
        QTRY_VERIFY(moldura->isMinimized());
    }

    Controle<QAction>(&janela, "novos")->trigger();
    // The old form may be deleted only when the event loop runs, so the test waits; findChildren
    // could otherwise count it beside the new one.
    QTRY_VERIFY(primeira.isNull());
    abertas = janela.findChildren<frmClientes*>();
    QCOMPARE(abertas.size(), 1);
    QVERIFY(abertas.first()->isVisible());
    QVERIFY(abertas.first()->ModoNovo());
    QCOMPARE(Controle<QLineEdit>(abertas.first(), "txtNome")->text(), QString());
    QVERIFY(m_iu->eventos.isEmpty());
}

void TestePrincipal::janelasFilhasUmaVez()
{
    mfrmCliPrincipal janela(SessaoPrograma());
    QVERIFY(iniciar(janela, 1));
    janela.show();
    Controle<QAction>(&janela, "consultas")->trigger();
    auto* consulta = janela.Filha<frmCliConsultas>();
    QVERIFY(consulta);
    // Unlike "novos", a second "consultas" must bring back the same window, and this text would be
    // lost in a new one.
    Controle<QLineEdit>(consulta, "txtNome")->setText("mantido");
    Controle<QAction>(&janela, "consultas")->trigger();
    QCOMPARE(janela.findChildren<frmCliConsultas*>().size(), 1);
    QCOMPARE(Controle<QLineEdit>(consulta, "txtNome")->text(), QString("mantido"));

    // Each item is triggered twice with the other in between, so the second time its window is
    // open but is not the one used last.
    for (const char* item : {"etiquetas", "listagem", "etiquetas", "listagem"})
        Controle<QAction>(&janela, item)->trigger();
    QCOMPARE(janela.findChildren<frmCliEtiquetas*>().size(), 1);
    QCOMPARE(janela.findChildren<frmCliListagem*>().size(), 1);
    QVERIFY(janela.Filha<frmCliEtiquetas>()->isVisible());
    QVERIFY(janela.Filha<frmCliListagem>()->isVisible());
}

void TestePrincipal::fecharSemPainel()
{
    mfrmCliPrincipal janela(SessaoPrograma());
    QVERIFY(iniciar(janela, 1));
    janela.show();
    Controle<QAction>(&janela, "fechar")->trigger();
    QVERIFY(!janela.isVisible());
    QVERIFY(m_iu->eventos.isEmpty());
}

void TestePrincipal::fecharTrazPainel()
{
    QWidget painel;
    painel.setWindowTitle(TituloModulo(QStringLiteral("Painel")));
    // A plain QWidget can play the panel because it has the title from TituloModulo and is
    // registered under it. registro is declared after painel and so is destroyed before it.
    RegistroJanela registro(&painel, painel.windowTitle());
    painel.show();

    mfrmCliPrincipal janela(SessaoPrograma());
    QVERIFY(iniciar(janela, 1));
    QVERIFY(Ativar(&janela));
    // Without this check the last one would prove nothing: the panel must be inactive before the
    // close can bring it forward.
    QVERIFY(!painel.isActiveWindow());
    Controle<QAction>(&janela, "fechar")->trigger();
    QVERIFY(!janela.isVisible());
    QTRY_VERIFY(painel.isActiveWindow());
    QVERIFY(m_iu->eventos.isEmpty());
}

void TestePrincipal::baseCompletadaDepoisDeMostrar_data()
{
    QTest::addColumn<QString>("antes");
    QTest::newRow("depois da primeira pintura") << QString();
    QTest::newRow("menu antes da pintura") << QStringLiteral("consultas");
    QTest::newRow("novos antes da pintura") << QStringLiteral("novos");
}

void TestePrincipal::baseCompletadaDepoisDeMostrar()
{
    // A customer file of an earlier version, without the record of imports: the window
    // shows first, and the tables are made before any window of the menus uses them.
    if (MotorServidor())
        QSKIP("o servidor recebe as tabelas de norvelta-admin atualizar-base");
    QFETCH(QString, antes);
    for (const char* t : {"ImportacoesClientes", "Importacoes"})
        ExecutarComando(QStringLiteral("drop table ") + QLatin1String(t), BancoClientes);
    // sqlite_master exists only in SQLite, one more reason for the QSKIP above to come first.
    auto tabelas = [] {
        return AbrirRegistros("select count(*) as n from sqlite_master where type = 'table' and "
                              "name in ('Importacoes', 'ImportacoesClientes')",
                              BancoClientes)
            .Campo("n")
            .toInt();
    };
    mfrmCliPrincipal janela(SessaoPrograma());
    QVERIFY(iniciar(janela, 1));
    // Iniciar alone must not create the tables; the work is put off until the window is painted or
    // a menu entry is used.
    QCOMPARE(tabelas(), 0);
    if (antes.isEmpty()) {
        janela.show();
        QTRY_COMPARE(tabelas(), 2);
    } else {
        Controle<QAction>(&janela, qPrintable(antes))->trigger();
        // No waiting here: the tables must exist when trigger returns, since the window it opens
        // may use them at once.
        QCOMPARE(tabelas(), 2);
        janela.show();
        // Lets the work due after the first painting run as well, so that a second attempt on
        // tables already made would show in the count or in the events.
        QTest::qWait(50);
    }
    QCOMPARE(tabelas(), 2);
    QVERIFY(m_iu->eventos.isEmpty());
}

QTEST_MAIN(TestePrincipal)
#include "test_mfrmCliPrincipal.moc"
