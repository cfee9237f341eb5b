#pragma once
// The query window: filters, up to 100 matching customers in a grid, double click to edit.

#include "dados/modSelecaoClientes.h"

#include <QFont>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui
{
class frmCliConsultas;
}
class GradeRegistros;
class ModeloGradeClientes;
class Sessao;
struct DadosCliente;

class frmCliConsultas : public QWidget
{
    Q_OBJECT
public:
    // The grid holds at most this many rows.
    static constexpr int MaximoLinhas = 100;

    // Double click edits only with the session's right to change records.
    explicit frmCliConsultas(const Sessao& sessao, QWidget* parent = nullptr);
    ~frmCliConsultas() override;

    // Headings only (pesquisar false) or the search with the current filters.
    void CarregarGrade(bool pesquisar);
    // The filters as chosen in the window.
    FiltroClientes Filtro() const;

    // Row of the record in the grid, -1 when not listed.
    int LinhaDoCliente(int intID) const;

    GradeRegistros* Grade() const;
    // Identifiers of the rows the grid shows, top to bottom (deleted ones left out).
    QList<int> IdsVisiveis() const;

signals:
    // The user asked to edit the record intID (double click or Enter on its row).
    void edicaoPedida(int intID);

public slots:
    // A saved change: the row shows the new values in its place (no new sort).
    void AtualizarLinha(int intID, const DadosCliente& dados);
    // A deletion: the row keeps its place with no visible height.
    void OcultarLinha(int intID);
    // Rows came in or went away in bulk: the last search runs again, if there was one.
    void RepetirPesquisa();

    void cmdPesquisar_Click();
    void cmdLimpar_Click();
    void grdDados_DblClick(int linha, int coluna);
    void cmdExportar_Click();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // The first opening puts the focus in the first filter, as "Limpar Campos" does, so
    // the keyboard (and the labels' Alt+letter) works in the window at once.
    void showEvent(QShowEvent* evento) override;

private:
    // Widths from the font: each column its widest value, the name what is left.
    void ajustarColunas();
    void limparFiltros();

    std::unique_ptr<Ui::frmCliConsultas> ui;
    const Sessao& m_sessao;
    ModeloGradeClientes* m_modelo;
    // The filters of the last search: "Exportar" writes everything they match.
    std::optional<FiltroClientes> m_filtroPesquisa;
    // The widths measured for the fonts and margin they were measured with: measuring
    // the texts again on every search costs more than the search's own reading.
    struct MedidaColunas {
        QFont valores, cabecalhos;
        int margem = -1;
        QList<int> larguras;
    };
    MedidaColunas m_medida;
    bool m_focoInicial = false;
};
