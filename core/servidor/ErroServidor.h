#pragma once
// Internal to the server's connection (core/servidor only): the errors the user is told
// for a server that could not be reached, refused a statement or fell silent on a write.

#include "servidor/ConexaoServidor.h"
#include "servidor/Libpq.h"
#include "servidor/PrazoServidor.h"

#include <QString>
#include <optional>

namespace ServidorPg
{

// The server a tool set for this process (DefinirServidor); none: norvelta.ini decides.
std::optional<ServidorBanco>& servidorDefinido();

// Why a connection was not made, as far as the user can act on it.
enum class FalhaConexao {
    NaoAlcancado, // nobody answered: stopped server, wrong host or port, or lost on the way
    Recusado,     // the server asked for the password and refused the login or the database
    SemSenha,     // the server asks for a password and norvelta.ini gives none
};

ErroBanco erroSemConexao(const QString& conexao, FalhaConexao falha = FalhaConexao::NaoAlcancado,
                         const QString& detalhe = QString());

QString textoServidor(const char* t);
// The server's own sentence, without its severity prefix and position lines.
QString mensagemErro(const PGresult* r);

// A refused statement as the user is told it, by the server's SQLSTATE; the server's
// sentence follows for support, as the directory engine's does.
ErroBanco erroDoServidor(PGconn* c, const PGresult* r, const QString& conexao);
// A write whose commit was on its way when the server fell silent or the link broke:
// the server may have made it durable, so it is not repeated here and the user checks.
ErroBanco erroTalvezGravado(const QString& conexao, const Perdida& p);

} // namespace ServidorPg
