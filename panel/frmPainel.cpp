/*
 * Builds the panel's window of icons and decides which of them work for the user of the session.
 * The constructor's order matters: prepararIcones attaches an IconePainel to each label of its
 * table, and aplicarDireitos and ligarCliques then fetch those objects with IconePainel::De, which
 * would give nullptr before that. aplicarDireitos leaves its result in the grey pictures, the
 * labels' enabled state and two download flags, which the click handlers read when they run.
 */
#include "frmPainel.h"
#include "ui_frmPainel.h"

#include "Acessibilidade.h"
#include "Aparencia.h"
#include "IconePainel.h"
#include "JanelaPrincipal.h"
#include "RegistroJanelas.h"
#include "copia/modCopiaSeguranca.h"
#include "frmSobre.h"
#include "internet/frmInternet.h"
#include "modAplicacao.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modPainel.h"
#include "modSistema.h"

#include <QCloseEvent>

namespace
{
const QString TooltipDownload = QStringLiteral("Clique aqui para fazer o Download desse Módulo!");
}

frmPainel::frmPainel(Sessao& sessao, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::frmPainel>()), m_sessao(sessao)
{
    ui->setupUi(this);
    setFont(FonteNorvelta());
    setFixedSize(size());
    ui->imgFundo->setPixmap(ImagemPainel(QStringLiteral("fundo_painel.png")));
    // Sent below its sibling widgets, so that the backdrop neither hides the icons nor takes their
    // clicks.
    ui->imgFundo->lower();

    CarregarLogotipo(ui->imgLogoTipo);
    prepararIcones();
    aplicarDireitos();
    ligarCliques();
    MostrarBanner(ui->imgBannerFabricante, ui->imgBannerLoja, ui->imgBannerPortal, Twips(5550));
    // The captions drawn on the pictures; the tooltips say more.
    PrepararAcessibilidade(this,
                           {{QStringLiteral("imgClienteFornecedor"), QStringLiteral("Clientes")},
                            {QStringLiteral("imgSeguranca"), QStringLiteral("Segurança")},
                            {QStringLiteral("imgBackup"), QStringLiteral("Cópia")},
                            {QStringLiteral("imgRestore"), QStringLiteral("Restauração")},
                            {QStringLiteral("imgSobre"), QStringLiteral("Sobre")},
                            {QStringLiteral("imgPainel"), QStringLiteral("Painel Texto")},
                            {QStringLiteral("imgSair"), QStringLiteral("Sair")},
                            NomesBanners[0],
                            NomesBanners[1],
                            NomesBanners[2]});
    CentralizarJanela(this);
}

frmPainel::~frmPainel() = default;

void frmPainel::DefinirTitulo(const QString& titulo)
{
    setWindowTitle(titulo);
    // On a second call the new record is built before the old one is destroyed, as the assignment
    // comes last.
    m_registro = std::make_unique<RegistroJanela>(this, titulo);
}

void frmPainel::prepararIcones()
{
    // A label used by aplicarDireitos or ligarCliques needs a row here, or IconePainel::De finds
    // nothing for it. The 11 rows also give the 10 neighbouring pairs of the Tab order below, so
    // moving a row moves its stop.
    const struct {
        QLabel* imagem;
        const char* figura;
    } icones[] = {
        {ui->imgClienteFornecedor, "clientes.png"},
        {ui->imgSeguranca, "seguranca.png"},
        {ui->imgBackup, "backup.png"},
        {ui->imgRestore, "restauracao.png"},
        {ui->imgSobre, "sobre.png"},
        {ui->imgPainel, "painel.png"},
        {ui->imgSair, "sair.png"},
        {ui->imgFabricante, "fabricante.png"},
        {ui->imgBannerFabricante, "banner_fabricante.png"},
        {ui->imgBannerLoja, "banner_loja.png"},
        {ui->imgBannerPortal, "banner_portal.png"},
    };
    // The label becomes the parent of its IconePainel and deletes it, so the pointer need not be
    // kept.
    for (const auto& i : icones)
        new IconePainel(i.imagem, ImagemPainel(QString::fromLatin1(i.figura)));
    ui->imgFabricante->setToolTip(QStringLiteral(" Abrir a página na internet da ") +
                                  NomeFabricante + QStringLiteral(" "));
    // Tab walks the icons in the order of the table: modules, utilities, the maker.
    for (int i = 0; i + 1 < int(std::size(icones)); ++i)
        setTabOrder(icones[i].imagem, icones[i + 1].imagem);
}

// An icon turns grey when its program is absent or the user lacks the right to it. With Clientes
// absent, an administrator gets a grey icon that stays enabled and opens the update window;
// another user gets it grey with no download mark.
void frmPainel::aplicarDireitos()
{
    const bool administrador = m_sessao.Administrador();
    auto* clientes = IconePainel::De(ui->imgClienteFornecedor);
    auto* seguranca = IconePainel::De(ui->imgSeguranca);

    m_downloadClientes = false;
    m_downloadSeguranca = false;
    if (!ProgramaPresente(QStringLiteral("Clientes"))) {
        clientes->Acinzentar();
        if (administrador) {
            ui->imgClienteFornecedor->setToolTip(TooltipDownload);
            clientes->MarcarDownload();
            m_downloadClientes = true;
        }
    }
    if (!ProgramaPresente(QStringLiteral("Seguranca")) || !administrador) {
        // An administrator gets here just when the program is absent, so the test below need not
        // look for it again.
        seguranca->Acinzentar();
        if (administrador) {
            ui->imgSeguranca->setToolTip(TooltipDownload);
            seguranca->MarcarDownload();
            m_downloadSeguranca = true;
        }
    }
    if (!administrador) {
        for (QLabel* img : {ui->imgSeguranca, ui->imgBackup, ui->imgRestore}) {
            IconePainel::De(img)->Acinzentar();
            // Greying changes just the picture; disabling the label is what makes the event filter
            // drop its clicks.
            img->setEnabled(false);
        }
        if (!TemDireitoClientes(m_sessao.idUsuario)) {
            clientes->Acinzentar();
            ui->imgClienteFornecedor->setEnabled(false);
        }
    }
}

void frmPainel::ligarCliques()
{
    // With this window as the connection's context, handlers that capture it are disconnected when
    // it is destroyed.
    auto ligar = [this](QLabel* imagem, auto acao) {
        connect(IconePainel::De(imagem), &IconePainel::clicado, this, protegido(acao));
    };
    // A module marked for download opens the update window instead of starting.
    ligar(ui->imgClienteFornecedor, [this] {
        if (m_downloadClientes)
            frmInternet::Abrir(m_sessao, this);
        else
            AbrirClientes(m_sessao);
    });
    ligar(ui->imgSeguranca, [this] {
        if (m_downloadSeguranca)
            frmInternet::Abrir(m_sessao, this);
        else
            AbrirSeguranca(m_sessao);
    });
    ligar(ui->imgBackup, [] { FazerCopiaSeguranca(); });
    ligar(ui->imgRestore, [] { RestaurarCopiaSeguranca(); });
    ligar(ui->imgSobre, [this] {
        frmSobre sobre(this);
        sobre.exec();
    });
    ligar(ui->imgPainel, [this] { trocarPainel(); });
    ligar(ui->imgSair, [] { SairPainel(); });
    ligar(ui->imgFabricante, [] { AbrirSite(QStringLiteral("SiteFabricante")); });
    ligar(ui->imgBannerFabricante, [] { AbrirSite(QStringLiteral("SiteFabricante")); });
    ligar(ui->imgBannerLoja, [] { AbrirSite(QStringLiteral("SiteLoja")); });
    ligar(ui->imgBannerPortal, [] { AbrirSite(QStringLiteral("SitePortal")); });
}

// The choice is stored before IniciarPainel runs, and this window closes last. An exception from
// the update skips both steps and leaves the window open.
void frmPainel::trocarPainel()
{
    ExecutarComando(QStringLiteral("Update Usuarios set blnPainel = 0 where intID = ") +
                        QString::number(m_sessao.idUsuario),
                    BancoSistema);
    IniciarPainel(m_sessao);
    close();
}

// Reached from the title bar's close button as well as from close() in trocarPainel, so
// FecharJanelaPainel is called either way.
void frmPainel::closeEvent(QCloseEvent* evento)
{
    FecharJanelaPainel(this);
    QWidget::closeEvent(evento);
}
