// migrar: a database directory into an empty server database, or a server database into
// a new database directory, every table counted and checked on both sides.

#include "ComandosAdmin.h"
#include "SenhaBancoAdmin.h"

#include "modConfig.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modTransferencia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <libpq-fe.h>

namespace
{

const char* const UsoMigrar = "Uso: norvelta-admin migrar DIR CONEXAO [--programa DIR]\n"
                              "       norvelta-admin migrar CONEXAO DIR [--programa DIR]\n";

// A libpq connection string (key=value pairs or a URI); a directory that exists is a
// directory whatever its name holds.
bool pareceConexao(const QString& a)
{
    if (a.startsWith(QStringLiteral("postgresql://")) ||
        a.startsWith(QStringLiteral("postgres://")))
        return true;
    return a.contains(u'=') && !QFileInfo(a).isDir();
}

// A password inside the connection string would be on the command line, which every
// local user can read.
bool levaSenha(const QString& conexao)
{
    PQconninfoOption* opcoes = PQconninfoParse(conexao.toUtf8().constData(), nullptr);
    bool senha = false;
    for (PQconninfoOption* o = opcoes; o && o->keyword; ++o)
        senha = senha || (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val);
    PQconninfoFree(opcoes);
    return senha;
}

QString umaLinha(QString texto)
{
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto.replace(u'\r', u' ');
    texto.replace(u'\n', u' ');
    return texto;
}

void imprimir(const QList<TabelaTransferida>& tabelas)
{
    for (const TabelaTransferida& t : tabelas)
        Saida() << t.origem.banco << " " << t.origem.tabela << ": " << t.destino.linhas
                << " registros copiados, soma " << t.destino.soma
                << (t.origem == t.destino ? " (igual à origem)" : " (DIFERENTE da origem)") << "\n";
}

int migrar(const QStringList& entrada)
{
    QStringList argumentos = entrada;
    if (!LerOpcaoPrograma(argumentos))
        return 2;
    if (argumentos.size() != 2 || pareceConexao(argumentos[0]) == pareceConexao(argumentos[1])) {
        Erro() << UsoMigrar;
        return 2;
    }
    const bool paraServidor = pareceConexao(argumentos[1]);
    const QString conexao = (paraServidor ? argumentos[1] : argumentos[0]).trimmed();
    const QString diretorio =
        QDir::cleanPath(QDir(paraServidor ? argumentos[0] : argumentos[1]).absolutePath());
    if (levaSenha(conexao)) {
        Erro() << "A senha do servidor não vai na linha de comando, onde outros usuários a "
                  "veem: use SenhaServidor em norvelta.ini, PGPASSWORD ou PGPASSFILE.\n";
        return 2;
    }
    // The password as for criar-base --servidor: norvelta.ini, or libpq's own PGPASSWORD
    // or PGPASSFILE; never the command line, where others see it.
    ServidorBanco servidor{conexao, QString()};
    try {
        servidor.senha = ConfigInstalacao(QStringLiteral("SenhaServidor"));
    } catch (const ErroConfiguracao&) {
    }
    QElapsedTimer relogio;
    relogio.start();
    QList<TabelaTransferida> tabelas;
    try {
        tabelas = paraServidor ? MigrarDiretorioParaServidor(diretorio, servidor)
                               : MigrarServidorParaDiretorio(servidor, diretorio);
    } catch (const ErroNorvelta& e) {
        Erro() << umaLinha(e.mensagem()) << "\n";
        return 1;
    }
    imprimir(tabelas);
    const QString servidorTexto = DescricaoServidor(conexao);
    if (paraServidor)
        Saida() << "Diretório " << QDir::toNativeSeparators(diretorio)
                << " copiado para o servidor " << servidorTexto << " em " << relogio.elapsed()
                << " ms.\n";
    else
        Saida() << "Servidor " << servidorTexto << " copiado para o diretório "
                << QDir::toNativeSeparators(diretorio) << " em " << relogio.elapsed() << " ms.\n";
    return 0;
}

const RegistroComando registroMigrar(
    QStringLiteral("migrar"),
    QStringLiteral("migrar DIR CONEXAO [--programa DIR]  copia o diretório de dados para um banco "
                   "vazio do servidor\n"
                   "  migrar CONEXAO DIR [--programa DIR]  copia o banco do servidor para um "
                   "diretório novo"),
    migrar);

} // namespace
