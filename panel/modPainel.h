#pragma once
// The panel's start-up, the module starts and what both panel windows share.

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <utility>

class QLabel;
class QWidget;
class Sessao;

// The product version shown by the About window and in the support mail.
inline const QString VersaoProduto = QStringLiteral("1.01");
// The maker, named in the tooltip of the maker's logo.
inline const QString NomeFabricante = QStringLiteral("Norvelta Software");
// What a screen reader says of each banner, which has neither caption nor tooltip.
inline const std::pair<QString, QString> NomesBanners[3] = {
    {QStringLiteral("imgBannerFabricante"), QStringLiteral("Anúncio do fabricante")},
    {QStringLiteral("imgBannerLoja"), QStringLiteral("Anúncio da loja")},
    {QStringLiteral("imgBannerPortal"), QStringLiteral("Anúncio do portal")}};

// The panel's start routine: the start-up check into `sessao`, then the graphical or
// the text panel by the user's preference, titled, handed the session and shown. False
// when the start is refused (the message was shown; the caller ends the program). The
// arguments are remembered for the later calls without arguments (switching panels).
bool IniciarPainel(Sessao& sessao, const QStringList& argumentos);
bool IniciarPainel(Sessao& sessao);

// The open panel window (graphical or text), or nullptr.
QWidget* JanelaPainel();
// Called by a panel window that closes.
void FecharJanelaPainel(QWidget* janela);

// Start the registry / the security module for the session's user; a missing program
// file is told to the user.
void AbrirClientes(const Sessao& sessao);
void AbrirSeguranca(const Sessao& sessao);

// Leaves the panel: starts the login program with "-system" and ends the panel.
void SairPainel();

// Module presence in the program directory, tested when a panel window loads.
bool ProgramaPresente(const QString& strModulo);
// Whether the user has any rights row for the registry.
bool TemDireitoClientes(int idUsuario);

// Banners: 0 maker, 1 first site, 2 second site, from a draw n of 0 to 9
// (0-2 maker, 3-7 first site, 8-9 second site).
int BannerDoSorteio(int n);
// A draw of 0 to 9.
int SortearBanner();
// Hides the three banners and shows one, drawn, with its top edge at `topo` pixels.
void MostrarBanner(QLabel* fabricante, QLabel* loja, QLabel* portal, int topo);

// Opens a site of the installation settings ("SiteFabricante", "SiteLoja",
// "SitePortal") with "/?utm_source=norvelta".
void AbrirSite(const QString& chaveSite);

// "logotipo.gif" of the program directory, fitted into the image; a missing or
// unreadable file shows no picture.
void CarregarLogotipo(QLabel* imagem);

// Puts a window in the centre of the screen.
void CentralizarJanela(QWidget* janela);

// The pictures of the panel (compiled into the program).
QPixmap ImagemPainel(const QString& nome);
