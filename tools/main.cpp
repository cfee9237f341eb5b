#include "ComandosAdmin.h"

#include "modConfig.h"
#include "modCripto.h"
#include "modDados.h"
#include "modErros.h"
#include "servidor/ConexaoServidor.h"

#include <QCoreApplication>
#include <QMap>
#include <QScopeGuard>

namespace
{
struct Entrada {
    QString uso;
    FuncaoComando funcao;
};
QMap<QString, Entrada>& comandos()
{
    static QMap<QString, Entrada> tabela;
    return tabela;
}
} // namespace

RegistroComando::RegistroComando(const QString& nome, const QString& uso, FuncaoComando funcao)
{
    comandos().insert(nome, Entrada{uso, std::move(funcao)});
}

QTextStream& Saida()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& Erro()
{
    static QTextStream s(stderr);
    return s;
}

int main(int argc, char** argv)
{
    // Commands derive the database key and read SenhaBanco.
    ProtegerProcesso();
    QCoreApplication app(argc, argv);
    // What a command wrote reaches the terminal however it ends, its output first.
    const auto esvaziar = qScopeGuard([] {
        Saida().flush();
        Erro().flush();
    });
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || !comandos().contains(args.first())) {
        Erro() << "Uso: norvelta-admin COMANDO [argumentos]\n";
        for (auto it = comandos().cbegin(); it != comandos().cend(); ++it)
            Erro() << "  " << it.value().uso << "\n";
        return 2; // wrong usage, as for the commands themselves
    }
    const QString nome = args.takeFirst();
    // A command works on the directory or server it is given, not on the one norvelta.ini
    // names for the windows: "criar-base DIR --exemplo N" must not fill the server.
    DefinirServidor(ServidorBanco{});
    try {
        return comandos().value(nome).funcao(args);
    } catch (...) {
        Saida().flush();
        // One line, for the mail that cron sends.
        Erro() << TextoErroAtual().replace(QStringLiteral("\r\n"), QStringLiteral(" ")) << "\n";
        return 1;
    }
}
