#pragma once
// The query window's export: everything the last search matched, as CSV or XLSX.

#include "troca/modEscritaCsv.h"
#include "troca/modExportarClientes.h"
