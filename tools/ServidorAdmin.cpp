/*
 * Tells a connection string from a directory argument and builds a ServidorBanco from the string,
 * with the password taken from the configuration instead.
 */
#include "ServidorAdmin.h"

#include "ComandosAdmin.h"

#include "modConfig.h"
#include "modErros.h"

#include <QFileInfo>

#include "servidor/Libpq.h"

bool PareceConexao(const QString& a)
{
    if (a.startsWith(QStringLiteral("postgresql://")) ||
        a.startsWith(QStringLiteral("postgres://")))
        return true;
    // The text "dbname=x" is a connection unless a directory of that name exists.
    return a.contains(u'=') && !QFileInfo(a).isDir();
}

namespace
{

bool levaSenha(const QString& conexao)
{
    PQconninfoOption* opcoes = PQconninfoParse(conexao.toUtf8().constData(), nullptr);
    bool senha = false;
    // The option array ends at a null keyword. An empty "password=" does not count as a password.
    for (PQconninfoOption* o = opcoes; o && o->keyword; ++o)
        senha = senha || (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val);
    PQconninfoFree(opcoes);
    return senha;
}

} // namespace

bool ServidorDaLinha(const QString& conexao, ServidorBanco& servidor)
{
    if (levaSenha(conexao)) {
        Erro() << "A senha do servidor não vai na linha de comando, onde outros usuários a "
                  "veem: use SenhaServidor em norvelta.ini, PGPASSWORD ou PGPASSFILE.\n";
        return false;
    }
    servidor = ServidorBanco{conexao.trimmed(), QString()};
    // If the lookup throws ErroConfiguracao, senha keeps the empty string set here and the call
    // still succeeds.
    try {
        servidor.senha = ConfigInstalacao(QStringLiteral("SenhaServidor"));
    } catch (const ErroConfiguracao&) {
    }
    return true;
}
