#include "ComandosAdmin.h"

#include "modConfig.h"
#include "modDados.h"

#include <QCoreApplication>
#include <QMap>
#include <exception>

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
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || !comandos().contains(args.first())) {
        Erro() << "Uso: norvelta-admin COMANDO [argumentos]\n";
        for (auto it = comandos().cbegin(); it != comandos().cend(); ++it)
            Erro() << "  " << it.value().uso << "\n";
        Erro().flush();
        return args.isEmpty() ? 2 : 2;
    }
    const QString nome = args.takeFirst();
    try {
        const int rc = comandos().value(nome).funcao(args);
        Saida().flush();
        Erro().flush();
        return rc;
    } catch (const std::exception& e) {
        Saida().flush();
        // One line, for the mail that cron sends.
        Erro() << QString::fromUtf8(e.what()).replace(QStringLiteral("\r\n"), QStringLiteral(" "))
               << "\n";
        Erro().flush();
        return 1;
    }
}
