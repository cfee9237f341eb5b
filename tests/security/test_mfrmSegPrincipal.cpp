// Security main window: start-up check, mode marks, database question, child windows.

#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteJanelas.h"

#include "frmDataBase.h"
#include "frmSegAcessos.h"
#include "frmSegUsuario.h"
#include "mfrmSegPrincipal.h"
#include "modAplicacao.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace
{

// Runs the security main window against a test installation and checks what it stores, what it
// asks and which marks and child windows result. Each test gets a new window from init and starts
// it through iniciar, or calls Iniciar directly when a refused or failed start is the point.
// Messages and questions arrive in m_ui->eventos, and questions take their answers from
// m_ui->respostas, so an answer has to be queued before the action is triggered. Modal dialogs are
// handled by a zero timer armed beforehand, because the trigger does not return while the dialog
// is open. Stored values are read back from the database, independently of the marks on the
// window.
int ModoGravado()
{
    return AbrirRegistros(QStringLiteral("Select MultiUsuario from Configuracao"), BancoSistema)
        .Campo(QStringLiteral("MultiUsuario"))
        .toInt();
}

} // namespace

class TesteMfrmSegPrincipal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void inicioDoAdministrador();
    void entradaRecusada_data();
    void entradaRecusada();
    void marcaDoModoGravado_data();
    void marcaDoModoGravado();
    void monoDuasVezesGravaDuasVezes();
    void trocaDeModo();
    void falhaNoModoMantemMarcas();
    void bancoDeDadosRespostaNao();
    void bancoDeDadosSimEFechado();
    void janelasFilhasUmaVezCada();
    void fecharSemPainelTermina();
    void bancoDeDadosTrocadoFechaFilhas();
    void bancoDeDadosNoServidorNaoAbre();
    void servidorInacessivelTerminaSemMudar();
    void focoFicaNaJanelaDeUsuarios_data();
    void focoFicaNaJanelaDeUsuarios();
    void focoFicaNaJanelaDeAcessos();

private:
    bool iniciar();
    // Triggering the QAction itself follows the same signal path as choosing it in the menu,
    // without depending on where the menu is drawn.
    QAction* acao(const char* nome) const { return Controle<QAction>(m_janela.get(), nome); }

    // Declared in building order, so implicit destruction, which runs backwards, also ends the
    // window before the two objects below it, as cleanup does explicitly.
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
    std::unique_ptr<mfrmSegPrincipal> m_janela;
};

void TesteMfrmSegPrincipal::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_ui = std::make_unique<InterfaceRoteirizada>();
    // The window comes last, once the installation and the scripted interface exist; nothing has
    // started yet, so a test can still change the database or the credential before Iniciar.
    m_janela = std::make_unique<mfrmSegPrincipal>(SessaoPrograma());
    // The start-up reads the database directory from the per-user setting.
    m_inst->usarBase();
}

void TesteMfrmSegPrincipal::cleanup()
{
    // The window goes first, while the scripted interface and the installation it works with are
    // still there.
    m_janela.reset();
    m_ui.reset();
    m_inst.reset();
    // The credential is not held by the three fixtures, so it is cleared by hand; left in place it
    // would let a later test start without issuing its own.
    DefinirCredencial(QString());
}

bool TesteMfrmSegPrincipal::iniciar()
{
    // Credential and argument must name the same user and program, and the credential must exist
    // before Iniciar looks for it; the rows of entradaRecusada show what happens otherwise.
    CredenciarUsuario(1, Programa::Seguranca);
    const bool ok = m_janela->Iniciar({MontarArgumento(1, Programa::Seguranca)});
    // Shown only after an accepted start, so a refused one leaves the window hidden.
    if (ok)
        m_janela->show();
    return ok;
}

void TesteMfrmSegPrincipal::inicioDoAdministrador()
{
    // The accent and the ampersand show that the name reaches the session and the status label
    // unaltered.
    ExecutarComando(QStringLiteral("Update Configuracao set strEmpresa = ?"), BancoSistema,
                    {QStringLiteral("Padaria Pão & Cia")});
    // The version is stored in hundredths: 120 must appear as 1.20 in the title. It is written
    // before the start, when the title is composed.
    ExecutarComando(QStringLiteral("Update Modulos set numVersao = 120 where intID = 3"),
                    BancoSistema);
    // Started with another directory in the setting: the start-up reads it.
    SessaoPrograma().diretorioBanco = QStringLiteral("/nao/existe");
    QVERIFY(iniciar());
    QVERIFY(m_ui->eventos.isEmpty());
    QCOMPARE(SessaoPrograma().idUsuario, 1);
    QCOMPARE(SessaoPrograma().diretorioBanco, m_inst->banco());
    QCOMPARE(SessaoPrograma().nomeEmpresa, QStringLiteral("Padaria Pão & Cia"));
    QCOMPARE(m_janela->windowTitle(), QStringLiteral(" Seguranca > Norvelta - versão 1.20"));
    // The status text is looked for among all labels, so the test does not depend on the label's
    // name or position; one match is enough.
    bool achou = false;
    for (QLabel* l : m_janela->findChildren<QLabel*>())
        achou = achou || l->text() == QStringLiteral("Padaria Pão & Cia [Administrador]");
    QVERIFY2(achou, "barra de estado sem empresa e usuário");
    for (const char* nome : {"cadastro", "seguranca"})
        QVERIFY(Controle<QObject>(m_janela.get(), nome));
    for (const char* nome : {"usuario", "acessos", "mono", "multi", "fechar"})
        QVERIFY(acao(nome)->isEnabled());
    // On a server norvelta.ini names the database: there is no directory to choose.
    QCOMPARE(acao("bancodados")->isEnabled(), !MotorServidor());
    // On a server the action is disabled but stays in view.
    QVERIFY(acao("bancodados")->isVisible());
}

void TesteMfrmSegPrincipal::entradaRecusada_data()
{
    QTest::addColumn<int>("idCredencial"); // 0: no credential at all
    QTest::addColumn<int>("idArgumento");
    QTest::addColumn<int>("programa");

    // Credential and argument agree here, so what is refused is the user himself: 5 is not the
    // administrator.
    QTest::newRow("usuário comum com credencial válida") << 5 << 5 << int(Programa::Seguranca);
    // The credential belongs to 5 while the argument claims to be 1, so claiming the
    // administrator's number is not enough.
    QTest::newRow("credencial de outro usuário") << 5 << 1 << int(Programa::Seguranca);
    QTest::newRow("sem credencial") << 0 << 1 << int(Programa::Seguranca);
    // User and credential are right; only the program named in the argument differs from the one
    // being started.
    QTest::newRow("etiqueta do painel") << 1 << 1 << int(Programa::Painel);
}

void TesteMfrmSegPrincipal::entradaRecusada()
{
    QFETCH(int, idCredencial);
    QFETCH(int, idArgumento);
    QFETCH(int, programa);
    // User 5 exists in every row, so the first one cannot be refused merely for naming an unknown
    // user.
    ExecutarComando(QStringLiteral("Insert into Usuarios (intID, strNome) values (5, 'Comum')"),
                    BancoSistema);
    // The credential is issued for Seguranca in every row that has one, which leaves the program
    // in the argument as the only mismatch in the last row.
    DefinirCredencial(idCredencial ? EmitirCredencial(idCredencial, Programa::Seguranca)
                                   : QString());
    QVERIFY(!m_janela->Iniciar({MontarArgumento(idArgumento, Programa(programa))}));
    QCOMPARE(m_ui->eventos.size(), 1);
    // The same text is expected for all four causes, so the message does not tell which check
    // failed.
    QCOMPARE(m_ui->eventos[0].texto, EntradaRecusada);
    QCOMPARE(m_ui->eventos[0].icone, Icone::Erro);
    QVERIFY(!m_janela->isVisible());
}

void TesteMfrmSegPrincipal::marcaDoModoGravado_data()
{
    QTest::addColumn<int>("gravado");
    QTest::addColumn<bool>("multi");
    QTest::newRow("mono") << 0 << false;
    QTest::newRow("multi") << 1 << true;
    // A nonzero value counts as multi-user, not just 1: with -1 stored, multi must be checked and
    // mono not.
    QTest::newRow("verdadeiro antigo") << -1 << true;
}

void TesteMfrmSegPrincipal::marcaDoModoGravado()
{
    QFETCH(int, gravado);
    QFETCH(bool, multi);
    // The mode has to be stored before iniciar, because the start-up sets the marks from it.
    ExecutarComando(QStringLiteral("Update Configuracao set MultiUsuario = ?"), BancoSistema,
                    {gravado});
    QVERIFY(iniciar());
    QCOMPARE(acao("multi")->isChecked(), multi);
    QCOMPARE(acao("mono")->isChecked(), !multi);
}

// Choosing the mode already in force must still write it. The stored value is 0 before and after,
// so reading it proves nothing; a database trigger logs each update instead.
void TesteMfrmSegPrincipal::monoDuasVezesGravaDuasVezes()
{
    QVERIFY(iniciar());
    // Log table and trigger are created after the start, so nothing the start-up writes is
    // counted.
    ExecutarComando(QStringLiteral("Create Table Escritas (n INTEGER)"), BancoSistema);
    // PostgreSQL needs a separate function for the trigger to call, while the other engine takes
    // the body inside the trigger. Both fire even when the new value equals the old.
    if (MotorServidor()) {
        ExecutarComando(QStringLiteral("Create Function contar() Returns trigger Language "
                                       "plpgsql As $f$ Begin Insert Into Escritas Values "
                                       "(New.MultiUsuario); Return New; End $f$"),
                        BancoSistema);
        ExecutarComando(QStringLiteral("Create Trigger contarEscritas After Update On "
                                       "Configuracao For Each Row Execute Function contar()"),
                        BancoSistema);
    } else {
        ExecutarComando(QStringLiteral("Create Trigger contarEscritas After Update On "
                                       "Configuracao Begin Insert Into Escritas Values "
                                       "(New.MultiUsuario); End"),
                        BancoSistema);
    }
    acao("mono")->trigger();
    acao("mono")->trigger();
    QVERIFY(m_ui->eventos.isEmpty());
    QVERIFY(acao("mono")->isChecked());
    QVERIFY(!acao("multi")->isChecked());
    const RecordSet rs = AbrirRegistros(
        QStringLiteral("Select count(*) as n, max(n) as v from Escritas"), BancoSistema);
    // Two clicks give two logged rows; the maximum of 0 shows that neither click stored 1.
    QCOMPARE(rs.Campo(QStringLiteral("n")).toInt(), 2);
    QCOMPARE(rs.Campo(QStringLiteral("v")).toInt(), 0);
}

void TesteMfrmSegPrincipal::trocaDeModo()
{
    QVERIFY(iniciar());
    acao("multi")->trigger();
    // Database and mark are checked after the switch in both directions, since either could change
    // without the other.
    QCOMPARE(ModoGravado(), 1);
    QVERIFY(acao("multi")->isChecked());
    QVERIFY(!acao("mono")->isChecked());
    acao("multi")->trigger(); // again: still checked, not toggled off
    QVERIFY(acao("multi")->isChecked());
    acao("mono")->trigger();
    QCOMPARE(ModoGravado(), 0);
    QVERIFY(acao("mono")->isChecked());
    QVERIFY(!acao("multi")->isChecked());
}

void TesteMfrmSegPrincipal::falhaNoModoMantemMarcas()
{
    QVERIFY(iniciar());
    // The refusal is installed after the start, so only the click runs into it. Its text must come
    // through in the error shown to the user.
    RecusarEscritaTeste(QStringLiteral("Configuracao"), QStringLiteral("Update"),
                        QStringLiteral("somente leitura"), BancoSistema);
    acao("multi")->trigger();
    QCOMPARE(m_ui->eventos.size(), 1);
    QCOMPARE(m_ui->eventos[0].icone, Icone::Erro);
    QVERIFY2(m_ui->eventos[0].texto.contains("somente leitura"),
             qPrintable(m_ui->eventos[0].texto));
    // A checkable action toggles itself before its triggered signal goes out, so after a failed
    // write the marks must be set back to match the stored mode.
    QVERIFY(acao("mono")->isChecked());
    QVERIFY(!acao("multi")->isChecked());
    QCOMPARE(ModoGravado(), 0);
}

void TesteMfrmSegPrincipal::bancoDeDadosRespostaNao()
{
    if (MotorServidor())
        QSKIP("no servidor não há diretório a escolher");
    QVERIFY(iniciar());
    bool dialogo = false;
    // Armed before the trigger: if a dialog did open, the timer would fire in its event loop, note
    // it and close it, so the test fails instead of hanging.
    QTimer::singleShot(0, this, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            dialogo = true;
            m->close();
        }
    });
    m_ui->respostas.enqueue(false);
    acao("bancodados")->trigger();
    // With no dialog the timer is still pending; this lets it run, so dialogo is false because
    // nothing was open and not because nobody looked.
    QCoreApplication::processEvents();
    QCOMPARE(m_ui->eventos.size(), 1);
    QCOMPARE(m_ui->eventos[0].tipo, EventoInterface::Pergunta);
    QCOMPARE(m_ui->eventos[0].texto,
             QStringLiteral("Desejar realmente alterar o apontamento ao Banco de Dados?"));
    QVERIFY(m_ui->eventos[0].naoPadrao);
    QVERIFY(!dialogo);
}

void TesteMfrmSegPrincipal::bancoDeDadosSimEFechado()
{
    if (MotorServidor())
        QSKIP("no servidor não há diretório a escolher");
    QVERIFY(iniciar());
    // Both places that hold the directory are noted, the session and the per-user setting, as
    // closing the dialog must leave both alone.
    const QString antes = SessaoPrograma().diretorioBanco;
    const QVariant ajusteAntes = ConfigUsuario()->value(QStringLiteral("Config/DataBase"));
    QString visto;
    QTimer::singleShot(0, this, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            visto = m->objectName();
            // Another path is typed first, so the test can tell a discarded change from no change
            // at all.
            if (auto* d = qobject_cast<frmDataBase*>(m))
                d->txtBanco()->setText(QStringLiteral("/outro/lugar"));
            m->close(); // the close box
        }
    });
    m_ui->respostas.enqueue(true);
    acao("bancodados")->trigger();
    // If the dialog had not opened, visto would still be empty and this would fail, so the
    // unchanged values below are not proved by accident.
    QCOMPARE(visto, QStringLiteral("frmDataBase"));
    QCOMPARE(SessaoPrograma().diretorioBanco, antes);
    QCOMPARE(ConfigUsuario()->value(QStringLiteral("Config/DataBase")), ajusteAntes);
    QCOMPARE(m_ui->eventos.size(), 1);
}

void TesteMfrmSegPrincipal::janelasFilhasUmaVezCada()
{
    QVERIFY(iniciar());
    QMdiArea* mdi = m_janela->areaMdi();
    acao("usuario")->trigger();
    acao("acessos")->trigger();
    acao("usuario")->trigger();
    // Three triggers, two windows: the third brings the existing user window back to the front.
    QCOMPARE(mdi->subWindowList().size(), 2);
    QVERIFY(qobject_cast<frmSegUsuario*>(mdi->activeSubWindow()->widget()));
    QVERIFY(mdi->activeSubWindow()->isMaximized());
    // Counting the forms as well catches a second one created but not placed in the MDI area.
    QCOMPARE(m_janela->findChildren<frmSegUsuario*>().size(), 1);
    QCOMPARE(m_janela->findChildren<frmSegAcessos*>().size(), 1);
}

void TesteMfrmSegPrincipal::fecharSemPainelTermina()
{
    QVERIFY(iniciar());
    // A child window is open on purpose: it must not hold up the closing or raise a question.
    acao("usuario")->trigger();
    QVERIFY(m_janela->isVisible());
    acao("fechar")->trigger();
    QVERIFY(m_ui->eventos.isEmpty());
    QVERIFY(!m_janela->isVisible());
}

void TesteMfrmSegPrincipal::bancoDeDadosTrocadoFechaFilhas()
{
    if (MotorServidor())
        QSKIP("no servidor não há diretório a escolher");
    QVERIFY(iniciar());
    acao("usuario")->trigger();
    acao("acessos")->trigger();
    QCOMPARE(m_janela->areaMdi()->subWindowList().size(), 2);
    // The other database is in multi-user mode: its mark shows once it is the current one.
    const QString outro = m_inst->raiz() + QStringLiteral("/outro");
    CriarDiretorioBanco(outro);
    const QString antes = SessaoPrograma().diretorioBanco;
    // The session points at the other database just long enough for the update to land there, then
    // goes back; otherwise the window would already be on the new directory before the dialog is
    // used.
    SessaoPrograma().diretorioBanco = outro;
    ExecutarComando(QStringLiteral("Update Configuracao set MultiUsuario = 1"), BancoSistema);
    SessaoPrograma().diretorioBanco = antes;
    QVERIFY(acao("mono")->isChecked());
    QTimer::singleShot(0, this, [&] {
        if (auto* d = qobject_cast<frmDataBase*>(QApplication::activeModalWidget())) {
            d->txtBanco()->setText(outro);
            // The button's handler is called directly; the dialog has to end by itself on success,
            // since nothing else here closes it.
            d->cmdConexao_Click();
        }
    });
    m_ui->respostas.enqueue(true);
    acao("bancodados")->trigger();
    QCOMPARE(SessaoPrograma().diretorioBanco, outro);
    // Closed windows may be destroyed only when control returns to the event loop, so both counts
    // are waited for.
    QTRY_COMPARE(m_janela->areaMdi()->subWindowList().size(), 0);
    QTRY_COMPARE(m_janela->findChildren<frmSegUsuario*>().size(), 0);
    QVERIFY(acao("multi")->isChecked());
    QVERIFY(!acao("mono")->isChecked());
    // Opened again, the window shows the new database's users.
    acao("usuario")->trigger();
    QCOMPARE(m_janela->findChildren<frmSegUsuario*>().size(), 1);
}

void TesteMfrmSegPrincipal::bancoDeDadosNoServidorNaoAbre()
{
    if (!MotorServidor())
        QSKIP("só no servidor");
    QVERIFY(iniciar());
    const QVariant ajusteAntes = ConfigUsuario()->value(QStringLiteral("Config/DataBase"));
    VigiaDialogos vigia;
    // A yes is ready in case the question does appear, so a wrong flow would go on to the dialog
    // and be noticed.
    m_ui->respostas.enqueue(true);
    acao("bancodados")->trigger();
    // A disabled QAction ignores trigger(), so the slot is also called directly to show that it
    // refuses on its own.
    m_janela->bancodados_Click();
    QCoreApplication::processEvents();
    QVERIFY(m_ui->eventos.isEmpty());
    QVERIFY(!vigia.ViuDialogo());
    QCOMPARE(ConfigUsuario()->value(QStringLiteral("Config/DataBase")), ajusteAntes);
}

void TesteMfrmSegPrincipal::servidorInacessivelTerminaSemMudar()
{
    // The start-up stops at the server's message, which Executar shows before it ends;
    // the window never shows and nothing is offered instead.
    if (!MotorServidor())
        QSKIP("só no servidor");
    {
        // The inner block matters: QSettings writes its pending changes when destroyed, so the
        // file is on disk before Iniciar reads it.
        QSettings ini(m_inst->programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/Servidor",
                     ServidorPostgresTeste::instancia().conexaoInexistente());
    }
    // An open connection to the working server would hide the new setting.
    Servidor::FecharConexoes();
    CredenciarUsuario(1, Programa::Seguranca);
    VigiaDialogos vigia;
    try {
        m_janela->Iniciar({MontarArgumento(1, Programa::Seguranca)});
        QFAIL("iniciou sem servidor");
    } catch (const ErroBanco& e) {
        QCOMPARE(e.tipo(), TipoErroBanco::SemServidor);
        QVERIFY2(
            e.mensagem().startsWith("Não foi possível conectar ao servidor de banco de dados "),
            qPrintable(e.mensagem()));
    }
    QVERIFY(!m_janela->isVisible());
    QVERIFY(!vigia.ViuDialogo());
}

void TesteMfrmSegPrincipal::focoFicaNaJanelaDeUsuarios_data()
{
    QTest::addColumn<QString>("botao");
    QTest::newRow("Cancelar") << "cmdCancelar";
    QTest::newRow("Alterar") << "cmdSalvar";
}

void TesteMfrmSegPrincipal::focoFicaNaJanelaDeUsuarios()
{
    QFETCH(QString, botao);
    QVERIFY(iniciar());
    // Keyboard focus exists only in an active window, so the window must be active before any
    // focus check.
    QVERIFY(Ativar(m_janela.get()));
    // The access window is opened first and stays underneath, giving focus another child window to
    // slip to.
    acao("acessos")->trigger();
    acao("usuario")->trigger();
    QMdiArea* mdi = m_janela->areaMdi();
    auto* usuarios = m_janela->findChild<frmSegUsuario*>();
    QVERIFY(usuarios);
    QCOMPARE(mdi->activeSubWindow()->widget(), usuarios);
    auto* g = Controle<QTableWidget>(usuarios, "grdUsuarios");
    // Clicking the first user loads him for editing, and cmdSalvar then reads Alterar.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(0, 1)).center());
    QCOMPARE(Controle<QPushButton>(usuarios, "cmdSalvar")->text(), QStringLiteral("Alterar"));
    auto* clicado = Controle<QPushButton>(usuarios, botao);
    clicado->setFocus();
    QTest::mouseClick(clicado, Qt::LeftButton);
    QVERIFY(m_ui->eventos.isEmpty());
    QCOMPARE(mdi->activeSubWindow()->widget(), usuarios);
    // The window's own focusWidget is the one it remembers; after reactivation below,
    // QApplication's shows where typing really goes.
    QVERIFY(usuarios->isAncestorOf(m_janela->focusWidget()));
    // Leaving the program and coming back keeps the user where he was.
    m_janela->activateWindow();
    QVERIFY(Ativar(m_janela.get()));
    QCOMPARE(mdi->activeSubWindow()->widget(), usuarios);
    QVERIFY(usuarios->isAncestorOf(QApplication::focusWidget()));
}

void TesteMfrmSegPrincipal::focoFicaNaJanelaDeAcessos()
{
    InserirUsuarioTeste(QStringLiteral("Bia"));
    QVERIFY(iniciar());
    QVERIFY(Ativar(m_janela.get()));
    acao("usuario")->trigger();
    acao("acessos")->trigger();
    QMdiArea* mdi = m_janela->areaMdi();
    auto* acessos = m_janela->findChild<frmSegAcessos*>();
    QVERIFY(acessos);
    auto* lista = Controle<QComboBox>(acessos, "cmbUsuario");
    lista->setFocus();
    lista->setCurrentIndex(0);
    // Setting the index from code does not emit activated, so the signal a user's choice would
    // send is emitted by hand.
    emit lista->activated(0);
    QCOMPARE(mdi->activeSubWindow()->widget(), acessos);
    QVERIFY(acessos->isAncestorOf(m_janela->focusWidget()));
    for (const char* nome : {"cmdCancelar"}) {
        auto* b = Controle<QPushButton>(acessos, nome);
        b->setFocus();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QCOMPARE(mdi->activeSubWindow()->widget(), acessos);
    // After Cancelar the focus must be on the user list itself, not just somewhere in the window.
    QCOMPARE(m_janela->focusWidget(), lista);
}

int main(int argc, char** argv)
{
    // The suite's own application class is needed here, so main is written out instead of using
    // QTEST_MAIN.
    AplicacaoNorvelta app(argc, argv);
    // Closing the window in one test would otherwise ask the application to quit while other tests
    // are still to run.
    app.setQuitOnLastWindowClosed(false);
    TesteMfrmSegPrincipal t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_mfrmSegPrincipal.moc"
