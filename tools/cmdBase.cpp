// criar-base and usar-base: a fresh database directory, optional sample records,
// and the per-user setting that points the programs at it.

#include "ComandosAdmin.h"
#include "ExemploClientes.h"
#include "SenhaBancoAdmin.h"
#include "ServidorAdmin.h"
#include "Sessao.h"

#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/modBaseServidor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace
{

// The password comes from norvelta.ini beside the tool (SenhaServidor), or else from
// libpq's own PGPASSWORD or PGPASSFILE: never from the command line, where others see it.
int criarBaseServidor(const QString& conexao, int exemplos)
{
    ServidorBanco servidor;
    // ServidorDaLinha has already printed the reason. Code 2 stands for a wrong command line, 1
    // for an operation that failed.
    if (!ServidorDaLinha(conexao, servidor))
        return 2;
    // Has to come before the sample records: GerarClientesExemplo receives only a quantity and no
    // connection.
    DefinirServidor(servidor);
    try {
        CriarBaseServidor(servidor);
    } catch (const ErroBanco& e) {
        Erro() << e.mensagem() << "\n";
        return 1;
    }
    Saida() << "Banco de dados criado no servidor " << DescricaoServidor(conexao) << "\n";
    if (exemplos > 0) {
        QElapsedTimer relogio;
        relogio.start();
        // A failure here returns 1 although the database has been created and announced; nothing
        // in this function removes it again.
        try {
            GerarClientesExemplo(exemplos);
        } catch (const ErroBanco& e) {
            Erro() << e.mensagem() << "\n";
            return 1;
        }
        Saida() << exemplos << " cadastros de exemplo gravados em " << relogio.elapsed()
                << " ms.\n";
    }
    return 0;
}

// A fresh database directory is keyed with the password norvelta.ini holds; criar-base
// never rewrites norvelta.ini (the program directory may be read-only or shared), it
// only says so when that is still the shipped one.
void avisarSenhaDeFabrica()
{
    // Only warns, on the error stream, and has no result, so the creation goes ahead either way.
    if (!SenhaBancoDeFabrica())
        return;
    Erro() << "Aviso: a instalação continua com a senha de fábrica dos bancos de dados ("
           << CaminhoConfigInstalacao()
           << ").\nExecute \"norvelta-admin nova-senha-banco\" antes de criar os bancos, ou "
              "\"norvelta-admin trocar-senha-banco DIR\" depois.\n";
}

int criarBase(const QStringList& entrada)
{
    QStringList argumentos = entrada;
    if (!LerOpcaoPrograma(argumentos))
        return 2;
    QString diretorio;
    QString servidor;
    int exemplos = 0;
    for (int i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos[i];
        if (a == QStringLiteral("--servidor") && servidor.isEmpty() && diretorio.isEmpty()) {
            servidor = (i + 1 < argumentos.size()) ? argumentos[++i].trimmed() : QString();
            if (servidor.isEmpty()) {
                Erro() << "Informe a conexão do servidor depois de --servidor.\n";
                return 2;
            }
        } else if (a == QStringLiteral("--exemplo")) {
            bool ok = false;
            exemplos = (i + 1 < argumentos.size()) ? argumentos[++i].toInt(&ok) : 0;
            if (!ok || exemplos < 0) {
                Erro() << "Quantidade inválida para --exemplo.\n";
                return 2;
            }
        } else if (diretorio.isEmpty() && servidor.isEmpty()) {
            diretorio = a;
        } else {
            Erro() << "Argumento inesperado: " << a << "\n";
            return 2;
        }
    }
    if (!servidor.isEmpty())
        return criarBaseServidor(servidor, exemplos);
    if (diretorio.isEmpty()) {
        Erro() << "Uso: norvelta-admin criar-base DIR [--exemplo N] [--programa DIR]\n"
                  "       norvelta-admin criar-base --servidor CONEXAO [--exemplo N]\n";
        return 2;
    }
    diretorio = QDir::cleanPath(QDir(diretorio).absolutePath());
    for (const QString& f : {QStringLiteral("/config.nv"), QStringLiteral("/dbClientes.mdb")})
        if (QFileInfo::exists(diretorio + f)) {
            Erro() << "O arquivo já existe e não será substituído: " << diretorio + f << "\n";
            return 1;
        }
    avisarSenhaDeFabrica();
    try {
        CriarDiretorioBanco(diretorio);
    } catch (const ErroBanco& e) {
        Erro() << e.mensagem() << "\n";
        return 1;
    }
    Saida() << "Diretório de dados criado: " << diretorio << "\n";
    if (exemplos > 0) {
        QElapsedTimer relogio;
        relogio.start();
        SessaoPrograma().diretorioBanco = diretorio;
        GerarClientesExemplo(exemplos);
        Saida() << exemplos << " cadastros de exemplo gravados em " << relogio.elapsed()
                << " ms.\n";
    }
    return 0;
}

int usarBase(const QStringList& argumentos)
{
    if (argumentos.size() != 1) {
        Erro() << "Uso: norvelta-admin usar-base DIR\n";
        return 2;
    }
    const QString diretorio = QDir::cleanPath(QDir(argumentos[0]).absolutePath());
    const QString fechado = DiretorioSemPassagem(diretorio);
    if (!fechado.isEmpty()) {
        Erro() << TextoSemPassagem(fechado) << "\n";
        return 1;
    }
    if (!QFileInfo::exists(diretorio + QStringLiteral("/config.nv"))) {
        Erro() << "O diretório não contém o banco do sistema (config.nv): " << diretorio << "\n";
        return 1;
    }
    auto config = ConfigUsuario();
    config->setValue(QStringLiteral("Config/DataBase"), diretorio);
    config->sync();
    if (config->status() != QSettings::NoError) {
        Erro() << "Não foi possível gravar a configuração do usuário: " << config->fileName()
               << "\n";
        return 1;
    }
    Saida() << "Os programas usarão o diretório de dados " << diretorio << "\n";
    return 0;
}

// For start scripts: the directory this user's programs use, or nothing when the user
// has chosen none yet.
// With --verificar the directory must also be reachable: a setting that points at a
// folder this user cannot open fails with the reason, so that no start script puts a
// private directory in its place.
int baseAtual(const QStringList& argumentos)
{
    const bool verificar = argumentos == QStringList{QStringLiteral("--verificar")};
    if (!argumentos.isEmpty() && !verificar) {
        Erro() << "Uso: norvelta-admin base-atual [--verificar]\n";
        return 2;
    }
    auto config = ConfigUsuario();
    const QString diretorio = config->value(QStringLiteral("Config/DataBase")).toString();
    if (diretorio.isEmpty())
        return 0;
    Saida() << diretorio << "\n";
    if (!verificar)
        return 0;
    const QString fechado = DiretorioSemPassagem(diretorio);
    if (!fechado.isEmpty()) {
        Erro() << TextoSemPassagem(fechado) << "\n";
        return 1;
    }
    if (!QFileInfo(diretorio + QStringLiteral("/config.nv")).isReadable()) {
        Erro() << "O diretório de dados configurado não contém o banco do sistema (config.nv) "
                  "ou ele não pode ser lido: "
               << diretorio << "\n";
        return 1;
    }
    return 0;
}

const RegistroComando registroCriar(QStringLiteral("criar-base"),
                                    QStringLiteral("criar-base DIR [--exemplo N] [--programa DIR]\n"
                                                   "  criar-base --servidor CONEXAO [--exemplo N]"),
                                    criarBase);
const RegistroComando registroUsar(QStringLiteral("usar-base"), QStringLiteral("usar-base DIR"),
                                   usarBase);
const RegistroComando registroAtual(QStringLiteral("base-atual"),
                                    QStringLiteral("base-atual [--verificar]        diretório de"
                                                   " dados deste usuário (nada: nenhum escolhido)"),
                                    baseAtual);

} // namespace
