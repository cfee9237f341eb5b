/*
 * Lays a report out into pages of placed rectangles and texts, measured in twips, with no painter
 * involved. A paginator first validates the report, then prepares fonts and metrics per item and
 * pulls records from a reader one at a time. Each record becomes a detail section; when one no
 * longer fits, the page is closed into a queue from which callers take it. Counting the pages runs
 * the same layout without keeping items, or plain arithmetic when the records have a fixed height,
 * and leaves restart points so that a later page can be reached without starting over. Placed
 * items point into the report, so it must outlive the pages and the paginator and stay unchanged
 * meanwhile.
 */
#include "Relatorio.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <array>
#include <deque>

ItemRelatorio ItemRelatorio::Rotulo(const QString& nome, const QString& texto, int esquerda,
                                    int topo, int largura, int altura)
{
    ItemRelatorio i;
    i.tipo = Tipo::Rotulo;
    i.nome = nome;
    i.texto = texto;
    i.esquerda = esquerda;
    i.topo = topo;
    i.largura = largura;
    i.altura = altura;
    return i;
}

// For a field the text holds the column name, which is matched to the source's columns without
// regard to case.
ItemRelatorio ItemRelatorio::Campo(const QString& nome, const QString& coluna, int esquerda,
                                   int topo, int largura, int altura)
{
    ItemRelatorio i = Rotulo(nome, coluna, esquerda, topo, largura, altura);
    i.tipo = Tipo::Campo;
    return i;
}

ItemRelatorio ItemRelatorio::Linha(const QString& nome, int esquerda, int topo, int largura,
                                   int altura)
{
    ItemRelatorio i = Rotulo(nome, QString(), esquerda, topo, largura, altura);
    i.tipo = Tipo::Linha;
    return i;
}

// The first item of that name wins; an unknown name throws instead of returning an empty item.
ItemRelatorio& SecaoRelatorio::Item(const QString& nomeItem)
{
    for (ItemRelatorio& i : itens)
        if (i.nome == nomeItem)
            return i;
    throw ErroRelatorio(QStringLiteral("Item inexistente no relatório: ") + nomeItem);
}

const ItemRelatorio& SecaoRelatorio::Item(const QString& nomeItem) const
{
    // Casting const away is harmless here: the lookup changes nothing and the result is handed
    // back as const.
    return const_cast<SecaoRelatorio*>(this)->Item(nomeItem);
}

// The items found are copies, but they still point to the report's items.
QVector<ItemColocado> Paginacao::Itens(const QString& nomeItem) const
{
    QVector<ItemColocado> r;
    for (const PaginaRelatorio& p : paginas)
        for (const ItemColocado& c : p.itens)
            if (c.item->nome == nomeItem)
                r.append(c);
    return r;
}

QVector<ItemColocado> Paginacao::Itens(const QString& nomeItem, int pagina) const
{
    QVector<ItemColocado> r;
    // A page outside the range gives an empty list, not an error.
    if (pagina < 0 || pagina >= paginas.size())
        return r;
    for (const ItemColocado& c : paginas[pagina].itens)
        if (c.item->nome == nomeItem)
            r.append(c);
    return r;
}

// Gives the first page on which the item appears, so for a record split over several pages it is
// the page where the item's text begins; -1 when it was not placed at all.
int Paginacao::PaginaDoRegistro(const QString& nomeItem, int registro) const
{
    for (int p = 0; p < paginas.size(); ++p)
        for (const ItemColocado& c : paginas[p].itens)
            if (c.registro == registro && c.item->nome == nomeItem)
                return p;
    return -1;
}

QFont FonteItem(const ItemRelatorio& item, const QString& fonteSubstituta)
{
    QFont f(fonteSubstituta.isEmpty() ? item.fonte : fonteSubstituta);
    // One point is 20 twips and the drawing unit is the twip, so 10 points become 200 pixels. The
    // minimum of 1 is there because Qt refuses a pixel size of zero.
    f.setPixelSize(qMax(1, qRound(item.tamanho * 20.0)));
    f.setBold(item.negrito);
    f.setItalic(item.italico);
    // Metrics must not depend on the device's resolution: measured once, drawn anywhere.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QString TextoDesenho(const QString& texto)
{
    if (!texto.contains(u'\r'))
        return texto;
    QString t = texto;
    // The pair must go before the single carriage return, or each CR LF would turn into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// Inserts zero-width spaces into words wider than the line, so that word wrapping can break them.
// The result stays empty until the first such word is met, and a text without one is returned as
// it came.
QString QuebrarPalavrasLongas(const QString& texto, const QFontMetricsF& metricas, qreal largura)
{
    const qreal maior = metricas.maxWidth();
    // Words up to this length are not measured: with a line of 1000 and a widest glyph of 200,
    // five characters fit whatever they are. A font reporting no width gives 0, and every word is
    // then measured.
    const int curta = maior > 0 ? int(largura / maior) : 0; // never wider than the line
    QString r;
    const int n = int(texto.size());
    int i = 0;
    while (i < n) {
        int j = i;
        while (j < n && !texto.at(j).isSpace())
            ++j;
        const QStringView palavra = QStringView(texto).mid(i, j - i);
        if (palavra.size() > curta && metricas.horizontalAdvance(palavra.toString()) > largura) {
            // First long word: what was skipped so far is copied in one go, and from here on each
            // word and space is appended.
            if (r.isEmpty())
                r = texto.left(i);
            qreal x = 0;
            for (const QChar c : palavra) {
                const qreal w = metricas.horizontalAdvance(c);
                // With a line of 1000 and glyphs of 300, the fourth would reach 1200, so the break
                // goes before it and the sum restarts. Testing x > 0 avoids a break before a glyph
                // that is itself wider than the line.
                if (x + w > largura && x > 0) {
                    r += QChar(0x200B); // zero-width space: a break opportunity
                    x = 0;
                }
                r += c;
                x += w;
            }
        } else if (!r.isEmpty()) {
            r += palavra;
        }
        // The white space that ended the word is copied as it is, so line breaks and tabs survive.
        if (!r.isEmpty() && j < n)
            r += texto.at(j);
        i = j + 1;
    }
    return r.isEmpty() ? texto : r;
}

int OpcoesTexto(const ItemRelatorio& item)
{
    // Only the horizontal part of the item's alignment counts; text starts at the top, and left is
    // the default.
    Qt::Alignment h = item.alinhamento & Qt::AlignHorizontal_Mask;
    if (!h)
        h = Qt::AlignLeft;
    return int(h) | Qt::AlignTop | Qt::TextWordWrap;
}

Relatorio::Relatorio()
{
    // These names appear in the messages of Validar.
    cabecalhoRelatorio.nome = QStringLiteral("CabecalhoRelatorio");
    cabecalhoPagina.nome = QStringLiteral("CabecalhoPagina");
    detalhe.nome = QStringLiteral("Detalhe");
    rodapePagina.nome = QStringLiteral("RodapePagina");
    rodapeRelatorio.nome = QStringLiteral("RodapeRelatorio");
}

QSize Relatorio::TamanhoPapel() const
{
    const QSizeF mm = papel.size(QPageSize::Millimeter);
    // There are 1440 twips to an inch of 25.4 mm: A4, 210 by 297 mm, gives 11906 by 16838.
    return QSize(qRound(mm.width() * 1440.0 / 25.4), qRound(mm.height() * 1440.0 / 25.4));
}

namespace
{

QList<const SecaoRelatorio*> secoes(const Relatorio& r)
{
    // The pointers lead into the report itself, not to copies, so item addresses taken through
    // them can serve as keys.
    return {&r.cabecalhoRelatorio, &r.cabecalhoPagina, &r.detalhe, &r.rodapePagina,
            &r.rodapeRelatorio};
}

// What the layout needs per item, prepared once.
struct Preparado {
    // Stays -1 for labels and lines, and valor then gives an empty text.
    int coluna = -1;
    QFont fonte;
    QFontMetricsF metricas{QFont()};
    qreal maiorLargura = 0; // widest glyph: a text this many per character fits a line
    // Shared, so that copying the struct into the hash does not copy the table.
    std::shared_ptr<std::array<qreal, 256>> avancos; // Latin-1 advances, measured once
};

// Reads rows held in memory. Its position is the index of the row that comes next, so a position
// taken before Proximo leads back to that same row.
class LeitorRegistros : public LeitorRelatorio
{
public:
    explicit LeitorRegistros(std::shared_ptr<const QVector<QVector<QVariant>>> linhas)
        : m_linhas(std::move(linhas))
    {
    }
    QVariant Posicao() const override { return m_atual; }
    void Retomar(const QVariant& posicao) override
    {
        // A null position means the start. Others are clamped to 0 through the row count, and at
        // the row count Proximo simply reports the end.
        m_atual = posicao.isNull() ? 0 : qBound(0, posicao.toInt(), int(m_linhas->size()));
    }
    bool Proximo(QVector<QVariant>& campos) override
    {
        if (m_atual >= m_linhas->size())
            return false;
        campos = m_linhas->at(m_atual++);
        return true;
    }

private:
    std::shared_ptr<const QVector<QVector<QVariant>>> m_linhas;
    int m_atual = 0;
};

} // namespace

// Copies the rows once into a vector owned jointly by the two functions of the source. Each call
// of abrir gives a new reader with its own position over the same rows, so several paginators can
// read them independently.
FonteRelatorio FonteRelatorio::DeRegistros(const RecordSet& dados)
{
    auto linhas = std::make_shared<QVector<QVector<QVariant>>>();
    // Walking the records moves the cursor, which the const parameter does not allow, hence the
    // copy.
    RecordSet rs = dados;
    const int n = int(rs.Colunas().size());
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QVector<QVariant> l(n);
        for (int c = 0; c < n; ++c)
            l[c] = rs.Campo(c);
        linhas->append(l);
    }
    FonteRelatorio f;
    f.colunas = dados.Colunas();
    std::shared_ptr<const QVector<QVector<QVariant>>> partilhadas = linhas;
    f.abrir = [partilhadas] { return std::make_unique<LeitorRegistros>(partilhadas); };
    f.contar = [partilhadas] { return int(partilhadas->size()); };
    return f;
}

// The layout as a resumable state: one page being filled, finished pages waiting in a queue, and
// the reader's position. The report is held by reference and its items are looked up by address,
// so neither may move or change while this exists.
struct PaginadorRelatorio::Estado {
    // A page that starts with a whole record: layout may start again there.
    struct Marco {
        int pagina;
        QVariant posicao;
        // Number of the first record on that page, so numbering goes on correctly after a restart.
        int registro;
    };
    // Restart points lie at least this many pages apart: fewer to store, at the price of laying
    // out again the pages between the point and the one wanted.
    static constexpr int PassoMarcos = 8;

    const Relatorio& m_r;
    QSize m_papel;
    QString m_textoData;
    QHash<const ItemRelatorio*, Preparado> m_prep;
    std::unique_ptr<LeitorRelatorio> m_leitor;
    QVector<QVariant> m_campos;

    PaginaRelatorio m_atual;
    // A queue because placing one section can close several pages at once; each page carries its
    // index.
    std::deque<std::pair<int, PaginaRelatorio>> m_prontas;
    int m_pagina = 0; // index of m_atual
    int m_y = 0;
    int m_topo = 0;
    // Bottom of the area for sections, which is also where the page footer begins.
    int m_limite = 0;
    // True while the page holds nothing but its header. A section that does not fit there gains
    // nothing from yet another page, so colocar opens none.
    bool m_vazia = true;
    bool m_comecou = false;
    bool m_acabou = false;
    bool m_contando = false; // pages are counted, not kept
    int m_registro = 0;      // number of the next record
    QVariant m_posAntes;     // reader position before the record being placed
    int m_proxima = 0;       // page Proxima gives next
    // -1 until the pages have been counted.
    int m_total = -1;
    int m_porPagina = 0;   // records per page when every page holds the same count
    bool m_adiado = false; // pages before the count, which comes from elsewhere
    QVector<Marco> m_marcos;

    explicit Estado(const Relatorio& r) : m_r(r), m_papel(r.TamanhoPapel())
    {
        // The date is fixed once, so that every page shows the same one even if the layout runs
        // past midnight.
        const QDate hoje = r.dataEmissao.isValid() ? r.dataEmissao : QDate::currentDate();
        m_textoData = QLocale::system().toString(hoje, QLocale::ShortFormat);
        const QStringList& cols = r.Fonte().colunas;
        for (const SecaoRelatorio* s : secoes(r))
            for (const ItemRelatorio& i : s->itens) {
                Preparado p;
                if (i.tipo == ItemRelatorio::Tipo::Campo)
                    for (int c = 0; c < cols.size(); ++c)
                        if (cols[c].compare(i.texto, Qt::CaseInsensitive) == 0) {
                            p.coluna = c;
                            break;
                        }
                p.fonte = FonteItem(i, r.fonteSubstituta);
                p.metricas = QFontMetricsF(p.fonte);
                p.maiorLargura = p.metricas.maxWidth();
                p.avancos = std::make_shared<std::array<qreal, 256>>();
                for (int c = 0; c < 256; ++c)
                    (*p.avancos)[c] = p.metricas.horizontalAdvance(QChar(c));
                m_prep.insert(&i, p);
            }
        m_topo = r.margemSuperior;
        m_limite = m_papel.height() - r.margemInferior - r.rodapePagina.altura;
        // Without a reader the report has no detail, and only its header and footer sections are
        // laid out.
        if (r.Fonte().abrir)
            m_leitor = r.Fonte().abrir();
    }

    // Every item of the report was prepared in the constructor. By reference: the const
    // operator[] of QHash copies the fonts and metrics of every field of every record.
    const Preparado& prep(const ItemRelatorio& i) const { return *m_prep.constFind(&i); }

    // Back to the state before the first record.
    void reiniciar()
    {
        if (m_leitor)
            m_leitor->Retomar(QVariant());
        m_prontas.clear();
        m_registro = 0;
        m_pagina = 0;
        // With m_comecou false, avancar opens page 0 and places the report header again. The total
        // and the restart points are kept, since they stay valid.
        m_comecou = m_acabou = false;
        m_proxima = 0;
    }

    // Layout goes on from a page that starts with a whole record.
    void retomar(int pagina, const QVariant& posicao, int registro)
    {
        // The first page also carries the report header, which only the regular start in avancar
        // places.
        if (pagina <= 0) {
            reiniciar();
            return;
        }
        m_prontas.clear();
        if (m_leitor)
            m_leitor->Retomar(posicao);
        m_registro = registro;
        m_pagina = pagina;
        // Marks the start as done, so that the report header is not repeated on this page.
        m_comecou = true;
        m_acabou = false;
        m_proxima = pagina;
        abrirPagina();
    }

    // Lays out until a page is ready or the records end.
    void avancar()
    {
        // Each turn does one step: open the first page, place one record, or finish the report. It
        // stops as soon as a page is queued, so records are read only as far as needed.
        while (m_prontas.empty() && !m_acabou) {
            if (!m_comecou) {
                m_comecou = true;
                m_pagina = 0;
                abrirPagina();
                colocar(m_r.cabecalhoRelatorio, -1, false);
                continue;
            }
            // Must be taken before Proximo moves the reader: if this record opens a page,
            // novaPagina stores this position as its restart point.
            m_posAntes = m_leitor ? m_leitor->Posicao() : QVariant();
            if (m_leitor && m_leitor->Proximo(m_campos)) {
                colocar(m_r.detalhe, m_registro, true);
                // Raised only after placing, because novaPagina reads the number while the record
                // is being placed.
                ++m_registro;
            } else {
                // The report footer may itself open a page. The last page is then closed in any
                // case, so a report without records still gives one page.
                colocar(m_r.rodapeRelatorio, -1, false);
                fecharPagina();
                m_acabou = true;
            }
        }
    }

    bool proxima(PaginaRelatorio& pagina)
    {
        avancar();
        if (m_prontas.empty())
            return false;
        const int n = m_prontas.front().first;
        pagina = std::move(m_prontas.front().second);
        m_prontas.pop_front();
        // Callers find the index of the page just handed over as m_proxima - 1.
        m_proxima = n + 1;
        // Codes are replaced as the page leaves, and only in labels flagged for it, so a percent
        // sign in a field's data is left alone. Indexes start at 0, printed numbers at 1.
        for (ItemColocado& c : pagina.itens)
            if (c.item->tipo == ItemRelatorio::Tipo::Rotulo && c.item->codigos &&
                c.texto.contains(u'%'))
                c.texto = codigos(c.texto, n + 1, m_total);
        return true;
    }

    // Counts once and remembers the result. A count that actually runs puts the layout back before
    // the first page, so a caller in mid-report must note its page first. Returns -1 when stopped.
    int contar(std::stop_token parar = {})
    {
        if (m_total >= 0)
            return m_total;
        m_marcos.clear();
        // Page 0 is always a restart point: the search in pagina and the distance test in
        // novaPagina both need at least one entry.
        m_marcos.append({0, QVariant(), 0});
        if (contagemDireta()) {
            reiniciar();
            return m_total;
        }
        reiniciar();
        m_contando = true;
        int paginas = 0;
        PaginaRelatorio descarte;
        // While counting, fecharPagina queues empty pages, so only their number matters here.
        while (!parar.stop_requested() && proxima(descarte))
            ++paginas;
        m_contando = false;
        // A stopped count is thrown away whole, with its restart points; the total stays -1 and a
        // later call counts from the beginning.
        if (parar.stop_requested()) {
            m_marcos.clear();
            reiniciar();
            return -1;
        }
        m_total = qMax(1, paginas);
        m_adiado = false;
        reiniciar();
        return m_total;
    }

    // Tells whether arithmetic can replace the layout: the source knows its record count, no
    // report header or footer takes space, and no detail item can grow.
    bool direta() const
    {
        const Relatorio& r = m_r;
        if (!r.Fonte().contar || !r.cabecalhoRelatorio.Vazia() || !r.rodapeRelatorio.Vazia() ||
            r.detalhe.altura <= 0)
            return false;
        for (const ItemRelatorio& i : r.detalhe.itens)
            if (i.cresce)
                return false;
        return true;
    }

    // Fixed-height records without report header or footer: the count of records
    // gives the pages, and page n starts with record n times the records per page.
    bool contagemDireta()
    {
        const Relatorio& r = m_r;
        if (!direta())
            return false;
        const int livre = m_limite - m_topo - r.cabecalhoPagina.altura;
        // Must agree with colocar, which fills a page while the next record still ends at or above
        // m_limite. With 14000 free and records of 300, that is 46 per page.
        m_porPagina = qMax(1, livre / r.detalhe.altura);
        const int n = r.Fonte().contar();
        // Rounds up: 100 records at 46 per page give (100 + 45) / 46 = 3 pages. No records still
        // give one.
        m_total = qMax(1, (n + m_porPagina - 1) / m_porPagina);
        return true;
    }

    bool pagina(int n, PaginaRelatorio& pagina)
    {
        if (m_total < 0 && m_adiado) {
            // No restart points yet: in order from the first page.
            if (n < m_proxima)
                reiniciar();
            while (proxima(pagina))
                if (m_proxima - 1 == n)
                    return true;
            return false;
        }
        // Returns at once when the total is known; otherwise it counts and leaves the layout
        // before page 0.
        contar();
        if (n < 0 || n >= m_total)
            return false;
        // When the page wanted is the next one, layout simply goes on, so reading in order never
        // restarts.
        if (n != m_proxima) {
            if (m_porPagina > 0) {
                // The record number itself serves as the reader's position here, so a source that
                // offers contar must have readers that accept a row index in Retomar. At 46 per
                // page, page 2 starts with record 92.
                retomar(n, QVariant(n * m_porPagina), n * m_porPagina);
            } else {
                // Finds the last restart point at or before the page. With points at 0, 8 and 17,
                // page 12 gives 17 from the search and 8 one step back.
                auto it = std::upper_bound(m_marcos.begin(), m_marcos.end(), n,
                                           [](int p, const Marco& m) { return p < m.pagina; });
                const Marco& m = *(it - 1);
                // Restarts only if the page lies behind or the point is ahead of the current
                // place. Going to 12 with page 10 due next, carrying on beats returning to 8.
                if (n < m_proxima || m.pagina > m_proxima)
                    retomar(m.pagina, m.posicao, m.registro);
            }
        }
        // Pages between the starting place and the one wanted are laid out and overwritten.
        while (proxima(pagina))
            if (m_proxima - 1 == n)
                return true;
        return false;
    }

    QString codigos(QString t, int pagina, int total) const
    {
        t.replace(QStringLiteral("%p"), QString::number(pagina));
        // The replacement is case sensitive, so %p and %P are distinct. An ellipsis stands in
        // while the total is unknown.
        t.replace(QStringLiteral("%P"), total < 0 ? QStringLiteral("…") : QString::number(total));
        t.replace(QStringLiteral("%d"), m_textoData);
        return t;
    }

    // Labels come back with their codes still in place, as proxima replaces them later. Fields
    // have a value only in the detail section, where a record is loaded.
    QString valor(const ItemRelatorio& i, bool registro) const
    {
        if (i.tipo == ItemRelatorio::Tipo::Rotulo)
            return i.texto;
        if (i.tipo == ItemRelatorio::Tipo::Linha || !registro)
            return QString();
        const int c = prep(i).coluna;
        if (c < 0 || c >= m_campos.size())
            return QString();
        const QVariant& v = m_campos[c];
        if (v.isNull())
            return QString();
        // The format applies to dates only. Text that starts with an ISO date also counts, so
        // "2024-03-05 10:30" is read by its first ten characters; a value that is no date falls
        // through to its plain text.
        if (!i.formato.isEmpty()) {
            QDate d = v.toDate();
            if (!d.isValid())
                d = QDate::fromString(v.toString().left(10), Qt::ISODate);
            if (d.isValid())
                return d.toString(i.formato);
        }
        return v.toString();
    }

    // Plain Latin-1 text without a line break whose advances add up to less than the
    // line (kerning is off, so they add up): no shaping needed.
    static bool cabeNumaLinha(const Preparado& p, const QString& texto, int largura)
    {
        // Cheapest test first: if every character were the widest glyph and the text still fitted,
        // only a line break could need a second line.
        if (texto.size() * p.maiorLargura <= largura)
            return !texto.contains(u'\n') && !texto.contains(u'\r');
        qreal x = 0;
        for (const QChar c : texto) {
            // Characters beyond the table have no stored advance, so the text goes to the full
            // measurement.
            if (c.unicode() > 255 || c == u'\n' || c == u'\r')
                return false;
            x += (*p.avancos)[c.unicode()];
        }
        // Keeps a margin of 2 percent: on a line of 5000, a sum above 4900 is measured properly
        // instead of being assumed to fit.
        return x <= largura * 0.98;
    }

    int alturaTexto(const ItemRelatorio& i, const QString& texto) const
    {
        if (texto.isEmpty())
            return 0;
        const Preparado& p = prep(i);
        // The inset applies on both sides, and above and below in the height returned. At least 1
        // remains, so the width is never zero or negative.
        const int largura = qMax(1, i.largura - 2 * i.recuo);
        // One line without measuring when even the widest glyphs would fit.
        if (cabeNumaLinha(p, texto, largura))
            return qCeil(p.metricas.height()) + 2 * i.recuo;
        // The huge height leaves the text unbounded downwards, so the rectangle returned shows how
        // tall the wrapped text becomes.
        const QRectF r = p.metricas.boundingRect(
            QRectF(0, 0, largura, 1e9), OpcoesTexto(i),
            QuebrarPalavrasLongas(TextoDesenho(texto), p.metricas, largura));
        return qCeil(r.height()) + 2 * i.recuo;
    }

    void abrirPagina()
    {
        m_atual = PaginaRelatorio();
        m_y = m_topo;
        m_vazia = true;
        // Goes through colocarAqui, which leaves m_vazia alone, so a page with only its header
        // still counts as empty.
        colocarAqui(m_r.cabecalhoPagina, -1);
    }

    void fecharPagina()
    {
        // The footer sits at the bottom of the page however little was placed above it.
        m_y = m_limite;
        colocarAqui(m_r.rodapePagina, -1);
        // An empty page is queued even when counting, since proxima counts by what it finds there.
        if (m_contando)
            m_prontas.emplace_back(m_pagina, PaginaRelatorio());
        else
            m_prontas.emplace_back(m_pagina, std::move(m_atual));
        m_atual = PaginaRelatorio();
    }

    // `inteiro`: the page starts with the record now being placed.
    void novaPagina(bool inteiro = false)
    {
        fecharPagina();
        ++m_pagina;
        abrirPagina();
        // Only whole records give a restart point: a page opened in the middle of a split record,
        // or by the report footer, cannot be resumed from a reader position. With a constant
        // number per page no points are needed.
        if (inteiro && m_contando && m_porPagina == 0 &&
            m_pagina - m_marcos.last().pagina >= PassoMarcos)
            m_marcos.append({m_pagina, m_posAntes, m_registro});
    }

    QRect retangulo(const ItemRelatorio& i, int y, int altura) const
    {
        // The offset moves what is placed but not m_y or the limit, so changing it never changes
        // where pages break.
        return QRect(m_r.margemEsquerda + i.esquerda + m_r.deslocamento.x(),
                     y + m_r.deslocamento.y(), i.largura, altura);
    }

    void acrescentar(const ItemColocado& c)
    {
        if (!m_contando)
            m_atual.itens.append(c);
    }

    // Places a section at the current position without page checks.
    void colocarAqui(const SecaoRelatorio& s, int reg)
    {
        if (s.Vazia())
            return;
        if (!m_contando)
            for (const ItemRelatorio& i : s.itens)
                acrescentar({&i, &s, reg, retangulo(i, m_y + i.topo, i.altura), valor(i, false)});
        m_y += s.altura;
    }

    // An item with its text and final height, held back until the whole section is measured and
    // its page is known.
    struct Pendente {
        const ItemRelatorio* i;
        QString texto;
        int altura;
    };

    // Places a section, keeping it whole on one page. A growing field pushes the items
    // below it down; fields side by side grow their row by the tallest of them, and
    // the growth of every row above adds up.
    void colocar(const SecaoRelatorio& s, int reg, bool registro)
    {
        if (s.Vazia())
            return;
        QVector<Pendente> itens;
        itens.reserve(s.itens.size());
        QVector<QPair<int, int>> crescimentos; // bottom of the designed row, its growth
        for (const ItemRelatorio& i : s.itens) {
            Pendente p{&i, QString(), i.altura};
            // Counting needs only the texts that can change a height; skipping the others saves
            // converting their values.
            if (!m_contando || i.cresce)
                p.texto = valor(i, registro);
            if (i.cresce) {
                const int h = alturaTexto(i, p.texto);
                if (h > i.altura) {
                    // Items with the same designed bottom form a row, and the row grows by its
                    // tallest one. If two fields ending at 300 grow by 600 and by 200, the row
                    // grows by 600.
                    const int fundo = i.topo + i.altura;
                    bool achou = false;
                    for (auto& c : crescimentos)
                        if (c.first == fundo) {
                            c.second = qMax(c.second, h - i.altura);
                            achou = true;
                        }
                    if (!achou)
                        crescimentos.append({fundo, h - i.altura});
                    p.altura = h;
                }
            }
            itens.append(p);
        }
        // An item moves down by the growth of each row that ends at or above its top. After a row
        // ending at 300 grew by 600, an item at 300 goes to 900, while one at 100 stays.
        auto desvio = [&](const ItemRelatorio& i) {
            int d = 0;
            for (const auto& c : crescimentos)
                if (i.topo >= c.first)
                    d += c.second;
            return d;
        };
        int altura = s.altura;
        for (const auto& c : crescimentos)
            altura += c.second;

        // Decided on the grown height, before anything is placed, so a section that fits on one
        // page is not divided.
        if (m_y + altura > m_limite && !m_vazia)
            novaPagina(registro);
        // Still too tall on a page holding only its header: it has to be split. Sections that did
        // not grow are kept within a page by Validar.
        if (m_y + altura > m_limite && !crescimentos.isEmpty()) {
            colocarPartido(s, reg, itens.constData(), int(itens.size()), desvio);
            return;
        }
        if (!m_contando)
            for (const Pendente& p : itens)
                acrescentar({p.i, &s, reg,
                             retangulo(*p.i, m_y + p.i->topo + desvio(*p.i), p.altura), p.texto});
        // Advances while counting too, or the counted page breaks would differ from the real ones.
        m_y += altura;
        m_vazia = false;
    }

    // A section taller than a whole page: its growing fields go on over the next
    // pages line by line, so no text is lost; the items below follow the last line.
    template <class P, class D>
    void colocarPartido(const SecaoRelatorio& s, int reg, const P* itens, int n, D desvio)
    {
        int fimTexto = m_y; // bottom of the last piece, on the page of m_pagina
        int deslocFim = 0;
        // Kept apart because novaPagina changes m_y, while the section's own items are placed from
        // its original top.
        const int inicio = m_y;
        QVector<ItemColocado> depois;
        for (int k = 0; k < n; ++k) {
            const ItemRelatorio& i = *itens[k].i;
            if (!i.cresce || itens[k].altura <= i.altura) {
                // Items not pushed down are placed now; those below a grown row wait until the end
                // of the text is known.
                if (desvio(i) == 0)
                    acrescentar(
                        {&i, &s, reg, retangulo(i, inicio + i.topo, i.altura), itens[k].texto});
                continue;
            }
            // Lines of the growing text, cut where the page ends.
            // QTextLayout breaks lines only at the Unicode line separator.
            QString corrido = TextoDesenho(itens[k].texto);
            corrido.replace(u'\n', QChar::LineSeparator);
            QTextLayout layout(corrido, prep(i).fonte);
            QTextOption op(Qt::Alignment(OpcoesTexto(i) & Qt::AlignHorizontal_Mask));
            op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(op);
            // Line positions refer to the layout's own text, so the pieces are cut from that same
            // string.
            const QString texto = layout.text();
            const double entre = prep(i).metricas.lineSpacing();
            layout.beginLayout();
            int y = inicio + i.topo;
            int comecoPedaco = 0;
            int topoPedaco = y;
            int fimPedaco = 0;
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(i.largura);
                const int h = qCeil(entre);
                // The second condition makes every piece hold at least one line, even if a line
                // alone exceeds the space. With the limit at 15000 and lines of 240, a line at
                // 14900 would end at 15140 and goes to the next page.
                if (y + h > m_limite && y > topoPedaco) {
                    acrescentar({&i, &s, reg, retangulo(i, topoPedaco, y - topoPedaco),
                                 pedaco(texto, comecoPedaco, fimPedaco - comecoPedaco)});
                    // Called without the whole-record flag, since this page begins in the middle
                    // of a record.
                    novaPagina();
                    y = m_y;
                    topoPedaco = y;
                    // The line that did not fit opens the next piece.
                    comecoPedaco = l.textStart();
                }
                y += h;
                fimPedaco = l.textStart() + l.textLength();
            }
            layout.endLayout();
            // Length -1 takes everything to the end of the text as the last piece.
            acrescentar({&i, &s, reg, retangulo(i, topoPedaco, y - topoPedaco),
                         pedaco(texto, comecoPedaco, -1)});
            fimTexto = y;
            deslocFim = i.topo + i.altura;
        }
        // Items below the growing text keep their distance to its last line.
        int fundo = fimTexto;
        for (int k = 0; k < n; ++k) {
            const ItemRelatorio& i = *itens[k].i;
            if (i.cresce && itens[k].altura > i.altura)
                continue;
            if (desvio(i) == 0)
                continue;
            // With a field designed to end at 300, an item designed at 400 lands 100 below the
            // last line.
            const int y = fimTexto + (i.topo - deslocFim);
            depois.append({&i, &s, reg, retangulo(i, y, i.altura), itens[k].texto});
            fundo = qMax(fundo, y + i.altura);
        }
        // The items below move to the next page together if the lowest does not fit, which keeps
        // their distances to one another.
        if (fundo > m_limite && !depois.isEmpty()) {
            novaPagina();
            const int base = m_y - fimTexto;
            for (ItemColocado& c : depois)
                c.retangulo.translate(0, base);
            fundo += base;
        }
        for (const ItemColocado& c : depois)
            acrescentar(c);
        m_y = qMax(fundo, fimTexto + (s.altura - deslocFim));
        m_vazia = false;
    }

    static QString pedaco(const QString& texto, int inicio, int tamanho)
    {
        QString p = texto.mid(inicio, tamanho);
        // Back to ordinary line breaks; those at the end of a piece are then dropped, so it does
        // not end in blank lines.
        p.replace(QChar::LineSeparator, u'\n');
        while (p.endsWith(u'\n'))
            p.chop(1);
        return p;
    }
};

namespace
{
} // namespace

// Stops at the first problem with ErroRelatorio. The layout relies on these checks and does not
// repeat them, so the paginator's constructor runs them first.
void Relatorio::Validar() const
{
    const QSize p = TamanhoPapel();
    if (margemEsquerda < 0 || margemDireita < 0 || margemSuperior < 0 || margemInferior < 0)
        throw ErroRelatorio(QStringLiteral("Margem negativa."));
    if (largura <= 0 || margemEsquerda + largura + margemDireita > p.width())
        throw ErroRelatorio(QStringLiteral("A largura do relatório não cabe no papel."));
    for (const SecaoRelatorio* s : secoes(*this)) {
        if (s->altura < 0)
            throw ErroRelatorio(QStringLiteral("Seção de altura negativa: ") + s->nome);
        for (const ItemRelatorio& i : s->itens) {
            if (i.esquerda < 0 || i.topo < 0 || i.largura < 0 || i.altura < 0)
                throw ErroRelatorio(QStringLiteral("Item fora da seção: ") + i.nome);
            if (i.esquerda + i.largura > largura)
                throw ErroRelatorio(QStringLiteral("Item além da largura do relatório: ") + i.nome);
            // A growing item may reach beyond its section, as its final height is settled during
            // layout.
            if (i.topo + i.altura > s->altura && !i.cresce)
                throw ErroRelatorio(QStringLiteral("Item além da altura da seção: ") + i.nome);
            // Only the detail section is placed with a record loaded, so a field elsewhere would
            // have nothing to show.
            if (i.tipo == ItemRelatorio::Tipo::Campo && s != &detalhe)
                throw ErroRelatorio(QStringLiteral("Campo fora do detalhe: ") + i.nome);
            if (i.tipo == ItemRelatorio::Tipo::Campo &&
                !m_fonte.colunas.contains(i.texto, Qt::CaseInsensitive))
                throw ErroRelatorio(QStringLiteral("Coluna inexistente nos dados: ") + i.texto);
        }
    }
    const int util =
        p.height() - margemSuperior - margemInferior - cabecalhoPagina.altura - rodapePagina.altura;
    if (util <= 0)
        throw ErroRelatorio(QStringLiteral("Cabeçalho e rodapé não deixam espaço na página."));
    // Guarantees that a section which does not grow fits on an empty page; colocar places it there
    // without checking again.
    for (const SecaoRelatorio* s : {&cabecalhoRelatorio, &detalhe, &rodapeRelatorio})
        if (s->altura > util)
            throw ErroRelatorio(QStringLiteral("Seção mais alta que a página: ") + s->nome);
}

// Keeps all pages in memory at once. Proxima counts first, so the total is already known when the
// first page's codes are replaced.
Paginacao Relatorio::Paginar() const
{
    PaginadorRelatorio p(*this);
    Paginacao pg;
    pg.papel = TamanhoPapel();
    PaginaRelatorio pagina;
    while (p.Proxima(pagina))
        pg.paginas.append(std::move(pagina));
    return pg;
}

PaginadorRelatorio::PaginadorRelatorio(const Relatorio& relatorio)
{
    // Must precede building the state, which opens the reader and computes the page limits from
    // these measures.
    relatorio.Validar();
    d = std::make_unique<Estado>(relatorio);
}

// Defined here because the unique_ptr can destroy Estado only where its definition is known.
PaginadorRelatorio::~PaginadorRelatorio() = default;

int PaginadorRelatorio::Contar()
{
    return d->contar();
}

int PaginadorRelatorio::Contar(std::stop_token parar)
{
    return d->contar(std::move(parar));
}

int PaginadorRelatorio::Total() const
{
    return d->m_total;
}

bool PaginadorRelatorio::ContagemImediata() const
{
    // True when Contar would not have to lay out pages.
    return d->m_total >= 0 || d->direta();
}

// Lets pages come out before the total is known: they show an ellipsis for it, and going backwards
// restarts from the first page. Has no effect once there is a count.
void PaginadorRelatorio::AdiarContagem()
{
    if (d->m_total < 0)
        d->m_adiado = true;
}

// A finished count that another paginator of the same report can take over; the report's address
// serves only to recognise it.
struct PaginadorRelatorio::Contagem {
    const Relatorio* relatorio;
    int total;
    int porPagina;
    QVector<Estado::Marco> marcos;
};

// Null until a count is complete. The result holds its own copy of the restart points, so it stays
// usable after this paginator is gone.
std::shared_ptr<const PaginadorRelatorio::Contagem> PaginadorRelatorio::ResultadoContagem() const
{
    if (d->m_total < 0)
        return nullptr;
    return std::make_shared<const Contagem>(
        Contagem{&d->m_r, d->m_total, d->m_porPagina, d->m_marcos});
}

void PaginadorRelatorio::AdotarContagem(const std::shared_ptr<const Contagem>& contagem)
{
    // The address is compared, not the content: a count made on a copy of the report is ignored,
    // as is a null one.
    if (!contagem || contagem->relatorio != &d->m_r)
        return;
    // The layout position is left as it is, so a paginator in mid-report goes on with its next
    // page, now with the total and restart points.
    d->m_total = contagem->total;
    d->m_marcos = contagem->marcos;
    d->m_porPagina = contagem->porPagina;
    d->m_adiado = false;
}

bool PaginadorRelatorio::Proxima(PaginaRelatorio& pagina)
{
    if (d->m_total < 0 && !d->m_adiado) {
        // Counting returns the layout to the first page, so the page that was due is noted and
        // then sought again.
        const int seguinte = d->m_proxima;
        d->contar();
        if (seguinte > 0)
            return d->pagina(seguinte, pagina);
    }
    return d->proxima(pagina);
}

bool PaginadorRelatorio::Pagina(int n, PaginaRelatorio& pagina)
{
    return d->pagina(n, pagina);
}

void PaginadorRelatorio::Reiniciar()
{
    // The count survives, so going through the pages a second time does not count again.
    d->reiniciar();
}
