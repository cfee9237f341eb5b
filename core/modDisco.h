#pragma once
// Durable changes to a folder's entries.

#include <QString>

// Flushes the entries of `diretorio` (a file renamed or made in it) to the disk.
// False when the folder cannot be opened or the flush fails.
bool SincronizarDiretorio(const QString& diretorio);
