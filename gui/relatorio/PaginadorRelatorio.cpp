// The paginator's layout. Every position and height here is in twips; names that hold
// one end in "Twips".

#include "Relatorio.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <utility>
#include <variant>

namespace
{

// Between the items repeated over a continued piece of text and the text.
constexpr int EspacoAposRepetidosTwips = 57;

// What the layout needs per item, prepared once.
struct Preparado {
    int coluna = -1;
    QFont fonte;
    QFontMetricsF metricas{QFont()};
    qreal maiorLargura = 0; // widest glyph: a text this many per character fits a line
    std::shared_ptr<std::array<qreal, 256>> avancos; // Latin-1 advances, measured once
};

} // namespace

// The count, once made: immutable, shared between the paginators of one report.
struct PaginadorRelatorio::Contagem {
    // A page that starts with a whole record: layout may start again there.
    struct Marco {
        int pagina;
        QVariant posicao; // of the reader, before the page's first record
        int registro;     // number of the page's first record
    };
    // Fixed-height records: page n starts with record n times this.
    struct Direta {
        int registrosPorPagina;
    };
    // Records of any height: restart points noted by the counting pass, the first at
    // page 0, in page order.
    struct PorMarcos {
        QVector<Marco> marcos;
    };

    const Relatorio* relatorio;
    int total; // pages, at least 1
    std::variant<Direta, PorMarcos> recomeco;
};

struct PaginadorRelatorio::Estado {
    using Marco = Contagem::Marco;
    static constexpr int PassoMarcos = 8; // pages between restart points

    // Where the number of pages stands.
    enum class SituacaoContagem {
        Pendente, // not counted: the first page asked for counts first
        Adiada,   // counted elsewhere: pages go in order, "%P" shown as "…"
        Feita     // m_contagem holds the total and where pages start
    };
    // What a layout pass does with its pages.
    enum class Modo {
        Dispor, // pages keep their items: they are shown, printed or checked
        Contar  // pages are counted and restart points noted; no item is kept
    };
    // How far a layout pass has come.
    enum class Fase {
        Inicio,    // nothing placed: the report header comes next
        Registros, // records being placed
        Fim        // the report footer placed and the last page closed
    };

    // The page being filled.
    struct PaginaEmCurso {
        int numero = 0;    // 0-based
        int yTwips = 0;    // where the next section goes
        bool vazia = true; // no section of its own yet (header and footer aside)
        PaginaRelatorio conteudo;
    };

    // Fixed for the paginator's life.
    const Relatorio& m_r;
    QString m_textoData;
    QHash<const ItemRelatorio*, Preparado> m_prep;
    int m_topoTwips = 0;   // top of the page header
    int m_limiteTwips = 0; // top of the page footer: sections end above it

    // The records.
    std::unique_ptr<LeitorRelatorio> m_leitor;
    QVector<QVariant> m_campos; // of the record being placed
    int m_registro = 0;         // number of the next record
    QVariant m_posicaoAntes;    // reader position before the record being placed

    // The layout pass.
    Modo m_modo = Modo::Dispor;
    Fase m_fase = Fase::Inicio;
    PaginaEmCurso m_atual;
    std::deque<std::pair<int, PaginaRelatorio>> m_prontas; // closed, not yet given
    int m_proxima = 0;                                     // page Proxima gives next

    // The count.
    SituacaoContagem m_situacao = SituacaoContagem::Pendente;
    std::shared_ptr<const Contagem> m_contagem; // set exactly when Feita
    QVector<Marco> m_marcosNovos;               // noted by a counting pass

    explicit Estado(const Relatorio& r) : m_r(r)
    {
        const QDate hoje = r.dataEmissao.isValid() ? r.dataEmissao : QDate::currentDate();
        m_textoData = QLocale::system().toString(hoje, QLocale::ShortFormat);
        const QStringList& cols = r.Fonte().colunas;
        for (const SecaoRelatorio* s : r.Secoes())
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
        m_topoTwips = r.margemSuperior;
        m_limiteTwips = r.TamanhoPapel().height() - r.margemInferior - r.rodapePagina.altura;
        if (r.Fonte().abrir)
            m_leitor = r.Fonte().abrir();
    }

    // Every item of the report was prepared in the constructor. By reference: the const
    // operator[] of QHash copies the fonts and metrics of every field of every record.
    const Preparado& prep(const ItemRelatorio& i) const { return *m_prep.constFind(&i); }

    bool contando() const { return m_modo == Modo::Contar; }
    int total() const { return m_contagem ? m_contagem->total : -1; }

    void adotar(std::shared_ptr<const Contagem> contagem)
    {
        m_contagem = std::move(contagem);
        m_situacao = SituacaoContagem::Feita;
    }

    // --- Passes -------------------------------------------------------------------------

    // Back to the state before the first record.
    void reiniciar()
    {
        if (m_leitor)
            m_leitor->Retomar(QVariant());
        m_prontas.clear();
        m_registro = 0;
        m_atual.numero = 0;
        m_fase = Fase::Inicio;
        m_proxima = 0;
    }

    // Layout goes on from a page that starts with a whole record.
    void retomar(int pagina, const QVariant& posicao, int registro)
    {
        if (pagina <= 0) {
            reiniciar();
            return;
        }
        m_prontas.clear();
        if (m_leitor)
            m_leitor->Retomar(posicao);
        m_registro = registro;
        m_atual.numero = pagina;
        m_fase = Fase::Registros;
        m_proxima = pagina;
        abrirPagina();
    }

    // Lays out until a page is ready or the records end.
    void avancar()
    {
        while (m_prontas.empty() && m_fase != Fase::Fim) {
            if (m_fase == Fase::Inicio) {
                m_fase = Fase::Registros;
                m_atual.numero = 0;
                abrirPagina();
                colocar(m_r.cabecalhoRelatorio, -1, false);
                continue;
            }
            m_posicaoAntes = m_leitor ? m_leitor->Posicao() : QVariant();
            if (m_leitor && m_leitor->Proximo(m_campos)) {
                colocar(m_r.detalhe, m_registro, true);
                ++m_registro;
            } else {
                colocar(m_r.rodapeRelatorio, -1, false);
                fecharPagina();
                m_fase = Fase::Fim;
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
        m_proxima = n + 1;
        for (ItemColocado& c : pagina.itens)
            if (c.item->tipo == ItemRelatorio::Tipo::Rotulo && c.item->codigos &&
                c.texto.contains(u'%'))
                c.texto = codigos(c.texto, n + 1, total());
        return true;
    }

    // --- The count ----------------------------------------------------------------------

    int contar(std::stop_token parar = {})
    {
        if (m_contagem)
            return m_contagem->total;
        if (auto direta = contagemDireta()) {
            adotar(std::move(direta));
            reiniciar();
            return m_contagem->total;
        }
        reiniciar();
        m_marcosNovos = {{0, QVariant(), 0}};
        m_modo = Modo::Contar;
        int paginas = 0;
        PaginaRelatorio descarte;
        while (!parar.stop_requested() && proxima(descarte))
            ++paginas;
        m_modo = Modo::Dispor;
        QVector<Marco> marcos = std::exchange(m_marcosNovos, {});
        if (parar.stop_requested()) {
            reiniciar();
            return -1;
        }
        adotar(std::make_shared<const Contagem>(
            Contagem{&m_r, qMax(1, paginas), Contagem::PorMarcos{std::move(marcos)}}));
        reiniciar();
        return m_contagem->total;
    }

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
    // Null when records may differ in height.
    std::shared_ptr<const Contagem> contagemDireta() const
    {
        if (!direta())
            return nullptr;
        const Relatorio& r = m_r;
        const int livreTwips = m_limiteTwips - m_topoTwips - r.cabecalhoPagina.altura;
        const int porPagina = qMax(1, livreTwips / r.detalhe.altura);
        const int n = r.Fonte().contar();
        const int total = qMax(1, (n + porPagina - 1) / porPagina);
        return std::make_shared<const Contagem>(Contagem{&m_r, total, Contagem::Direta{porPagina}});
    }

    bool pagina(int n, PaginaRelatorio& pagina)
    {
        if (m_situacao == SituacaoContagem::Adiada) {
            // No restart points yet: in order from the first page.
            if (n < m_proxima)
                reiniciar();
            while (proxima(pagina))
                if (m_proxima - 1 == n)
                    return true;
            return false;
        }
        contar();
        if (n < 0 || n >= m_contagem->total)
            return false;
        if (n != m_proxima) {
            if (const auto* d = std::get_if<Contagem::Direta>(&m_contagem->recomeco)) {
                const int primeiro = n * d->registrosPorPagina;
                retomar(n, QVariant(primeiro), primeiro);
            } else {
                const QVector<Marco>& marcos =
                    std::get<Contagem::PorMarcos>(m_contagem->recomeco).marcos;
                auto it = std::upper_bound(marcos.begin(), marcos.end(), n,
                                           [](int p, const Marco& m) { return p < m.pagina; });
                const Marco& m = *(it - 1);
                if (n < m_proxima || m.pagina > m_proxima)
                    retomar(m.pagina, m.posicao, m.registro);
            }
        }
        while (proxima(pagina))
            if (m_proxima - 1 == n)
                return true;
        return false;
    }

    // --- Texts --------------------------------------------------------------------------

    QString codigos(QString t, int pagina, int total) const
    {
        t.replace(QStringLiteral("%p"), QString::number(pagina));
        t.replace(QStringLiteral("%P"), total < 0 ? QStringLiteral("…") : QString::number(total));
        t.replace(QStringLiteral("%d"), m_textoData);
        return t;
    }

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
    static bool cabeNumaLinha(const Preparado& p, const QString& texto, int larguraTwips)
    {
        if (texto.size() * p.maiorLargura <= larguraTwips)
            return !texto.contains(u'\n') && !texto.contains(u'\r');
        qreal x = 0;
        for (const QChar c : texto) {
            if (c.unicode() > 255 || c == u'\n' || c == u'\r')
                return false;
            x += (*p.avancos)[c.unicode()];
        }
        return x <= larguraTwips * 0.98;
    }

    // The text of an item that keeps its last line whole, shortened above that line
    // when it would run past the rectangle.
    QString comUltimaLinhaInteira(const ItemRelatorio& i, const QString& texto) const
    {
        if (texto.isEmpty())
            return texto;
        const Preparado& p = prep(i);
        const int larguraTwips = qMax(1, i.largura - 2 * i.recuo);
        const int alturaTwips = i.altura - 2 * i.recuo;
        // Most texts: each line narrower than the rectangle, all of them within its
        // height, known without shaping.
        const QStringList linhas = TextoDesenho(texto).split(u'\n');
        if (linhas.size() * qCeil(p.metricas.lineSpacing()) <= alturaTwips &&
            std::all_of(linhas.cbegin(), linhas.cend(),
                        [&](const QString& l) { return cabeNumaLinha(p, l, larguraTwips); }))
            return texto;
        return EncurtarAcimaDaUltimaLinha(texto, p.fonte, larguraTwips, alturaTwips);
    }

    int alturaTextoTwips(const ItemRelatorio& i, const QString& texto) const
    {
        if (texto.isEmpty())
            return 0;
        const Preparado& p = prep(i);
        const int larguraTwips = qMax(1, i.largura - 2 * i.recuo);
        // One line without measuring when even the widest glyphs would fit.
        if (cabeNumaLinha(p, texto, larguraTwips))
            return qCeil(p.metricas.height()) + 2 * i.recuo;
        const QRectF r = p.metricas.boundingRect(
            QRectF(0, 0, larguraTwips, 1e9), OpcoesTexto(i),
            QuebrarPalavrasLongas(TextoDesenho(texto), p.metricas, larguraTwips));
        return qCeil(r.height()) + 2 * i.recuo;
    }

    // --- Pages --------------------------------------------------------------------------

    void abrirPagina()
    {
        m_atual.conteudo = PaginaRelatorio();
        m_atual.yTwips = m_topoTwips;
        m_atual.vazia = true;
        colocarAqui(m_r.cabecalhoPagina, -1);
    }

    void fecharPagina()
    {
        m_atual.yTwips = m_limiteTwips;
        colocarAqui(m_r.rodapePagina, -1);
        if (contando())
            m_prontas.emplace_back(m_atual.numero, PaginaRelatorio());
        else
            m_prontas.emplace_back(m_atual.numero, std::move(m_atual.conteudo));
        m_atual.conteudo = PaginaRelatorio();
    }

    // `inteiro`: the page starts with the record now being placed.
    void novaPagina(bool inteiro = false)
    {
        fecharPagina();
        ++m_atual.numero;
        abrirPagina();
        if (inteiro && contando() && m_atual.numero - m_marcosNovos.last().pagina >= PassoMarcos)
            m_marcosNovos.append({m_atual.numero, m_posicaoAntes, m_registro});
    }

    QRect retangulo(const ItemRelatorio& i, int yTwips, int alturaTwips) const
    {
        return QRect(m_r.margemEsquerda + i.esquerda + m_r.deslocamento.x(),
                     yTwips + m_r.deslocamento.y(), i.largura, alturaTwips);
    }

    void acrescentar(const ItemColocado& c)
    {
        if (!contando())
            m_atual.conteudo.itens.append(c);
    }

    // Places a section at the current position without page checks.
    void colocarAqui(const SecaoRelatorio& s, int reg)
    {
        if (s.Vazia())
            return;
        if (!contando())
            for (const ItemRelatorio& i : s.itens)
                acrescentar({&i, &s, reg, retangulo(i, m_atual.yTwips + i.topo, i.altura),
                             valor(i, false)});
        m_atual.yTwips += s.altura;
    }

    // An item of a section being placed, with its text and height as grown.
    struct Pendente {
        const ItemRelatorio* i;
        QString texto;
        int alturaTwips;
    };
    // A row of the designed section grown by its tallest growing field.
    struct Crescimento {
        int fundoTwips;     // bottom of the designed row, from the section's top
        int acrescimoTwips; // how much taller it grew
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
        QVector<Crescimento> crescimentos;
        for (const ItemRelatorio& i : s.itens) {
            Pendente p{&i, QString(), i.altura};
            if (!contando() || i.cresce)
                p.texto = valor(i, registro);
            if (i.ultimaLinhaInteira && !i.cresce && !contando())
                p.texto = comUltimaLinhaInteira(i, p.texto);
            if (i.cresce) {
                const int hTwips = alturaTextoTwips(i, p.texto);
                if (hTwips > i.altura) {
                    const int fundoTwips = i.topo + i.altura;
                    bool achou = false;
                    for (Crescimento& c : crescimentos)
                        if (c.fundoTwips == fundoTwips) {
                            c.acrescimoTwips = qMax(c.acrescimoTwips, hTwips - i.altura);
                            achou = true;
                        }
                    if (!achou)
                        crescimentos.append({fundoTwips, hTwips - i.altura});
                    p.alturaTwips = hTwips;
                }
            }
            itens.append(p);
        }
        auto desvioTwips = [&](const ItemRelatorio& i) {
            int d = 0;
            for (const Crescimento& c : crescimentos)
                if (i.topo >= c.fundoTwips)
                    d += c.acrescimoTwips;
            return d;
        };
        int alturaTwips = s.altura;
        for (const Crescimento& c : crescimentos)
            alturaTwips += c.acrescimoTwips;

        // A section that fits a page goes whole onto the next one. One taller than any
        // page goes on over the next pages anyway: it starts here when its designed rows
        // fit, instead of leaving this page almost empty.
        const int paginaInteiraTwips = m_limiteTwips - m_topoTwips - m_r.cabecalhoPagina.altura;
        const bool partidaDeQualquerModo =
            !crescimentos.isEmpty() && alturaTwips > paginaInteiraTwips;
        if (m_atual.yTwips + alturaTwips > m_limiteTwips && !m_atual.vazia &&
            (!partidaDeQualquerModo || m_atual.yTwips + s.altura > m_limiteTwips))
            novaPagina(registro);
        if (m_atual.yTwips + alturaTwips > m_limiteTwips && !crescimentos.isEmpty()) {
            colocarPartido(s, reg, itens, desvioTwips);
            return;
        }
        if (!contando())
            for (const Pendente& p : itens)
                acrescentar(
                    {p.i, &s, reg,
                     retangulo(*p.i, m_atual.yTwips + p.i->topo + desvioTwips(*p.i), p.alturaTwips),
                     p.texto});
        m_atual.yTwips += alturaTwips;
        m_atual.vazia = false;
    }

    // A section taller than a whole page: its growing fields go on over the next
    // pages line by line, so no text is lost; the items below follow the last line.
    template <class D>
    void colocarPartido(const SecaoRelatorio& s, int reg, const QVector<Pendente>& itens,
                        D desvioTwips)
    {
        int fimTextoTwips = m_atual.yTwips; // bottom of the last piece, on the current page
        int deslocFimTwips = 0;             // bottom of the last grower as designed
        const int inicioTwips = m_atual.yTwips;
        QVector<ItemColocado> depois;
        // The items that head each continued piece, in their designed places and order.
        int topoRepetidosTwips = INT_MAX;
        int fundoRepetidosTwips = 0;
        for (const Pendente& p : itens)
            if (p.i->repeteNaContinuacao) {
                topoRepetidosTwips = qMin(topoRepetidosTwips, p.i->topo);
                fundoRepetidosTwips = qMax(fundoRepetidosTwips, p.i->topo + p.i->altura);
            }
        // A new page, headed by those items; where the text goes on.
        auto continuar = [&] {
            novaPagina();
            if (topoRepetidosTwips == INT_MAX)
                return m_atual.yTwips;
            for (const Pendente& p : itens)
                if (p.i->repeteNaContinuacao)
                    acrescentar({p.i, &s, reg,
                                 retangulo(*p.i, m_atual.yTwips + p.i->topo - topoRepetidosTwips,
                                           p.i->altura),
                                 p.texto});
            return m_atual.yTwips + fundoRepetidosTwips - topoRepetidosTwips +
                   EspacoAposRepetidosTwips;
        };
        for (const Pendente& p : itens) {
            const ItemRelatorio& i = *p.i;
            if (!i.cresce || p.alturaTwips <= i.altura) {
                if (desvioTwips(i) == 0)
                    acrescentar(
                        {&i, &s, reg, retangulo(i, inicioTwips + i.topo, i.altura), p.texto});
                continue;
            }
            // Lines of the growing text, cut where the page ends.
            // QTextLayout breaks lines only at the Unicode line separator.
            QString corrido = TextoDesenho(p.texto);
            corrido.replace(u'\n', QChar::LineSeparator);
            QTextLayout layout(corrido, prep(i).fonte);
            QTextOption op(Qt::Alignment(OpcoesTexto(i) & Qt::AlignHorizontal_Mask));
            op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(op);
            const QString texto = layout.text();
            const double entre = prep(i).metricas.lineSpacing();
            layout.beginLayout();
            int yTwips = inicioTwips + i.topo;
            int comecoPedaco = 0; // characters of the text
            int topoPedacoTwips = yTwips;
            int fimPedaco = 0;
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(i.largura);
                const int hTwips = qCeil(entre);
                if (yTwips + hTwips > m_limiteTwips && yTwips > topoPedacoTwips) {
                    acrescentar({&i, &s, reg,
                                 retangulo(i, topoPedacoTwips, yTwips - topoPedacoTwips),
                                 pedaco(texto, comecoPedaco, fimPedaco - comecoPedaco)});
                    yTwips = continuar();
                    topoPedacoTwips = yTwips;
                    comecoPedaco = l.textStart();
                }
                yTwips += hTwips;
                fimPedaco = l.textStart() + l.textLength();
            }
            layout.endLayout();
            acrescentar({&i, &s, reg, retangulo(i, topoPedacoTwips, yTwips - topoPedacoTwips),
                         pedaco(texto, comecoPedaco, -1)});
            fimTextoTwips = yTwips;
            deslocFimTwips = i.topo + i.altura;
        }
        // Items below the growing text keep their distance to its last line.
        int fundoTwips = fimTextoTwips;
        for (const Pendente& p : itens) {
            const ItemRelatorio& i = *p.i;
            if (i.cresce && p.alturaTwips > i.altura)
                continue;
            if (desvioTwips(i) == 0)
                continue;
            const int yTwips = fimTextoTwips + (i.topo - deslocFimTwips);
            depois.append({&i, &s, reg, retangulo(i, yTwips, i.altura), p.texto});
            fundoTwips = qMax(fundoTwips, yTwips + i.altura);
        }
        if (fundoTwips > m_limiteTwips && !depois.isEmpty()) {
            novaPagina();
            const int baseTwips = m_atual.yTwips - fimTextoTwips;
            for (ItemColocado& c : depois)
                c.retangulo.translate(0, baseTwips);
            fundoTwips += baseTwips;
        }
        for (const ItemColocado& c : depois)
            acrescentar(c);
        m_atual.yTwips = qMax(fundoTwips, fimTextoTwips + (s.altura - deslocFimTwips));
        m_atual.vazia = false;
    }

    static QString pedaco(const QString& texto, int inicio, int tamanho)
    {
        QString p = texto.mid(inicio, tamanho);
        p.replace(QChar::LineSeparator, u'\n');
        while (p.endsWith(u'\n'))
            p.chop(1);
        return p;
    }
};

PaginadorRelatorio::PaginadorRelatorio(const Relatorio& relatorio)
{
    relatorio.Validar();
    d = std::make_unique<Estado>(relatorio);
}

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
    return d->total();
}

bool PaginadorRelatorio::ContagemImediata() const
{
    return d->m_contagem || d->direta();
}

void PaginadorRelatorio::AdiarContagem()
{
    if (d->m_situacao == Estado::SituacaoContagem::Pendente)
        d->m_situacao = Estado::SituacaoContagem::Adiada;
}

std::shared_ptr<const PaginadorRelatorio::Contagem> PaginadorRelatorio::ResultadoContagem() const
{
    return d->m_contagem;
}

void PaginadorRelatorio::AdotarContagem(const std::shared_ptr<const Contagem>& contagem)
{
    if (!contagem || contagem->relatorio != &d->m_r)
        return;
    d->adotar(contagem);
}

bool PaginadorRelatorio::Proxima(PaginaRelatorio& pagina)
{
    if (d->m_situacao == Estado::SituacaoContagem::Pendente) {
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
    d->reiniciar();
}
