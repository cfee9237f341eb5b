/*
 * Builds the security program's menu and turns its actions into child windows, a change of system
 * mode or a change of database. Child windows are reused when already open. The mode lives in the
 * Configuracao table, with a copy in m_multiUsuario from which the two menu marks are drawn.
 * Habilitar refreshes that copy, and must run again whenever the database changes.
 */
#include "mfrmSegPrincipal.h"

#include "RegistroJanelas.h"
#include "frmDataBase.h"
#include "frmSegAcessos.h"
#include "frmSegUsuario.h"
#include "modAplicacao.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modMensagens.h"
#include "modSeguranca.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

mfrmSegPrincipal::mfrmSegPrincipal(Sessao& sessao, QWidget* parent)
    : JanelaPrincipal({Programa::Seguranca, QStringLiteral("Seguranca"), true}, sessao, parent)
{
    setObjectName(QStringLiteral("mfrmSegPrincipal"));
    setWindowTitle(QStringLiteral("Seguranca"));
    setWindowIcon(IconeSeguranca());
    criarMenus();
}

mfrmSegPrincipal::~mfrmSegPrincipal() = default;

void mfrmSegPrincipal::criarMenus()
{
    QMenuBar* barra = menuBar();

    QMenu* cadastro = barra->addMenu(QStringLiteral("&Cadastro"));
    cadastro->setObjectName(QStringLiteral("cadastro"));
    QAction* usuario = cadastro->addAction(QStringLiteral("&Usuários"));
    usuario->setObjectName(QStringLiteral("usuario"));
    connect(usuario, &QAction::triggered, this, protegido(this, &mfrmSegPrincipal::usuario_Click));

    QAction* acessos = barra->addAction(QStringLiteral("&Acessos"));
    acessos->setObjectName(QStringLiteral("acessos"));
    connect(acessos, &QAction::triggered, this, protegido(this, &mfrmSegPrincipal::acessos_Click));

    QMenu* seguranca = barra->addMenu(QStringLiteral("&Tipo do Sistema"));
    seguranca->setObjectName(QStringLiteral("seguranca"));
    // The two mode actions are in no exclusive group; mostrarMarcas is what keeps exactly one of
    // them marked.
    m_mono = seguranca->addAction(QStringLiteral("&Mono Usuário"));
    m_mono->setObjectName(QStringLiteral("mono"));
    m_mono->setCheckable(true);
    connect(m_mono, &QAction::triggered, this, protegido(this, &mfrmSegPrincipal::mono_Click));
    m_multi = seguranca->addAction(QStringLiteral("Multi-&Usuários"));
    m_multi->setObjectName(QStringLiteral("multi"));
    m_multi->setCheckable(true);
    connect(m_multi, &QAction::triggered, this, protegido(this, &mfrmSegPrincipal::multi_Click));

    QAction* bancodados = barra->addAction(QStringLiteral("&Banco de Dados"));
    bancodados->setObjectName(QStringLiteral("bancodados"));
    connect(bancodados, &QAction::triggered, this,
            protegido(this, &mfrmSegPrincipal::bancodados_Click));
    // On a server there is no directory to point at: norvelta.ini names the server.
    bancodados->setEnabled(!ModoServidor());

    QMenu* janelas = CriarMenuJanelas();
    // The menu may be missing, and a name it already has is kept.
    if (janelas && janelas->objectName().isEmpty())
        janelas->setObjectName(QStringLiteral("janelas"));

    QAction* fechar = barra->addAction(QStringLiteral("&Fechar"));
    fechar->setObjectName(QStringLiteral("fechar"));
    connect(fechar, &QAction::triggered, this, protegido(this, &mfrmSegPrincipal::fechar_Click));
}

// Ignores the rights passed in, which is why bancodados_Click can call it with an empty set just
// to read the mode again.
void mfrmSegPrincipal::Habilitar(const DireitosModulo&)
{
    const RecordSet modo =
        AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
    // A null or 1 gives multi-user, 0 gives single-user.
    const QVariant multi = modo.Campo(QStringLiteral("MultiUsuario"));
    // Only a stored false means single-user here; any other value shows multi-user.
    m_multiUsuario = multi.isNull() || multi.toLongLong() != 0;
    mostrarMarcas();
}

void mfrmSegPrincipal::mostrarMarcas()
{
    // setChecked emits toggled but not triggered, so drawing the marks does not run mono_Click or
    // multi_Click again.
    m_mono->setChecked(!m_multiUsuario);
    m_multi->setChecked(m_multiUsuario);
}

void mfrmSegPrincipal::definirModo(bool multiUsuario)
{
    // The click has already toggled the mark; put it back until the statement succeeds.
    mostrarMarcas();
    ExecutarComando(multiUsuario ? QStringLiteral("Update Configuracao set MultiUsuario = 1")
                                 : QStringLiteral("Update Configuracao set MultiUsuario = 0"),
                    BancoSistema);
    // Reached only when the statement did not throw, so after an error the copy and the marks
    // still show the previous mode.
    m_multiUsuario = multiUsuario;
    mostrarMarcas();
}

void mfrmSegPrincipal::mono_Click()
{
    definirModo(false);
}

void mfrmSegPrincipal::multi_Click()
{
    definirModo(true);
}

void mfrmSegPrincipal::usuario_Click()
{
    // Looks for an open window of this type first, so choosing the menu twice brings back the same
    // one with whatever is being typed in it.
    auto* janela = Filha<frmSegUsuario>();
    MostrarFilha(janela ? janela : new frmSegUsuario);
}

void mfrmSegPrincipal::acessos_Click()
{
    auto* janela = Filha<frmSegAcessos>();
    MostrarFilha(janela ? janela : new frmSegAcessos);
}

void mfrmSegPrincipal::bancodados_Click()
{
    // The menu action is disabled on a server, but this is a public slot and can also be called
    // directly.
    if (ModoServidor())
        return;
    if (!PerguntarNaoPadrao(
            QStringLiteral("Desejar realmente alterar o apontamento ao Banco de Dados?")))
        return;
    // Taken before the dialog, which works on the same session. cleanPath makes "dados/" and
    // "dados" equal, so accepting the same directory closes no windows.
    const QString anterior = QDir::cleanPath(sessao().diretorioBanco);
    frmDataBase dialogo(sessao(), this);
    if (dialogo.exec() != QDialog::Accepted || QDir::cleanPath(sessao().diretorioBanco) == anterior)
        return;
    // Open children show rows of the old database; nothing may be edited against it.
    areaMdi()->closeAllSubWindows();
    // The new database has its own mode, so the marks are read again from it.
    Habilitar({});
}

void mfrmSegPrincipal::fechar_Click()
{
    // The panel is found by its window title, so this text must match the one the panel shows.
    const QString painel = TituloModulo(QStringLiteral("Painel"));
    // No panel running is not an error: the program ends all the same.
    TrazerJanelaParaFrente(painel);
    close();
}
