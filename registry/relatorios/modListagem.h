#pragma once
// The customer listing without a window: its query and the report dtRptListagem.

#include "dados/modSelecaoClientes.h"
#include "modDados.h"
#include "relatorio/Relatorio.h"

#include <memory>

// The selection of the labels with the three description columns added.
SelecaoClientes SelecaoListagem(const FiltroClientes& filtro,
                                const QDate& hoje = QDate::currentDate());

// The listing's rows as the window reads them: the folded names completed, then the
// selection a page at a time.
FonteRelatorio FonteListagem(const FiltroClientes& filtro,
                             const QDate& hoje = QDate::currentDate());

// "Norvelta - versão 1.01"
QString IdentificacaoListagem();

// dtRptListagem over the listing query's rows, with the company name in its header.
std::shared_ptr<Relatorio> MontarRelatorioListagem(const RecordSet& dados, const QString& empresa);
std::shared_ptr<Relatorio> MontarRelatorioListagem(const FonteRelatorio& dados,
                                                   const QString& empresa);
inline constexpr int LarguraRelatorioListagem = 11580;
inline const QString TituloVisualizacaoListagem = QStringLiteral("Visualização da Listagem");
