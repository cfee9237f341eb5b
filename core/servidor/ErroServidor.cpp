/*
 * Turns a failed connection, a refused statement or an interrupted write into the ErroBanco the
 * user reads, with the server's own text as detail in nearly every case. erroDoServidor looks at
 * the connection first: a broken one goes straight to erroSemConexao, otherwise SQLSTATE and
 * message are read from the result and ErroDoEstado picks the type and sentence. States that mean
 * an ended session lead back to erroSemConexao. The errors are returned, and throwing them is left
 * to the caller.
 */
#include "servidor/ErroServidor.h"

#include "modConfig.h"
#include "modSistema.h"

#include <QByteArray>
#include <QDir>

namespace ServidorPg
{

namespace
{

// Ends the advice sentence with the place of the keys, so it starts with a space and the texts
// before it stop without a full stop.
QString ondeConfigurar()
{
    // Looking up the path can itself throw; caught here, so that it does not replace the
    // connection error being built.
    try {
        return QStringLiteral(" de:\r\n") + QDir::toNativeSeparators(CaminhoConfigInstalacao());
    } catch (const ErroNorvelta&) {
        return QStringLiteral(" de norvelta.ini.");
    }
}

} // namespace

// With a server set by a tool, falha is ignored and one general text serves; otherwise falha picks
// the keys of norvelta.ini to check. The type is SemServidor either way.
ErroBanco erroSemConexao(const QString& conexao, FalhaConexao falha, const QString& detalhe)
{
    const QString prefixo =
        QStringLiteral("Não foi possível conectar ao servidor de banco de dados ") +
        DescricaoServidor(conexao) + QStringLiteral(".\r\n");
    // A tool given the server on its command line has no norvelta.ini keys to point at.
    if (servidorDefinido())
        return ErroBanco(TipoErroBanco::SemServidor,
                         prefixo + QStringLiteral("Verifique se o servidor está ligado e acessível "
                                                  "desta estação, e a conexão e a senha "
                                                  "informadas."),
                         detalhe);
    QString verificar;
    switch (falha) {
    case FalhaConexao::NaoAlcancado:
        verificar = QStringLiteral("Verifique se o servidor está ligado e acessível desta estação, "
                                   "e o endereço, a porta, o banco e o usuário na chave "
                                   "\"Servidor\"");
        break;
    case FalhaConexao::Recusado:
        verificar = QStringLiteral("O servidor recusou a entrada. Verifique o usuário e o banco "
                                   "na chave \"Servidor\" e a senha na chave \"SenhaServidor\"");
        break;
    case FalhaConexao::SemSenha:
        verificar = QStringLiteral("O servidor pede uma senha. Verifique a chave "
                                   "\"SenhaServidor\"");
        break;
    }
    return ErroBanco(TipoErroBanco::SemServidor, prefixo + verificar + ondeConfigurar(), detalhe);
}

// A null t gives an empty string. libpq ends its messages with a line break, which the trim
// removes.
QString textoServidor(const char* t)
{
    return QString::fromUtf8(t).trimmed();
}

// With a null r the text is empty. A result libpq made itself, not the server, may have no primary
// field and falls back to the whole message.
QString mensagemErro(const PGresult* r)
{
    const char* primaria = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return primaria ? textoServidor(primaria) : textoServidor(PQresultErrorMessage(r));
}

} // namespace ServidorPg

using namespace ServidorPg;

// The first match wins, so single states stand before their class. 23503 (foreign key) passes
// 23505 and 23502 and ends at class 23 as Restricao; an empty estado matches nothing and gets the
// general text at the end. Only the busy case leaves motor out.
ErroBanco Servidor::ErroDoEstado(const QByteArray& estado, const QString& motor,
                                 const QString& conexao)
{
    using T = TipoErroBanco;
    const QByteArray classe = estado.left(2);
    // The server ends the session (shut down, restarted) or takes none yet (starting).
    if (classe == "08" || estado == "57P01" || estado == "57P02" || estado == "57P03")
        return erroSemConexao(conexao, FalhaConexao::NaoAlcancado, motor);
    if (estado == "23505")
        return ErroBanco(T::Restricao,
                         QStringLiteral("Já existe um registro com estes dados. Nada foi gravado."),
                         motor);
    if (estado == "23502")
        return ErroBanco(T::Restricao,
                         QStringLiteral("Um dado obrigatório não foi informado. Nada foi gravado."),
                         motor);
    if (classe == "23")
        return ErroBanco(T::Restricao,
                         QStringLiteral("A gravação foi recusada por uma regra do banco de dados. "
                                        "Nada foi gravado."),
                         motor);
    // Waiting for a row another workstation holds, or chosen to give way in a deadlock.
    if (classe == "40" || estado == "55P03" || estado == "57014")
        return ErroBanco(T::Ocupado, TextoBancoOcupado);
    // Has to come before class 42 below, which would report a missing permission as a command not
    // accepted.
    if (estado == "42501")
        return ErroBanco(T::SemAcesso,
                         QStringLiteral("O usuário do servidor de banco de dados ") +
                             DescricaoServidor(conexao) +
                             QStringLiteral(" não tem permissão para esta operação."),
                         motor);
    if (estado == "25006")
        return ErroBanco(T::SomenteLeitura,
                         QStringLiteral("O servidor de banco de dados não aceita gravações "
                                        "(somente leitura)."),
                         motor);
    // Covers more than the disk: 53100 is a full disk and 53300 too many connections, and both
    // become DiscoCheio.
    if (classe == "53")
        return ErroBanco(T::DiscoCheio,
                         QStringLiteral("O servidor de banco de dados está sem espaço ou sem "
                                        "recursos para a operação."),
                         motor);
    if (classe == "22")
        return ErroBanco(T::Geral,
                         QStringLiteral("Um dado do comando não cabe na coluna do banco de dados "
                                        "no servidor."),
                         motor);
    if (classe == "42" || classe == "0A")
        return ErroBanco(T::Geral,
                         QStringLiteral("O servidor de banco de dados não aceita este comando."),
                         motor);
    return ErroBanco(T::Geral,
                     QStringLiteral("Falha no servidor de banco de dados ") +
                         DescricaoServidor(conexao) + QStringLiteral("."),
                     motor);
}

namespace ServidorPg
{

// r may be null and stays the caller's. The link is checked first because after a break there may
// be no SQLSTATE from the server to judge by.
ErroBanco erroDoServidor(PGconn* c, const PGresult* r, const QString& conexao)
{
    if (PQstatus(c) != CONNECTION_OK)
        return erroSemConexao(conexao);
    const char* campo = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return Servidor::ErroDoEstado(campo ? QByteArray(campo) : QByteArray(), mensagemErro(r),
                                  conexao);
}

// Shares the type SemServidor with a server never reached, so only the wording warns of a possible
// commit. p.silencio chooses between a server that stopped answering and a link that dropped.
ErroBanco erroTalvezGravado(const QString& conexao, const Perdida& p)
{
    const QString inicio =
        p.silencio ? QStringLiteral("O servidor de banco de dados ") + DescricaoServidor(conexao) +
                         QStringLiteral(" deixou de responder durante a gravação.")
                   : QStringLiteral("A conexão com o servidor de banco de dados ") +
                         DescricaoServidor(conexao) + QStringLiteral(" caiu durante a gravação.");
    return ErroBanco(TipoErroBanco::SemServidor,
                     inicio + QStringLiteral("\r\nO registro pode ter sido gravado; confira "
                                             "antes de repetir."),
                     p.detalhe);
}

} // namespace ServidorPg
