// nova-senha-banco and trocar-senha-banco: an installation's own database password in
// place of the shipped one, and a new password for an existing config.nv.

#include "ComandosAdmin.h"
#include "SenhaBancoAdmin.h"
#include "Sessao.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "modDisco.h"
#include "modSistema.h"
#include "motor/ConexaoSqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The key names of norvelta.ini used while a change is under way.
const QString ChaveSenha = QStringLiteral("SenhaBanco");
const QString ChavePendente = QStringLiteral("SenhaBancoPendente");

// Beside config.nv while a change is under way: the re-keyed copy and the old file.
QString arquivoNovo(const QString& config)
{
    return config + QStringLiteral(".nova");
}
QString arquivoAnterior(const QString& config)
{
    return config + QStringLiteral(".anterior");
}

// Opens a protected file with a passphrase; true when the key reads it.
bool abrirCom(ConexaoSqlite& b, const QString& caminho, const QString& senha, int flags)
{
    const QByteArray s = senha.toUtf8();
    if (!b.Abrir(caminho, flags))
        return false;
    b.EsperaOcupado(60000);
    // With the 3.x settings on SQLCipher 4, so a re-keyed copy keeps the shared format.
    return ChavearConexao(b.db(), s) == SQLITE_OK &&
           b.Executar("SELECT count(*) FROM sqlite_master") == SQLITE_OK;
}

bool abreCom(const QString& caminho, const QString& senha)
{
    if (senha.isEmpty() || !QFileInfo(caminho).isFile())
        return false;
    ConexaoSqlite b;
    return abrirCom(b, caminho, senha, SQLITE_OPEN_READONLY);
}

bool integro(ConexaoSqlite& db)
{
    return db.Valor("PRAGMA integrity_check") == QLatin1String("ok");
}

// A byte copy of `origem` with its mode, on disk before it returns.
bool copiarArquivo(const QString& origem, const QString& destino)
{
    const QByteArray de = QFile::encodeName(origem), para = QFile::encodeName(destino);
    const int in = ::open(de.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {
    };
    const int out = ::fstat(in, &st) == 0
                        ? ::open(para.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                        : -1;
    bool ok = out >= 0 && ::fchmod(out, st.st_mode & 07777) == 0;
    if (ok) {
        // The suite's group keeps its access; an owner other than oneself only for root.
        [[maybe_unused]] const int r =
            ::fchown(out, ::geteuid() == 0 ? st.st_uid : uid_t(-1), st.st_gid);
    }
    char bloco[65536];
    while (ok) {
        const ssize_t n = ::read(in, bloco, sizeof bloco);
        if (n == 0)
            break;
        ok = n > 0 && ::write(out, bloco, size_t(n)) == n;
    }
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    if (out >= 0)
        ::close(out);
    if (!ok && out >= 0)
        ::unlink(para.constData());
    return ok;
}

void remover(const QString& caminho)
{
    ::unlink(QFile::encodeName(caminho).constData());
}

bool renomear(const QString& de, const QString& para)
{
    return ::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

// Finishes or undoes a change that ended between its steps (the program was killed).
// The ini holds the new password as pending until the change is complete, so the
// file itself tells which step was reached. False when it cannot be told.
bool retomarTroca(const QString& config)
{
    const QString pendente = ConfigInstalacao(ChavePendente);
    const bool restos =
        QFileInfo::exists(arquivoNovo(config)) || QFileInfo::exists(arquivoAnterior(config));
    if (pendente.isEmpty()) {
        // Without a pending password, nothing beside config.nv belongs to a change.
        remover(arquivoNovo(config));
        remover(arquivoAnterior(config));
        return true;
    }
    if (abreCom(config, pendente)) {
        // The new file is in place: only the ini was left to do.
        GravarConfigInstalacao({{ChaveSenha, pendente}, {ChavePendente, QString()}});
        remover(arquivoAnterior(config));
        remover(arquivoNovo(config));
        Saida() << "A troca de senha interrompida foi concluída: " << config << "\n";
        return true;
    }
    if (abreCom(config, SenhaBanco()) && restos) {
        // The old file is still in place: the change never happened.
        remover(arquivoNovo(config));
        remover(arquivoAnterior(config));
        GravarConfigInstalacao({{ChavePendente, QString()}});
        Saida() << "A troca de senha interrompida foi desfeita: " << config << "\n";
        return true;
    }
    Erro() << "Uma troca de senha anterior não terminou e não é deste diretório: " << config
           << "\nExecute o comando com o diretório de dados daquela troca.\n";
    return false;
}

// The change proper. Under the engine's exclusive lock on config.nv, so no program
// writes while it runs: the copy is re-keyed and checked, the ini learns the new
// password as pending, the copy replaces config.nv, and the ini takes the new password.
// Every failure leaves config.nv and norvelta.ini as they were.
int trocarSenha(const QString& diretorio)
{
    const QString config = diretorio + QStringLiteral("/config.nv");
    struct stat st {
    };
    if (::lstat(QFile::encodeName(config).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Erro() << "O diretório não contém o banco do sistema (config.nv): " << diretorio << "\n";
        return 1;
    }
    if (!ConfigInstalacaoGravavel()) {
        Erro() << "O arquivo de configuração não pode ser gravado: " << CaminhoConfigInstalacao()
               << "\n";
        return 1;
    }
    if (!retomarTroca(config))
        return 1;
    const QString atual = SenhaBanco();

    ConexaoSqlite trava;
    if (!abrirCom(trava, config, atual, SQLITE_OPEN_READWRITE) ||
        trava.Executar("BEGIN EXCLUSIVE") != SQLITE_OK) {
        Erro() << "O banco do sistema não abre com a senha atual ou está em uso: " << config
               << "\n";
        return 1;
    }
    const QString nova = GerarSenhaBanco();
    const QString copia = arquivoNovo(config);
    const auto limparCopia = qScopeGuard([&] { remover(copia); });
    if (!copiarArquivo(config, copia)) {
        Erro() << "Não foi possível copiar o banco do sistema: " << copia << "\n";
        return 1;
    }
    {
        ConexaoSqlite b;
        const QByteArray n = nova.toUtf8();
        if (!abrirCom(b, copia, atual, SQLITE_OPEN_READWRITE) ||
            sqlite3_rekey(b.db(), n.constData(), int(n.size())) != SQLITE_OK) {
            Erro() << "Não foi possível trocar a chave da cópia do banco do sistema.\n";
            return 1;
        }
    }
    {
        ConexaoSqlite b;
        if (!abrirCom(b, copia, nova, SQLITE_OPEN_READONLY) || !integro(b)) {
            Erro() << "A cópia com a nova chave não passou na verificação.\n";
            return 1;
        }
    }
    GravarConfigInstalacao({{ChavePendente, nova}});
    const QString anterior = arquivoAnterior(config);
    remover(anterior);
    if (::link(QFile::encodeName(config).constData(), QFile::encodeName(anterior).constData()) !=
            0 &&
        !copiarArquivo(config, anterior)) {
        GravarConfigInstalacao({{ChavePendente, QString()}});
        Erro() << "Não foi possível guardar o banco do sistema anterior: " << anterior << "\n";
        return 1;
    }
    if (!renomear(copia, config) || !SincronizarDiretorio(diretorio)) {
        remover(anterior);
        GravarConfigInstalacao({{ChavePendente, QString()}});
        Erro() << "Não foi possível substituir o banco do sistema: " << config << "\n";
        return 1;
    }
    // Lets a test stop the tool between the two replacements, as a crash would.
    if (qEnvironmentVariableIsSet("NORVELTA_TESTE_PAUSA_TROCA")) {
        Erro() << "pausa\n";
        Erro().flush();
        QThread::sleep(60);
    }
    try {
        GravarConfigInstalacao({{ChaveSenha, nova}, {ChavePendente, QString()}});
    } catch (const ErroConfiguracao&) {
        renomear(anterior, config);
        SincronizarDiretorio(diretorio);
        GravarConfigInstalacao({{ChavePendente, QString()}});
        throw;
    }
    remover(anterior);
    Saida() << "Senha dos bancos de dados trocada: " << config << "\n"
            << "A nova senha está em " << CaminhoConfigInstalacao()
            << "; copie o valor de SenhaBanco para o norvelta.ini das outras estações que usam "
               "este diretório.\n";
    return 0;
}

int comandoTrocar(const QStringList& entrada)
{
    QStringList argumentos = entrada;
    if (!LerOpcaoPrograma(argumentos))
        return 2;
    if (argumentos.size() > 1) {
        Erro() << "Uso: norvelta-admin trocar-senha-banco [DIR] [--programa DIR]\n";
        return 2;
    }
    if (argumentos.isEmpty())
        SessaoPrograma().LerDiretorioBanco();
    const QString diretorio = argumentos.isEmpty()
                                  ? SessaoPrograma().diretorioBanco
                                  : QDir::cleanPath(QDir(argumentos.first()).absolutePath());
    return trocarSenha(diretorio);
}

int comandoNova(const QStringList& entrada)
{
    QStringList argumentos = entrada;
    if (!LerOpcaoPrograma(argumentos))
        return 2;
    if (!argumentos.isEmpty()) {
        Erro() << "Uso: norvelta-admin nova-senha-banco [--programa DIR]\n";
        return 2;
    }
    if (!SenhaBancoDeFabrica()) {
        Saida() << "A instalação já tem uma senha própria dos bancos de dados.\n";
        return 0;
    }
    if (!ConfigInstalacaoGravavel()) {
        Erro() << "O arquivo de configuração não pode ser gravado: " << CaminhoConfigInstalacao()
               << "\n";
        return 1;
    }
    const QStringList emUso = BancosComSenhaAtual();
    if (!emUso.isEmpty()) {
        // A new password would lock these files out: they need the re-key instead.
        Erro() << "Bancos com a senha de fábrica em uso: " << emUso.join(QStringLiteral(", "))
               << "\nUse \"norvelta-admin trocar-senha-banco DIR\".\n";
        return 1;
    }
    GravarConfigInstalacao({{ChaveSenha, GerarSenhaBanco()}});
    Saida() << "Nova senha dos bancos de dados gravada em " << CaminhoConfigInstalacao() << "\n";
    return 0;
}

const RegistroComando registroTrocar(QStringLiteral("trocar-senha-banco"),
                                     QStringLiteral("trocar-senha-banco [DIR] [--programa DIR]"),
                                     comandoTrocar);
const RegistroComando registroNova(QStringLiteral("nova-senha-banco"),
                                   QStringLiteral("nova-senha-banco [--programa DIR]"),
                                   comandoNova);

} // namespace

bool LerOpcaoPrograma(QStringList& argumentos)
{
    const qsizetype i = argumentos.indexOf(QStringLiteral("--programa"));
    if (i < 0)
        return true;
    if (i + 1 >= argumentos.size() || !QFileInfo(argumentos.at(i + 1)).isDir()) {
        Erro() << "Diretório do programa inválido para --programa.\n";
        return false;
    }
    DefinirDiretorioPrograma(argumentos.at(i + 1));
    argumentos.remove(i, 2);
    return true;
}

bool ConfigInstalacaoGravavel()
{
    const QFileInfo ini(CaminhoConfigInstalacao());
    return ini.isFile() && ini.isWritable() && QFileInfo(ini.absolutePath()).isWritable();
}

QStringList BancosComSenhaAtual(const QString& exceto)
{
    SessaoPrograma().LerDiretorioBanco();
    QStringList achados;
    const QString senha = SenhaBanco();
    for (const QString& d : {DiretorioPrograma(), SessaoPrograma().diretorioBanco}) {
        const QString config = QDir::cleanPath(d + QStringLiteral("/config.nv"));
        if (config != QDir::cleanPath(exceto) && !achados.contains(config) &&
            abreCom(config, senha))
            achados << config;
    }
    return achados;
}
