/*
 * Turns laid-out report pages into a picture, printed paper or a PDF by sending all three through
 * one page-drawing routine that works in twips. The caller scales the painter first; the routine
 * then draws rules and texts at the positions the layout gave them. Printing and PDF output take
 * pages from a paginator one by one, so a long report is not held whole in memory. Fonts and their
 * measurements are kept per thread between pages. Plain text for screen readers is rebuilt from
 * the same placed items.
 */
#include "DesenhoRelatorio.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <deque>

void EscalaTwips(QPainter& pintor, double dpi)
{
    // An inch has 1440 twips, so at 96 dpi a length of 1440 becomes 96 device units. The scale
    // multiplies whatever transform the painter already has, so apply it once per painter.
    pintor.scale(dpi / 1440.0, dpi / 1440.0);
}

void DesenharPagina(QPainter& pintor, const Relatorio& relatorio, const Paginacao& paginacao,
                    int pagina)
{
    if (pagina < 0 || pagina >= paginacao.Paginas())
        return;
    DesenharPagina(pintor, relatorio, paginacao.paginas[pagina]);
}

namespace
{

// A font the drawing uses, with its metrics, kept across pages: building and resolving
// a font for every label costs more than drawing it.
struct FonteDesenho {
    // What FonteItem makes the font from.
    QString familia;
    double tamanho;
    bool negrito;
    bool italico;
    QFont fonte;
    QFontMetricsF metricas{QFont()};
    // Indexed by Latin-1 code and filled at the first measurement.
    std::array<qreal, 256> avancos{};
    bool medida = false; // avancos filled

    // Members are built in declaration order: fonte has to stay declared before metricas, which is
    // made from it.
    FonteDesenho(const ItemRelatorio& i, const QString& substituta)
        : familia(substituta.isEmpty() ? i.fonte : substituta), tamanho(i.tamanho),
          negrito(i.negrito), italico(i.italico), fonte(FonteItem(i, substituta)), metricas(fonte)
    {
    }
    // With a substitute family set, items that name different families match the same entry if
    // size, weight and slant agree.
    bool serve(const ItemRelatorio& i, const QString& substituta) const
    {
        return tamanho == i.tamanho && negrito == i.negrito && italico == i.italico &&
               familia == (substituta.isEmpty() ? i.fonte : substituta);
    }

    // The number of lines when every line is plain Latin-1 narrower than `largura`
    // (kerning is off, so advances add up); -1 otherwise.
    int linhasQueCabem(const QString& texto, qreal largura)
    {
        if (!medida) {
            for (int c = 0; c < 256; ++c)
                avancos[c] = metricas.horizontalAdvance(QChar(c));
            medida = true;
        }
        int linhas = 1;
        qreal x = 0;
        // The 2% margin sends nearly full lines to the careful path: of 1000 twips, a line of 985
        // is refused and one of 975 accepted.
        const qreal limite = largura * 0.98;
        for (const QChar c : texto) {
            if (c == u'\n') {
                ++linhas;
                x = 0;
                continue;
            }
            // The table ends at 255, so a single "…" makes the answer -1 however short the text
            // is.
            if (c.unicode() > 255)
                return -1;
            x += avancos[c.unicode()];
            if (x > limite)
                return -1;
        }
        return linhas;
    }
};

// The few fonts of a report (captions, values, titles), per thread.
FonteDesenho& fonteDesenho(const ItemRelatorio& i, const QString& substituta)
{
    thread_local std::deque<FonteDesenho> fontes;
    for (FonteDesenho& d : fontes)
        if (d.serve(i, substituta))
            return d;
    // A seventeenth distinct font pushes out the one added first, not the one least used.
    if (fontes.size() >= 16)
        fontes.pop_front();
    return fontes.emplace_back(i, substituta);
}

} // namespace

void DesenharPagina(QPainter& pintor, const Relatorio& relatorio, const PaginaRelatorio& pagina)
{
    pintor.save();
    pintor.setRenderHint(QPainter::Antialiasing, true);
    pintor.setRenderHint(QPainter::TextAntialiasing, true);
    pintor.setPen(Qt::black);
    FonteDesenho* fd = nullptr;
    const ItemRelatorio* ultimo = nullptr;
    for (const ItemColocado& c : pagina.itens) {
        const ItemRelatorio& i = *c.item;
        // Rules are filled rectangles, so their thickness comes from the layout and not from a
        // pen. They are handled before the empty-text test because they carry no text.
        if (i.tipo == ItemRelatorio::Tipo::Linha) {
            pintor.fillRect(c.retangulo, Qt::black);
            continue;
        }
        if (c.texto.isEmpty())
            continue;
        // Compares addresses: successive placements of one designed item skip the font search.
        if (&i != ultimo) {
            FonteDesenho& nova = fonteDesenho(i, relatorio.fonteSubstituta);
            if (&nova != fd) {
                fd = &nova;
                pintor.setFont(fd->fonte);
            }
            ultimo = &i;
        }
        // Lines that fit have no word to break: measuring each word costs as much as
        // drawing it.
        const int largura = qMax(1, i.largura - 2 * i.recuo);
        QString texto = TextoDesenho(c.texto);
        const int linhas = fd->linhasQueCabem(texto, largura);
        // -1 means "not proven to fit", not "too wide", so long words are looked for with the real
        // metrics.
        if (linhas < 0)
            texto = QuebrarPalavrasLongas(texto, fd->metricas, largura);
        if (i.recuo > 0) {
            // Text past its rectangle would reach the edge it must keep off: cut it,
            // unless every line lies inside.
            const QRect dentro = c.retangulo.adjusted(i.recuo, i.recuo, -i.recuo, -i.recuo);
            // Two lines with a spacing of 240 need 480 and fit an inner height of 500, which
            // spares the clip and its save and restore.
            if (linhas > 0 && linhas * fd->metricas.lineSpacing() <= dentro.height()) {
                pintor.drawText(dentro, OpcoesTexto(i), texto);
                continue;
            }
            pintor.save();
            // Intersecting keeps a clip the caller may have set; replacing it would let text out
            // of that area.
            pintor.setClipRect(dentro, Qt::IntersectClip);
            pintor.drawText(dentro, OpcoesTexto(i), texto);
            pintor.restore();
            continue;
        }
        pintor.drawText(c.retangulo, OpcoesTexto(i), texto);
    }
    pintor.restore();
}

QString TextoDaPagina(const PaginaRelatorio& pagina)
{
    QVector<const ItemColocado*> itens;
    for (const ItemColocado& c : pagina.itens)
        if (c.item && c.item->tipo != ItemRelatorio::Tipo::Linha && !c.texto.trimmed().isEmpty())
            itens.append(&c);
    // Stable, so items with equal tops keep the order in which the page holds them.
    std::stable_sort(itens.begin(), itens.end(), [](const ItemColocado* a, const ItemColocado* b) {
        return a->retangulo.top() < b->retangulo.top();
    });
    QStringList linhas;
    for (qsizetype i = 0; i < itens.size();) {
        const QRect primeiro = itens.at(i)->retangulo;
        qsizetype fim = i + 1;
        // The first item alone sets the row's band. With top 100 and height 200 its bottom is 299:
        // an item whose middle is at 249 joins, one at 300 starts the next row.
        while (fim < itens.size() && itens.at(fim)->retangulo.center().y() <= primeiro.bottom())
            ++fim;
        QVector<const ItemColocado*> linha(itens.begin() + i, itens.begin() + fim);
        std::stable_sort(linha.begin(), linha.end(),
                         [](const ItemColocado* a, const ItemColocado* b) {
                             return a->retangulo.left() < b->retangulo.left();
                         });
        QStringList partes;
        for (const ItemColocado* c : std::as_const(linha))
            partes << TextoDesenho(c->texto).trimmed();
        linhas << partes.join(u' ');
        i = fim;
    }
    return linhas.join(u'\n');
}

QImage RenderizarPagina(const Relatorio& relatorio, const Paginacao& paginacao, int pagina, int dpi)
{
    // An index out of range gives a blank white sheet of the report's paper size, not a null
    // image.
    if (pagina < 0 || pagina >= paginacao.Paginas())
        return RenderizarPagina(relatorio, PaginaRelatorio(), dpi);
    return RenderizarPagina(relatorio, paginacao.paginas[pagina], dpi);
}

QImage RenderizarPagina(const Relatorio& relatorio, const PaginaRelatorio& pagina, double dpi)
{
    const QSize papel = relatorio.TamanhoPapel();
    QImage img(qRound(papel.width() * dpi / 1440.0), qRound(papel.height() * dpi / 1440.0),
               QImage::Format_RGB32);
    // An inch is 0.0254 m, so 96 dpi is stored as 3780 dots per metre.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new QImage has undefined pixels, so it must be filled before drawing.
    img.fill(Qt::white);
    QPainter p(&img);
    EscalaTwips(p, dpi);
    DesenharPagina(p, relatorio, pagina);
    p.end();
    return img;
}

void AplicarPapel(const Relatorio& relatorio, QPrinter* impressora)
{
    // Full-page mode comes first: in standard mode Qt refuses margins below the printer's minimum,
    // and the zero margins set last would not take.
    impressora->setFullPage(true);
    impressora->setPageOrientation(QPageLayout::Portrait);
    impressora->setPageSize(relatorio.papel);
    // A printer may keep margins of its own; the drawing starts from the paper's edge.
    impressora->setPageMargins(QMarginsF(), QPageLayout::Point);
}

void ImprimirRelatorio(const Relatorio& relatorio, PaginadorRelatorio& paginador,
                       QPrinter* impressora)
{
    AplicarPapel(relatorio, impressora);
    int de = 1;
    int ate = paginador.Contar();
    // A range of 3 to 10 on a 5-page report prints 3 to 5; a last page of 0 means up to the end.
    if (impressora->printRange() == QPrinter::PageRange && impressora->fromPage() > 0) {
        de = qMax(1, impressora->fromPage());
        ate = qMin(ate, impressora->toPage() > 0 ? impressora->toPage() : ate);
    }
    QPainter p;
    if (!p.begin(impressora))
        return;
    // Full-page coordinates: the report places everything from the paper's edge.
    const QRectF papel = impressora->paperRect(QPrinter::DevicePixel);
    const QRectF pagina = impressora->pageRect(QPrinter::DevicePixel);
    // This shift is in device pixels, so it must come before the scale to twips.
    p.translate(papel.left() - pagina.left(), papel.top() - pagina.top());
    EscalaTwips(p, impressora->resolution());
    PaginaRelatorio pg;
    for (int n = de; n <= ate; ++n) {
        // The first page may lie in mid-report, so it is asked for by its 0-based index; the
        // others follow in sequence without a new search.
        if (!(n == de ? paginador.Pagina(n - 1, pg) : paginador.Proxima(pg)))
            break;
        // The painter starts on an open page, so a break goes only between pages, once the next
        // one is known to exist.
        if (n > de)
            impressora->newPage();
        DesenharPagina(p, relatorio, pg);
    }
    p.end();
}

void ImprimirRelatorio(const Relatorio& relatorio, QPrinter* impressora)
{
    PaginadorRelatorio paginador(relatorio);
    ImprimirRelatorio(relatorio, paginador, impressora);
}

void EscreverPdf(const Relatorio& relatorio, PaginadorRelatorio& paginador, const QString& arquivo)
{
    paginador.Contar();
    // A count made earlier returns at once without rewinding, so a paginator already used for
    // viewing would otherwise start the PDF in mid-report.
    paginador.Reiniciar();
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly))
        throw ErroRelatorio(QStringLiteral("Não foi possível criar o arquivo: ") + arquivo);
    {
        // The inner block ends the painter and the writer before the commit. If something throws
        // in here, the uncommitted file is discarded and an existing one stays as it was.
        QPdfWriter pdf(&saida);
        constexpr int dpi = 1200;
        pdf.setResolution(dpi);
        pdf.setTitle(relatorio.titulo);
        pdf.setCreator(QStringLiteral("Norvelta"));
        pdf.setPageLayout(QPageLayout(relatorio.papel, QPageLayout::Portrait, QMarginsF()));
        QPainter p;
        if (!p.begin(&pdf))
            throw ErroRelatorio(QStringLiteral("Não foi possível escrever o PDF: ") + arquivo);
        EscalaTwips(p, dpi);
        PaginaRelatorio pg;
        for (int n = 0; paginador.Proxima(pg); ++n) {
            if (n > 0)
                pdf.newPage();
            DesenharPagina(p, relatorio, pg);
        }
        p.end();
    }
    // QSaveFile remembers earlier write errors, so a disk that filled up during the pages is
    // reported here.
    if (!saida.commit())
        throw ErroRelatorio(QStringLiteral("Não foi possível gravar o arquivo: ") + arquivo);
}

void EscreverPdf(const Relatorio& relatorio, const QString& arquivo)
{
    PaginadorRelatorio paginador(relatorio);
    EscreverPdf(relatorio, paginador, arquivo);
}
