/*
 * Drives the login window through its own widgets and checks three outcomes: whether the window is
 * needed, which messages appear and whether the panel is started. A typical test puts an
 * installation in use, prepares its users, creates the scripted interface that records messages
 * and program starts, and only then builds the window and calls Carregar. Carregar answers true
 * when the window has to be shown; false means there is nothing to show, and PainelIniciado then
 * tells a started panel from a plain end. Later tests cover a database that is not found, a server
 * that refuses and a missing norvelta.ini, where the answer is a dialog or an exception.
 */
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteJanelas.h"

#include "TrocarPainel.h"
#include "frmDataBase.h"
#include "frmLogin.h"
#include "frmSegUsuario.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

namespace
{

void modoMulti()
{
    // Has to run before Carregar, which is where the tests see the mode take effect: the list then
    // opens with nobody chosen, and a user without a password no longer enters by himself.
    ExecutarComando(QStringLiteral("Update Configuracao set MultiUsuario = 1"), BancoSistema);
}

// The start of the panel for `id`: path, argument text and a credential for that user.
void conferirPainelIniciado(const InterfaceRoteirizada& ui, int id)
{
    // A failed check in here returns from this helper only: the test is marked as failed, but the
    // caller goes on with its next line.
    const auto programas = ui.programas();
    // Exactly one start is expected since the record was last cleared, so a second launch of the
    // panel fails as surely as none.
    QCOMPARE(programas.size(), 1);
    QCOMPARE(programas.first().texto, CaminhoPrograma(Programa::Painel));
    QCOMPARE(programas.first().argumentos, QStringList{MontarArgumento(id, Programa::Painel)});
    // The credential travels in the environment of the new process, not in its argument list,
    // which the check above fixes to a single item.
    const QString credencial = programas.first().ambiente.value(VariavelCredencial);
    QVERIFY(VerificarCredencial(credencial, id, Programa::Painel));
    // The credential must be tied to the user: one made for 5 passes for 5 and is refused for 6.
    QVERIFY(!VerificarCredencial(credencial, id + 1, Programa::Painel));
}

// Types a text key by key, accented letters included (keyClicks knows only ASCII).
void digitar(QWidget* alvo, const QString& texto)
{
    // The loop sends one UTF-16 unit at a time. For "Ação" the A and the o go through keyClick,
    // while ç and ã are sent as events that carry only their text, which is what a line edit
    // inserts.
    for (const QChar c : texto) {
        if (c.unicode() < 128) {
            QTest::keyClick(alvo, char(c.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, alvo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, alvo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// The class has no data members: a test keeps what it needs in its own locals, which are undone
// when it returns, early or not.
class TesteLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void monoSemSenhaEntraSemJanela();
    void monoComArgumentoTerminaSemNada();
    void multiComArgumentoMostraJanela();
    void monoComSenha();
    void multiListaAtivosEmOrdem();
    void multiSemEscolhaPedeUsuario();
    void focoAposMensagem_data();
    void focoAposMensagem();
    void usuarioSemSenhaSoComCaixaVazia();
    void enterEngolidoApostrofoAceito();
    void senhaDoCadastroEntra_data();
    void senhaDoCadastroEntra();
    void inativoNaoEntra();
    void esperaAposFalhas_data();
    void esperaAposFalhas();
    void esperaPorUsuarioEZeradaPelaSenhaCerta();
    void homonimosComCodigo();
    void trocarPainel();
    void painelQueNaoIniciaDeixaJanela();
    void bancoNaoEncontradoAteDiretorioBom();
    void bancoNaoEncontradoDialogoFechado();
    void servidorInacessivelSemDialogo_data();
    void servidorInacessivelSemDialogo();
    void semConfigInstalacaoDizOMotivo();
};

// On a server there is no mono-user mode and the password is the user's role's,
// checked by the server: those cases are security_test_papeis_servidor's.
void TesteLogin::init()
{
    // These names must match the slots letter by letter. A slot renamed without its entry here
    // would no longer be skipped on the server.
    static const QStringList soNoDiretorio{"monoSemSenhaEntraSemJanela",
                                           "monoComArgumentoTerminaSemNada",
                                           "monoComSenha",
                                           "focoAposMensagem",
                                           "usuarioSemSenhaSoComCaixaVazia",
                                           "enterEngolidoApostrofoAceito",
                                           "senhaDoCadastroEntra",
                                           "inativoNaoEntra",
                                           "esperaAposFalhas",
                                           "esperaPorUsuarioEZeradaPelaSenhaCerta",
                                           "trocarPainel",
                                           "painelQueNaoIniciaDeixaJanela"};
    // Qt calls init before each test function, and a skip in here keeps that function's body from
    // running.
    if (MotorServidor() &&
        soNoDiretorio.contains(QString::fromLatin1(QTest::currentTestFunction())))
        QSKIP("no servidor a senha é a do usuário do servidor");
}

void TesteLogin::monoSemSenhaEntraSemJanela()
{
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    // Mono-user mode with no password leaves nothing to ask, so Carregar starts the panel itself,
    // and its false tells the caller not to show the window.
    QVERIFY(!janela.Carregar(QString()));
    QVERIFY(janela.PainelIniciado());
    QVERIFY(!janela.isVisible());
    QVERIFY(ui.mensagens().isEmpty());
    // User 1 is the Administrador, the one that mono-user mode enters as.
    conferirPainelIniciado(ui, 1);
}

void TesteLogin::monoComArgumentoTerminaSemNada()
{
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    // False again, as for a panel that started, so PainelIniciado is what tells the two apart:
    // with an argument, mono-user mode ends without a panel or a message.
    QVERIFY(!janela.Carregar(QStringLiteral("-system")));
    QVERIFY(!janela.PainelIniciado());
    QVERIFY(ui.eventos.isEmpty());
}

void TesteLogin::multiComArgumentoMostraJanela()
{
    InstalacaoEmUso inst;
    modoMulti();
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    // The same argument that ends mono-user mode is no obstacle here: somebody still has to choose
    // a user, so the window is needed.
    QVERIFY(janela.Carregar(QStringLiteral("-system")));
    QCOMPARE(janela.windowTitle(), QStringLiteral("Entrada do Norvelta"));
    QVERIFY(janela.cmbUsuario()->isEnabled());
    QCOMPARE(janela.cmbUsuario()->count(), 1);
    // Even with a single user in the list nobody is chosen beforehand; index -1 is Qt's value for
    // no selection.
    QCOMPARE(janela.cmbUsuario()->currentIndex(), -1);
    QVERIFY(ui.eventos.isEmpty());
}

void TesteLogin::monoComSenha()
{
    InstalacaoEmUso inst;
    // The column takes the form given by SenhaArmazenada, not the typed text. With a password set,
    // Carregar can no longer enter alone and has to ask for the window.
    ExecutarComando(QStringLiteral("Update Usuarios set strSenha = ? where intID = 1"),
                    BancoSistema, {SenhaArmazenada(QStringLiteral("Segredo1"))});
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    janela.show();
    QCOMPARE(janela.cmbUsuario()->count(), 1);
    QCOMPARE(janela.cmbUsuario()->currentText(), QStringLiteral("Administrador"));
    QCOMPARE(janela.cmbUsuario()->currentData().toInt(), 1);
    // The only possible user is already chosen, so the list is locked and the password is all that
    // is left to fill in.
    QVERIFY(!janela.cmbUsuario()->isEnabled());
    QVERIFY(ui.programas().isEmpty());

    QTest::keyClicks(janela.txtSenha(), QStringLiteral("errada"));
    QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    QCOMPARE(ui.mensagens(), QStringList{QStringLiteral("Senha Inválida!")});
    QCOMPARE(ui.eventos.first().icone, Icone::Erro);
    // A refused password stays in the box, so the user can correct it instead of typing it all
    // again.
    QCOMPARE(janela.txtSenha()->text(), QStringLiteral("errada"));
    QVERIFY(ui.programas().isEmpty());
    QVERIFY(janela.isVisible());

    // Clears the record, so the checks below see only what the second click causes.
    ui.limpar();
    // The box still holds the refused text, and new keys would be added to it.
    janela.txtSenha()->clear();
    // Every letter has the opposite case of the stored "Segredo1", which shows that case does not
    // count in the comparison.
    QTest::keyClicks(janela.txtSenha(), QStringLiteral("sEGREDO1"));
    QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    QVERIFY(ui.mensagens().isEmpty());
    conferirPainelIniciado(ui, 1);
    QVERIFY(janela.PainelIniciado());
    QVERIFY(!janela.isVisible());
}

void TesteLogin::multiListaAtivosEmOrdem()
{
    InstalacaoEmUso inst;
    modoMulti();
    // The ids run against the alphabet, so a list ordered by id would fail. The last one, 70000,
    // also lies above 65535, the largest value that fits in 16 bits.
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Zélia")).id(7));
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("ana")).id(8));
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Bruno")).id(9).ativo(false));
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Álvaro")).id(70000));
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    QStringList nomes;
    QList<int> ids;
    for (int i = 0; i < janela.cmbUsuario()->count(); ++i) {
        nomes << janela.cmbUsuario()->itemText(i);
        ids << janela.cmbUsuario()->itemData(i).toInt();
    }
    // Accents and case do not count in the order: Álvaro comes before ana, and ana before Zélia. A
    // plain comparison of character codes would put ana after Zélia and Álvaro last. Bruno is
    // missing because he is inactive.
    QCOMPARE(nomes, (QStringList{QStringLiteral("Administrador"), QStringLiteral("Álvaro"),
                                 QStringLiteral("ana"), QStringLiteral("Zélia")}));
    // Each entry carries its user's id as item data, and the id must follow the name to its sorted
    // place.
    QCOMPARE(ids, (QList<int>{1, 70000, 8, 7}));
    QCOMPARE(janela.cmbUsuario()->currentIndex(), -1);
}

void TesteLogin::multiSemEscolhaPedeUsuario()
{
    InstalacaoEmUso inst;
    modoMulti();
    // With every user inactive the list is empty, yet the window still opens and has to answer the
    // button.
    ExecutarComando(QStringLiteral("Update Usuarios set blnAtivo = 0"), BancoSistema);
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    janela.show();
    QCOMPARE(janela.cmbUsuario()->count(), 0);
    // The second click shows that the first message leaves the window working: the same warning
    // comes again.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    QCOMPARE(ui.mensagens(), QStringList(2, QStringLiteral("Favor selecionar o Usuário!")));
    QCOMPARE(ui.eventos.first().icone, Icone::Aviso);
    QVERIFY(ui.programas().isEmpty());
}

void TesteLogin::focoAposMensagem_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("usuario"); // empty: nothing chosen
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("mensagem");
    // The last column is the object name of the widget that must have the focus, which the test
    // uses to look it up.
    QTest::addColumn<QString>("foco");
    QTest::newRow("multi, nenhum usuario")
        << true << QString() << QString() << "Favor selecionar o Usuário!"
        << "cmbUsuario";
    QTest::newRow("multi, senha errada") << true << "Davi"
                                         << "errada"
                                         << "Senha Inválida!"
                                         << "txtSenha";
    QTest::newRow("mono, senha errada") << false << "Administrador"
                                        << "errada"
                                        << "Senha Inválida!"
                                        << "txtSenha";
}

void TesteLogin::focoAposMensagem()
{
    QFETCH(bool, multi);
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    InstalacaoEmUso inst;
    // Set in both modes: in mono-user mode an Administrador without a password would enter inside
    // Carregar, and there would be no window to test.
    ExecutarComando(QStringLiteral("Update Usuarios set strSenha = ? where intID = 1"),
                    BancoSistema, {SenhaArmazenada(QStringLiteral("certa"))});
    if (multi) {
        modoMulti();
        InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Davi"))
                                .id(6)
                                .senha(SenhaArmazenada(QStringLiteral("davi"))));
    }
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    janela.show();
    // The application has a focus widget only while one of its windows is active, so the focus
    // checks need this wait.
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    // Mono-user: the window opens with the focus in the password box.
    if (!multi)
        QCOMPARE(QApplication::focusWidget(), janela.txtSenha());
    if (!usuario.isEmpty())
        janela.cmbUsuario()->setCurrentIndex(janela.cmbUsuario()->findText(usuario));
    janela.txtSenha()->setText(senha);
    // The click takes the focus to the button; the message gives it back to the field.
    QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    QCOMPARE(ui.mensagens(), QStringList{mensagem});
    // The field to correct gets the focus: the list when no user was chosen, the password box when
    // the password was refused.
    QCOMPARE(QApplication::focusWidget(), Controle<QWidget>(&janela, foco));
    QCOMPARE(janela.txtSenha()->text(), senha);
    QVERIFY(ui.programas().isEmpty());
}

void TesteLogin::usuarioSemSenhaSoComCaixaVazia()
{
    InstalacaoEmUso inst;
    modoMulti();
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Carla")).id(5));
    InserirUsuarioTeste(
        UsuarioTeste(QStringLiteral("Davi")).id(6).senha(SenhaArmazenada(QStringLiteral("davi"))));
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    janela.show();
    // Davi: an empty box fails against a stored password.
    janela.cmbUsuario()->setCurrentIndex(janela.cmbUsuario()->findText(QStringLiteral("Davi")));
    QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    QCOMPARE(ui.mensagens(), QStringList{QStringLiteral("Senha Inválida!")});
    // Carla has none: any text fails, the empty box passes.
    ui.limpar();
    janela.cmbUsuario()->setCurrentIndex(janela.cmbUsuario()->findText(QStringLiteral("Carla")));
    QTest::keyClicks(janela.txtSenha(), QStringLiteral("x"));
    QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    QCOMPARE(ui.mensagens(), QStringList{QStringLiteral("Senha Inválida!")});
    QVERIFY(ui.programas().isEmpty());
    ui.limpar();
    // The refused "x" is still in the box and has to go before the empty password can be tried.
    janela.txtSenha()->clear();
    QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    QVERIFY(ui.mensagens().isEmpty());
    conferirPainelIniciado(ui, 5);
}

void TesteLogin::enterEngolidoApostrofoAceito()
{
    InstalacaoEmUso inst;
    ExecutarComando(QStringLiteral("Update Usuarios set strSenha = ? where intID = 1"),
                    BancoSistema, {SenhaArmazenada(QStringLiteral("a'b"))});
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // The password box needs the focus for the keys that follow, and the window must be exposed
    // before it can take it reliably.
    janela.txtSenha()->setFocus();
    // The user window stores an apostrophe, so the login must let it through.
    QTest::keyClicks(janela.txtSenha(), QStringLiteral("a'b"));
    QCOMPARE(janela.txtSenha()->text(), QStringLiteral("a'b"));
    // Tab moves the focus away, so the box takes it back before the Enter keys; the text must
    // survive the trip.
    QTest::keyClick(janela.txtSenha(), Qt::Key_Tab, Qt::NoModifier);
    janela.txtSenha()->setFocus();
    // The box holds the right password at this point. If one of these keys reached the button, the
    // panel would start, and that would show up as an event and a hidden window.
    QTest::keyClick(janela.txtSenha(), Qt::Key_Return);
    QTest::keyClick(janela.txtSenha(), Qt::Key_Enter);
    QTest::keyClick(&janela, Qt::Key_Return);
    QVERIFY(ui.eventos.isEmpty());
    QVERIFY(janela.isVisible());
    QCOMPARE(janela.txtSenha()->text(), QStringLiteral("a'b"));
    // The box accepts at most 20 characters.
    QCOMPARE(janela.txtSenha()->maxLength(), 20);
    QCOMPARE(janela.txtSenha()->echoMode(), QLineEdit::Password);
    // A default button is what Enter presses in a dialog, so the button must not be one.
    QVERIFY(!janela.cmdEntrar()->isDefault());
    QCOMPARE(janela.txtSenha()->toolTip(), QStringLiteral(" Senha do usuário "));
    QCOMPARE(janela.cmbUsuario()->toolTip(), QStringLiteral(" Usuário do sistema "));
    QCOMPARE(janela.cmdEntrar()->toolTip(), QStringLiteral(" Entrar no Norvelta "));
}

void TesteLogin::senhaDoCadastroEntra_data()
{
    // cadastro: typed in the user window; entrada: typed (or pasted) at the login.
    QTest::addColumn<QString>("cadastro");
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<bool>("colar");
    QTest::newRow("apóstrofo") << "chefe'1"
                               << "chefe'1" << false;
    QTest::newRow("apóstrofo colado") << "chefe'1"
                                      << "chefe'1" << true;
    // The blanks must match at the login and also stay in both boxes as typed; the comparison may
    // ignore them, the fields may not remove them.
    QTest::newRow("brancos dos dois lados") << "  abc  "
                                            << "  abc  " << false;
    // Together with the next row this shows that outer blanks do not count on either side: " abc"
    // stored accepts "abc", and "abc" stored accepts " abc ".
    QTest::newRow("brancos só no cadastro") << " abc"
                                            << "abc" << false;
    QTest::newRow("brancos só na entrada") << "abc"
                                           << " abc " << true;
    // Only the case differs here: ç against Ç, Ñ against ñ. Case is ignored beyond ASCII too,
    // while the accents are the same on both sides.
    QTest::newRow("acentos e caixa") << "Ação Ñandú"
                                     << "aÇÃO ñANDÚ" << false;
    // Quotes, semicolons and double hyphens have a meaning in SQL, so this password shows that
    // they are stored and compared as plain text.
    QTest::newRow("símbolos") << "#%&\\\"<>;-- x"
                              << "#%&\\\"<>;-- x" << true;
}

void TesteLogin::senhaDoCadastroEntra()
{
    QFETCH(QString, cadastro);
    QFETCH(QString, entrada);
    QFETCH(bool, colar);
    InstalacaoEmUso inst;
    modoMulti();
    // Davi starts without a password; the one he logs in with comes from the user window below, so
    // both windows have to agree on how it is stored.
    const int id = InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Davi")).id(6));
    InterfaceRoteirizada ui;
    {
        // The administrator gives Davi his password in the user window, key by key.
        frmSegUsuario usuarios;
        usuarios.show();
        QVERIFY(QTest::qWaitForWindowExposed(&usuarios));
        auto* grade = Controle<QTableWidget>(&usuarios, "grdUsuarios");
        // The grid shows the id with three digits, so user 6 is found as "006".
        const auto achados = grade->findItems(QStringLiteral("006"), Qt::MatchExactly);
        QCOMPARE(achados.size(), 1);
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the table itself.
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                          grade->visualItemRect(achados.first()).center());
        auto* senha = Controle<QLineEdit>(&usuarios, "txtSenha");
        digitar(senha, cadastro);
        // Makes sure that no character was lost or changed on the way in; otherwise a later
        // refusal would point at the wrong window.
        QCOMPARE(senha->text(), cadastro);
        QTest::mouseClick(Controle<QPushButton>(&usuarios, "cmdSalvar"), Qt::LeftButton);
        // Saving must raise no message at all; if one comes, its text goes into the failure
        // report.
        QVERIFY2(ui.eventos.isEmpty(), qPrintable(ui.mensagens().join(u'/')));
    }
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    janela.cmbUsuario()->setCurrentIndex(janela.cmbUsuario()->findData(id));
    janela.txtSenha()->setFocus();
    // Pasting reaches the box by another way than typing, so some rows go through the clipboard
    // and Ctrl+V.
    if (colar) {
        QGuiApplication::clipboard()->setText(entrada);
        QTest::keyClick(janela.txtSenha(), Qt::Key_V, Qt::ControlModifier);
    } else {
        digitar(janela.txtSenha(), entrada);
    }
    // Compared before the click: the box must hold the entry as given, blanks included.
    QCOMPARE(janela.txtSenha()->text(), entrada);
    QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    QVERIFY2(ui.mensagens().isEmpty(), qPrintable(ui.mensagens().join(u'/')));
    conferirPainelIniciado(ui, id);
}

void TesteLogin::inativoNaoEntra()
{
    InstalacaoEmUso inst;
    modoMulti();
    InserirUsuarioTeste(
        UsuarioTeste(QStringLiteral("Davi")).id(6).senha(SenhaArmazenada(QStringLiteral("davi"))));
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    // Administrador and Davi.
    QCOMPARE(janela.cmbUsuario()->count(), 2);
    // Made inactive elsewhere while this window was open.
    ExecutarComando(QStringLiteral("Update Usuarios set blnAtivo = 0 where intID = 6"),
                    BancoSistema);
    // The list was filled before the change, so he can still be chosen. His password is the right
    // one, which leaves his inactive state as the only reason for the refusal.
    janela.cmbUsuario()->setCurrentIndex(janela.cmbUsuario()->findData(6));
    janela.txtSenha()->setText(QStringLiteral("davi"));
    QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    // The message is the same as for a wrong password, so it does not tell that the user is
    // inactive.
    QCOMPARE(ui.mensagens(), QStringList{QStringLiteral("Senha Inválida!")});
    QCOMPARE(ui.eventos.first().icone, Icone::Erro);
    QVERIFY(ui.programas().isEmpty());
    QCOMPARE(QApplication::focusWidget(), janela.txtSenha());
    // The list no longer offers him.
    QCOMPARE(janela.cmbUsuario()->count(), 1);
    QCOMPARE(janela.cmbUsuario()->findData(6), -1);
    // Once his entry is gone nobody takes his place: the next try has to start with a choice.
    QCOMPARE(janela.cmbUsuario()->currentIndex(), -1);
}

void TesteLogin::esperaAposFalhas_data()
{
    QTest::addColumn<int>("falhas");
    QTest::addColumn<int>("segundos");
    // The first three failures cost nothing and the fourth is the first to wait. The last two rows
    // fix the ceiling: 30 seconds at 33 failures and still 30 at 1000.
    QTest::newRow("primeira") << 1 << 0;
    QTest::newRow("terceira") << 3 << 0;
    QTest::newRow("quarta") << 4 << 1;
    QTest::newRow("quinta") << 5 << 2;
    QTest::newRow("33ª") << 33 << 30;
    QTest::newRow("muitas") << 1000 << 30;
}

void TesteLogin::esperaAposFalhas()
{
    QFETCH(int, falhas);
    QFETCH(int, segundos);
    QCOMPARE(EsperaAposFalhas(falhas), segundos);
}

void TesteLogin::esperaPorUsuarioEZeradaPelaSenhaCerta()
{
    InstalacaoEmUso inst;
    modoMulti();
    InserirUsuarioTeste(
        UsuarioTeste(QStringLiteral("Davi")).id(6).senha(SenhaArmazenada(QStringLiteral("davi"))));
    InserirUsuarioTeste(
        UsuarioTeste(QStringLiteral("Elis")).id(7).senha(SenhaArmazenada(QStringLiteral("elis"))));
    InterfaceRoteirizada ui;
    ui.programaIniciaComSucesso = false; // the window stays after a right password
    frmLogin janela(SessaoPrograma());
    QList<int> esperas;
    auto* aguarde = Controle<QLabel>(&janela, "lblAguarde");
    // Takes the place of the real wait, so the test records the milliseconds and does not have to
    // sit through them. A failed check in here leaves only the lambda, before the value is
    // recorded, so the comparison of the list fails as well.
    janela.DefinirEspera([&](int ms) {
        // The wait shows the busy pointer and says so in the window.
        QVERIFY(ui.ocupado > 0);
        QVERIFY(aguarde->isVisible());
        QCOMPARE(aguarde->text(), QStringLiteral("Aguarde…"));
        QVERIFY(!janela.cmdEntrar()->isEnabled());
        esperas << ms;
    });
    QVERIFY(janela.Carregar(QString()));
    janela.show();
    // Chooses the user and fills the box on each try, so a try does not depend on what the one
    // before left in the window.
    auto tentar = [&](int id, const QString& senha) {
        janela.cmbUsuario()->setCurrentIndex(janela.cmbUsuario()->findData(id));
        janela.txtSenha()->setText(senha);
        QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    };
    for (int i = 0; i < 5; ++i)
        tentar(6, QStringLiteral("errada"));
    // Five failures give two waits: none for the first three, 1 s for the fourth and 2 s for the
    // fifth. The count therefore includes the failure that has just happened.
    QCOMPARE(esperas, (QList<int>{1000, 2000}));
    // The busy pointer, the label and the button must all be back as they were, or the window
    // would look stuck.
    QCOMPARE(ui.ocupado, 0);
    QVERIFY(!aguarde->isVisible());
    QVERIFY(janela.cmdEntrar()->isEnabled());
    QCOMPARE(ui.mensagens(), QStringList(5, QStringLiteral("Senha Inválida!")));
    // Another user's count is his own.
    esperas.clear();
    // Three failures stay below the limit. If the count were shared with Davi, her first one would
    // already be the sixth.
    for (int i = 0; i < 3; ++i)
        tentar(7, QStringLiteral("errada"));
    QVERIFY(esperas.isEmpty());
    // A right password starts Davi's count again; no other message changes.
    ui.limpar();
    // Differs from the stored "davi" in case only, so it is right. The panel then fails to start
    // as scripted, which keeps the window open for more tries.
    tentar(6, QStringLiteral("DAVI"));
    QCOMPARE(ui.mensagens().size(), 1);
    QVERIFY(
        ui.mensagens().first().startsWith(QStringLiteral("Não foi possível iniciar o Painel!")));
    QVERIFY(esperas.isEmpty());
    // Counted from zero, only the fourth of these waits, for 1 s. Had the old five been kept,
    // these would be failures six to nine and each would wait.
    for (int i = 0; i < 4; ++i)
        tentar(6, QStringLiteral("errada"));
    QCOMPARE(esperas, QList<int>{1000});
}

void TesteLogin::homonimosComCodigo()
{
    InstalacaoEmUso inst;
    modoMulti();
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Ana")).id(7));
    // Two active users share a name here, while the second Bia below is inactive and not listed.
    // Only the two Anas need a code to be told apart, so Bia keeps her plain name.
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Ana")).id(12));
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Bia")).id(8));
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Bia")).id(9).ativo(false));
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    QStringList nomes;
    for (int i = 0; i < janela.cmbUsuario()->count(); ++i)
        nomes << janela.cmbUsuario()->itemText(i);
    // Sorted here because this test is about the texts; which of the two Anas comes first is left
    // open.
    nomes.sort();
    QCOMPARE(nomes, (QStringList{QStringLiteral("Administrador"), QStringLiteral("Ana (007)"),
                                 QStringLiteral("Ana (012)"), QStringLiteral("Bia")}));
    // The text with the code must lead to the matching id, or the wrong Ana would log in.
    QCOMPARE(janela.cmbUsuario()->itemData(janela.cmbUsuario()->findText("Ana (012)")).toInt(), 12);
}

void TesteLogin::trocarPainel()
{
    InstalacaoEmUso inst;
    const QString painel = CaminhoPrograma(Programa::Painel);
    const QString novo = inst.programa() + QStringLiteral("/Painel.new");

    // Without "Painel.new" the panel stays as it is.
    GravarArquivo(painel, "velho");
    TrocarPainel();
    QCOMPARE(LerArquivo(painel), QByteArray("velho"));

    // A "Painel.new" without the maker's signature (dropped there by hand) is never run:
    // the login removes it and starts the old panel. The signed cases are in
    // test_TrocarPainel.
    GravarArquivo(novo, "novo");
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    // False together with the started panel below: an unwanted "Painel.new" neither stops the
    // login nor brings up the window.
    QVERIFY(!janela.Carregar(QString()));
    QCOMPARE(LerArquivo(painel), QByteArray("velho"));
    QVERIFY(!QFile::exists(novo));
    QVERIFY(ui.mensagens().isEmpty());
    conferirPainelIniciado(ui, 1);
}

void TesteLogin::painelQueNaoIniciaDeixaJanela()
{
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    ui.programaIniciaComSucesso = false;
    frmLogin janela(SessaoPrograma());
    // Mono-user mode without a password would normally need no window. As the panel did not start,
    // Carregar answers true, and the user gets a window from which to try again.
    QVERIFY(janela.Carregar(QString()));
    QVERIFY(!janela.PainelIniciado());
    QCOMPARE(ui.mensagens().size(), 1);
    // Only the beginning is compared; what follows it in the message is not fixed here.
    QVERIFY(
        ui.mensagens().first().startsWith(QStringLiteral("Não foi possível iniciar o Painel!")));
    QCOMPARE(ui.eventos.last().icone, Icone::Erro);
}

namespace
{
// Answers the database dialog with each directory in turn, once it is on the screen.
void responderDialogo(QStringList diretorios, QStringList* vistos)
{
    // The dialog is modal and blocks inside Carregar, so the answer is scheduled beforehand and
    // runs from the dialog's own event loop. The list is copied into the timer, but `vistos` is
    // only a pointer and must outlive the last answer.
    QTimer::singleShot(20, [diretorios, vistos]() mutable {
        auto* dialogo = qobject_cast<frmDataBase*>(QApplication::activeModalWidget());
        // Not on the screen yet: try again in 20 ms with the same list, without using up an
        // answer.
        if (!dialogo) {
            responderDialogo(diretorios, vistos);
            return;
        }
        // With no answers left the dialog is closed as a user would dismiss it. An empty list
        // therefore means closing it at first sight.
        if (diretorios.isEmpty()) {
            dialogo->reject();
            return;
        }
        // Keeps what the box showed before the answer replaces it, so the test can check what the
        // dialog offered.
        vistos->append(dialogo->txtBanco()->text());
        dialogo->txtBanco()->setText(diretorios.takeFirst());
        dialogo->cmdConexao_Click();
        // A dialog that is still open refused the directory, so the next one is due. Once it
        // closes, no new timer is set and the chain ends.
        if (dialogo->isVisible())
            responderDialogo(diretorios, vistos);
    });
}
} // namespace

void TesteLogin::bancoNaoEncontradoAteDiretorioBom()
{
    if (MotorServidor())
        QSKIP("o diálogo do diretório de dados é do modo diretório");
    InstalacaoEmUso inst;
    QTemporaryDir vazio;
    // The setting points to a directory that exists but holds no database, which is what brings up
    // the dialog.
    ConfigUsuario()->setValue(QStringLiteral("Config/DataBase"), vazio.path());
    InterfaceRoteirizada ui;
    QStringList vistos;
    // Has to come before Carregar, which does not return while the dialog is open. The first
    // directory does not exist and is refused; the second is the real one and closes the dialog.
    responderDialogo({vazio.path() + QStringLiteral("/nada"), inst.banco()}, &vistos);
    frmLogin janela(SessaoPrograma());
    // After the good directory the login goes on as usual: mono-user mode without a password
    // starts the panel, so no window is needed.
    QVERIFY(!janela.Carregar(QString()));
    // One message for the configured directory and one for the refused answer; the good answer
    // adds none.
    QCOMPARE(ui.mensagens(),
             (QStringList{
                 QStringLiteral("Base de Dados do Norvelta não encontrado!"),
                 QStringLiteral("Falha na Conexão!\r\nImpossível conectar com a Base de Dados!")}));
    QCOMPARE(ui.eventos.first().icone, Icone::Erro);
    // The dialog opens with the directory that failed, so the user sees what was tried.
    QCOMPARE(vistos.first(), vazio.path());
    // The accepted directory must end up in the user's settings, for the next start, and in the
    // running session.
    QCOMPARE(ConfigUsuario()->value(QStringLiteral("Config/DataBase")).toString(), inst.banco());
    QCOMPARE(SessaoPrograma().diretorioBanco, inst.banco());
    conferirPainelIniciado(ui, 1);
}

void TesteLogin::bancoNaoEncontradoDialogoFechado()
{
    if (MotorServidor())
        QSKIP("o diálogo do diretório de dados é do modo diretório");
    // With false the installation has no database to be found.
    InstalacaoEmUso inst(false);
    InterfaceRoteirizada ui;
    QStringList vistos;
    responderDialogo({}, &vistos);
    frmLogin janela(SessaoPrograma());
    // False without a started panel: closing the dialog gives up the login, and one message is all
    // the user has seen.
    QVERIFY(!janela.Carregar(QString()));
    QCOMPARE(ui.mensagens(),
             QStringList{QStringLiteral("Base de Dados do Norvelta não encontrado!")});
    QVERIFY(ui.programas().isEmpty());
}

namespace
{
// Everything the test program writes through Qt's messages while it lives.
class SaidaCapturada
{
public:
    // Installing returns the handler that was active, and the destructor puts it back. In between,
    // messages are only collected and not passed on, so they do not show in the test's output.
    SaidaCapturada() { m_anterior = qInstallMessageHandler(&SaidaCapturada::guardar); }
    ~SaidaCapturada() { qInstallMessageHandler(m_anterior); }
    // Qt takes a plain function as handler, with no object behind it, so the lines live in a
    // static list. It is shared by all instances and outlives them, so a test has to empty it
    // first.
    static QStringList& linhas()
    {
        static QStringList l;
        return l;
    }

private:
    static void guardar(QtMsgType, const QMessageLogContext&, const QString& texto)
    {
        linhas() << texto;
    }
    QtMessageHandler m_anterior = nullptr;
};
} // namespace

void TesteLogin::servidorInacessivelSemDialogo_data()
{
    // "caso" says what is spoiled: the address, the user, the password or the database itself.
    // "deveConter" is a piece of text that the error must then contain.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("deveConter");
    QTest::newRow("nada escuta") << "parado"
                                 << "acessível desta estação";
    QTest::newRow("papel errado") << "papel"
                                  << "recusou a entrada";
    QTest::newRow("senha errada") << "senha"
                                  << "recusou a entrada";
    QTest::newRow("sem esquemas") << "vazio"
                                  << "norvelta-admin criar-base";
}

void TesteLogin::servidorInacessivelSemDialogo()
{
    // No database directory can help a server: one message names the server and what to
    // check, no dialog opens, no panel starts and no setting changes.
    if (!MotorServidor())
        QSKIP("só no servidor");
    QFETCH(QString, caso);
    QFETCH(QString, deveConter);
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    // Only "vazio" asks for an installation without its database; the other cases spoil the
    // connection settings further down.
    InstalacaoEmUso inst(caso != QStringLiteral("vazio"));
    // Distinctive enough to be searched for in the whole output at the end.
    const QString senhaErrada = QStringLiteral("Errada#senha-7781");
    {
        // QSettings writes its changes at the latest when it is destroyed, so the block makes sure
        // that the file is complete before the login reads it.
        QSettings ini(inst.programa() + QStringLiteral("/norvelta.ini"), QSettings::IniFormat);
        QString conexao = ini.value(QStringLiteral("Instalacao/Servidor")).toString();
        if (caso == QStringLiteral("parado"))
            conexao = pg.conexaoInexistente();
        else if (caso == QStringLiteral("papel"))
            conexao.replace(QStringLiteral("user=norvelta"), QStringLiteral("user=ninguem"));
        ini.setValue(QStringLiteral("Instalacao/Servidor"), conexao);
        if (caso == QStringLiteral("senha"))
            ini.setValue(QStringLiteral("Instalacao/SenhaServidor"), senhaErrada);
    }
    // A connection opened earlier with the good settings could otherwise be used again, and the
    // spoiled ones would never be tried.
    Servidor::FecharConexoes();
    // Read before the login, to be compared afterwards with what the failed start left.
    const QVariant ajusteAntes = ConfigUsuario()->value(QStringLiteral("Config/DataBase"));
    InterfaceRoteirizada ui;
    VigiaDialogos vigia;
    SaidaCapturada saida;
    SaidaCapturada::linhas().clear();
    frmLogin janela(SessaoPrograma());
    QString mensagem;
    try {
        // The failure has to come out as ErroConfiguracao. A normal return ends in QFAIL, and an
        // exception of another type is not caught here.
        janela.Carregar(QString());
        QFAIL("entrou sem servidor");
    } catch (const ErroConfiguracao& e) {
        mensagem = e.mensagem();
    }
    QVERIFY2(mensagem.contains(deveConter), qPrintable(mensagem));
    // The message names the user that was tried: "ninguem" only where the test put it into the
    // connection text, "norvelta" in the other cases.
    QVERIFY2(mensagem.contains(caso == QStringLiteral("papel") ? "(usuário ninguem)"
                                                               : "(usuário norvelta)"),
             qPrintable(mensagem));
    QVERIFY(ui.mensagens().isEmpty());
    QVERIFY(!vigia.ViuDialogo());
    QVERIFY(ui.programas().isEmpty());
    QCOMPARE(ConfigUsuario()->value(QStringLiteral("Config/DataBase")), ajusteAntes);
    // The error text and everything logged meanwhile are searched together: neither the wrong
    // password nor the server's real one may appear in them.
    const QString tudo = mensagem + SaidaCapturada::linhas().join(QLatin1Char('\n'));
    QVERIFY2(!tudo.contains(senhaErrada) && !tudo.contains(pg.senha()), qPrintable(tudo));
}

void TesteLogin::semConfigInstalacaoDizOMotivo()
{
    // Pointing at another database directory cannot help: the reason reaches the user
    // (the program's top level shows it) and no dialog opens.
    InstalacaoEmUso inst;
    // The removal is checked too: if the file were still there, the login would succeed and the
    // failure would be reported in the wrong place.
    QVERIFY(QFile::remove(inst.programa() + QStringLiteral("/norvelta.ini")));
    InterfaceRoteirizada ui;
    VigiaDialogos vigia; // a dialog that must not be there cannot hang the test
    frmLogin janela(SessaoPrograma());
    try {
        janela.Carregar(QString());
        QFAIL("a falta do norvelta.ini passou calada");
    } catch (const ErroConfiguracao& e) {
        QVERIFY2(e.mensagem().contains(QStringLiteral("norvelta.ini")), qPrintable(e.mensagem()));
    }
    QVERIFY(ui.mensagens().isEmpty());
    QVERIFY(!vigia.ViuDialogo());
    QVERIFY(ui.programas().isEmpty());
    // Nor is the reason hidden behind a database that is not there either (a new user
    // of an installation whose norvelta.ini the user may not read).
    // (On the server engine the directory never held one.)
    if (!MotorServidor())
        QVERIFY(QFile::remove(inst.banco() + QStringLiteral("/config.nv")));
    // Called again on the same window, so the first exception must leave it usable. With both
    // files gone, norvelta.ini still has to be the one named, which means that it is checked
    // before the search for the database.
    try {
        janela.Carregar(QString());
        QFAIL("a falta do norvelta.ini passou calada");
    } catch (const ErroConfiguracao& e) {
        QVERIFY2(e.mensagem().contains(QStringLiteral("norvelta.ini")), qPrintable(e.mensagem()));
    }
    QVERIFY(ui.mensagens().isEmpty());
    QVERIFY(!vigia.ViuDialogo());
}

// Widgets need a QApplication, which this macro creates before it runs the slots. The .moc include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TesteLogin)
#include "test_frmLogin.moc"
