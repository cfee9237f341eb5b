#pragma once
// The filter frame shared by the labels and the listing windows, and their look.

#include "dados/modSelecaoClientes.h"
#include "relatorio/Relatorio.h"

class QPushButton;
class QWidget;

// Initial choices: "Todos", "Física/Jurídica", "Ativos", empty texts, no state,
// birthday filter unchecked.
void LimparFiltrosRelatorio(QWidget* raiz);
// The selection filters as chosen in the frame under `raiz`.
FiltroClientes LerFiltrosRelatorio(QWidget* raiz);
// The registry's look (Aparencia.h): labels, buttons and frames bold, light grey background.
void AplicarAparenciaRelatorio(QWidget* janela);
// Closes the window, or the MDI child window that holds it, for good.
void FecharJanelaRelatorio(QWidget* janela);
// The window that owns a preview opened from `janela`: its main window, so the
// preview outlives the child window; nullptr for a top-level window.
QWidget* DonoVisualizacao(QWidget* janela);
// Closes the previews of that title left open by earlier runs: a new run replaces
// the report, and a failed one discards it.
void FecharVisualizacoesAnteriores(const QString& titulo);

// Enter in any text box, list, check box or number box under `raiz` runs `botao`, the
// window's default button, before any key filter of the box sees the key.
void EnterPesquisa(QWidget* raiz, QPushButton* botao);

inline const QString TextoNenhumCadastro = QStringLiteral(
    "Nenhum cadastro localizado para esses paramêtros!\r\nPor favor, refaça sua pesquisa!");

// The customers of the selection, in its order, as a report source: read from
// "dbClientes" `tamanhoPagina` rows at a time, never all at once. Its columns are
// `colunas` (a select list) followed by chaveOrdem, chaveNome and chaveId.
FonteRelatorio FonteSelecaoClientes(const FiltroClientes& filtro, const QString& colunas,
                                    const QDate& hoje = QDate::currentDate(),
                                    int tamanhoPagina = 1000);

// The customers of a report with strCnpjCpf and strCep (where read) in the forms people
// read them, record by record as the report reads them.
FonteRelatorio ExibicaoClientes(const FonteRelatorio& clientes);
