#pragma once
// The preview of a report: page turning, zoom and printing are the dialog's own;
// "Salvar PDF" writes the same pages to a file. It owns its report, so it outlives
// the window that opened it.

#include "Relatorio.h"

#include <QPrintPreviewDialog>
#include <memory>

class QAction;

class VisualizacaoRelatorio : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    // Lays the report out at once (throws ErroRelatorio, before anything is shown).
    explicit VisualizacaoRelatorio(std::shared_ptr<const Relatorio> relatorio,
                                   QWidget* parent = nullptr);

    const Relatorio& relatorio() const { return *m_relatorio; }
    const Paginacao& paginacao() const { return m_paginacao; }
    QAction* acaoSalvarPdf() const { return m_salvarPdf; }
    // The toolbar's print button.
    QAction* acaoImprimir() const { return m_imprimir; }

    // Opens maximised, in front, without waiting.
    void Mostrar();

public slots:
    void SalvarPdf();

private:
    std::shared_ptr<const Relatorio> m_relatorio;
    Paginacao m_paginacao;
    QAction* m_salvarPdf = nullptr;
    QAction* m_imprimir = nullptr;
};
