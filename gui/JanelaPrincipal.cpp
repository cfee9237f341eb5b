#include "JanelaPrincipal.h"

#include "Aparencia.h"
#include "RegistroJanelas.h"
#include "modAplicacao.h"
#include "modConfig.h"
#include "modDados.h"
#include "modMensagens.h"
#include "modSistema.h"

#include <QActionGroup>
#include <QDate>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace
{

// The date and time panels of the status bar, kept current by themselves.
class PainelDataHora : public QObject
{
public:
    PainelDataHora(QStatusBar* barra) : QObject(barra)
    {
        m_data = new QLabel(barra);
        m_data->setObjectName(QStringLiteral("SttBrData"));
        m_hora = new QLabel(barra);
        m_hora->setObjectName(QStringLiteral("SttBrHora"));
        for (QLabel* l : {m_data, m_hora}) {
            l->setFont(FonteNorvelta());
            l->setAlignment(Qt::AlignCenter);
            l->setMargin(2);
            barra->addPermanentWidget(l);
        }
        atualizar();
        auto* relogio = new QTimer(this);
        relogio->setInterval(1000);
        connect(relogio, &QTimer::timeout, this, [this] { atualizar(); });
        relogio->start();
    }

private:
    void atualizar()
    {
        const QLocale local = QLocale::system();
        m_data->setText(local.toString(QDate::currentDate(), QLocale::ShortFormat));
        m_hora->setText(local.toString(QTime::currentTime(), QLocale::ShortFormat));
    }

    QLabel* m_data;
    QLabel* m_hora;
};

// The company picture centred on a white client area; none when it cannot be read.
class FundoMdi : public QObject
{
public:
    FundoMdi(QMdiArea* area, QImage imagem)
        : QObject(area), m_area(area), m_imagem(std::move(imagem))
    {
        area->viewport()->installEventFilter(this);
        pintar();
    }

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::Resize)
            pintar();
        return false;
    }

private:
    void pintar()
    {
        const QSize tamanho = m_area->viewport()->size();
        if (m_imagem.isNull() || tamanho.isEmpty()) {
            m_area->setBackground(Qt::white);
            return;
        }
        QPixmap fundo(tamanho);
        fundo.fill(Qt::white);
        QPainter p(&fundo);
        const QRect alvo(QPoint((tamanho.width() - m_imagem.width()) / 2,
                                (tamanho.height() - m_imagem.height()) / 2),
                         m_imagem.size());
        p.drawImage(alvo, m_imagem);
        p.end();
        m_area->setBackground(QBrush(fundo));
    }

    QMdiArea* m_area;
    QImage m_imagem;
};

// The company picture, faded into the background of a child window, in a free part of
// it; nothing when the picture cannot be read.
constexpr int MargemFundoFilha = 12;

// Where the controls of a child window lie: every visible widget without visible
// children of its own (frames and panels hold controls, they are none themselves).
QList<QRect> lugaresDosControles(const QWidget* filha)
{
    QList<QRect> lugares;
    for (const QWidget* w : filha->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(filha))
            continue;
        const bool folha =
            std::none_of(w->children().cbegin(), w->children().cend(), [filha](const QObject* o) {
                const auto* c = qobject_cast<const QWidget*>(o);
                return c && !c->isWindow() && c->isVisibleTo(filha);
            });
        if (folha)
            lugares << QRect(w->mapTo(filha, QPoint(0, 0)), w->size());
    }
    return lugares;
}

class FundoFilha : public QObject
{
public:
    FundoFilha(QWidget* filha, QImage imagem) : QObject(filha), m_imagem(std::move(imagem))
    {
        if (!m_imagem.isNull())
            filha->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // Runs after the background fill and before the window's own painting.
        if (evento->type() == QEvent::Paint) {
            auto* filha = static_cast<QWidget*>(objeto);
            const QRect lugar = lugarDaFigura(filha);
            if (lugar.isEmpty())
                return false;
            QPainter p(filha);
            p.setOpacity(OpacidadeFundoFilha);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(lugar, m_imagem);
        }
        return false;
    }

private:
    // In the lower right corner, where the child windows leave room, made smaller where
    // a control lies there: a control over the picture reads badly. Not shown when even
    // half its size does not fit.
    QRect lugarDaFigura(const QWidget* filha) const
    {
        const QSize espaco = filha->size() - QSize(2 * MargemFundoFilha, 2 * MargemFundoFilha);
        if (espaco.isEmpty())
            return {};
        QSize inteira = m_imagem.size();
        if (inteira.width() > espaco.width() || inteira.height() > espaco.height())
            inteira.scale(espaco, Qt::KeepAspectRatio);
        const QList<QRect> controles = lugaresDosControles(filha);
        const QPoint canto(MargemFundoFilha + espaco.width(), MargemFundoFilha + espaco.height());
        for (int passo = 0; passo <= 5; ++passo) {
            const QSize tamanho = inteira * (1.0 - passo * 0.1);
            const QRect lugar(canto - QPoint(tamanho.width(), tamanho.height()), tamanho);
            if (std::none_of(controles.cbegin(), controles.cend(),
                             [&lugar](const QRect& c) { return c.intersects(lugar); }))
                return lugar;
        }
        return {};
    }

    QImage m_imagem;
};

// Centred and kept there: the window cannot be moved. The centre is worked out anew
// each time from the frame as it is then: before the window manager has framed the
// window its frame is not known, and a place kept from that moment would put the
// window a title bar lower at the first drag.
class PosicaoFixa : public QObject
{
public:
    explicit PosicaoFixa(QWidget* janela) : QObject(janela), m_janela(janela)
    {
        janela->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        switch (evento->type()) {
        case QEvent::Show:
            m_janela->move(centro());
            // The frame arrives after the window shows; centre it again once it has.
            agendar(0);
            agendar(250);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            if (m_janela->isVisible() && m_janela->pos() != centro())
                corrigir();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void agendar(int atraso)
    {
        QPointer<QWidget> janela(m_janela);
        QTimer::singleShot(atraso, this, [this, janela] {
            if (janela && janela->isVisible() && janela->pos() != centro())
                janela->move(centro());
        });
    }

    void corrigir()
    {
        // A window manager that insists on its own place is not fought for long.
        if (!m_relogio.isValid() || m_relogio.elapsed() > 1000) {
            m_relogio.start();
            m_correcoes = 0;
        }
        if (++m_correcoes <= 3)
            agendar(0);
    }

    // Where the frame's top left corner goes for the whole frame to be centred.
    QPoint centro() const
    {
        QScreen* tela = m_janela->screen() ? m_janela->screen() : QGuiApplication::primaryScreen();
        if (!tela)
            return m_janela->pos();
        const QRect area = tela->availableGeometry();
        const QSize moldura = m_janela->frameGeometry().size().expandedTo(m_janela->size());
        return area.topLeft() +
               QPoint((area.width() - moldura.width()) / 2, (area.height() - moldura.height()) / 2);
    }

    QWidget* m_janela;
    QElapsedTimer m_relogio;
    int m_correcoes = 0;
};

} // namespace

JanelaPrincipal::JanelaPrincipal(Sessao& sessao, QWidget* parent)
    : JanelaPrincipal(ModuloPrincipal{}, sessao, parent)
{
}

JanelaPrincipal::JanelaPrincipal(ModuloPrincipal modulo, Sessao& sessao, QWidget* parent)
    : QMainWindow(parent), m_modulo(std::move(modulo)), m_sessao(sessao)
{
    setFont(FonteNorvelta());
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("areaMdi"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    QImageReader leitor(DiretorioPrograma() + QStringLiteral("/logotipo.gif"));
    m_logotipo = leitor.read();
    new FundoMdi(m_mdi, m_logotipo);

    QStatusBar* barra = statusBar();
    barra->setObjectName(QStringLiteral("SttBr"));
    barra->setFont(FonteNorvelta());
    barra->setSizeGripEnabled(false);
    m_lblEmpresa = new QLabel(barra);
    m_lblEmpresa->setObjectName(QStringLiteral("SttBrEmpresa"));
    m_lblEmpresa->setFont(FonteNorvelta());
    m_lblEmpresa->setMargin(2);
    barra->addWidget(m_lblEmpresa, 1);
    new PainelDataHora(barra);

    // Height 6800 and width 9585 twips, centred, not movable.
    setFixedSize(Twips(9585), Twips(6800));
    new PosicaoFixa(this);
}

JanelaPrincipal::~JanelaPrincipal()
{
    // The children go after this part of the window: they must not call back into it.
    disconnect(m_mdi, nullptr, this, nullptr);
    // Every child frame, not only the listed ones: a closed child has left the list but
    // is still here until its deletion, and its destroyed() comes after this part is gone.
    for (QMdiSubWindow* sub : m_mdi->findChildren<QMdiSubWindow*>())
        disconnect(sub, nullptr, this, nullptr);
}

bool JanelaPrincipal::Iniciar(const QStringList& argumentos)
{
    hide();
    if (!VerificarEntrada(m_modulo.programa, argumentos, m_sessao))
        return false;
    // A credential of another user for an administrator-only module is refused like a
    // forged start.
    if (m_modulo.somenteAdministrador && !m_sessao.Administrador()) {
        Mensagem(TextoEntradaInvalida, Icone::Erro);
        return false;
    }

    m_sessao.LerDiretorioBanco();
    const RecordSet configuracao =
        AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
    m_sessao.nomeEmpresa = configuracao.Eof()
                               ? QString()
                               : configuracao.Campo(QStringLiteral("strEmpresa")).toString();
    const RecordSet usuario =
        AbrirRegistros(QStringLiteral("Select strNome from Usuarios where intID = ") +
                           QString::number(m_sessao.idUsuario),
                       BancoSistema);
    DefinirEmpresaUsuario(m_sessao.nomeEmpresa,
                          usuario.Eof() ? QString()
                                        : usuario.Campo(QStringLiteral("strNome")).toString());

    const QString titulo = TituloModulo(m_modulo.nome);
    setWindowTitle(titulo);
    m_registro = std::make_unique<RegistroJanela>(this, titulo);

    m_sessao.direitos = lerDireitos();
    Habilitar(m_sessao.direitos);
    return true;
}

DireitosModulo JanelaPrincipal::lerDireitos() const
{
    if (m_sessao.Administrador())
        return {true, true, true};
    // A user without a rights row for the module gets no rights at all.
    const RecordSet acessos = AbrirRegistros(
        QStringLiteral("Select blnNovo, blnLer, blnAlterar from Acessos where intIDUsuario = ") +
            QString::number(m_sessao.idUsuario) +
            QStringLiteral(" and intIDModulo = (Select intID from Modulos where strModulo = ?)"),
        BancoSistema, {m_modulo.nome});
    if (acessos.Eof())
        return {};
    auto direito = [&](const char* coluna) {
        const QVariant v = acessos.Campo(QLatin1String(coluna));
        return !v.isNull() && v.toLongLong() != 0;
    };
    return {direito("blnNovo"), direito("blnLer"), direito("blnAlterar")};
}

void JanelaPrincipal::Habilitar(const DireitosModulo&) {}

void JanelaPrincipal::DefinirEmpresaUsuario(const QString& empresa, const QString& usuario)
{
    m_lblEmpresa->setText(empresa + QStringLiteral(" [") + usuario + QStringLiteral("]"));
}

QMenu* JanelaPrincipal::CriarMenuJanelas()
{
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Janelas"));
    menu->setObjectName(QStringLiteral("janelas"));
    menu->menuAction()->setObjectName(QStringLiteral("janelas"));
    m_menuJanelas = menu;
    // One group for the menu's life: clear() deletes the entries, and with them their
    // place in it.
    m_grupoJanelas = new QActionGroup(menu);
    // Kept filled as children come, go and change: Qt does not open a menu that is empty
    // when clicked, so one filled only as it opens would never open at all.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &JanelaPrincipal::agendarMenuJanelas);
    connect(menu, &QMenu::aboutToShow, this, &JanelaPrincipal::atualizarMenuJanelas);
    atualizarMenuJanelas();
    return menu;
}

void JanelaPrincipal::agendarMenuJanelas()
{
    // Later, not now: an entry of the menu may be the one whose trigger led here, and
    // rebuilding deletes it.
    if (m_menuJanelasPendente)
        return;
    m_menuJanelasPendente = true;
    QTimer::singleShot(0, this, [this] {
        m_menuJanelasPendente = false;
        atualizarMenuJanelas();
    });
}

void JanelaPrincipal::atualizarMenuJanelas()
{
    QMenu* menu = m_menuJanelas;
    if (!menu)
        return;
    menu->clear();
    int n = 0;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (!sub->isVisible() && !sub->isMinimized())
            continue;
        ++n;
        const QString titulo = sub->windowTitle();
        QAction* a = menu->addAction(
            (n < 10 ? QStringLiteral("&%1 ").arg(n) : QStringLiteral("%1 ").arg(n)) + titulo);
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        m_grupoJanelas->addAction(a);
        QPointer<QMdiSubWindow> alvo(sub);
        connect(a, &QAction::triggered, this, [this, alvo] {
            if (alvo) {
                m_mdi->setActiveSubWindow(alvo);
                alvo->showMaximized();
            }
        });
    }
}

QMdiSubWindow* JanelaPrincipal::MostrarFilha(QWidget* filha)
{
    if (!filha)
        return nullptr;
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        if (s->widget() == filha)
            sub = s;
    if (!sub) {
        sub = m_mdi->addSubWindow(filha);
        // Closing a child ends it; the next opening builds it anew.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        new FundoFilha(filha, m_logotipo);
        sub->setWindowTitle(filha->windowTitle());
        connect(filha, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
        connect(sub, &QWidget::windowTitleChanged, this, &JanelaPrincipal::agendarMenuJanelas);
        // While it is being destroyed the area still lists it: later.
        connect(sub, &QObject::destroyed, this, &JanelaPrincipal::agendarMenuJanelas);
    }
    filha->show();
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
    // A child shown again while already active changes no activation.
    atualizarMenuJanelas();
    return sub;
}

QList<QWidget*> JanelaPrincipal::filhas() const
{
    QList<QWidget*> lista;
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        if (s->widget())
            lista << s->widget();
    return lista;
}

int JanelaPrincipal::Executar()
{
    try {
        if (!Iniciar(QCoreApplication::arguments().mid(1)))
            return 1;
    } catch (...) {
        // Without its database the program has nothing to show.
        MostrarErroInesperado();
        return 1;
    }
    show();
    return QCoreApplication::exec();
}
