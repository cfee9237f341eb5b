#include "Relatorio.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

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

ItemRelatorio& SecaoRelatorio::Item(const QString& nomeItem)
{
    for (ItemRelatorio& i : itens)
        if (i.nome == nomeItem)
            return i;
    throw ErroRelatorio(QStringLiteral("Item inexistente no relatório: ") + nomeItem);
}

const ItemRelatorio& SecaoRelatorio::Item(const QString& nomeItem) const
{
    return const_cast<SecaoRelatorio*>(this)->Item(nomeItem);
}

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
    if (pagina < 0 || pagina >= paginas.size())
        return r;
    for (const ItemColocado& c : paginas[pagina].itens)
        if (c.item->nome == nomeItem)
            r.append(c);
    return r;
}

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
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

int OpcoesTexto(const ItemRelatorio& item)
{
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

QSize Relatorio::TamanhoPapel() const
{
    const QSizeF mm = papel.size(QPageSize::Millimeter);
    return QSize(qRound(mm.width() * 1440.0 / 25.4), qRound(mm.height() * 1440.0 / 25.4));
}

namespace
{

QList<const SecaoRelatorio*> secoes(const Relatorio& r)
{
    return {&r.cabecalhoRelatorio, &r.cabecalhoPagina, &r.detalhe, &r.rodapePagina,
            &r.rodapeRelatorio};
}

// What Paginar needs per item, prepared once.
struct Preparado {
    int coluna = -1;
    QFont fonte;
    QFontMetricsF metricas{QFont()};
};

class Paginador
{
public:
    Paginador(const Relatorio& r) : m_r(r), m_papel(r.TamanhoPapel())
    {
        m_hoje = r.dataEmissao.isValid() ? r.dataEmissao : QDate::currentDate();
        m_textoData = QLocale::system().toString(m_hoje, QLocale::ShortFormat);
        for (const SecaoRelatorio* s : secoes(r))
            for (const ItemRelatorio& i : s->itens) {
                Preparado p;
                if (i.tipo == ItemRelatorio::Tipo::Campo) {
                    const QStringList& cols = r.Dados().Colunas();
                    for (int c = 0; c < cols.size(); ++c)
                        if (cols[c].compare(i.texto, Qt::CaseInsensitive) == 0) {
                            p.coluna = c;
                            break;
                        }
                }
                p.fonte = FonteItem(i, r.fonteSubstituta);
                p.metricas = QFontMetricsF(p.fonte);
                m_prep.insert(&i, p);
            }
        m_topo = r.margemSuperior;
        m_limite = m_papel.height() - r.margemInferior - r.rodapePagina.altura;
    }

    Paginacao Executar()
    {
        m_pg.papel = m_papel;
        RecordSet dados = m_r.Dados();
        dados.MoveFirst();
        novaPagina();
        colocar(m_r.cabecalhoRelatorio, -1, nullptr);
        for (int reg = 0; !dados.Eof(); ++reg, dados.MoveNext())
            colocar(m_r.detalhe, reg, &dados);
        colocar(m_r.rodapeRelatorio, -1, nullptr);

        // Footers and the page codes once the number of pages is known.
        const int total = m_pg.Paginas();
        for (int p = 0; p < total; ++p) {
            m_pagina = p;
            m_y = m_limite;
            colocarAqui(m_r.rodapePagina, -1, nullptr);
            for (ItemColocado& c : m_pg.paginas[p].itens)
                if (c.item->tipo == ItemRelatorio::Tipo::Rotulo && c.item->codigos &&
                    c.texto.contains(u'%'))
                    c.texto = codigos(c.texto, p + 1, total);
        }
        return std::move(m_pg);
    }

private:
    QString codigos(QString t, int pagina, int total) const
    {
        t.replace(QStringLiteral("%p"), QString::number(pagina));
        t.replace(QStringLiteral("%P"), QString::number(total));
        t.replace(QStringLiteral("%d"), m_textoData);
        return t;
    }

    QString valor(const ItemRelatorio& i, const RecordSet* dados) const
    {
        if (i.tipo == ItemRelatorio::Tipo::Rotulo)
            return i.texto;
        if (i.tipo == ItemRelatorio::Tipo::Linha || !dados)
            return QString();
        const QVariant v = dados->Campo(m_prep[&i].coluna);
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

    int alturaTexto(const ItemRelatorio& i, const QString& texto) const
    {
        if (texto.isEmpty())
            return 0;
        const QRectF r = m_prep[&i].metricas.boundingRect(QRectF(0, 0, i.largura, 1e9),
                                                          OpcoesTexto(i), TextoDesenho(texto));
        return qCeil(r.height());
    }

    void novaPagina()
    {
        m_pg.paginas.append(PaginaRelatorio());
        m_pagina = m_pg.Paginas() - 1;
        m_y = m_topo;
        m_vazia = true;
        colocarAqui(m_r.cabecalhoPagina, -1, nullptr);
    }

    QRect retangulo(const ItemRelatorio& i, int y, int altura) const
    {
        return QRect(m_r.margemEsquerda + i.esquerda + m_r.deslocamento.x(),
                     y + m_r.deslocamento.y(), i.largura, altura);
    }

    // Places a section at the current position without page checks.
    void colocarAqui(const SecaoRelatorio& s, int reg, const RecordSet* dados)
    {
        if (s.Vazia())
            return;
        QVector<ItemColocado>& destino = m_pg.paginas[m_pagina].itens;
        for (const ItemRelatorio& i : s.itens)
            destino.append({&i, &s, reg, retangulo(i, m_y + i.topo, i.altura), valor(i, dados)});
        m_y += s.altura;
    }

    // Places a section, keeping it whole on one page; a growing field pushes the
    // items below it down and the section grows by as much.
    void colocar(const SecaoRelatorio& s, int reg, const RecordSet* dados)
    {
        if (s.Vazia())
            return;
        struct Pendente {
            const ItemRelatorio* i;
            QString texto;
            int altura;
        };
        QVector<Pendente> itens;
        itens.reserve(s.itens.size());
        QVector<QPair<int, int>> crescimentos; // bottom of the designed item, growth
        for (const ItemRelatorio& i : s.itens) {
            Pendente p{&i, valor(i, dados), i.altura};
            if (i.cresce) {
                const int h = alturaTexto(i, p.texto);
                if (h > i.altura) {
                    crescimentos.append({i.topo + i.altura, h - i.altura});
                    p.altura = h;
                }
            }
            itens.append(p);
        }
        auto desvio = [&](const ItemRelatorio& i) {
            int d = 0;
            for (const auto& c : crescimentos)
                if (i.topo >= c.first)
                    d = qMax(d, c.second);
            return d;
        };
        int altura = s.altura;
        for (const auto& c : crescimentos)
            altura = qMax(altura, s.altura + c.second);

        if (m_y + altura > m_limite && !m_vazia)
            novaPagina();
        if (m_y + altura > m_limite && !crescimentos.isEmpty()) {
            colocarPartido(s, reg, itens.constData(), int(itens.size()), desvio);
            return;
        }
        QVector<ItemColocado>& destino = m_pg.paginas[m_pagina].itens;
        for (const Pendente& p : itens)
            destino.append(
                {p.i, &s, reg, retangulo(*p.i, m_y + p.i->topo + desvio(*p.i), p.altura), p.texto});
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
        const int inicio = m_y;
        QVector<ItemColocado> depois;
        for (int k = 0; k < n; ++k) {
            const ItemRelatorio& i = *itens[k].i;
            if (!i.cresce || itens[k].altura <= i.altura) {
                if (desvio(i) == 0)
                    m_pg.paginas[m_pagina].itens.append(
                        {&i, &s, reg, retangulo(i, inicio + i.topo, i.altura), itens[k].texto});
                continue;
            }
            // Lines of the growing text, cut where the page ends.
            // QTextLayout breaks lines only at the Unicode line separator.
            QString corrido = TextoDesenho(itens[k].texto);
            corrido.replace(u'\n', QChar::LineSeparator);
            QTextLayout layout(corrido, m_prep[&i].fonte);
            QTextOption op(Qt::Alignment(OpcoesTexto(i) & Qt::AlignHorizontal_Mask));
            op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(op);
            const QString texto = layout.text();
            const double entre = m_prep[&i].metricas.lineSpacing();
            layout.beginLayout();
            int y = inicio + i.topo;
            int comecoPedaco = 0;
            int topoPedaco = y;
            int fimPedaco = 0;
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(i.largura);
                const int h = qCeil(entre);
                if (y + h > m_limite && y > topoPedaco) {
                    m_pg.paginas[m_pagina].itens.append(
                        {&i, &s, reg, retangulo(i, topoPedaco, y - topoPedaco),
                         pedaco(texto, comecoPedaco, fimPedaco - comecoPedaco)});
                    novaPagina();
                    y = m_y;
                    topoPedaco = y;
                    comecoPedaco = l.textStart();
                }
                y += h;
                fimPedaco = l.textStart() + l.textLength();
            }
            layout.endLayout();
            m_pg.paginas[m_pagina].itens.append({&i, &s, reg,
                                                 retangulo(i, topoPedaco, y - topoPedaco),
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
            const int y = fimTexto + (i.topo - deslocFim);
            depois.append({&i, &s, reg, retangulo(i, y, i.altura), itens[k].texto});
            fundo = qMax(fundo, y + i.altura);
        }
        if (fundo > m_limite && !depois.isEmpty()) {
            novaPagina();
            const int base = m_y - fimTexto;
            for (ItemColocado& c : depois)
                c.retangulo.translate(0, base);
            fundo += base;
        }
        m_pg.paginas[m_pagina].itens += depois;
        m_y = qMax(fundo, fimTexto + (s.altura - deslocFim));
        m_vazia = false;
    }

    static QString pedaco(const QString& texto, int inicio, int tamanho)
    {
        QString p = texto.mid(inicio, tamanho);
        p.replace(QChar::LineSeparator, u'\n');
        while (p.endsWith(u'\n'))
            p.chop(1);
        return p;
    }

    const Relatorio& m_r;
    QSize m_papel;
    QDate m_hoje;
    QString m_textoData;
    QHash<const ItemRelatorio*, Preparado> m_prep;
    Paginacao m_pg;
    int m_pagina = 0;
    int m_y = 0;
    int m_topo = 0;
    int m_limite = 0;
    bool m_vazia = true;
};

} // namespace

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
            if (i.topo + i.altura > s->altura && !i.cresce)
                throw ErroRelatorio(QStringLiteral("Item além da altura da seção: ") + i.nome);
            if (i.tipo == ItemRelatorio::Tipo::Campo && s != &detalhe)
                throw ErroRelatorio(QStringLiteral("Campo fora do detalhe: ") + i.nome);
            if (i.tipo == ItemRelatorio::Tipo::Campo &&
                !m_dados.Colunas().contains(i.texto, Qt::CaseInsensitive))
                throw ErroRelatorio(QStringLiteral("Coluna inexistente nos dados: ") + i.texto);
        }
    }
    const int util =
        p.height() - margemSuperior - margemInferior - cabecalhoPagina.altura - rodapePagina.altura;
    if (util <= 0)
        throw ErroRelatorio(QStringLiteral("Cabeçalho e rodapé não deixam espaço na página."));
    for (const SecaoRelatorio* s : {&cabecalhoRelatorio, &detalhe, &rodapeRelatorio})
        if (s->altura > util)
            throw ErroRelatorio(QStringLiteral("Seção mais alta que a página: ") + s->nome);
}

Paginacao Relatorio::Paginar() const
{
    Validar();
    return Paginador(*this).Executar();
}
