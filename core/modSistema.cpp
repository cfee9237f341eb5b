/*
 * Stores and checks passwords, and creates the two database files with the folders that hold them.
 * CriarDiretorioBanco drives the creation: it refuses existing files, makes the missing folders,
 * then has each file made through criarArquivo. Files and folders take the group of the folder
 * above them, with modes set explicitly so that the umask has no say. Failures while creating
 * files are thrown as ErroBanco, while the folder and permission helpers return false or empty
 * text.
 */
#include "modSistema.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modCripto.h"
#include "modDados.h"
#include "modEsquema.h"
#include "motor/ConexaoSqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>
#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QVariant SenhaArmazenada(const QString& senhaDigitada)
{
    if (senhaDigitada.trimmed().isEmpty())
        return QVariant();
    IniciarSodium();
    // Upper case goes into the hash, so ConferirSenha must fold the same way: "Abc1" and "ABC1"
    // are one password. Changing this on one side only would lock out the stored users.
    const QByteArray texto = senhaDigitada.toUpper().toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, texto.constData(), quint64(texto.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw ErroBanco(QStringLiteral("Memória insuficiente para proteger a senha."));
    // The salt and cost limits are part of this text, so verification needs no other field, and
    // hashes made with other limits still verify.
    return QString::fromLatin1(hash);
}

// The prefix alone could begin a clear value, so a minimum length is asked for too; a match here
// decides whether ConferirSenha verifies or compares.
bool SenhaEmHash(const QVariant& armazenada)
{
    return !armazenada.isNull() &&
           armazenada.toString().startsWith(QLatin1String(crypto_pwhash_STRPREFIX)) &&
           armazenada.toString().size() > 20;
}

bool ConferirSenha(const QString& senhaDigitada, const QVariant& armazenada)
{
    // No stored password accepts only truly empty text: blanks typed here are refused, although
    // SenhaArmazenada turns blanks into null.
    if (!armazenada.isValid() || armazenada.isNull())
        return senhaDigitada.isEmpty();
    const QString valor = armazenada.toString();
    if (SenhaEmHash(armazenada)) {
        IniciarSodium();
        const QByteArray texto = senhaDigitada.toUpper().toUtf8();
        const QByteArray hash = valor.toLatin1();
        return crypto_pwhash_str_verify(hash.constData(), texto.constData(),
                                        quint64(texto.size())) == 0;
    }
    return senhaDigitada.toUpper() == valor.toUpper();
}

QString VersaoTexto(int numVersao)
{
    const QString d = QString::number(numVersao);
    // A single digit has nothing to put after the point, so 7 stays "7"; longer numbers split
    // after the first digit, so 1205 gives "1.205".
    if (d.size() < 2)
        return d;
    return d.left(1) + QStringLiteral(".") + d.mid(1);
}

namespace
{

// The suite's users share the files through a group; nobody else reads them. The
// engine gives its journal the mode of the database file.
constexpr mode_t ModoArquivoBanco = 0660;
constexpr mode_t ModoDiretorioBanco = 0770;

// Creates one database file and runs its schema; an empty `senha` leaves it without a key. The
// file starts as 0600 and opens to the group only once the group is right.
void criarArquivo(const QString& caminho, const QString& esquema, const QByteArray& senha)
{
    const QByteArray nome = QFile::encodeName(caminho);
    // Made empty here, whatever the umask, so the engine never creates it readable by all;
    // O_EXCL refuses an existing file or a link in its place.
    const int fd =
        ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            throw ErroBanco(QStringLiteral("O arquivo já existe e não será substituído: ") +
                            caminho);
        throw ErroBanco(QStringLiteral("Não foi possível criar o arquivo: ") + caminho);
    }
    // Done through the descriptor, so it acts on the very file just created. The descriptor is
    // closed before SQLite opens the file, because closing it later would drop the POSIX locks
    // this process holds on that file.
    const bool modoOk = CompartilharComGrupo(fd, QFileInfo(caminho).path());
    ::close(fd);
    if (!modoOk) {
        QFile::remove(caminho);
        throw ErroBanco(QStringLiteral("Não foi possível criar o arquivo: ") + caminho);
    }
    ConexaoSqlite db;
    // Closes the connection before removing the file, so no half-made database stays behind to
    // block the next attempt with "already exists".
    const auto falhar = [&](const QString& msg) {
        db.Fechar();
        QFile::remove(caminho);
        throw ErroBanco(msg + QStringLiteral(": ") + caminho);
    };
    if (!db.Abrir(caminho, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        falhar(db.TextoErro());
    // The key comes before the schema, so that the first pages are already written under it.
    if (!senha.isEmpty())
        ChavearConexao(db.db(), senha);
    char* erro = nullptr;
    if (sqlite3_exec(db.db(), esquema.toUtf8().constData(), nullptr, nullptr, &erro) != SQLITE_OK) {
        // The text is copied before sqlite3_free releases it; when the engine gave none, the
        // connection's own message is used.
        const QString msg = QString::fromUtf8(erro ? erro : sqlite3_errmsg(db.db()));
        sqlite3_free(erro);
        falhar(msg);
    }
}

// The group of the folder `pai`, given to the folder `nome` just made in it.
bool grupoDoPai(const QByteArray& nome, const QString& pai)
{
    struct stat sp {
    };
    if (::stat(QFile::encodeName(pai).constData(), &sp) != 0)
        return false;
    // O_NOFOLLOW and O_DIRECTORY make this fail if the name is now a link or a file, so the change
    // of group cannot land elsewhere.
    const int fd = ::open(nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat sd {
    };
    const bool ok = ::fstat(fd, &sd) == 0 &&
                    (sd.st_gid == sp.st_gid || ::fchown(fd, uid_t(-1), sp.st_gid) == 0);
    ::close(fd);
    return ok;
}

} // namespace

bool CompartilharComGrupo(int fd, const QString& diretorio)
{
    struct stat sd {
    };
    struct stat sf {
    };
    if (::stat(QFile::encodeName(diretorio).constData(), &sd) != 0 || ::fstat(fd, &sf) != 0)
        return false;
    // The owner id -1 leaves the owner as it is. The call is skipped when the group already
    // matches, so no right to change it is needed then.
    if (sf.st_gid != sd.st_gid && ::fchown(fd, uid_t(-1), sd.st_gid) != 0)
        return false;
    // After the group: a change of group may clear the set-group bit, never the mode.
    return ::fchmod(fd, ModoArquivoBanco) == 0;
}

// Walks down from the root: for /srv/dados/x it tests /srv, /srv/dados and then /srv/dados/x. A
// part that is missing or not a folder ends the walk with empty text, since the obstacle is then
// not a search right.
QString DiretorioSemPassagem(const QString& caminho)
{
    const QString limpo = QDir::cleanPath(QDir(caminho).absolutePath());
    QString atual;
    for (const QString& parte : limpo.split(u'/', Qt::SkipEmptyParts)) {
        atual += u'/' + parte;
        const QByteArray nome = QFile::encodeName(atual);
        struct stat s {
        };
        if (::stat(nome.constData(), &s) != 0 || !S_ISDIR(s.st_mode))
            return {};
        if (::access(nome.constData(), X_OK) != 0)
            return atual;
    }
    return {};
}

QString TextoSemPassagem(const QString& diretorio)
{
    return QStringLiteral("Sem permissão para abrir o diretório ") +
           QDir::toNativeSeparators(diretorio) + QStringLiteral(": verifique o grupo norvelta");
}

void CriarBancoSistema(const QString& caminhoArquivo)
{
    criarArquivo(caminhoArquivo, DdlSqlite(TabelasSistema()), SenhaBanco().toUtf8());
}

void CriarBancoClientes(const QString& caminhoArquivo)
{
    criarArquivo(caminhoArquivo, DdlSqlite(TabelasClientes()), QByteArray());
}

bool CriarDiretoriosBanco(const QString& diretorio, QStringList* criados)
{
    QStringList faltam;
    // Climbs to the first existing folder, putting each missing one in front, so parents are made
    // first: with only /srv present, /srv/a/b gives /srv/a, /srv/a/b. The test below stops at the
    // top, where a path is its own parent.
    for (QString d = QDir::cleanPath(diretorio); !QFileInfo::exists(d); d = QFileInfo(d).path()) {
        faltam.prepend(d);
        if (QFileInfo(d).path() == d)
            break;
    }
    for (const QString& d : std::as_const(faltam)) {
        const QByteArray nome = QFile::encodeName(d);
        if (::mkdir(nome.constData(), ModoDiretorioBanco) != 0)
            return false;
        // Recorded before the mode and group are set, so a caller can also undo a folder whose
        // setup failed.
        if (criados)
            criados->append(d);
        // mkdir applies the umask, so the mode is set again here; folders that already existed are
        // left untouched.
        if (::chmod(nome.constData(), ModoDiretorioBanco) != 0 ||
            !grupoDoPai(nome, QFileInfo(d).path()))
            return false;
    }
    return QFileInfo(diretorio).isDir();
}

void CriarDiretorioBanco(const QString& diretorio)
{
    const QString sistema = diretorio + QStringLiteral("/config.nv");
    const QString clientes = diretorio + QStringLiteral("/dbClientes.mdb");
    // Both names are checked up front, so an existing clients file is found before config.nv is
    // made.
    for (const QString& f : {sistema, clientes})
        if (QFileInfo::exists(f))
            throw ErroBanco(QStringLiteral("O arquivo já existe e não será substituído: ") + f);
    if (!CriarDiretoriosBanco(diretorio))
        throw ErroBanco(QStringLiteral("Não foi possível criar o diretório: ") + diretorio);
    // Called early so that a failure to obtain the key surfaces while there is still no file to
    // clean up.
    const QString senha = SenhaBanco(); // before any file is written
    Q_UNUSED(senha);
    CriarBancoSistema(sistema);
    try {
        CriarBancoClientes(clientes);
    } catch (...) {
        // The two files are made as a pair: a config.nv left alone would make the next attempt
        // refuse. Folders already made stay.
        QFile::remove(sistema);
        throw;
    }
}
