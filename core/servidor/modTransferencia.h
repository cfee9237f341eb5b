#pragma once
// Moving the data between the two engines: the tables of a database directory
// (config.nv and dbClientes.mdb) and the two schemas of a server database, every column
// and row with its numbers, the counters past the highest number. Each table gets a row
// count and a checksum computed the same way on both sides, so that equal checksums mean
// equal data. Rows stream through: no table is ever held whole.

#include "servidor/ConexaoServidor.h"

#include <QList>
#include <QString>

struct ResumoTabela {
    QString banco;  // "config.nv", "dbClientes.mdb"
    QString tabela; // "Usuarios", "Clientes"
    qint64 linhas = 0;
    // SHA-256 in hex over a canonical text of each row in key order, each value tagged
    // as integer, real, text or null.
    QString soma;
    bool operator==(const ResumoTabela&) const = default;
};

// One table as read from the source and as found in the target before it was kept.
struct TabelaTransferida {
    ResumoTabela origem;
    ResumoTabela destino;
};

// A directory installation into an empty server database, in one transaction: the
// schemas are created and filled, checked against the source, and only then committed.
// Refuses, before writing anything, when either schema exists. The source is only read.
QList<TabelaTransferida> MigrarDiretorioParaServidor(const QString& diretorio,
                                                     const ServidorBanco& servidor);

// The server's schemas into a directory without config.nv and dbClientes.mdb (made when
// missing), read in one repeatable-read snapshot. The new config.nv is keyed with this
// installation's SenhaBanco. Both files are written beside their names, checked, and
// renamed in; a failure removes every file and folder it made.
QList<TabelaTransferida> MigrarServidorParaDiretorio(const ServidorBanco& servidor,
                                                     const QString& diretorio);

// Counts and checksums of the tables as they stand.
QList<ResumoTabela> ResumirDiretorio(const QString& diretorio);
QList<ResumoTabela> ResumirServidor(const ServidorBanco& servidor);

// The customer schema of the server in use as a fresh dbClientes.mdb at `arquivo`
// (which must not exist), as a backup of directory mode would hold it, read in one
// repeatable-read, read-only transaction: consistent while others write.
void ExportarClientesDoServidor(const QString& arquivo);

// Replaces the rows of the server's customer schema with those of the dbClientes.mdb
// at `arquivo`, in one transaction that holds the table against writers (readers go
// on with the old rows until it commits); all or nothing. `esperaTravaMs` bounds the
// wait for the lock.
void CarregarClientesNoServidor(const QString& arquivo, int esperaTravaMs);
