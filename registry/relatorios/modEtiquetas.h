#pragma once
// Address labels without a window: label text, the label table two per row, the
// sheet measures and models, the printer offset, and the layout of dtRptEtiqueta.

#include "dados/modSelecaoClientes.h"
#include "modDados.h"
#include "relatorio/Relatorio.h"

#include <QPointF>
#include <QString>
#include <memory>
#include <optional>

// The sheet measures in centimetres, as kept in the Etiqueta row.
struct MedidasEtiqueta {
    double margLateral = 0;    // Etq_MargLateral, txtMgLat
    double distHorizontal = 0; // Etq_DistHorizontal, txtDstHorz
    double margSuperior = 0;   // Etq_MargSuperior, txtMgSup
    double distVertical = 0;   // Etq_DistVertical, txtDstVert
    double largura = 0;        // Etq_Largura, txtLargura
    double altura = 0;         // Etq_Altura, txtAltura
    int linhas = 0;            // Etq_Linha, txtLinhas
};

// 1 cm in twips.
inline constexpr double TwipsPorCm = 567.0;

// Label text of the current customer row: name, address (" - " district), then
// "CEP / city-state", leaving out " / " without a CEP and "-" without a state.
QString TextoEtiqueta(const RecordSet& clientes);

// Label rows from customers: columns strDados001 (left) and strDados002 (right, empty
// for the last customer of an odd count). The first primeiraPosicao - 1 positions, left
// to right and top to bottom, stay empty (a partly used sheet).
FonteRelatorio FonteEtiquetas(const FonteRelatorio& clientes, int primeiraPosicao = 1);
// The same rows in memory (small selections, checks).
RecordSet TabelaEtiquetas(RecordSet clientes, int primeiraPosicao = 1);

// The customers of the labels as the window reads them: the folded names completed,
// then the selection a page at a time.
FonteRelatorio FonteClientesEtiquetas(const FiltroClientes& filtro,
                                      const QDate& hoje = QDate::currentDate());

// Columns of the customer table the label text reads.
inline const QString ColunasEtiqueta =
    QStringLiteral("strNome, strEndereco, strBairro, strCep, strCidade, strEstado");

// A measure as typed, in the user's locale ("2,5"); nullopt when not a number.
std::optional<double> LerMedida(const QString& texto);
// A measure with two decimals in the user's locale (2.5 -> "2,50").
QString FormatarMedida(double cm);

// One of the common label sheets sold in Brazil.
struct ModeloFolha {
    QString codigo;
    QPageSize::PageSizeId papel;
    MedidasEtiqueta medidas;
    QString Descricao() const; // "6181 (Carta)", "A4254 (A4)"
};
const QList<ModeloFolha>& ModelosFolha();
// Index of the model whose measures and rows equal these (to 0,01 cm); -1: typed ones.
int ModeloDasMedidas(const MedidasEtiqueta& medidas);
inline const QString TextoPersonalizado = QStringLiteral("Personalizado");

// Printer offset of this workstation, in cm (may be negative), in the per-user settings.
QPointF LerAjusteImpressora();
void GravarAjusteImpressora(const QPointF& cm);

// The Etiqueta row (" Select * from Etiqueta") and its update with bound numbers.
MedidasEtiqueta LerConfiguracaoEtiqueta();
void GravarConfiguracaoEtiqueta(const MedidasEtiqueta& medidas);

// dtRptEtiqueta laid out from the measures over the label table; the paper is the
// model's for a known sheet, else A4, or Letter when only Letter is wide enough.
// Throws ErroRelatorio for a sheet the report cannot hold (labels past the page's
// width, a row or a top margin that does not fit the page, a label without width or
// height, negative margins or gaps).
std::shared_ptr<Relatorio> MontarRelatorioEtiquetas(const RecordSet& tabela,
                                                    const MedidasEtiqueta& medidas,
                                                    const QPointF& ajusteCm = QPointF());
// The same over a source of customers (clientes true; their labels from the first
// primeiraPosicao on) or of label rows (false), read a page at a time.
std::shared_ptr<Relatorio> MontarRelatorioEtiquetas(const FonteRelatorio& fonte,
                                                    const MedidasEtiqueta& medidas,
                                                    const QPointF& ajusteCm,
                                                    int primeiraPosicao = 1, bool clientes = true);
// Inner margin of the label text, in twips (1.5 mm).
inline constexpr int RecuoEtiqueta = 85;
inline constexpr int LarguraRelatorioEtiquetas = 11895;
inline const QString TituloVisualizacaoEtiquetas = QStringLiteral("Visualização das Etiquetas");
