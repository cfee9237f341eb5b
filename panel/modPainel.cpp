#include "modPainel.h"

#include "frmPainel.h"
#include "frmPainel2.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modMensagens.h"
#include "modSistema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>

namespace
{

QStringList& argumentosGuardados()
{
    static QStringList argumentos;
    return argumentos;
}

// The start-up check passed for the remembered arguments.
bool entradaVerificada = false;

QPointer<QWidget>& janelaAtual()
{
    // QPointer becomes null when its window is destroyed, so the deletion set by WA_DeleteOnClose
    // leaves no dangling pointer.
    static QPointer<QWidget> janela;
    return janela;
}

void iniciarOuAvisar(const Sessao& sessao, Programa alvo)
{
    // A program file removed while the panel runs: tell the user instead of doing nothing.
    if (!IniciarModulo(alvo, sessao.idUsuario))
        Mensagem(QStringLiteral("Não foi possível iniciar o programa!\r\n") + CaminhoPrograma(alvo),
                 Icone::Erro);
}

} // namespace

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays outside the unnamed
// one.
static void CarregarRecursosPainel()
{
    Q_INIT_RESOURCE(painel);
}

QPixmap ImagemPainel(const QString& nome)
{
    static const bool carregados = (CarregarRecursosPainel(), true);
    Q_UNUSED(carregados);
    const QString caminho = QStringLiteral(":/painel/") + nome;
    QString dobro = caminho;
    dobro.insert(dobro.lastIndexOf(u'.'), QStringLiteral("@2x"));
    const qreal escala = qGuiApp->devicePixelRatio();
    const QPixmap simples(caminho);
    if (escala <= 1.0 || simples.isNull() || !QFile::exists(dobro))
        return simples;
    // Above 1x the picture painted at twice the pixels, brought smoothly to the screen's
    // scale (QIcon finds the "@2x" file beside the named one), at the same size in the
    // window.
    return QIcon(caminho).pixmap(simples.size(), escala);
}

bool IniciarPainel(Sessao& sessao, const QStringList& argumentos)
{
    argumentosGuardados() = argumentos;
    entradaVerificada = false;
    return IniciarPainel(sessao);
}

bool IniciarPainel(Sessao& sessao)
{
    // Switching panels does not check again: the arguments are the same ones, and the
    // switch must not depend on how long ago the login issued its credential.
    if (!entradaVerificada && !VerificarEntrada(Programa::Painel, argumentosGuardados(), sessao))
        return false;
    entradaVerificada = true;
    sessao.LerDiretorioBanco();
    const RecordSet preferencia =
        AbrirRegistros(QStringLiteral("Select blnPainel from Usuarios where intID = ") +
                           QString::number(sessao.idUsuario),
                       BancoSistema);
    const bool grafico = !preferencia.Eof() && !preferencia.Nulo(QStringLiteral("blnPainel")) &&
                         preferencia.Campo(QStringLiteral("blnPainel")).toInt() != 0;
    const RecordSet modulo = AbrirRegistros(
        QStringLiteral("Select * from Modulos where strModulo = 'Painel'"), BancoSistema);
    const QString titulo = TituloModulo(modulo);

    QWidget* anterior = janelaAtual();
    if (grafico) {
        auto* janela = new frmPainel(sessao);
        janela->DefinirTitulo(titulo);
        janelaAtual() = janela;
    } else {
        auto* janela = new frmPainel2(sessao);
        janela->DefinirTitulo(titulo);
        janelaAtual() = janela;
    }
    janelaAtual()->setAttribute(Qt::WA_DeleteOnClose);
    janelaAtual()->show();
    if (anterior && anterior != janelaAtual())
        anterior->close();
    return true;
}

QWidget* JanelaPainel()
{
    return janelaAtual();
}

void FecharJanelaPainel(QWidget* janela)
{
    // The close box of the open panel ends the program; a panel replaced by a switch
    // or closed on leaving does not.
    if (janela && janela == janelaAtual()) {
        janelaAtual() = nullptr;
        QCoreApplication::quit();
    }
}

void AbrirClientes(const Sessao& sessao)
{
    iniciarOuAvisar(sessao, Programa::Clientes);
}

void AbrirSeguranca(const Sessao& sessao)
{
    iniciarOuAvisar(sessao, Programa::Seguranca);
}

void SairPainel()
{
    IniciarLogin(QStringLiteral("-system"));
    if (QWidget* janela = janelaAtual()) {
        // Clearing before close keeps FecharJanelaPainel from matching; the quit below also covers
        // the case of no open window.
        janelaAtual() = nullptr;
        janela->close();
    }
    QCoreApplication::quit();
}

bool ProgramaPresente(const QString& strModulo)
{
    return QFileInfo(DiretorioPrograma() + QStringLiteral("/") +
                     NomeArquivoPrograma(strModulo + QStringLiteral(".exe")))
        .isFile();
}

bool TemDireitoClientes(int idUsuario)
{
    const RecordSet direito = AbrirRegistros(
        QStringLiteral("Select Acessos.blnLer from Acessos inner join Modulos "
                       "on Acessos.intIDModulo = Modulos.intID "
                       "where Acessos.intIDUsuario = ") +
            QString::number(idUsuario) + QStringLiteral(" and Modulos.strModulo = 'Clientes'"),
        BancoSistema);
    return !direito.Eof();
}

int BannerDoSorteio(int n)
{
    // Three of ten draws give 0, five give 1 and two give 2; a number outside 0 to 9 still gives a
    // valid index.
    if (n <= 2)
        return 0;
    if (n <= 7)
        return 1;
    return 2;
}

int SortearBanner()
{
    // generateDouble is at least 0 and below 1, so 10 never comes out; 0.73 gives 7, the second
    // banner.
    return int(QRandomGenerator::global()->generateDouble() * 10.0);
}

void MostrarBanner(QLabel* fabricante, QLabel* loja, QLabel* portal, int topo)
{
    // This order must match the numbers returned by BannerDoSorteio.
    QLabel* banners[] = {fabricante, loja, portal};
    for (QLabel* b : banners)
        b->hide();
    QLabel* escolhido = banners[BannerDoSorteio(SortearBanner())];
    escolhido->move(escolhido->x(), topo);
    escolhido->show();
}

void AbrirSite(const QString& chaveSite)
{
    const QString site = ConfigInstalacao(chaveSite);
    AbrirEndereco(QUrl(site + QStringLiteral("/?utm_source=norvelta")));
}

void CarregarLogotipo(QLabel* imagem)
{
    imagem->clear();
    QImageReader leitor(DiretorioPrograma() + QStringLiteral("/logotipo.gif"));
    const QImage figura = leitor.read();
    if (figura.isNull())
        return;
    const QSize caixa = imagem->size();
    QPixmap pixmap = QPixmap::fromImage(figura);
    // Only shrinks: in a 200 by 100 box a 400 by 100 picture becomes 200 by 50, and a smaller one
    // keeps its size.
    if (pixmap.width() > caixa.width() || pixmap.height() > caixa.height())
        pixmap = pixmap.scaled(caixa, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imagem->setPixmap(pixmap);
}

void CentralizarJanela(QWidget* janela)
{
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        // The available area leaves out task bars. With 1920 by 1040 at the origin its centre is
        // 959, 519, so an 800 by 600 window goes to 559, 219.
        const QRect area = tela->availableGeometry();
        janela->move(area.center() - QPoint(janela->width() / 2, janela->height() / 2));
    }
}
