// migrar: a database directory into an empty server database, or a server database into
// a new database directory, every table counted and checked on both sides.

#include "ComandosAdmin.h"
#include "SenhaBancoAdmin.h"
#include "ServidorAdmin.h"

#include "modConfig.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modTransferencia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace
{

// Copies a whole set of databases between a directory and a server, in the direction given by
// which of the two arguments is a connection string. The handler strips the options, parses the
// connection, runs the transfer, then prints one line per table and a timed summary. It returns 2
// for refused arguments, 1 for a failed transfer and 0 once the transfer has returned.
const char* const UsoMigrar = "Uso: norvelta-admin migrar DIR CONEXAO [--programa DIR]\n"
                              "       norvelta-admin migrar CONEXAO DIR [--programa DIR]\n";

// The pair is replaced before the single characters, so "a\r\nb" becomes "a b" with one space, not
// two.
QString umaLinha(QString texto)
{
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto.replace(u'\r', u' ');
    texto.replace(u'\n', u' ');
    return texto;
}

// The count and sum shown are the destination's; the origin's serve only for the comparison.
void imprimir(const QList<TabelaTransferida>& tabelas)
{
    for (const TabelaTransferida& t : tabelas)
        Saida() << t.origem.banco << " " << t.origem.tabela << ": " << t.destino.linhas
                << " registros copiados, soma " << t.destino.soma
                << (t.origem == t.destino ? " (igual à origem)" : " (DIFERENTE da origem)") << "\n";
}

int migrar(const QStringList& entrada)
{
    // A copy, because LerOpcaoPrograma removes --programa and its directory, leaving only the
    // positional arguments to count.
    QStringList argumentos = entrada;
    if (!LerOpcaoPrograma(argumentos))
        return 2;
    // Equal answers mean two directories or two connections, which give no direction. The size
    // test comes first, so both indexes exist.
    if (argumentos.size() != 2 || PareceConexao(argumentos[0]) == PareceConexao(argumentos[1])) {
        Erro() << UsoMigrar;
        return 2;
    }
    const bool paraServidor = PareceConexao(argumentos[1]);
    const QString conexao = (paraServidor ? argumentos[1] : argumentos[0]).trimmed();
    const QString diretorio =
        QDir::cleanPath(QDir(paraServidor ? argumentos[0] : argumentos[1]).absolutePath());
    ServidorBanco servidor;
    if (!ServidorDaLinha(conexao, servidor))
        return 2;
    QElapsedTimer relogio;
    relogio.start();
    QList<TabelaTransferida> tabelas;
    // Other exception types pass through to main, which also prints them and returns 1.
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

// Constructed before main runs, which puts the command in its table. main indents only the first
// usage line, so the second carries its own two spaces.
const RegistroComando registroMigrar(
    QStringLiteral("migrar"),
    QStringLiteral("migrar DIR CONEXAO [--programa DIR]  copia o diretório de dados para um banco "
                   "vazio do servidor\n"
                   "  migrar CONEXAO DIR [--programa DIR]  copia o banco do servidor para um "
                   "diretório novo"),
    migrar);

} // namespace
