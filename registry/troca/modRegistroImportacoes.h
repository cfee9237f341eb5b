#pragma once
// The record of imports: who brought which file in, when, how many rows; and the undo of
// a whole import while every row it wrote still holds what it wrote.

#include "dados/modTabelaClientes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class LoteTransacao;
struct DireitosModulo;

struct ImportacaoRegistrada {
    qint64 id = 0;
    QDateTime quando;
    int idUsuario = 0;
    QString usuario;
    QString origem;
    qint64 linhas = 0;
    QDateTime desfeita; // invalid while the import stands
};

// Who an import is recorded for.
struct AutorImportacao {
    int idUsuario = 0;
    QString usuario;
};

// The tables of the record in a database file made before them (a server gets them
// from norvelta-admin atualizar-base). A file that cannot be written is left alone.
void GarantirTabelasImportacao();

// What the digest of a row is made from: every value of the record as it is stored.
QByteArray ResumoCliente(const DadosCliente& dados);

// The record of a new import inside the caller's transaction; its number.
qint64 RegistrarImportacao(LoteTransacao& lote, const AutorImportacao& autor,
                           const QString& origem);
// One row the import wrote, with its digest.
void RegistrarLinhaImportada(LoteTransacao& lote, qint64 importacao, qint64 idCliente,
                             const DadosCliente& dados);
void ConcluirImportacao(LoteTransacao& lote, qint64 importacao, qint64 linhas);

// The imports, the newest first.
QList<ImportacaoRegistrada> ListarImportacoes();

// Deletes every row the import wrote, in one transaction, and marks it undone; the
// number of rows deleted. Throws ErroNorvelta, with nothing changed, for a user without
// the "Novo" right, an import that is not there or was undone, or one whose rows were
// changed or deleted since.
qint64 DesfazerImportacao(qint64 importacao, const DireitosModulo& direitos);
