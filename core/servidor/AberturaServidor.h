#pragma once
// Internal to the server's connection (core/servidor only): making a connection, with
// the keepalives and timeouts that bound a call, waiting for a server at its connection
// limit or starting up, and telling why a server refused.

#include "servidor/ConexaoServidor.h"
#include "servidor/PrazoServidor.h"

#include <QString>

namespace ServidorPg
{

// The server's five-character code of a failed connection, read from libpq's verbose
// message ("FATAL:  53300: ..."): the words around it are in the server's language.
QString estadoDaFalha(const PGconn* c);

// One connection attempt. libpq's blocking connect cannot tell why the server refused,
// so the connection is polled here with the verbose messages on and libpq's own
// connect_timeout.
Conn tentarConexao(const char* const* chaves, const char* const* valores);

// A connection to `s`; with a schema, one that exists on the server.
Conn conectar(const ServidorBanco& s, const QString& esquema);

} // namespace ServidorPg
