/*
 * Builds the main window's menus, opens one child window for each entry and carries the signals
 * between them. The menus start disabled until Habilitar brings the user's rights, and most click
 * handlers test the right again. Database work that only the child windows need is put off by
 * Habilitar and done by prepararBase, after the first paint or when the first such window opens,
 * whichever comes first. Saved, deleted and imported records are passed on as this window's own
 * signals, so the query window follows them without knowing the windows they come from.
 */
#include "mfrmCliPrincipal.h"

#include "RegistroJanelas.h"
#include "dados/modTabelaClientes.h"
#include "frmCliConsultas.h"
#include "frmCliImportacoes.h"
#include "frmCliImportar.h"
#include "frmClientes.h"
#include "modAplicacao.h"
#include "modCliTela.h"
#include "modLancamento.h"
#include "relatorios/frmCliEtiquetas.h"
#include "relatorios/frmCliListagem.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

namespace
{

// Runs once, right after the window's first paint has reached the screen: work the
// window does not need to appear waits for it.
class AposPrimeiraPintura : public QObject
{
public:
    // The window is the parent, so an instance that never sees a paint is deleted with it.
    AposPrimeiraPintura(QWidget* janela, std::function<void()> acao)
        : QObject(janela), m_acao(std::move(acao))
    {
        janela->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint) {
            // Removed at the first paint, so later paints cannot start the action again.
            objeto->removeEventFilter(this);
            // The paint is flushed to the screen when this event's handling ends.
            QPointer<AposPrimeiraPintura> eu(this);
            // The zero timer fires once control is back in the event loop. With `this` as its
            // context, the call is dropped if the window is destroyed before that.
            QTimer::singleShot(0, this, [eu] {
                if (eu) {
                    // The action is moved into a local first: should it run an event loop of its
                    // own, the deleteLater could take effect meanwhile, and the running action
                    // must not go with the object.
                    const auto acao = std::move(eu->m_acao);
                    eu->deleteLater();
                    acao();
                }
            });
        }
        return false;
    }

private:
    std::function<void()> m_acao;
};

} // namespace

mfrmCliPrincipal::mfrmCliPrincipal(Sessao& sessao, QWidget* parent)
    : JanelaPrincipal({Programa::Clientes, QStringLiteral("Clientes")}, sessao, parent)
{
    setObjectName(QStringLiteral("mfrmCliPrincipal"));
    setWindowTitle(QStringLiteral("Clientes / Fornecedores"));
    setWindowIcon(IconeClientes());
    criarMenus();
}

mfrmCliPrincipal::~mfrmCliPrincipal() = default;

void mfrmCliPrincipal::criarMenus()
{
    QMenuBar* barra = menuBar();

    m_novos = barra->addAction(QStringLiteral("&Novos"));
    m_novos->setObjectName(QStringLiteral("novos"));
    connect(m_novos, &QAction::triggered, this, protegido(this, &mfrmCliPrincipal::novos_Click));

    m_consultas = barra->addAction(QStringLiteral("&Consultas"));
    m_consultas->setObjectName(QStringLiteral("consultas"));
    connect(m_consultas, &QAction::triggered, this,
            protegido(this, &mfrmCliPrincipal::consultas_Click));

    m_relatorios = barra->addMenu(QStringLiteral("&Relatórios"));
    m_relatorios->setObjectName(QStringLiteral("relatorios"));
    // The menu and its entry in the bar are two objects; naming both lets either be found by the
    // same name.
    m_relatorios->menuAction()->setObjectName(QStringLiteral("relatorios"));
    QAction* etiquetas = m_relatorios->addAction(QStringLiteral("&Etiquetas"));
    etiquetas->setObjectName(QStringLiteral("etiquetas"));
    connect(etiquetas, &QAction::triggered, this,
            protegido(this, &mfrmCliPrincipal::etiquetas_Click));
    QAction* listagem = m_relatorios->addAction(QStringLiteral("&Listagem"));
    listagem->setObjectName(QStringLiteral("listagem"));
    connect(listagem, &QAction::triggered, this,
            protegido(this, &mfrmCliPrincipal::listagem_Click));
    // Bringing records in is adding them: a menu of its own that the "Novo" right enables,
    // reachable without "Ler".
    m_importacao = barra->addMenu(QStringLiteral("&Importação"));
    m_importacao->setObjectName(QStringLiteral("importacao"));
    m_importacao->menuAction()->setObjectName(QStringLiteral("importacao"));
    m_importar = m_importacao->addAction(QStringLiteral("&Importar..."));
    m_importar->setObjectName(QStringLiteral("importar"));
    connect(m_importar, &QAction::triggered, this,
            protegido(this, &mfrmCliPrincipal::importar_Click));
    m_desfazerImportacao = m_importacao->addAction(QStringLiteral("&Desfazer importação..."));
    m_desfazerImportacao->setObjectName(QStringLiteral("desfazerImportacao"));
    connect(m_desfazerImportacao, &QAction::triggered, this,
            protegido(this, &mfrmCliPrincipal::desfazerImportacao_Click));

    QMenu* janelas = CriarMenuJanelas();
    // A name already given by CriarMenuJanelas is kept.
    if (janelas && janelas->objectName().isEmpty())
        janelas->setObjectName(QStringLiteral("janelas"));

    QAction* fechar = barra->addAction(QStringLiteral("&Fechar"));
    fechar->setObjectName(QStringLiteral("fechar"));
    connect(fechar, &QAction::triggered, this, protegido(this, &mfrmCliPrincipal::fechar_Click));

    // Nothing is reachable before the rights are known.
    m_novos->setEnabled(false);
    m_consultas->setEnabled(false);
    m_relatorios->menuAction()->setEnabled(false);
    m_importacao->menuAction()->setEnabled(false);
}

void mfrmCliPrincipal::Habilitar(const DireitosModulo& direitos)
{
    // The query's index and the newer tables are only needed by the menus' windows: made
    // whole after the first paint, or by the first menu that comes before.
    m_basePendente = true;
    // The window owns the watcher, which deletes itself after running. If a menu calls
    // prepararBase earlier, the later call finds the flag cleared and does nothing.
    new AposPrimeiraPintura(this, protegido(this, &mfrmCliPrincipal::prepararBase));
    // Adding and importing both create records and hang on `novo`; the query and the reports hang
    // on `ler`.
    m_novos->setEnabled(direitos.novo);
    m_consultas->setEnabled(direitos.ler);
    m_relatorios->menuAction()->setEnabled(direitos.ler);
    m_importacao->menuAction()->setEnabled(direitos.novo);
}

void mfrmCliPrincipal::prepararBase()
{
    // The flag is cleared before the work starts, so a second call that arrives meanwhile returns
    // at once.
    if (!std::exchange(m_basePendente, false))
        return;
    GarantirIndiceConsulta();
}

frmClientes* mfrmCliPrincipal::AbrirCadastro(unsigned char bytTipo, int intID)
{
    prepararBase();
    // One record window at a time: those still open are closed first, and what was typed in them
    // is not saved.
    for (frmClientes* aberta : findChildren<frmClientes*>()) {
        // A minimised child hides its content but is still open.
        const QWidget* moldura = qobject_cast<QMdiSubWindow*>(aberta->parentWidget());
        // A window already closed may still be listed until the event loop deletes it; the
        // visibility test passes over it.
        if (aberta->isVisible() || (moldura && moldura->isVisible()))
            aberta->Fechar();
    }
    auto* janela = new frmClientes(this);
    // Connected before the window opens. The record window's signals are passed on as signals of
    // this window, where consultas_Click connects the query window.
    connect(janela, &frmClientes::clienteGravado, this, &mfrmCliPrincipal::clienteGravado);
    connect(janela, &frmClientes::clienteExcluido, this, &mfrmCliPrincipal::clienteExcluido);
    janela->AbrirJanela(bytTipo, intID);
    return janela;
}

void mfrmCliPrincipal::novos_Click()
{
    // Guards a shortcut reaching a disabled entry as well.
    if (!sessao().direitos.novo)
        return;
    AbrirCadastro(0, 0);
}

void mfrmCliPrincipal::consultas_Click()
{
    // The same guard as in novos_Click, here for the reading right.
    if (!sessao().direitos.ler)
        return;
    prepararBase();
    auto* janela = Filha<frmCliConsultas>();
    if (!janela) {
        janela = new frmCliConsultas(sessao());
        // The connections are made only when the window is created; repeating them for a window
        // already open would run each slot twice per signal.
        connect(this, &mfrmCliPrincipal::clienteGravado, janela, &frmCliConsultas::AtualizarLinha);
        connect(this, &mfrmCliPrincipal::clienteExcluido, janela, &frmCliConsultas::OcultarLinha);
        connect(this, &mfrmCliPrincipal::cadastrosImportados, janela,
                protegido(janela, &frmCliConsultas::RepetirPesquisa));
        // A record chosen in the query opens in edit mode; any mode other than 0 means editing.
        connect(janela, &frmCliConsultas::edicaoPedida, this,
                protegido([this](int intID) { AbrirCadastro(1, intID); }));
    }
    // The frame goes away with its window, so the next call to Filha finds none and a new query is
    // built.
    if (QMdiSubWindow* moldura = MostrarFilha(janela))
        moldura->setAttribute(Qt::WA_DeleteOnClose);
}

void mfrmCliPrincipal::etiquetas_Click()
{
    if (!sessao().direitos.ler)
        return;
    prepararBase();
    // An open window is brought back instead of building a second one.
    auto* janela = Filha<frmCliEtiquetas>();
    MostrarFilha(janela ? janela : new frmCliEtiquetas);
}

void mfrmCliPrincipal::listagem_Click()
{
    if (!sessao().direitos.ler)
        return;
    prepararBase();
    auto* janela = Filha<frmCliListagem>();
    MostrarFilha(janela ? janela : new frmCliListagem(sessao()));
}

void mfrmCliPrincipal::importar_Click()
{
    if (!sessao().direitos.novo)
        return;
    prepararBase();
    auto* janela = Filha<frmCliImportar>();
    if (!janela) {
        janela = new frmCliImportar(sessao());
        // Passed on through this window, so an open query repeats its search after the import, and
        // nothing happens when there is none.
        connect(janela, &frmCliImportar::cadastrosImportados, this,
                &mfrmCliPrincipal::cadastrosImportados);
    }
    MostrarFilha(janela);
}

void mfrmCliPrincipal::desfazerImportacao_Click()
{
    if (!sessao().direitos.novo)
        return;
    prepararBase();
    auto* janela = Filha<frmCliImportacoes>();
    if (!janela) {
        janela = new frmCliImportacoes(sessao());
        connect(janela, &frmCliImportacoes::cadastrosImportados, this,
                &mfrmCliPrincipal::cadastrosImportados);
    } else {
        // A window that was already open still shows the list from its last loading, and imports
        // may have been made since.
        janela->CarregarLista();
    }
    MostrarFilha(janela);
}

void mfrmCliPrincipal::fechar_Click()
{
    // No panel running (or no such window) is not an error here.
    TrazerJanelaParaFrente(TituloModulo(QStringLiteral("Painel")));
    // The panel is called to the front before this window goes. quit is asked for explicitly, so
    // the end does not depend on this being the last window open.
    close();
    QCoreApplication::quit();
}
