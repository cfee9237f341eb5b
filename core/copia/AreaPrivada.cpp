#include "AreaPrivada.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

const char* const NomeTrava = ".trava";

// A folder made a moment ago may not hold its lock yet.
constexpr time_t IdadeMinimaSemTrava = 60;
// Loose working files of earlier versions carry no lock: only old ones go.
constexpr time_t IdadeMinimaSolto = 24 * 60 * 60;

QByteArray nativo(const QString& caminho)
{
    return QFile::encodeName(caminho);
}

// An open-file-description lock: released when the run ends, however it ends.
bool travar(int fd)
{
    struct flock fl {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Everything under the folder `fd`, never following a link; `fd` is consumed.
void esvaziar(int fd)
{
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (!std::strcmp(n, ".") || !std::strcmp(n, ".."))
            continue;
        struct stat st {
        };
        if (::fstatat(::dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int sub =
                ::openat(::dirfd(d), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                esvaziar(sub);
            ::unlinkat(::dirfd(d), n, AT_REMOVEDIR);
        } else {
            ::unlinkat(::dirfd(d), n, 0);
        }
    }
    ::closedir(d);
}

void removerArvore(const QString& caminho)
{
    const int fd =
        ::open(nativo(caminho).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    esvaziar(fd);
    ::rmdir(nativo(caminho).constData());
}

// A leftover of a dead run of this user: its lock can be taken, or it never got one.
bool areaAbandonada(const QString& caminho, const struct stat& st)
{
    const int fd = ::open(nativo(caminho + u'/' + QLatin1String(NomeTrava)).constData(),
                          O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT && ::time(nullptr) - st.st_mtime > IdadeMinimaSemTrava;
    const bool livre = travar(fd);
    ::close(fd);
    return livre;
}

bool nomeSoltoAntigo(const QString& n)
{
    return n.startsWith(QLatin1String(".~norvelta.")) ||
           n.startsWith(QLatin1String(".~config.nv.")) ||
           n.startsWith(QLatin1String(".~dbClientes.mdb."));
}

} // namespace

AreaPrivada::~AreaPrivada()
{
    Remover();
}

bool AreaPrivada::Criar(const QString& base, const QString& tipo)
{
    Remover();
    RemoverRestosAreas(base);
    QByteArray modelo = nativo(base + u'/' + PrefixoAreaPrivada + tipo + QStringLiteral(".XXXXXX"));
    // mkdtemp makes it 0700 whatever the umask.
    if (!::mkdtemp(modelo.data()))
        return false;
    m_caminho = QFile::decodeName(modelo);
    m_trava = ::open(nativo(m_caminho + u'/' + QLatin1String(NomeTrava)).constData(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Where no lock can be taken (some network file systems) the folder still serves;
    // only its removal after a crash waits for the age rule.
    if (m_trava >= 0 && !travar(m_trava)) {
        ::close(m_trava);
        m_trava = -1;
        ::unlink(nativo(m_caminho + u'/' + QLatin1String(NomeTrava)).constData());
    }
    return true;
}

int AreaPrivada::CriarArquivo(const QString& prefixo, QString& caminho) const
{
    if (m_caminho.isEmpty())
        return -1;
    QByteArray modelo = nativo(m_caminho + u'/' + prefixo + QStringLiteral(".XXXXXX"));
    // O_EXCL and mode 0600 are mkostemp's own.
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0)
        caminho = QFile::decodeName(modelo);
    return fd;
}

QString AreaPrivada::NovoArquivo(const QString& prefixo) const
{
    QString caminho;
    const int fd = CriarArquivo(prefixo, caminho);
    if (fd < 0)
        return {};
    ::close(fd);
    return caminho;
}

void AreaPrivada::Remover()
{
    if (m_caminho.isEmpty())
        return;
    removerArvore(m_caminho);
    if (m_trava >= 0)
        ::close(m_trava);
    m_trava = -1;
    m_caminho.clear();
}

void RemoverRestosAreas(const QString& base)
{
    const uid_t eu = ::geteuid();
    const QStringList nomes = QDir(base).entryList({QStringLiteral(".~*")},
                                                   QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& n : nomes) {
        const QString caminho = base + u'/' + n;
        struct stat st {
        };
        if (::lstat(nativo(caminho).constData(), &st) != 0 || st.st_uid != eu)
            continue;
        if (n.startsWith(PrefixoAreaPrivada) && S_ISDIR(st.st_mode)) {
            if (areaAbandonada(caminho, st))
                removerArvore(caminho);
        } else if (nomeSoltoAntigo(n) && S_ISREG(st.st_mode) &&
                   ::time(nullptr) - st.st_mtime > IdadeMinimaSolto) {
            ::unlink(nativo(caminho).constData());
        }
    }
}

QString PastaCacheUsuario()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString pasta = cache + QStringLiteral("/norvelta");
    if (!QDir().mkpath(pasta))
        return {};
    struct stat st {
    };
    // Only this user's: the working files hold the system's data.
    if (::lstat(nativo(pasta).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || ::chmod(nativo(pasta).constData(), 0700) != 0)
        return {};
    return pasta;
}

qint64 EspacoLivre(const QString& diretorio)
{
    struct statvfs sv {
    };
    if (::statvfs(nativo(diretorio).constData(), &sv) != 0)
        return -1;
    return qint64(sv.f_bavail) * qint64(sv.f_frsize);
}

void AjustarArquivoBanco(int fd, const QString& diretorio, const struct stat* antigo)
{
    struct stat pasta {
    };
    const bool temPasta = ::stat(nativo(diretorio).constData(), &pasta) == 0;
    mode_t modo = 0660;
    if (antigo && S_ISREG(antigo->st_mode))
        modo |= antigo->st_mode & 0777;
    // Root restores files that belong to their old owner; anyone else may still give
    // the file the folder's group when they are in it.
    if (antigo && S_ISREG(antigo->st_mode) && ::geteuid() == 0) {
        [[maybe_unused]] const int r =
            ::fchown(fd, antigo->st_uid, temPasta ? pasta.st_gid : antigo->st_gid);
    } else if (temPasta) {
        [[maybe_unused]] const int r = ::fchown(fd, uid_t(-1), pasta.st_gid);
    }
    // After the change of owner, which may drop the set-id bits.
    [[maybe_unused]] const int r = ::fchmod(fd, modo);
}
