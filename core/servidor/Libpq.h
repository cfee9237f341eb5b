#pragma once
// The PostgreSQL client library, loaded when a program first speaks to a server. A
// workstation in directory mode never loads it (nor the Kerberos, LDAP and TLS libraries
// it brings), which every program would otherwise pay at its start. Include this in
// place of libpq-fe.h: the PQ calls keep their names.

#include <libpq-fe.h>

namespace Libpq
{

#define NORVELTA_FUNCOES_LIBPQ(X)                                                                  \
    X(PQclear)                                                                                     \
    X(PQcmdTuples)                                                                                 \
    X(PQconnectPoll)                                                                               \
    X(PQconnectStartParams)                                                                        \
    X(PQconnectionNeedsPassword)                                                                   \
    X(PQconnectionUsedPassword)                                                                    \
    X(PQconninfo)                                                                                  \
    X(PQconninfoFree)                                                                              \
    X(PQconninfoParse)                                                                             \
    X(PQencryptPasswordConn)                                                                       \
    X(PQerrorMessage)                                                                              \
    X(PQexec)                                                                                      \
    X(PQexecParams)                                                                                \
    X(PQfinish)                                                                                    \
    X(PQfname)                                                                                     \
    X(PQfreemem)                                                                                   \
    X(PQftype)                                                                                     \
    X(PQgetResult)                                                                                 \
    X(PQgetisnull)                                                                                 \
    X(PQgetlength)                                                                                 \
    X(PQgetvalue)                                                                                  \
    X(PQnfields)                                                                                   \
    X(PQntuples)                                                                                   \
    X(PQputCopyData)                                                                               \
    X(PQputCopyEnd)                                                                                \
    X(PQresultErrorField)                                                                          \
    X(PQresultErrorMessage)                                                                        \
    X(PQresultStatus)                                                                              \
    X(PQsendQueryParams)                                                                           \
    X(PQsetErrorVerbosity)                                                                         \
    X(PQsetSingleRowMode)                                                                          \
    X(PQsocket)                                                                                    \
    X(PQstatus)                                                                                    \
    X(PQtransactionStatus)                                                                         \
    X(PQunescapeBytea)

struct Funcoes {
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
#define PQclear (::Libpq::Carregar().PQclear)
#define PQcmdTuples (::Libpq::Carregar().PQcmdTuples)
#define PQconnectPoll (::Libpq::Carregar().PQconnectPoll)
#define PQconnectStartParams (::Libpq::Carregar().PQconnectStartParams)
#define PQconnectionNeedsPassword (::Libpq::Carregar().PQconnectionNeedsPassword)
#define PQconnectionUsedPassword (::Libpq::Carregar().PQconnectionUsedPassword)
#define PQconninfo (::Libpq::Carregar().PQconninfo)
#define PQconninfoFree (::Libpq::Carregar().PQconninfoFree)
#define PQconninfoParse (::Libpq::Carregar().PQconninfoParse)
#define PQencryptPasswordConn (::Libpq::Carregar().PQencryptPasswordConn)
#define PQerrorMessage (::Libpq::Carregar().PQerrorMessage)
#define PQexec (::Libpq::Carregar().PQexec)
#define PQexecParams (::Libpq::Carregar().PQexecParams)
#define PQfinish (::Libpq::Carregar().PQfinish)
#define PQfname (::Libpq::Carregar().PQfname)
#define PQfreemem (::Libpq::Carregar().PQfreemem)
#define PQftype (::Libpq::Carregar().PQftype)
#define PQgetResult (::Libpq::Carregar().PQgetResult)
#define PQgetisnull (::Libpq::Carregar().PQgetisnull)
#define PQgetlength (::Libpq::Carregar().PQgetlength)
#define PQgetvalue (::Libpq::Carregar().PQgetvalue)
#define PQnfields (::Libpq::Carregar().PQnfields)
#define PQntuples (::Libpq::Carregar().PQntuples)
#define PQputCopyData (::Libpq::Carregar().PQputCopyData)
#define PQputCopyEnd (::Libpq::Carregar().PQputCopyEnd)
#define PQresultErrorField (::Libpq::Carregar().PQresultErrorField)
#define PQresultErrorMessage (::Libpq::Carregar().PQresultErrorMessage)
#define PQresultStatus (::Libpq::Carregar().PQresultStatus)
#define PQsendQueryParams (::Libpq::Carregar().PQsendQueryParams)
#define PQsetErrorVerbosity (::Libpq::Carregar().PQsetErrorVerbosity)
#define PQsetSingleRowMode (::Libpq::Carregar().PQsetSingleRowMode)
#define PQsocket (::Libpq::Carregar().PQsocket)
#define PQstatus (::Libpq::Carregar().PQstatus)
#define PQtransactionStatus (::Libpq::Carregar().PQtransactionStatus)
#define PQunescapeBytea (::Libpq::Carregar().PQunescapeBytea)
#endif
