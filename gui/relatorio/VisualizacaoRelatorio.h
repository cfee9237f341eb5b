#pragma once
// The preview of a report: page turning, zoom, printing and "Salvar PDF". A page is
// laid out and drawn only when it comes into view, and the last few drawn are kept, so
// a report of any length opens at once in little memory. A report whose pages take a
// while to count (growing fields) is counted in a worker thread on its own reader:
// meanwhile the first page shows with its total as "…", and printing waits for the
// count. It owns its report, so it outlives the window that opened it.

#include "Relatorio.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QDialog>
#include <QImage>
#include <QPrinter>
#include <memory>
#include <thread>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

// The pages one under the other, drawn on demand.
class VistaPaginas : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class Ajuste { Largura, Pagina, Livre };

    VistaPaginas(const Relatorio& relatorio, PaginadorRelatorio& paginador, int paginas,
                 QWidget* parent = nullptr);

    int Paginas() const { return m_paginas; }
    // A new number of pages (the count came): the pages drawn go, their totals changed.
    void DefinirPaginas(int paginas);
    int PaginaAtual() const; // 0-based: the page at the top of the view
    double Zoom() const { return m_zoom; }
    void DefinirZoom(double zoom); // 1.0: the paper's size at 96 dpi
    void DefinirAjuste(Ajuste ajuste);
    void IrPara(int pagina);
    // Pages drawn so far (kept or not), for the curious and for checks.
    int PaginasDesenhadas() const { return m_desenhadas; }
    // The text of the page in view (TextoDaPagina), for a screen reader. While the
    // paginator is busy, the last one read (or nothing).
    QString TextoPaginaAtual();
    // While suspended only pages already drawn are shown: the paginator is in use.
    void Suspender(bool suspensa)
    {
        m_suspensa = suspensa;
        if (!suspensa)
            viewport()->update();
    }

signals:
    void PaginaMudou(int pagina);
    void ZoomMudou(double zoom);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSize tamanhoPagina() const; // device-independent pixels at the zoom
    int passo() const { return tamanhoPagina().height() + Espaco; }
    void atualizarBarras();
    void aplicarAjuste();
    void trocarZoom(double zoom);
    QImage imagem(int pagina);

    static constexpr int Espaco = 12;
    const Relatorio& m_relatorio;
    PaginadorRelatorio& m_paginador;
    int m_paginas;
    double m_zoom = 1.0;
    Ajuste m_ajuste = Ajuste::Largura;
    QCache<int, QImage> m_imagens; // cost in KB
    bool m_lendo = false;
    bool m_suspensa = false;
    int m_desenhadas = 0;
    int m_ultimaAvisada = -1;
    int m_paginaTexto = -1; // the page m_texto is of
    QString m_texto;
};

class VisualizacaoRelatorio : public QDialog
{
    Q_OBJECT
public:
    // Validates the report and starts counting its pages (throws ErroRelatorio, or the
    // error of a count that fails at once, before anything is shown).
    explicit VisualizacaoRelatorio(std::shared_ptr<const Relatorio> relatorio,
                                   QWidget* parent = nullptr);
    ~VisualizacaoRelatorio() override;

    const Relatorio& relatorio() const { return *m_relatorio; }
    // The number of pages; -1 while they are being counted.
    int Paginas() const { return m_paginas; }
    bool Contando() const { return m_paginas < 0; }
    // Waits for the count; false when it failed (the preview is closing then).
    bool AguardarContagem();
    // Every page laid out at once: meant for checks on small reports.
    Paginacao paginacao() const { return m_relatorio->Paginar(); }
    VistaPaginas* Vista() const { return m_vista; }
    QPrinter* printer() { return &m_impressora; }
    QAction* acaoSalvarPdf() const { return m_salvarPdf; }
    // The toolbar's print button.
    QAction* acaoImprimir() const { return m_imprimir; }

    // Opens maximised, in front, without waiting.
    void Mostrar();

public slots:
    void SalvarPdf();
    void Imprimir();

signals:
    // The count ended: the exact number of pages.
    void PaginasContadas(int paginas);

private:
    struct Contagem;
    void contagemTerminou();
    void mostrarTotal();
    void montarBarra();
    void mostrarPagina(int pagina);
    void mostrarZoom(double zoom);
    void nomearPagina();

    std::shared_ptr<const Relatorio> m_relatorio;
    std::unique_ptr<PaginadorRelatorio> m_paginador;
    int m_paginas = 0;
    QPrinter m_impressora;
    VistaPaginas* m_vista = nullptr;
    QAction* m_salvarPdf = nullptr;
    QAction* m_imprimir = nullptr;
    QLineEdit* m_numero = nullptr;
    QLabel* m_total = nullptr;
    QComboBox* m_zoom = nullptr;
    QList<QAction*> m_precisamTotal; // off while counting
    std::shared_ptr<Contagem> m_contagem;
    std::jthread m_contador;
};
