#pragma once

#include "modEtiquetas.h"
#include "relatorio/VisualizacaoRelatorio.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui
{
class frmCliEtiquetas;
}

// Address labels: the sheet measures on a picture of the sheet, the filters, and the
// label report opened in its preview.
class frmCliEtiquetas : public QWidget
{
    Q_OBJECT
public:
    explicit frmCliEtiquetas(QWidget* parent = nullptr);
    ~frmCliEtiquetas() override;

    // The preview of the last run while it is open.
    VisualizacaoRelatorio* Visualizacao() const { return m_visualizacao; }

public slots:
    void Pesquisar();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void configurarControles();
    void lerConfiguracao();
    void aplicarModelo(int indice);
    void atualizarModelo();
    // The six measures and the rows as typed; nullopt when one is not a number.
    std::optional<MedidasEtiqueta> medidasDigitadas() const;
    std::optional<QPointF> ajusteDigitado() const;

    std::unique_ptr<Ui::frmCliEtiquetas> ui;
    QPointer<VisualizacaoRelatorio> m_visualizacao;
    bool m_focoInicial = false;
    int m_primeiraPosicao = 1; // first label position of the sheet to print on
};

// The sketch of a label sheet's top left corner behind the measure fields.
QPixmap DesenhoFolhaEtiquetas(const QSize& tamanho);
