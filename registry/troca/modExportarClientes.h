#pragma once
// Everything a customer selection matches, written page by page as a CSV file (as the
// query window always wrote it) or as an XLSX workbook whose codes and documents are
// text cells. Memory stays the same whatever the number of rows.

#include "dados/modSelecaoClientes.h"

#include <QString>
#include <functional>

enum class FormatoExportacao { Csv, Xlsx };

// By the name's suffix: ".xlsx" (any case) is a workbook, anything else CSV.
FormatoExportacao FormatoDoArquivo(const QString& arquivo);

// Called after each page with the rows written and the rows the selection matched;
// false cancels the export.
using ProgressoTroca = std::function<bool(qint64 feitas, qint64 total)>;

struct ResultadoExportacao {
    qint64 linhas = 0;
    bool cancelada = false;
};

// Writes the file whole or not at all: a failure or a cancel leaves an older file of
// that name as it was, and no new one. Throws ErroNorvelta with the user's message.
ResultadoExportacao ExportarClientes(const FiltroClientes& filtro, const QString& arquivo,
                                     FormatoExportacao formato,
                                     const ProgressoTroca& progresso = {});
// Several selections one after the other in one file (active, then inactive records).
ResultadoExportacao ExportarClientes(const QList<FiltroClientes>& filtros, const QString& arquivo,
                                     FormatoExportacao formato,
                                     const ProgressoTroca& progresso = {});

// The headings of an exported file, in the table's column order.
QStringList TitulosExportacao();
