// criar-base and usar-base: a fresh database directory, optional sample records,
// and the per-user setting that points the programs at it.

#include "ComandosAdmin.h"
#include "ExemploClientes.h"
#include "SenhaBancoAdmin.h"

#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace
{

// A fresh database directory gets the installation's own password when norvelta.ini
// still has the shipped one and can be written, unless a database this installation
// uses is keyed with the shipped one (it would no longer open: that needs
// trocar-senha-banco). Returns the password to put back if the creation fails.
QString senhaPropriaParaNovaBase(const QString& diretorio)
{
    if (!SenhaBancoDeFabrica())
        return QString();
    const QStringList emUso = BancosComSenhaAtual(diretorio + QStringLiteral("/config.nv"));
    if (!ConfigInstalacaoGravavel() || !emUso.isEmpty()) {
        Erro() << "Aviso: a instalação continua com a senha de fábrica dos bancos de dados"
               << (emUso.isEmpty()
                       ? QStringLiteral(" (") + CaminhoConfigInstalacao() +
                             QStringLiteral(" não pode ser gravado)")
                       : QStringLiteral(", em uso por ") + emUso.join(QStringLiteral(", ")))
               << ".\nExecute \"norvelta-admin trocar-senha-banco DIR\" para trocá-la.\n";
        return QString();
    }
    const QString anterior = SenhaBanco();
    GravarConfigInstalacao({{QStringLiteral("SenhaBanco"), GerarSenhaBanco()}});
    Saida() << "Nova senha dos bancos de dados gravada em " << CaminhoConfigInstalacao() << "\n";
    return anterior;
}

int criarBase(const QStringList& entrada)
{
    QStringList argumentos = entrada;
    if (!LerOpcaoPrograma(argumentos))
        return 2;
    QString diretorio;
    int exemplos = 0;
    for (int i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos[i];
        if (a == QStringLiteral("--exemplo")) {
            bool ok = false;
            exemplos = (i + 1 < argumentos.size()) ? argumentos[++i].toInt(&ok) : 0;
            if (!ok || exemplos < 0) {
                Erro() << "Quantidade inválida para --exemplo.\n";
                return 2;
            }
        } else if (diretorio.isEmpty()) {
            diretorio = a;
        } else {
            Erro() << "Argumento inesperado: " << a << "\n";
            return 2;
        }
    }
    if (diretorio.isEmpty()) {
        Erro() << "Uso: norvelta-admin criar-base DIR [--exemplo N] [--programa DIR]\n";
        return 2;
    }
    diretorio = QDir::cleanPath(QDir(diretorio).absolutePath());
    for (const QString& f : {QStringLiteral("/config.nv"), QStringLiteral("/dbClientes.mdb")})
        if (QFileInfo::exists(diretorio + f)) {
            Erro() << "O arquivo já existe e não será substituído: " << diretorio + f << "\n";
            return 1;
        }
    const QString senhaAnterior = senhaPropriaParaNovaBase(diretorio);
    try {
        CriarDiretorioBanco(diretorio);
    } catch (const ErroBanco& e) {
        if (!senhaAnterior.isEmpty())
            GravarConfigInstalacao({{QStringLiteral("SenhaBanco"), senhaAnterior}});
        Erro() << e.mensagem() << "\n";
        return 1;
    }
    Saida() << "Diretório de dados criado: " << diretorio << "\n";
    if (exemplos > 0) {
        QElapsedTimer relogio;
        relogio.start();
        DiretorioBanco = diretorio;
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

const RegistroComando registroCriar(QStringLiteral("criar-base"),
                                    QStringLiteral("criar-base DIR [--exemplo N] [--programa DIR]"),
                                    criarBase);
const RegistroComando registroUsar(QStringLiteral("usar-base"), QStringLiteral("usar-base DIR"),
                                   usarBase);

} // namespace
