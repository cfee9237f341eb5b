// exportar and importar: customers out to CSV or XLSX and in from spreadsheets and
// Access files, the same code as the registry's windows, one line per fact on output.

#include "ComandosAdmin.h"
#include "ServidorAdmin.h"
#include "Sessao.h"

#include "modDados.h"
#include "troca/modExportarClientes.h"

#include <QDir>
#include <QFileInfo>

namespace
{

QString umaLinha(QString texto)
{
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto.replace(u'\r', u' ');
    texto.replace(u'\n', u' ');
    return texto;
}

QString absoluto(const QString& caminho)
{
    return QDir::cleanPath(QFileInfo(caminho).absoluteFilePath());
}

// The customer database of a directory or of a server, whatever norvelta.ini says.
bool escolherBanco(const QString& argumento)
{
    if (PareceConexao(argumento)) {
        ServidorBanco servidor;
        if (!ServidorDaLinha(argumento, servidor))
            return false;
        DefinirServidor(servidor);
        return true;
    }
    const QString diretorio = absoluto(argumento);
    if (!QFileInfo(diretorio).isDir()) {
        Erro() << "Diretório de dados não encontrado: " << QDir::toNativeSeparators(diretorio)
               << "\n";
        return false;
    }
    DefinirServidor(ServidorBanco{});
    SessaoPrograma().diretorioBanco = diretorio;
    return true;
}

int exportar(const QStringList& argumentos)
{
    if (argumentos.size() != 2 || argumentos[0].startsWith(QStringLiteral("--")) ||
        argumentos[1].startsWith(QStringLiteral("--"))) {
        Erro() << "Uso: norvelta-admin exportar DIR|CONEXAO ARQUIVO.csv|ARQUIVO.xlsx\n";
        return 2;
    }
    if (!escolherBanco(argumentos[0]))
        return PareceConexao(argumentos[0]) ? 2 : 1;
    const QString arquivo = absoluto(argumentos[1]);
    // Every record, active or not, of every kind.
    FiltroClientes ativos;
    FiltroClientes desativados;
    desativados.ativos = false;
    try {
        const ResultadoExportacao r = ExportarClientes(QList<FiltroClientes>{ativos, desativados},
                                                       arquivo, FormatoDoArquivo(arquivo));
        Saida() << "exportados " << r.linhas << " " << QDir::toNativeSeparators(arquivo) << "\n";
    } catch (const ErroNorvelta& e) {
        Erro() << umaLinha(e.mensagem()) << "\n";
        return 1;
    }
    return 0;
}

const RegistroComando registroExportar(
    QStringLiteral("exportar"),
    QStringLiteral("exportar DIR|CONEXAO ARQUIVO.csv|ARQUIVO.xlsx  todos os cadastros de clientes, "
                   "ativos e desativados, em CSV ou planilha XLSX"),
    exportar);

} // namespace
