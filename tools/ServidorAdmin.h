#pragma once
// A server named on the command line, shared by the commands that take one.

#include "servidor/ConexaoServidor.h"

#include <QString>

// A libpq connection string (key=value pairs or a URI); a directory that exists is a
// directory whatever its name holds.
bool PareceConexao(const QString& argumento);

// The server of a connection string with its password from norvelta.ini beside the tool
// (SenhaServidor), or else none, for libpq's own PGPASSWORD or PGPASSFILE. False, with a
// message, when the string itself holds a password: every local user can read a
// command line.
bool ServidorDaLinha(const QString& conexao, ServidorBanco& servidor);
