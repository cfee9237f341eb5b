#pragma once
// The one place where the server's SQL differs from the directory engine's. Statements
// are written once, in the directory engine's form; the server runs their translation.

#include <QString>

namespace Dialeto
{

// A statement translated for the server, and how many parameters it takes.
struct Traducao {
    QString sql;
    int parametros = 0;
};

// Translates one statement:
// - "?" placeholders become $1, $2... (never inside a literal, a quoted name or a comment);
// - "col collate PTBR" orders by the folded text, then by the bytes, as the directory
//   engine's collation does;
// - "col like x" compares folded texts (case and accents ignored) with no escape
//   character unless the statement names one; on strNome of the customer schema it
//   reads the stored folded name, which the trigram index covers.
// Booleans (0/1), dates (ISO text), LIMIT and case-blind codes (citext columns) need no
// translation: the server schema stores them as the directory engine does.
Traducao ParaServidor(const QString& sql, const QString& esquema);

// True for a statement that would end the transaction it runs in, or change the session
// beyond it (BEGIN, COMMIT, ROLLBACK, SAVEPOINT, a plain SET, RESET...): the directory
// engine's statements never do, and inside an all-or-nothing transaction they must not.
bool AlteraTransacaoOuSessao(const QString& sql);

// The schema that holds a database name of the directory mode ("config.nv" ->
// "config", "dbClientes" or "dbClientes.mdb" -> "clientes"); empty for any other name.
QString EsquemaDoBanco(const QString& banco);

// The server folds unquoted names to lower case; results carry the schema's own
// spelling ("intid" -> "intID"). Names outside the schema come back unchanged.
QString NomeColuna(const QString& nomeServidor, const QString& esquema);

} // namespace Dialeto
