#include "VisualizacaoRelatorio.h"

#include "Acessibilidade.h"

#include "modDados.h"

#include "DesenhoRelatorio.h"
#include "modAplicacao.h"
#include "modMensagens.h"
#include "modUltimaPasta.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace
{

QString tr_(const char* texto)
{
    // Qt's own preview texts, so its Portuguese translation applies.
    return QCoreApplication::translate("QPrintPreviewDialog", texto);
}

// The desktop theme's icon comes first; without one, the 24-pixel picture from Qt's print preview
// resources is used, so "zoom-in" falls back to "zoom-in-24.png".
QIcon icone(const char* nome)
{
    const QString n = QLatin1String(nome);
    return QIcon::fromTheme(
        n, QIcon(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/") + n +
                 QStringLiteral("-24.png")));
}

// Typed zooms, button steps and fits are all clamped to 10% to 800%.
constexpr double ZoomMinimo = 0.1;
constexpr double ZoomMaximo = 8.0;
// In KB, the unit of the costs given to the cache. At four bytes a pixel, a page of 794 x 1123
// pixels costs about 3483, so some 14 fit.
constexpr int CacheKb = 48 * 1024;
// A count this quick is waited for: the total shows at once instead of "…".
constexpr auto EsperaContagem = std::chrono::milliseconds(200);
const QString TextoContagemFalhou =
    QStringLiteral("Não foi possível contar as páginas do relatório.");

// The pages as a screen reader reads them: a read-only text, the page in view, named
// after it ("Página 1 de 18, Listagem de Clientes"). A caret of its own lets the reader
// walk the lines; the view scrolls by keys as before.
class PaginaAcessivel : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit PaginaAcessivel(VistaPaginas* vista)
        : QAccessibleWidget(vista, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType tipo) override
    {
        if (tipo == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(tipo);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }

    QString text(int inicio, int fim) const override
    {
        const QString t = texto();
        inicio = qBound(0, inicio, int(t.size()));
        fim = fim < 0 ? int(t.size()) : qBound(inicio, fim, int(t.size()));
        return t.mid(inicio, fim - inicio);
    }
    int characterCount() const override { return int(texto().size()); }
    int cursorPosition() const override { return qBound(0, m_cursor, characterCount()); }
    void setCursorPosition(int posicao) override
    {
        m_cursor = qBound(0, posicao, characterCount());
    }
    void selection(int, int* inicio, int* fim) const override { *inicio = *fim = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int posicao, int* inicio, int* fim) const override
    {
        *inicio = 0;
        *fim = characterCount();
        Q_UNUSED(posicao);
        return QString();
    }

private:
    QString texto() const
    {
        auto* vista = static_cast<VistaPaginas*>(widget());
        // Another page: its reading starts over at its top.
        if (vista->PaginaAtual() != m_pagina) {
            m_pagina = vista->PaginaAtual();
            m_cursor = 0;
        }
        return vista->TextoPaginaAtual();
    }

    mutable int m_pagina = -1;
    mutable int m_cursor = 0;
};

QAccessibleInterface* fabricaPagina(const QString& classe, QObject* objeto)
{
    if (classe == QLatin1String("VistaPaginas"))
        if (auto* vista = qobject_cast<VistaPaginas*>(objeto))
            return new PaginaAcessivel(vista);
    return nullptr;
}

} // namespace

// --- VistaPaginas ----------------------------------------------------------------

VistaPaginas::VistaPaginas(const Relatorio& relatorio, PaginadorRelatorio& paginador, int paginas,
                           QWidget* parent)
    : QAbstractScrollArea(parent), m_relatorio(relatorio), m_paginador(paginador),
      m_paginas(qMax(1, paginas))
{
    setObjectName(QStringLiteral("vistaPaginas"));
    m_imagens.setMaxCost(CacheKb);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    static const bool fabrica = [] {
        QAccessible::installFactory(&fabricaPagina);
        return true;
    }();
    Q_UNUSED(fabrica);
}

QString VistaPaginas::TextoPaginaAtual()
{
    const int pagina = PaginaAtual();
    if (pagina == m_paginaTexto || m_lendo || m_suspensa)
        return m_texto;
    m_lendo = true;
    PaginaRelatorio pg;
    m_paginador.Pagina(pagina, pg);
    m_lendo = false;
    m_texto = TextoDaPagina(pg);
    m_paginaTexto = pagina;
    return m_texto;
}

// Twips become pixels at 96 dpi: a paper 11906 twips wide is 794 pixels at zoom 1 and 397 at zoom
// 0.5. The minimum of 1 keeps the size valid.
QSize VistaPaginas::tamanhoPagina() const
{
    const QSize t = m_relatorio.TamanhoPapel();
    const double px = 96.0 / 1440.0 * m_zoom;
    return QSize(qMax(1, qRound(t.width() * px)), qMax(1, qRound(t.height() * px)));
}

// The current page is the one a third of the way down the view, not the one at its top edge. With
// a step of 1135 and a view 600 high, a scroll value of 1000 gives (1000 + 200) / 1135, page 1,
// though the end of page 0 still shows.
int VistaPaginas::PaginaAtual() const
{
    const int y = verticalScrollBar()->value() + viewport()->height() / 3;
    return qBound(0, y / passo(), m_paginas - 1);
}

void VistaPaginas::DefinirPaginas(int paginas)
{
    m_paginas = qMax(1, paginas);
    m_imagens.clear();
    m_paginaTexto = -1;
    atualizarBarras();
    viewport()->update();
}

void VistaPaginas::DefinirZoom(double zoom)
{
    // Leaves the fit mode, or the next resize would replace the chosen zoom.
    m_ajuste = Ajuste::Livre;
    zoom = qBound(ZoomMinimo, zoom, ZoomMaximo);
    if (!qFuzzyCompare(zoom, m_zoom))
        trocarZoom(zoom);
}

// A new scale: the drawn pages go, the same page stays in view.
void VistaPaginas::trocarZoom(double zoom)
{
    // Read before m_zoom changes: the scroll value belongs to the old step, and dividing it by the
    // new one would give another page. The ranges are then updated before IrPara, because the
    // scroll bar clamps its value to its range. The view lands on the top of the page.
    const int atual = PaginaAtual();
    m_zoom = zoom;
    m_imagens.clear();
    atualizarBarras();
    IrPara(atual);
    emit ZoomMudou(m_zoom);
}

void VistaPaginas::DefinirAjuste(Ajuste ajuste)
{
    m_ajuste = ajuste;
    aplicarAjuste();
}

void VistaPaginas::aplicarAjuste()
{
    if (m_ajuste == Ajuste::Livre)
        return;
    // The zoom is the room left after a gap on both sides, divided by the paper's size at zoom 1.
    // A view 818 wide leaves 794 pixels, so a 794-pixel paper gets zoom 1.0. Fitting the whole
    // page takes the smaller of the two ratios, so neither side overflows.
    const QSize t = m_relatorio.TamanhoPapel();
    const double px = 96.0 / 1440.0;
    const double largura = (viewport()->width() - 2.0 * Espaco) / (t.width() * px);
    const double altura = (viewport()->height() - 2.0 * Espaco) / (t.height() * px);
    const double zoom = qBound(
        ZoomMinimo, m_ajuste == Ajuste::Largura ? largura : qMin(largura, altura), ZoomMaximo);
    // The same zoom keeps the drawn pages and emits nothing; only the ranges follow the new view
    // size.
    if (qFuzzyCompare(zoom, m_zoom))
        atualizarBarras();
    else
        trocarZoom(zoom);
}

// Callers may pass a page out of range: "previous" on the first page gives -1, which becomes 0.
// Near the end the scroll bar may stop before the page's top reaches the view's.
void VistaPaginas::IrPara(int pagina)
{
    pagina = qBound(0, pagina, m_paginas - 1);
    verticalScrollBar()->setValue(pagina * passo());
    viewport()->update();
}

// There is one gap above each page and one below the last. Three pages with a step of 1135 make 3
// * 1135 + 12 = 3417, so a view 600 high scrolls up to 2817. Content smaller than the view gives a
// range of 0.
void VistaPaginas::atualizarBarras()
{
    const QSize p = tamanhoPagina();
    const QSize v = viewport()->size();
    // A long report may be taller than a scroll bar can count: stop at its limit.
    const qint64 altura = qint64(m_paginas) * passo() + Espaco;
    const int maxV = int(qMin<qint64>(std::numeric_limits<int>::max() / 2, altura - v.height()));
    verticalScrollBar()->setRange(0, qMax(0, maxV));
    verticalScrollBar()->setPageStep(v.height());
    horizontalScrollBar()->setRange(0, qMax(0, p.width() + 2 * Espaco - v.width()));
    horizontalScrollBar()->setPageStep(v.width());
}

void VistaPaginas::resizeEvent(QResizeEvent* evento)
{
    QAbstractScrollArea::resizeEvent(evento);
    aplicarAjuste();
    // aplicarAjuste returns early in free zoom, yet the ranges and page steps still depend on the
    // new view size.
    atualizarBarras();
}

void VistaPaginas::scrollContentsBy(int, int)
{
    // The whole view is repainted instead of shifting its pixels; pages already in the cache are
    // cheap to draw again.
    viewport()->update();
    const int atual = PaginaAtual();
    // PaginaMudou goes out once per change of page, not for every scrolled pixel.
    if (atual != m_ultimaAvisada) {
        m_ultimaAvisada = atual;
        emit PaginaMudou(atual);
    }
}

QImage VistaPaginas::imagem(int pagina)
{
    // Only paintEvent calls this. A miss costs a layout through the shared paginator and a
    // rendering, so it must not run while printing or saving uses that paginator.
    if (const QImage* i = m_imagens.object(pagina))
        return *i;
    PaginaRelatorio pg;
    m_paginador.Pagina(pagina, pg);
    const double razao = devicePixelRatioF();
    // Rendered in the screen's real pixels: zoom 1 on a screen of ratio 2 gives 192 dpi. Setting
    // the ratio on the image afterwards makes it draw at its 96 dpi size, but sharp.
    QImage img = RenderizarPagina(m_relatorio, pg, 96.0 * m_zoom * razao);
    img.setDevicePixelRatio(razao);
    ++m_desenhadas;
    const int custo = int(qMax<qint64>(1, img.sizeInBytes() / 1024));
    // The cache owns the copy it is given and may delete it at any later insertion; the returned
    // image shares the pixels and stays valid.
    if (custo <= m_imagens.maxCost()) // a page larger than the whole cache is not kept
        m_imagens.insert(pagina, new QImage(img), custo);
    return img;
}

void VistaPaginas::paintEvent(QPaintEvent*)
{
    const QSize tam = tamanhoPagina();
    const int topo = verticalScrollBar()->value();
    // Centres the page, but never closer than the gap to the left edge before scrolling: a
    // 794-pixel page in a view 1000 wide starts at 103.
    const int x =
        qMax(Espaco, (viewport()->width() - tam.width()) / 2) - horizontalScrollBar()->value();
    const int primeira = qMax(0, (topo - Espaco) / passo());
    // Reading a page may let events through (the busy pointer): draw nothing while a
    // page is being read, and paint only once every visible page is at hand.
    QVector<std::pair<QRect, QImage>> visiveis;
    // A nested paint finds m_lendo set and leaves the list empty, so it neither enters the
    // paginator again nor changes the cache under the loop.
    if (!m_lendo) {
        m_lendo = true;
        // A repaint from inside this one (a database call letting messages through)
        // would paint the window again in the middle of painting it.
        SemMensagensPendentes semMensagens;
        for (int n = primeira; n < m_paginas; ++n) {
            const int y = Espaco + n * passo() - topo;
            if (y >= viewport()->height())
                break;
            // The image is copied into the list, not pointed to, because drawing a later page may
            // push this one out of the cache. While the view is suspended, a page missing from the
            // cache is left out and shows as background.
            const QImage* guardada = m_imagens.object(n);
            if (guardada)
                visiveis.append({QRect(QPoint(x, y), tam), *guardada});
            else if (!m_suspensa)
                visiveis.append({QRect(QPoint(x, y), tam), imagem(n)});
        }
        m_lendo = false;
    }
    QPainter p(viewport());
    for (const auto& [r, img] : visiveis) {
        // The shadow is the page's rectangle moved 3 pixels right and down; the page drawn over it
        // leaves only those two edges visible.
        p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 60));
        p.drawImage(r.topLeft(), img);
    }
}

// --- VisualizacaoRelatorio -----------------------------------------------------------

// What the counting thread hands back.
struct VisualizacaoRelatorio::Contagem {
    // Guards the three values below while the thread runs; after a join they are read without it.
    // Window and thread each hold the structure through a shared pointer.
    std::mutex trava;
    std::condition_variable pronta;
    // Set however the count ended: with a result, by an exception or stopped.
    bool terminou = false;
    std::shared_ptr<const PaginadorRelatorio::Contagem> resultado; // null: given up
    std::exception_ptr falha;
};

VisualizacaoRelatorio::VisualizacaoRelatorio(std::shared_ptr<const Relatorio> relatorio,
                                             QWidget* parent)
    : QDialog(parent), m_relatorio(std::move(relatorio)), m_impressora(QPrinter::HighResolution)
{
    m_paginador = std::make_unique<PaginadorRelatorio>(*m_relatorio);
    // The total is known by one of three ways: at once, within the short wait below, or later
    // through contagemTerminou, with m_paginas at -1 until then.
    if (m_paginador->ContagemImediata()) {
        m_paginas = m_paginador->Contar();
    } else {
        // A paginator of its own, so its reader opens its own connections.
        m_contagem = std::make_shared<Contagem>();
        // The thread shares ownership of the report and the result, and uses the window only to
        // post the final call.
        m_contador = std::jthread([this, r = m_relatorio, c = m_contagem](std::stop_token parar) {
            std::shared_ptr<const PaginadorRelatorio::Contagem> resultado;
            std::exception_ptr falha;
            try {
                // Made and dropped here: its fonts belong to this thread.
                PaginadorRelatorio p(*r);
                p.Contar(parar);
                resultado = p.ResultadoContagem();
            } catch (...) {
                // An exception leaving the thread's function would end the program, so it is
                // carried to the GUI thread and handled there.
                falha = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> l(c->trava);
                c->resultado = std::move(resultado);
                c->falha = falha;
                c->terminou = true;
            }
            c->pronta.notify_all();
            // Queued, so contagemTerminou runs on the GUI thread, where widgets may be touched. A
            // window being destroyed has asked for the stop and needs no call.
            if (!parar.stop_requested())
                QMetaObject::invokeMethod(
                    this, [this] { contagemTerminou(); }, Qt::QueuedConnection);
        });
        bool terminou = false;
        {
            std::unique_lock<std::mutex> l(m_contagem->trava);
            terminou = m_contagem->pronta.wait_for(l, EsperaContagem,
                                                   [this] { return m_contagem->terminou; });
        }
        if (terminou) {
            m_contador.join();
            // Emptying m_contagem matters: the thread may already have queued its call, and
            // contagemTerminou then finds nothing to do.
            const std::shared_ptr<Contagem> c = std::move(m_contagem);
            if (c->falha)
                std::rethrow_exception(c->falha);
            if (!c->resultado)
                throw ErroRelatorio(TextoContagemFalhou);
            m_paginador->AdotarContagem(c->resultado);
            m_paginas = m_paginador->Total();
        } else {
            // Marks the count as running. The view turns -1 into one page, so the first page can
            // be shown meanwhile.
            m_paginas = -1;
            m_paginador->AdiarContagem();
            setCursor(Qt::BusyCursor);
        }
    }
    setObjectName(QStringLiteral("VisualizacaoRelatorio"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_relatorio->titulo);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    AplicarPapel(*m_relatorio, &m_impressora);
    m_impressora.setDocName(m_relatorio->titulo);

    // The view comes first because the toolbar's layout takes it in. The signals are connected
    // after the toolbar exists, since their slots write to its fields.
    m_vista = new VistaPaginas(*m_relatorio, *m_paginador, m_paginas, this);
    montarBarra();
    connect(m_vista, &VistaPaginas::PaginaMudou, this, &VisualizacaoRelatorio::mostrarPagina);
    connect(m_vista, &VistaPaginas::ZoomMudou, this, &VisualizacaoRelatorio::mostrarZoom);
    mostrarPagina(0);
    mostrarZoom(m_vista->Zoom());
    mostrarTotal();
    resize(800, 600);
}

VisualizacaoRelatorio::~VisualizacaoRelatorio()
{
    // The count reads the report and the paginator's layout: it ends before they go.
    if (m_contador.joinable()) {
        // Without the request the join would last until the whole report had been counted.
        m_contador.request_stop();
        m_contador.join();
    }
}

void VisualizacaoRelatorio::contagemTerminou()
{
    if (!m_contagem)
        return; // taken already by AguardarContagem
    // Reached from the queued call or from AguardarContagem, whichever comes first. The thread has
    // published its result by then, so this join is short.
    if (m_contador.joinable())
        m_contador.join();
    const std::shared_ptr<Contagem> c = std::move(m_contagem);
    unsetCursor();
    if (c->falha || !c->resultado) {
        // A missing result is thrown as well, so one handler reports both kinds of failure.
        try {
            if (c->falha)
                std::rethrow_exception(c->falha);
            throw ErroRelatorio(TextoContagemFalhou);
        } catch (...) {
            Mensagem(TextoErroAtual(), Icone::Erro);
        }
        close();
        return;
    }
    // The paginator takes the count before anything else: Total reads it, and the pages redrawn
    // after DefinirPaginas need it for "%P". The signal goes last, when the window already shows
    // the new total.
    m_paginador->AdotarContagem(c->resultado);
    m_paginas = m_paginador->Total();
    m_vista->DefinirPaginas(m_paginas);
    mostrarTotal();
    emit PaginasContadas(m_paginas);
}

bool VisualizacaoRelatorio::AguardarContagem()
{
    if (m_contagem) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Blocks the GUI thread, so the queued call cannot run here; the result is taken directly
        // below and that call later finds m_contagem empty.
        if (m_contador.joinable())
            m_contador.join();
        QGuiApplication::restoreOverrideCursor();
        contagemTerminou();
    }
    // After a failure m_paginas is still -1. The window has been closed by then, but Qt defers its
    // deletion, so the member can still be read.
    return m_paginas >= 0;
}

void VisualizacaoRelatorio::mostrarTotal()
{
    const bool contado = m_paginas >= 0;
    if (contado) {
        m_total->setText(QStringLiteral(" / %1 ").arg(m_paginas));
        m_total->setToolTip(QString());
        if (auto* v = m_numero->findChild<QIntValidator*>())
            v->setRange(1, m_paginas);
        m_numero->setMaximumWidth(
            m_numero->fontMetrics().horizontalAdvance(QString::number(m_paginas)) + 24);
    } else {
        m_total->setText(QStringLiteral(" / contando… "));
        m_total->setToolTip(QStringLiteral(" Contando as páginas do relatório "));
    }
    m_numero->setEnabled(contado);
    nomearPagina();
    for (QAction* a : std::as_const(m_precisamTotal))
        a->setEnabled(contado);
}

void VisualizacaoRelatorio::montarBarra()
{
    auto* barra = new QToolBar(this);
    barra->setIconSize(QSize(24, 24));
    // Icons only whatever the desktop's theme asks: a theme that puts text beside every
    // icon elides them all and pushes Imprimir and Salvar PDF out of the bar.
    barra->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto acao = [&](const char* nome, const char* texto, auto funcao) {
        QAction* a = barra->addAction(icone(nome), tr_(texto));
        a->setObjectName(QLatin1String(nome));
        connect(a, &QAction::triggered, this, funcao);
        return a;
    };
    acao("zoom-fit-width", "Fit width",
         [this] { m_vista->DefinirAjuste(VistaPaginas::Ajuste::Largura); });
    acao("zoom-fit-page", "Fit page",
         [this] { m_vista->DefinirAjuste(VistaPaginas::Ajuste::Pagina); });
    m_zoom = new QComboBox(barra);
    m_zoom->setObjectName(QStringLiteral("zoom"));
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    for (int z : {12, 25, 50, 75, 100, 125, 150, 200, 400, 800})
        m_zoom->addItem(QStringLiteral("%1%").arg(z));
    m_zoom->setMinimumContentsLength(5);
    connect(m_zoom, &QComboBox::textActivated, this, [this](const QString& t) {
        bool ok = false;
        const double z = QString(t).remove(u'%').trimmed().toDouble(&ok);
        if (ok && z > 0)
            m_vista->DefinirZoom(z / 100.0);
    });
    barra->addWidget(m_zoom);
    acao("zoom-in", "Zoom in", [this] { m_vista->DefinirZoom(m_vista->Zoom() * 1.25); });
    acao("zoom-out", "Zoom out", [this] { m_vista->DefinirZoom(m_vista->Zoom() / 1.25); });
    barra->addSeparator();
    acao("go-first", "First page", [this] { m_vista->IrPara(0); });
    acao("go-previous", "Previous page", [this] { m_vista->IrPara(m_vista->PaginaAtual() - 1); });
    m_numero = new QLineEdit(barra);
    m_numero->setObjectName(QStringLiteral("numeroPagina"));
    m_numero->setAlignment(Qt::AlignRight);
    m_numero->setValidator(new QIntValidator(1, qMax(1, m_paginas), m_numero));
    m_numero->setMaximumWidth(
        m_numero->fontMetrics().horizontalAdvance(QString::number(qMax(1, m_paginas))) + 24);
    connect(m_numero, &QLineEdit::editingFinished, this,
            [this] { m_vista->IrPara(m_numero->text().toInt() - 1); });
    barra->addWidget(m_numero);
    m_total = new QLabel(barra);
    m_total->setObjectName(QStringLiteral("totalPaginas"));
    barra->addWidget(m_total);
    m_precisamTotal << acao("go-next", "Next page", [this] {
        m_vista->IrPara(m_vista->PaginaAtual() + 1);
    }) << acao("go-last", "Last page", [this] { m_vista->IrPara(m_paginas - 1); });
    barra->addSeparator();
    m_imprimir = acao("print", "Print", protegido(this, &VisualizacaoRelatorio::Imprimir));
    // Not every icon set has a printer: the button says what it does as well.
    if (auto* botao = qobject_cast<QToolButton*>(barra->widgetForAction(m_imprimir)))
        botao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    m_salvarPdf = new QAction(QStringLiteral("Salvar PDF"), this);
    m_salvarPdf->setObjectName(QStringLiteral("salvarpdf"));
    m_salvarPdf->setToolTip(QStringLiteral(" Salvar PDF "));
    connect(m_salvarPdf, &QAction::triggered, this,
            protegido(this, &VisualizacaoRelatorio::SalvarPdf));
    barra->addSeparator();
    barra->addAction(m_salvarPdf);
    m_precisamTotal << m_imprimir << m_salvarPdf;
    m_imprimir->setShortcut(QKeySequence::Print);
    m_salvarPdf->setShortcut(QKeySequence::Save);
    // Tool bar buttons take no focus by default: every task here is reachable by Tab.
    for (QAction* a : barra->actions())
        if (QWidget* botao = barra->widgetForAction(a); botao && !a->isSeparator())
            botao->setFocusPolicy(Qt::TabFocus);
    m_numero->setAccessibleName(QStringLiteral("Página"));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    m_zoom->lineEdit()->setAccessibleName(QStringLiteral("Zoom"));
    m_vista->setFocusPolicy(Qt::StrongFocus);
    NomearControles(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barra);
    layout->addWidget(m_vista, 1);
}

void VisualizacaoRelatorio::mostrarPagina(int pagina)
{
    m_numero->setText(QString::number(pagina + 1));
    nomearPagina();
}

void VisualizacaoRelatorio::nomearPagina()
{
    const int pagina = m_vista->PaginaAtual() + 1;
    const QString nome = m_paginas >= 0
                             ? QStringLiteral("Página %1 de %2, %3").arg(pagina).arg(m_paginas)
                             : QStringLiteral("Página %1, contando as páginas, %2").arg(pagina);
    m_vista->setAccessibleName(nome.arg(m_relatorio->titulo));
}

void VisualizacaoRelatorio::mostrarZoom(double zoom)
{
    // Shows the rounded zoom, 0.873 as "87%", while the view keeps the exact one. Setting the text
    // does not emit textActivated, so the zoom is not applied again.
    m_zoom->setEditText(QStringLiteral("%1%").arg(qRound(zoom * 100)));
}

// Where the preview goes when the user restores it from maximised: most of the screen,
// centred over the window that opened it, and never past the screen's free area.
static QRect LugarNormalVisualizacao(const QWidget* janela)
{
    const QWidget* dono = janela->parentWidget() ? janela->parentWidget()->window() : nullptr;
    QScreen* tela = dono && dono->screen() ? dono->screen() : janela->screen();
    if (!tela)
        return janela->geometry();
    const QRect area = tela->availableGeometry();
    QRect lugar(QPoint(0, 0), QSize(area.width() * 3 / 4, area.height() * 9 / 10));
    lugar.moveCenter(dono && dono->isVisible() ? dono->frameGeometry().center() : area.center());
    lugar.moveLeft(qBound(area.left(), lugar.left(), area.right() + 1 - lugar.width()));
    lugar.moveTop(qBound(area.top(), lugar.top(), area.bottom() + 1 - lugar.height()));
    return lugar;
}

void VisualizacaoRelatorio::Mostrar()
{
    if (!isVisible())
        setGeometry(LugarNormalVisualizacao(this));
    showMaximized();
    raise();
    activateWindow();
    // Keys go to the pages at once, not to the window left behind.
    m_vista->setFocus(Qt::ActiveWindowFocusReason);
}

void VisualizacaoRelatorio::Imprimir()
{
    if (!AguardarContagem())
        return;
    QPrintDialog dialogo(&m_impressora, this);
    // Needs the final total, which is why the count is awaited before the dialog is made.
    dialogo.setMinMax(1, m_paginas);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_vista->Suspender(true); // the pages are read in order for the printer meanwhile
    ImprimirRelatorio(*m_relatorio, *m_paginador, &m_impressora);
    m_vista->Suspender(false);
    QGuiApplication::restoreOverrideCursor();
}

void VisualizacaoRelatorio::SalvarPdf()
{
    if (!AguardarContagem())
        return;
    QString nome = m_relatorio->titulo;
    nome.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString arquivo = DialogoSalvar(
        QStringLiteral("Salvar PDF"), UltimaPasta(QStringLiteral("Pdf"), PastaDocumentos()),
        nome + QStringLiteral(".pdf"), QStringLiteral("Arquivos PDF (*.pdf)"));
    if (arquivo.isEmpty())
        return;
    GuardarUltimaPasta(QStringLiteral("Pdf"), arquivo);
    if (QFileInfo::exists(arquivo) &&
        !Perguntar(QStringLiteral("O arquivo já existe. Deseja substituí-lo?")))
        return;
    try {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_vista->Suspender(true);
        EscreverPdf(*m_relatorio, *m_paginador, arquivo);
        m_vista->Suspender(false);
        QGuiApplication::restoreOverrideCursor();
    } catch (const ErroRelatorio& e) {
        m_vista->Suspender(false);
        QGuiApplication::restoreOverrideCursor();
        Mensagem(e.mensagem(), Icone::Erro);
        return;
    }
    const QString caminho = QDir::toNativeSeparators(arquivo);
    if (Perguntar(QStringLiteral("PDF gravado em:\r\n") + caminho +
                  QStringLiteral("\r\n\r\nDeseja abri-lo agora?")) &&
        !AbrirEndereco(QUrl::fromLocalFile(arquivo)))
        Mensagem(QStringLiteral("Não foi possível abrir o PDF:\r\n") + caminho, Icone::Aviso);
}
