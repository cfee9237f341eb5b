#pragma once
// A fresh server database: the schemas "config" and "clientes" with their tables,
// indexes and delivered rows, the same rows as a fresh database directory.

#include "servidor/ConexaoServidor.h"

// Creates both schemas, and the users as the server's roles (modPapeis.h), in one
// transaction. Refuses, before writing anything, when
// either schema exists already. The role must own the database (the trigram and
// case-blind text extensions are created when missing).
void CriarBaseServidor(const ServidorBanco& servidor);

// The creation of the schemas as one script (the check included, the roles not), for a
// caller that runs it inside a transaction of its own.
QString ScriptBaseServidor();

// The trigger function that fills the folded name and city a writer left out (CREATE OR
// REPLACE: the same text brings an earlier server up to date).
QString FuncaoCompletarBusca();
