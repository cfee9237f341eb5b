/*
 * Redirects ordinary PQ calls to function pointers held in one table. A single macro list names
 * the calls and generates the fields of Funcoes; the defines at the end then turn each name into a
 * field access through Carregar(), so whichever call runs first triggers the load. The order
 * matters: libpq-fe.h and the struct must be read while the names are still plain, and the defines
 * come last. A file that defines NORVELTA_LIBPQ_CARREGADOR before the include gets the table
 * without the redirection.
 */
#pragma once
// The PostgreSQL client library, loaded when a program first speaks to a server. A
// workstation in directory mode never loads it (nor the Kerberos, LDAP and TLS libraries
// it brings), which every program would otherwise pay at its start. Include this in
// place of libpq-fe.h: the PQ calls keep their names.

#include <libpq-fe.h>

namespace Libpq
{

// A new call needs an entry here and a define below. With the define alone, the code using it does
// not compile, as Funcoes has no such field; with the entry alone, the name still means the
// declared function and needs libpq at link time. Each entry is also a call the installed library
// must have, or Carregar() throws, even in a program that does not use it. Every line but the last
// needs its closing backslash.
#define NORVELTA_FUNCOES_LIBPQ(X)                                                                  \
    X(PQcancel)                                                                                    \
    X(PQclear)                                                                                     \
    X(PQcmdTuples)                                                                                 \
    X(PQconnectionNeedsPassword)                                                                   \
    X(PQconnectionUsedPassword)                                                                    \
    X(PQconnectPoll)                                                                               \
    X(PQconnectStartParams)                                                                        \
    X(PQconninfo)                                                                                  \
    X(PQconninfoFree)                                                                              \
    X(PQconninfoParse)                                                                             \
    X(PQconsumeInput)                                                                              \
    X(PQenterPipelineMode)                                                                         \
    X(PQencryptPasswordConn)                                                                       \
    X(PQerrorMessage)                                                                              \
    X(PQexec)                                                                                      \
    X(PQexecParams)                                                                                \
    X(PQexitPipelineMode)                                                                          \
    X(PQfinish)                                                                                    \
    X(PQflush)                                                                                     \
    X(PQfname)                                                                                     \
    X(PQfreeCancel)                                                                                \
    X(PQfreemem)                                                                                   \
    X(PQftype)                                                                                     \
    X(PQgetCancel)                                                                                 \
    X(PQgetisnull)                                                                                 \
    X(PQgetlength)                                                                                 \
    X(PQgetResult)                                                                                 \
    X(PQgetvalue)                                                                                  \
    X(PQisBusy)                                                                                    \
    X(PQnfields)                                                                                   \
    X(PQntuples)                                                                                   \
    X(PQpipelineSync)                                                                              \
    X(PQputCopyData)                                                                               \
    X(PQputCopyEnd)                                                                                \
    X(PQresultErrorField)                                                                          \
    X(PQresultErrorMessage)                                                                        \
    X(PQresultStatus)                                                                              \
    X(PQsendQuery)                                                                                 \
    X(PQsendQueryParams)                                                                           \
    X(PQsetErrorVerbosity)                                                                         \
    X(PQsetnonblocking)                                                                            \
    X(PQsetNoticeProcessor)                                                                        \
    X(PQsetSingleRowMode)                                                                          \
    X(PQsocket)                                                                                    \
    X(PQstatus)                                                                                    \
    X(PQtransactionStatus)                                                                         \
    X(PQunescapeBytea)

// One pointer per entry of the list, null until filled. The entry PQfinish, for example, becomes a
// field PQfinish of type void (*)(PGconn*).
struct Funcoes {
// The type is taken from the declaration in libpq-fe.h, so calls through the pointer are checked
// like direct ones. The leading :: is needed because the field carries the same name as the
// function.
#define NORVELTA_PONTEIRO_LIBPQ(nome) decltype(&::nome) nome = nullptr;
    NORVELTA_FUNCOES_LIBPQ(NORVELTA_PONTEIRO_LIBPQ)
#undef NORVELTA_PONTEIRO_LIBPQ
};

// The library's calls, loaded on first use. Throws ErroBanco (SemServidor) when the
// library is not installed or lacks a call.
const Funcoes& Carregar();

} // namespace Libpq

// Loader only: the names stay the declared functions there.
#ifndef NORVELTA_LIBPQ_CARREGADOR
#define PQcancel (::Libpq::Carregar().PQcancel)
// PQclear(r) becomes (::Libpq::Carregar().PQclear)(r); the inner name is not expanded again, so it
// stays the field. The defines take no parameters, hence the bare name is replaced too, and a call
// written ::PQclear(r) would not compile. An empty Resultado does not run its deleter, so
// destroying one does not load the library.
#define PQclear (::Libpq::Carregar().PQclear)
#define PQcmdTuples (::Libpq::Carregar().PQcmdTuples)
#define PQconnectionNeedsPassword (::Libpq::Carregar().PQconnectionNeedsPassword)
#define PQconnectionUsedPassword (::Libpq::Carregar().PQconnectionUsedPassword)
#define PQconnectPoll (::Libpq::Carregar().PQconnectPoll)
#define PQconnectStartParams (::Libpq::Carregar().PQconnectStartParams)
#define PQconninfo (::Libpq::Carregar().PQconninfo)
#define PQconninfoFree (::Libpq::Carregar().PQconninfoFree)
// The options it returns are freed with PQconninfoFree, its error text with PQfreemem.
#define PQconninfoParse (::Libpq::Carregar().PQconninfoParse)
#define PQconsumeInput (::Libpq::Carregar().PQconsumeInput)
#define PQenterPipelineMode (::Libpq::Carregar().PQenterPipelineMode)
// Returns null on failure; otherwise the text is the caller's to free with PQfreemem.
#define PQencryptPasswordConn (::Libpq::Carregar().PQencryptPasswordConn)
#define PQerrorMessage (::Libpq::Carregar().PQerrorMessage)
#define PQexec (::Libpq::Carregar().PQexec)
#define PQexecParams (::Libpq::Carregar().PQexecParams)
#define PQexitPipelineMode (::Libpq::Carregar().PQexitPipelineMode)
// Needed for a connection that failed to open as well, since the PGconn exists even then. Conn
// does this through ApagarConexao.
#define PQfinish (::Libpq::Carregar().PQfinish)
// Gives 0 when all is sent, 1 when data is left and -1 on failure; aguardar polls for writing only
// in the second case.
#define PQflush (::Libpq::Carregar().PQflush)
#define PQfname (::Libpq::Carregar().PQfname)
#define PQfreeCancel (::Libpq::Carregar().PQfreeCancel)
#define PQfreemem (::Libpq::Carregar().PQfreemem)
#define PQftype (::Libpq::Carregar().PQftype)
// The cancel object holds its own copy of what it needs, so the detached thread in cancelar can
// outlive the connection. That thread also goes through Carregar(), so these macros are not
// confined to one thread.
#define PQgetCancel (::Libpq::Carregar().PQgetCancel)
#define PQgetisnull (::Libpq::Carregar().PQgetisnull)
#define PQgetlength (::Libpq::Carregar().PQgetlength)
// Blocks while PQisBusy is true, which is why receber calls aguardar before it. Null marks the end
// of a statement's results.
#define PQgetResult (::Libpq::Carregar().PQgetResult)
// The pointer belongs to the result and dies with PQclear. An SQL NULL reads as an empty string
// here, so only PQgetisnull tells them apart.
#define PQgetvalue (::Libpq::Carregar().PQgetvalue)
#define PQisBusy (::Libpq::Carregar().PQisBusy)
#define PQnfields (::Libpq::Carregar().PQnfields)
#define PQntuples (::Libpq::Carregar().PQntuples)
#define PQpipelineSync (::Libpq::Carregar().PQpipelineSync)
#define PQputCopyData (::Libpq::Carregar().PQputCopyData)
#define PQputCopyEnd (::Libpq::Carregar().PQputCopyEnd)
// Null when the result lacks the field, which the callers test before building a string.
#define PQresultErrorField (::Libpq::Carregar().PQresultErrorField)
#define PQresultErrorMessage (::Libpq::Carregar().PQresultErrorMessage)
#define PQresultStatus (::Libpq::Carregar().PQresultStatus)
#define PQsendQuery (::Libpq::Carregar().PQsendQuery)
#define PQsendQueryParams (::Libpq::Carregar().PQsendQueryParams)
#define PQsetErrorVerbosity (::Libpq::Carregar().PQsetErrorVerbosity)
#define PQsetnonblocking (::Libpq::Carregar().PQsetnonblocking)
#define PQsetNoticeProcessor (::Libpq::Carregar().PQsetNoticeProcessor)
#define PQsetSingleRowMode (::Libpq::Carregar().PQsetSingleRowMode)
// Gives -1 without an open connection; aguardar returns then instead of polling.
#define PQsocket (::Libpq::Carregar().PQsocket)
#define PQstatus (::Libpq::Carregar().PQstatus)
#define PQtransactionStatus (::Libpq::Carregar().PQtransactionStatus)
#define PQunescapeBytea (::Libpq::Carregar().PQunescapeBytea)
#endif
