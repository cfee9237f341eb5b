/*
 * Builds a small fixed-size window that offers the program's modules as menu entries, with a logo
 * and clickable pictures below. The constructor sizes the window and creates the pictures, then
 * greys the entries the user may not use and connects the rest, an order that matters because the
 * connections look up the picture icons made before. DefinirTitulo comes after construction and
 * holds the window's registration. Switching to the other panel stores the choice for the user,
 * starts that panel and closes this window.
 */
#include "frmPainel2.h"
#include "ui_frmPainel2.h"

#include "Acessibilidade.h"
#include "Aparencia.h"
#include "IconePainel.h"
#include "JanelaPrincipal.h"
#include "RegistroJanelas.h"
#include "copia/modCopiaSeguranca.h"
#include "frmSobre.h"
#include "modAplicacao.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modPainel.h"
#include "modSistema.h"

#include <QCloseEvent>
#include <QMenuBar>

frmPainel2::frmPainel2(Sessao& sessao, QWidget* parent)
    : QMainWindow(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::frmPainel2>()), m_sessao(sessao)
{
    // This creates the widgets that every later line reaches through ui, so nothing may touch them
    // before it.
    ui->setupUi(this);
    setFont(FonteNorvelta());
    // Keeps the menu bar inside the window even on desktops with a global one; the height sum
    // below counts on its being there.
    menuBar()->setNativeMenuBar(false);
    QPalette branco = ui->fraPainel->palette();
    branco.setColor(QPalette::Window, Qt::white);
    ui->fraPainel->setPalette(branco);
    // A plain frame does not paint its palette background by itself; without this the white would
    // not show.
    ui->fraPainel->setAutoFillBackground(true);
    // The banner place plus its height and a margin make the client area.
    ui->fraPainel->setFixedSize(520, Twips(1320) + 62 + 8);
    setFixedSize(520, menuBar()->sizeHint().height() + ui->fraPainel->height());

    CarregarLogotipo(ui->imgLogoTipo);
    // ligarMenus finds these icons again through IconePainel::De, so they must exist before it
    // runs.
    for (const auto& [imagem, figura] :
         {std::pair{ui->imgFabricante, "fabricante.png"},
          std::pair{ui->imgBannerFabricante, "banner_fabricante.png"},
          std::pair{ui->imgBannerLoja, "banner_loja.png"},
          std::pair{ui->imgBannerPortal, "banner_portal.png"}})
        new IconePainel(imagem, ImagemPainel(QString::fromLatin1(figura)));
    ui->imgFabricante->setToolTip(QStringLiteral(" Abrir a página na internet da ") +
                                  NomeFabricante + QStringLiteral(" "));
    aplicarDireitos();
    ligarMenus();
    // The same Twips(1320) went into the frame's height above; change both together or the banner
    // no longer fits its place.
    MostrarBanner(ui->imgBannerFabricante, ui->imgBannerLoja, ui->imgBannerPortal, Twips(1320));
    PrepararAcessibilidade(this, {NomesBanners[0], NomesBanners[1], NomesBanners[2]});
    CentralizarJanela(this);
}

// Defined here because the header only declares Ui::frmPainel2 and RegistroJanela, and unique_ptr
// needs the full types to delete them.
frmPainel2::~frmPainel2() = default;

void frmPainel2::DefinirTitulo(const QString& titulo)
{
    setWindowTitle(titulo);
    // On a second call the new registration is built before the old one is destroyed, so for a
    // moment both exist.
    m_registro = std::make_unique<RegistroJanela>(this, titulo);
}

// Only ever disables entries: one that no test hits keeps the state the form gave it. Running it
// again for a user with more rights would therefore not bring entries back.
void frmPainel2::aplicarDireitos()
{
    // The text panel carries no download marks: a missing module is only greyed.
    const bool administrador = m_sessao.Administrador();
    if (!ProgramaPresente(QStringLiteral("Clientes")))
        ui->clientes->setEnabled(false);
    if (!ProgramaPresente(QStringLiteral("Seguranca")) || !administrador)
        ui->seguranca->setEnabled(false);
    if (!administrador) {
        ui->seguranca->setEnabled(false);
        ui->copia->setEnabled(false);
        ui->restauracao->setEnabled(false);
        // The right to "Clientes" is looked up only for ordinary users; an administrator needs
        // just the program to be present.
        if (!TemDireitoClientes(m_sessao.idUsuario))
            ui->clientes->setEnabled(false);
    }
}

void frmPainel2::ligarMenus()
{
    connect(ui->clientes, &QAction::triggered, this,
            protegido([this] { AbrirClientes(m_sessao); }));
    connect(ui->copia, &QAction::triggered, this, protegido([] { FazerCopiaSeguranca(); }));
    connect(ui->restauracao, &QAction::triggered, this,
            protegido([] { RestaurarCopiaSeguranca(); }));
    connect(ui->seguranca, &QAction::triggered, this,
            protegido([this] { AbrirSeguranca(m_sessao); }));
    connect(ui->grafico, &QAction::triggered, this, protegido([this] { trocarPainel(); }));
    connect(ui->sobre, &QAction::triggered, this, protegido([this] {
                // The dialog lives on the stack: exec blocks until it is closed, and it is
                // destroyed when the handler ends.
                frmSobre sobre(this);
                sobre.exec();
            }));
    connect(ui->sair, &QAction::triggered, this, protegido([] { SairPainel(); }));
    connect(IconePainel::De(ui->imgFabricante), &IconePainel::clicado, this,
            protegido([] { AbrirSite(QStringLiteral("SiteFabricante")); }));
    connect(IconePainel::De(ui->imgBannerFabricante), &IconePainel::clicado, this,
            protegido([] { AbrirSite(QStringLiteral("SiteFabricante")); }));
    connect(IconePainel::De(ui->imgBannerLoja), &IconePainel::clicado, this,
            protegido([] { AbrirSite(QStringLiteral("SiteLoja")); }));
    connect(IconePainel::De(ui->imgBannerPortal), &IconePainel::clicado, this,
            protegido([] { AbrirSite(QStringLiteral("SitePortal")); }));
}

void frmPainel2::trocarPainel()
{
    // The number comes from QString::number, so no quoting is needed. The choice is stored before
    // the new panel starts, and this window closes last.
    ExecutarComando(QStringLiteral("Update Usuarios set blnPainel = 1 where intID = ") +
                        QString::number(m_sessao.idUsuario),
                    BancoSistema);
    IniciarPainel(m_sessao);
    close();
}

bool frmPainel2::event(QEvent* evento)
{
    // The first activation after loading lifts the window by 2300 twips.
    if (evento->type() == QEvent::WindowActivate && !m_movida) {
        // Set before the move, so that later activations leave the window where the user has put
        // it.
        m_movida = true;
        move(x(), y() - Twips(2300));
    }
    return QMainWindow::event(evento);
}

void frmPainel2::closeEvent(QCloseEvent* evento)
{
    // Runs for the user's close button and also for the close() in trocarPainel, so both ways out
    // pass through here.
    FecharJanelaPainel(this);
    QMainWindow::closeEvent(evento);
}
