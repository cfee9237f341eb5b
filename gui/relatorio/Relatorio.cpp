/*
 * Defines banded reports, checks them against the paper and collects their pages, with text
 * helpers for measuring and shortening item text. Sizes are in 1/1440 inch, the unit TamanhoPapel
 * converts the paper to. DeRegistros turns a record set into a source whose readers supply rows
 * one by one, Validar checks the sections and their columns, and Paginar gathers the pages
 * PaginadorRelatorio yields. The text helpers depend on one another: height, line count and
 * shortened text agree only while they use the same font settings and the same breaking of long
 * words.
 */
#include "Relatorio.h"

#include <QTextLayout>
#include <QtMath>

#include <numeric>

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

ItemRelatorio ItemRelatorio::Campo(const QString& nome, const QString& coluna, int esquerda,
                                   int topo, int largura, int altura)
{
    // For a field, texto holds the column name instead of text to print; Validar looks it up among
    // the source's columns.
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

// The first item with this name wins, and a missing one throws, so callers need no null check. The
// reference points into itens and may dangle once that list changes.
ItemRelatorio& SecaoRelatorio::Item(const QString& nomeItem)
{
    for (ItemRelatorio& i : itens)
        if (i.nome == nomeItem)
            return i;
    throw ErroRelatorio(QStringLiteral("Item inexistente no relatório: ") + nomeItem);
}

const ItemRelatorio& SecaoRelatorio::Item(const QString& nomeItem) const
{
    // The cast is sound because the other overload only searches and writes nothing.
    return const_cast<SecaoRelatorio*>(this)->Item(nomeItem);
}

// Results come in page order, and within a page in the order of its item list.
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
    // Pages count from zero; an index out of range gives an empty list, not an error.
    if (pagina < 0 || pagina >= paginas.size())
        return r;
    for (const ItemColocado& c : paginas[pagina].itens)
        if (c.item->nome == nomeItem)
            r.append(c);
    return r;
}

// When a record's item appears on several pages, the first one is returned; -1 means it was placed
// on none.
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
    // One point is 20 units of 1/1440 inch, so a 10 point font becomes 200 pixels. The minimum of
    // 1 is there because Qt rejects a pixel size of zero or less.
    f.setPixelSize(qMax(1, qRound(item.tamanho * 20.0)));
    f.setBold(item.negrito);
    f.setItalic(item.italico);
    // Metrics must not depend on the device's resolution: measured once, drawn anywhere.
    f.setHintingPreference(QFont::PreferNoHinting);
    // QuebrarPalavrasLongas adds up the widths of single characters, which kerning between pairs
    // would make differ from the width of the whole word.
    f.setKerning(false);
    return f;
}

QString TextoDesenho(const QString& texto)
{
    if (!texto.contains(u'\r'))
        return texto;
    QString t = texto;
    // The pair goes first; otherwise "\r\n" would turn into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// Word wrap cannot split a word wider than the line, so such words get zero-width spaces where
// they must break. Text without such a word comes back unchanged.
QString QuebrarPalavrasLongas(const QString& texto, const QFontMetricsF& metricas, qreal largura)
{
    const qreal maior = metricas.maxWidth();
    // A word of up to this many characters fits without being measured: with a width of 1000 and a
    // widest character of 300, that is 3. When the font reports no maximum, 0 makes every word be
    // measured.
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
            // Nothing is copied until the first word that is too wide; from then on r must receive
            // every word and separator.
            if (r.isEmpty())
                r = texto.left(i);
            qreal x = 0;
            for (const QChar c : palavra) {
                const qreal w = metricas.horizontalAdvance(c);
                // With a width of 100 and characters of 40, the break falls before the third, as
                // 120 would not fit. The test on x lets a character wider than the line stand
                // alone without a break before it.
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
        if (!r.isEmpty() && j < n)
            r += texto.at(j);
        i = j + 1;
    }
    return r.isEmpty() ? texto : r;
}

namespace
{

// The huge height leaves only the width to limit the text, so the result is the full wrapped
// height.
qreal alturaTexto(const QString& texto, const QFontMetricsF& metricas, qreal largura)
{
    return metricas
        .boundingRect(QRectF(0, 0, largura, 1e9), Qt::AlignLeft | Qt::TextWordWrap,
                      QuebrarPalavrasLongas(texto, metricas, largura))
        .height();
}

// The first `linhas` lines of one paragraph wrapped at `largura`, the last of them
// ending in "…" when words were left out.
QString primeirasLinhas(const QString& paragrafo, const QFont& fonte, const QFontMetricsF& metricas,
                        qreal largura, int linhas)
{
    const QString quebrado = QuebrarPalavrasLongas(paragrafo, metricas, largura);
    QTextLayout layout(quebrado, fonte);
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opcao);
    layout.beginLayout();
    int inicioUltima = 0;
    int total = 0;
    // The loop goes through the whole paragraph even after enough lines, since total must show
    // whether anything is left out. For 2 lines wanted out of 5, inicioUltima stays at the start
    // of the second.
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(largura);
        if (total < linhas)
            inicioUltima = l.textStart();
        ++total;
    }
    layout.endLayout();
    if (total <= linhas)
        return paragrafo;
    // All the text from the last kept line onwards goes to elidedText, so that line is filled as
    // far as the width allows before the cut.
    QString resto = quebrado.mid(inicioUltima).trimmed();
    resto.remove(QChar(0x200B));
    QString corte = metricas.elidedText(resto, Qt::ElideRight, largura);
    if (corte.endsWith(QChar(0x2026))) {
        // Between words where the line holds more than one, so no word shows half, and
        // no dash or comma left hanging before the mark.
        QString mantido = corte.chopped(1);
        // The character at mantido.size() is the first one dropped; a space there means the cut
        // fell at the end of a word. "Rua das Flores" cut to "Rua das Fl" has an "o" there, so it
        // goes back to the last space and becomes "Rua das…". A single word with no space stays
        // cut inside.
        const bool palavraInteira =
            resto.size() > mantido.size() && resto.at(mantido.size()).isSpace();
        const qsizetype espaco = mantido.lastIndexOf(u' ');
        if (!palavraInteira && espaco > 0)
            mantido.truncate(espaco);
        while (!mantido.isEmpty() &&
               (mantido.back().isSpace() || mantido.back() == u'-' || mantido.back() == u','))
            mantido.chop(1);
        corte = mantido + QChar(0x2026);
    }
    QString antes = quebrado.left(inicioUltima);
    antes.remove(QChar(0x200B));
    return antes + corte;
}

} // namespace

// Shortens the paragraphs above the last one until the text fits in altura, keeping the last
// paragraph whole. The text returns untouched when it already fits, has a single paragraph, or its
// last paragraph alone is too tall.
QString EncurtarAcimaDaUltimaLinha(const QString& texto, const QFont& fonte, qreal largura,
                                   qreal altura)
{
    const QFontMetricsF metricas(fonte);
    const QString corrido = TextoDesenho(texto);
    if (alturaTexto(corrido, metricas, largura) <= altura)
        return texto;
    QStringList acima = corrido.split(u'\n');
    if (acima.size() < 2)
        return texto;
    const QString ultima = acima.takeLast();
    // Lines are laid out on whole units: each one takes its spacing rounded up.
    const qreal entre = qCeil(metricas.lineSpacing());
    const qreal altUltima = alturaTexto(ultima, metricas, largura);
    if (altUltima > altura)
        return texto;
    // Lines of each paragraph above as wrapped, then fewer from the longest one until
    // all fit in the room above the last line.
    QList<int> linhas;
    // The measured height lacks the leading after the last line, so it is added back before
    // dividing. With a spacing of 240 and a leading of 10, three lines measure 710, and 720 / 240
    // gives 3. An empty paragraph still counts as one line.
    for (const QString& p : acima)
        linhas << qMax(1, qRound((alturaTexto(p, metricas, largura) + metricas.leading()) / entre));
    const int cabem = int((altura - altUltima) / entre);
    auto montar = [&] {
        QStringList partes;
        for (int k = 0; k < acima.size(); ++k)
            if (linhas[k] > 0)
                partes << primeirasLinhas(acima[k], fonte, metricas, largura, linhas[k]);
        partes << ultima;
        return partes.join(QStringLiteral("\r\n"));
    };
    auto soma = [&] { return std::accumulate(linhas.cbegin(), linhas.cend(), 0); };
    for (;;) {
        // The line count is a cheap estimate; the rebuilt text is then measured, and if it is
        // still too tall another line is taken. With no lines left above, only the last paragraph
        // remains, already known to fit.
        if (soma() <= cabem) {
            const QString r = montar();
            if (soma() == 0 || alturaTexto(TextoDesenho(r), metricas, largura) <= altura)
                return r;
        }
        // The longest paragraph gives a line; among equals the lower one (the address
        // before the name). A paragraph down to no line is left out, the lowest first.
        int k = -1;
        // Counts of 2, 3, 3 become 2, 3, 2: the >= lets the later of two equals win.
        for (int j = 0; j < linhas.size(); ++j)
            if (linhas[j] > 1 && (k < 0 || linhas[j] >= linhas[k]))
                k = j;
        if (k < 0)
            for (int j = int(linhas.size()) - 1; j >= 0 && k < 0; --j)
                if (linhas[j] > 0)
                    k = j;
        if (k < 0)
            return ultima;
        // Each pass lowers the total by one, which guarantees that the loop ends.
        --linhas[k];
    }
}

int OpcoesTexto(const ItemRelatorio& item)
{
    // Only the horizontal part of the item's alignment counts; text starts at the top and wraps by
    // words, as alturaTexto measures it.
    Qt::Alignment h = item.alinhamento & Qt::AlignHorizontal_Mask;
    if (!h)
        h = Qt::AlignLeft;
    return int(h) | Qt::AlignTop | Qt::TextWordWrap;
}

Relatorio::Relatorio()
{
    cabecalhoRelatorio.nome = QStringLiteral("CabecalhoRelatorio");
    cabecalhoPagina.nome = QStringLiteral("CabecalhoPagina");
    detalhe.nome = QStringLiteral("Detalhe");
    rodapePagina.nome = QStringLiteral("RodapePagina");
    rodapeRelatorio.nome = QStringLiteral("RodapeRelatorio");
}

QList<const SecaoRelatorio*> Relatorio::Secoes() const
{
    // These point to the report's own members, so they are valid only while it lives; Validar also
    // compares them by address to recognise detalhe.
    return {&cabecalhoRelatorio, &cabecalhoPagina, &detalhe, &rodapePagina, &rodapeRelatorio};
}

QSize Relatorio::TamanhoPapel() const
{
    const QSizeF mm = papel.size(QPageSize::Millimeter);
    // A4, 210 by 297 mm, gives 11906 by 16838.
    return QSize(qRound(mm.width() * 1440.0 / 25.4), qRound(mm.height() * 1440.0 / 25.4));
}

namespace
{

// Each reader keeps its own position over rows it shares with others. m_atual is the index of the
// next row to deliver, so a saved Posicao resumes just after the last row read.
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
        // A null position restarts at the first row. Others are clamped: with 3 rows, 7 becomes 3,
        // the end, where Proximo returns false.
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

FonteRelatorio FonteRelatorio::DeRegistros(const RecordSet& dados)
{
    auto linhas = std::make_shared<QVector<QVector<QVariant>>>();
    // Walking the records moves the cursor and dados is const, so a copy is walked.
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
    // The rows are read-only from here on. Both lambdas share ownership, so the rows outlive this
    // call and last as long as the source or any open reader.
    std::shared_ptr<const QVector<QVector<QVariant>>> partilhadas = linhas;
    f.abrir = [partilhadas] { return std::make_unique<LeitorRegistros>(partilhadas); };
    f.contar = [partilhadas] { return int(partilhadas->size()); };
    return f;
}

// Throws at the first rule broken, so one call reports a single problem.
void Relatorio::Validar() const
{
    const QSize p = TamanhoPapel();
    if (margemEsquerda < 0 || margemDireita < 0 || margemSuperior < 0 || margemInferior < 0)
        throw ErroRelatorio(QStringLiteral("Margem negativa."));
    // On A4 with side margins of 1000 each, largura can be at most 9906.
    if (largura <= 0 || margemEsquerda + largura + margemDireita > p.width())
        throw ErroRelatorio(QStringLiteral("A largura do relatório não cabe no papel."));
    for (const SecaoRelatorio* s : Secoes()) {
        if (s->altura < 0)
            throw ErroRelatorio(QStringLiteral("Seção de altura negativa: ") + s->nome);
        for (const ItemRelatorio& i : s->itens) {
            if (i.esquerda < 0 || i.topo < 0 || i.largura < 0 || i.altura < 0)
                throw ErroRelatorio(QStringLiteral("Item fora da seção: ") + i.nome);
            if (i.esquerda + i.largura > largura)
                throw ErroRelatorio(QStringLiteral("Item além da largura do relatório: ") + i.nome);
            // Only items with cresce set may reach below the declared height of their section.
            if (i.topo + i.altura > s->altura && !i.cresce)
                throw ErroRelatorio(QStringLiteral("Item além da altura da seção: ") + i.nome);
            if (i.tipo == ItemRelatorio::Tipo::Campo && s != &detalhe)
                throw ErroRelatorio(QStringLiteral("Campo fora do detalhe: ") + i.nome);
            if (i.tipo == ItemRelatorio::Tipo::Campo &&
                !m_fonte.colunas.contains(i.texto, Qt::CaseInsensitive))
                throw ErroRelatorio(QStringLiteral("Coluna inexistente nos dados: ") + i.texto);
        }
    }
    // Height left for the other sections on a page with header and footer: 16838 less two margins
    // of 1000, a header of 800 and a footer of 400 leaves 13638.
    const int util =
        p.height() - margemSuperior - margemInferior - cabecalhoPagina.altura - rodapePagina.altura;
    if (util <= 0)
        throw ErroRelatorio(QStringLiteral("Cabeçalho e rodapé não deixam espaço na página."));
    // Page header and footer are absent here because util already has them subtracted.
    for (const SecaoRelatorio* s : {&cabecalhoRelatorio, &detalhe, &rodapeRelatorio})
        if (s->altura > util)
            throw ErroRelatorio(QStringLiteral("Seção mais alta que a página: ") + s->nome);
}

Paginacao Relatorio::Paginar() const&
{
    PaginadorRelatorio p(*this);
    Paginacao pg;
    pg.papel = TamanhoPapel();
    PaginaRelatorio pagina;
    // The same object is moved from and passed in again, so Proxima must not rely on what it held
    // before.
    while (p.Proxima(pagina))
        pg.paginas.append(std::move(pagina));
    return pg;
}
