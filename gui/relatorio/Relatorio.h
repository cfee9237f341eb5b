#pragma once
// A small banded report: report header, page header, detail repeated per record,
// page footer, report footer. Positions and sizes are in twips (1440 per inch,
// 567 per cm). The page layout is computed apart from the drawing, so where each item
// lands can be checked without painting. Records are read from a source one at a time
// and pages are laid out one at a time (PaginadorRelatorio), so neither the rows nor
// the pages of a long report are held at once.

#include "Aparencia.h"
#include "modDados.h"
#include "modErros.h"

#include <QDate>
#include <QFontMetricsF>
#include <QList>
#include <QPageSize>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <stop_token>

// One item of a section.
struct ItemRelatorio {
    enum class Tipo {
        Rotulo, // fixed text; "%p" page number, "%P" number of pages, "%d" today's date
        Campo,  // the value of a record-set column
        Linha   // a horizontal rule filling its rectangle
    };

    Tipo tipo = Tipo::Rotulo;
    QString nome;
    QString texto; // the text of a label, the column name of a field
    // Twips, from the top-left corner of its section.
    int esquerda = 0;
    int topo = 0;
    int largura = 0;
    int altura = 0;
    QString fonte = FamiliaNorvelta;
    double tamanho = TamanhoNorvelta; // points
    bool negrito = false;
    bool italico = false;
    Qt::Alignment alinhamento = Qt::AlignLeft;
    QString formato;     // date format of a field ("dd/MM/yyyy"); empty: the value as text
    bool cresce = false; // grows downwards with its text, making its section taller
    bool codigos = true; // a label's "%p", "%P", "%d" are replaced (off for outside text)
    int recuo = 0;       // twips of inner margin: the text keeps off the rectangle's edges
    // A text taller than its rectangle keeps its last line whole (a label's CEP and
    // city): the lines above it are shortened instead ("…"). Not for growing items.
    bool ultimaLinhaInteira = false;
    // Shown again at the top of the next page above the rest of its section's growing
    // text, so the continued part is known (a listing's name).
    bool repeteNaContinuacao = false;

    static ItemRelatorio Rotulo(const QString& nome, const QString& texto, int esquerda, int topo,
                                int largura, int altura);
    static ItemRelatorio Campo(const QString& nome, const QString& coluna, int esquerda, int topo,
                               int largura, int altura);
    static ItemRelatorio Linha(const QString& nome, int esquerda, int topo, int largura,
                               int altura);
};

struct SecaoRelatorio {
    QString nome;
    int altura = 0; // twips
    QList<ItemRelatorio> itens;

    // The item of that name; throws ErroRelatorio when missing.
    ItemRelatorio& Item(const QString& nomeItem);
    const ItemRelatorio& Item(const QString& nomeItem) const;
    bool Vazia() const { return altura <= 0 && itens.isEmpty(); }
};

// An item put on a page: its rectangle on the paper (twips from the paper's edge,
// margins and offset included) and its final text.
struct ItemColocado {
    const ItemRelatorio* item = nullptr;
    const SecaoRelatorio* secao = nullptr;
    int registro = -1; // record of a detail item; -1 elsewhere
    QRect retangulo;
    QString texto;
};

struct PaginaRelatorio {
    QVector<ItemColocado> itens;
};

struct Paginacao {
    QSize papel; // twips
    QVector<PaginaRelatorio> paginas;

    int Paginas() const { return int(paginas.size()); }
    // Every placement of the named item, in page order.
    QVector<ItemColocado> Itens(const QString& nomeItem) const;
    // Placements of the named item on one page (0-based).
    QVector<ItemColocado> Itens(const QString& nomeItem, int pagina) const;
    // The page (0-based) that holds the named item of a record; -1 when not placed.
    int PaginaDoRegistro(const QString& nomeItem, int registro) const;
};

// Reads a report's records in order and can go back to a position it gave.
class LeitorRelatorio
{
public:
    virtual ~LeitorRelatorio() = default;
    // Where the next record is read from; Retomar goes back there.
    virtual QVariant Posicao() const = 0;
    // A value from Posicao, a null QVariant (the first record) or an int (that record
    // number, 0-based).
    virtual void Retomar(const QVariant& posicao) = 0;
    // The next record's fields in the source's column order; false after the last.
    virtual bool Proximo(QVector<QVariant>& campos) = 0;
};

// Where a report's records come from: each layout opens its own reader, the preview's
// count in a worker thread, so `abrir` and its readers must not share unguarded state.
struct FonteRelatorio {
    QStringList colunas;
    std::function<std::unique_ptr<LeitorRelatorio>()> abrir;
    std::function<int()> contar; // number of records; may be empty

    // A source over the rows of a record set (held, shared, in memory).
    static FonteRelatorio DeRegistros(const RecordSet& dados);
};

class Relatorio
{
public:
    Relatorio();

    QString titulo; // caption of the preview window
    SecaoRelatorio cabecalhoRelatorio;
    SecaoRelatorio cabecalhoPagina;
    SecaoRelatorio detalhe;
    SecaoRelatorio rodapePagina;
    SecaoRelatorio rodapeRelatorio;

    // Twips, from the paper's edges.
    int margemEsquerda = 0;
    int margemSuperior = 0;
    int margemDireita = 0;
    int margemInferior = 0;
    int largura = 0; // twips: width of the report's content
    QPageSize papel{QPageSize::A4};
    QPoint deslocamento;     // twips the whole page shifts (printer feed correction)
    QDate dataEmissao;       // "%d"; today when null
    QString fonteSubstituta; // when set, every item is drawn in this family

    void DefinirDados(const RecordSet& dados) { m_fonte = FonteRelatorio::DeRegistros(dados); }
    void DefinirFonte(FonteRelatorio fonte) { m_fonte = std::move(fonte); }
    const FonteRelatorio& Fonte() const { return m_fonte; }

    // The five sections, in the order they are laid out on a page.
    QList<const SecaoRelatorio*> Secoes() const;
    // Paper size in twips (portrait).
    QSize TamanhoPapel() const;

    // Checks the design against the paper and the data; throws ErroRelatorio.
    void Validar() const;
    // Lays out every page at once (small reports, checks). The result points into this
    // report's sections: it stays valid as long as the report lives unchanged, so a
    // temporary report cannot be paged.
    Paginacao Paginar() const&;
    Paginacao Paginar() const&& = delete;

private:
    FonteRelatorio m_fonte;
};

// Lays a report out one page at a time. The number of pages ("%P") is counted first
// by a pass that keeps no page; restart points noted on the way let any page be laid
// out again without starting over. The report must outlive the paginator. One
// paginator is used by one thread at a time; several may lay out one report at once.
class PaginadorRelatorio
{
public:
    // Validates the report (throws ErroRelatorio).
    explicit PaginadorRelatorio(const Relatorio& relatorio);
    // Its pages would point into a report about to go.
    explicit PaginadorRelatorio(const Relatorio&& relatorio) = delete;
    ~PaginadorRelatorio();
    PaginadorRelatorio(const PaginadorRelatorio&) = delete;
    PaginadorRelatorio& operator=(const PaginadorRelatorio&) = delete;

    // The number of pages; counted once.
    int Contar();
    // The same, given up (returning -1, nothing counted) once `parar` asks for it.
    int Contar(std::stop_token parar);
    // The number of pages, -1 while not counted.
    int Total() const;
    // True when Contar needs no layout pass (fixed-height records, or counted already).
    bool ContagemImediata() const;
    // Until AdotarContagem, pages are laid out in order without the count, "%P" shown as
    // "…": the count runs elsewhere meanwhile.
    void AdiarContagem();
    // What the count found (the total and the restart points), for another paginator of
    // the same report, in any thread; null before the count.
    struct Contagem;
    std::shared_ptr<const Contagem> ResultadoContagem() const;
    void AdotarContagem(const std::shared_ptr<const Contagem>& contagem);
    // The next page in order, from the first; false after the last.
    bool Proxima(PaginaRelatorio& pagina);
    // Page n (0-based); false when there is no such page.
    bool Pagina(int n, PaginaRelatorio& pagina);
    // The next call of Proxima gives the first page again.
    void Reiniciar();

private:
    struct Estado;
    std::unique_ptr<Estado> d;
};

// 1 pt = 20 twips; fonts are sized in twips so the drawing scale is the device's only.
QFont FonteItem(const ItemRelatorio& item, const QString& fonteSubstituta);
// Text as drawn: CR-LF and lone CR become LF.
QString TextoDesenho(const QString& texto);
// Words wider than `largura` (an e-mail, a web address) get break opportunities where
// the line ends, so they wrap instead of running past their field.
QString QuebrarPalavrasLongas(const QString& texto, const QFontMetricsF& metricas, qreal largura);
// `texto` (lines parted by CR-LF or LF) shortened so that, wrapped at `largura`, it is
// no taller than `altura`, its last line whole: the lines above it lose words from the
// longest one up, each cut line ending with "…", and one that cannot keep even a line
// goes. Unchanged when it fits, when it has a single line, or when not even its last
// line fits.
QString EncurtarAcimaDaUltimaLinha(const QString& texto, const QFont& fonte, qreal largura,
                                   qreal altura);
// Drawing flags of an item's text.
int OpcoesTexto(const ItemRelatorio& item);
