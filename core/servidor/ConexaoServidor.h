#pragma once
// Server mode: the data access calls on a PostgreSQL server, one cached connection per
// schema and process. Directory mode never reaches this file.

#include "modDados.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <optional>

struct pg_conn;

// A server as norvelta.ini names it: a libpq connection string and its password, kept
// apart so that the string can be shown and the password never is.
struct ServidorBanco {
    QString conexao;
    QString senha;
    bool definido() const { return !conexao.trimmed().isEmpty(); }
};

// The server in use: the one a tool set for this process, otherwise the key "Servidor"
// of norvelta.ini with its "SenhaServidor". None in directory mode; an unreadable
// norvelta.ini also means directory mode, whose engine then tells that cause.
ServidorBanco ServidorEmUso();
bool ModoServidor();
// norvelta-admin works on the server it was given, whatever norvelta.ini says (an
// empty one means the directory); nullopt gives the choice back to norvelta.ini.
void DefinirServidor(const std::optional<ServidorBanco>& servidor);

// The server for people to read: host, port, database and user, never a password.
QString DescricaoServidor(const QString& conexao);

namespace Servidor
{

RecordSet AbrirRegistros(const QString& sql, const QString& banco, const QVariantList& parametros);
int ExecutarComando(const QString& sql, const QString& banco, const QVariantList& parametros);
void ExecutarTransacao(const QList<Comando>& comandos, const QString& banco);

bool ExecutarEmLote(const QString& banco, const std::function<bool(LoteTransacao&)>& trabalho);

// Runs a script of statements without parameters in one transaction, all or nothing,
// on a connection of its own (the creation of the schemas).
void ExecutarScript(const ServidorBanco& servidor, const QString& script);

// A connection of its own, outside the cached ones, for work that needs a transaction
// across calls (moving data between engines). The caller closes it with PQfinish.
// Throws ErroBanco with the message of an unreachable server.
pg_conn* NovaConexao(const ServidorBanco& servidor);
// The error of a connection lost or never made, naming the server and what to check.
ErroBanco ErroSemConexao(const QString& conexao);

// The error the user is told for a statement the server refused with SQLSTATE `estado`;
// `motor` is the server's own sentence, `conexao` the server as norvelta.ini names it.
ErroBanco ErroDoEstado(const QByteArray& estado, const QString& motor, const QString& conexao);

// Closes the cached connections (tests that stop a server, tools that switch servers).
void FecharConexoes();

} // namespace Servidor
