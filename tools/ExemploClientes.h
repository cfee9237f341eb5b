#pragma once
// Realistic sample customers and suppliers for demonstrations and benchmarks.

// Inserts `quantidade` records into dbClientes of the program's database directory, 10,000 per
// transaction. The same quantity always gives the same records.
void GerarClientesExemplo(int quantidade);
