#pragma once
// The rows of the query grid as a CSV file for spreadsheets under Brazilian settings:
// UTF-8 with a byte order mark, semicolons, CRLF, every column of the customer table.

#include "modDados.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The columns of Clientes, in the table's order, as the file's heading.
extern const QStringList ColunasCsvClientes;

// The records with these identifiers, in the order given; identifiers no longer in the
// table are left out.
RecordSet ClientesPorId(const QList<int>& ids);

// The whole file: heading and one line per row. Yes/no as S/N, dates dd/MM/yyyy, the
// CNPJ/CPF and CEP in their display forms (so a spreadsheet keeps their leading zeros).
QByteArray CsvClientes(const RecordSet& clientes);

// One value as a CSV field: quoted when it holds a separator, a quote or a line break;
// a leading =, +, -, @ or control character is prefixed with an apostrophe, so a
// spreadsheet shows it as text instead of running it as a formula.
QString CampoCsv(const QString& valor);
