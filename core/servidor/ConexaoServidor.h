#pragma once
// Server mode: the data access calls on a PostgreSQL server, one cached connection per
// schema and process. Directory mode never reaches this file.

#include "modDados.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

struct pg_conn;

// A server as norvelta.ini names it: a libpq connection string and its password, kept
// apart so that the string can be shown and the password never is.
struct ServidorBanco {
    QString conexao;
    QString senha;
    // The role to log in as; empty: the one the string names.
    QString usuario = {};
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

// From "Entrar" on, this process works as the user's own role with the password typed
// at the login (kept in memory only); an empty role goes back to norvelta.ini's.
void DefinirUsuarioServidor(const QString& papel, const QString& senha);
QString PapelServidorEmUso();
QString SenhaPapelServidorEmUso();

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

// True when the server lets the role of `servidor` in with its password; false when it
// refuses that role or password (or the role may not log in). Throws ErroBanco when the
// server cannot be reached.
bool SenhaAceita(const ServidorBanco& servidor);

// A password as the server stores it (SCRAM-SHA-256), made here: the password itself
// never travels. On the cached connection of the system schema unless a server is given.
QString CifrarSenha(const QString& senha, const std::optional<ServidorBanco>& servidor = {});

// One statement with text parameters on a connection of its own; the first column of
// every row.
QStringList Consultar(const ServidorBanco& servidor, const QString& sql,
                      const QStringList& parametros = {});

// Closes the cached connections (tests that stop a server, tools that switch servers).
void FecharConexoes();

} // namespace Servidor
