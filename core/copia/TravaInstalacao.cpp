#include "TravaInstalacao.h"

#include "AreaPrivada.h"
#include "servidor/ConexaoServidor.h"

#include "servidor/Libpq.h"
#include <QFile>

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr char MarcaCopia = 'C';
constexpr char MarcaRestauracao = 'R';

// An open-file-description lock: it conflicts with every other descriptor, in this
// process too, and reaches the server of a network share as a byte-range lock.
int travarDescritor(int fd)
{
    struct flock fl {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return 0;
    if (errno == EINVAL)
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    return errno;
}

bool ocupada(int erro)
{
    return erro == EAGAIN || erro == EACCES || erro == EWOULDBLOCK;
}

// The folder itself, locked where this user may only read it (a backup of a read-only
// share): that holds at least among the runs of this machine. -1 with `emUso` set
// when another run holds it; -1 alone when the folder takes no lock.
int travarPasta(const QString& diretorio, bool& emUso)
{
    emUso = false;
    const int fd = ::open(QFile::encodeName(diretorio).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    emUso = ocupada(errno);
    ::close(fd);
    return -1;
}

// The server's session locks of the suite: one for any run, one more for a restore.
constexpr const char* TravarExecucao = "SELECT pg_try_advisory_lock(1315926614, 1131376745)";
constexpr const char* TravarRestauracao = "SELECT pg_try_advisory_lock(1315926614, 1131376746)";

// True when the server gave the lock; nullopt when the statement failed.
std::optional<bool> tentar(pg_conn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    std::optional<bool> obtida;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
        obtida = QByteArray(PQgetvalue(r, 0, 0)) == "t";
    PQclear(r);
    return obtida;
}

} // namespace

TravaInstalacao::~TravaInstalacao()
{
    Liberar();
}

TravaInstalacao::Resultado TravaInstalacao::Travar(const QString& diretorio, Tipo tipo)
{
    Liberar();
    const QByteArray caminho = QFile::encodeName(diretorio + u'/' + ArquivoTravaCopia);
    // The file goes when the run ends, removed while still locked; a run that locked a
    // file already removed (or replaced) sees it and starts again with the new one.
    for (int tentativa = 0; tentativa < 20; ++tentativa) {
        // Never through a link planted at the name, never blocking on a pipe.
        const int fd = ::open(caminho.constData(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0)
            break;
        struct stat st {
        };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            break;
        }
        // Every user of the shared folder must be able to open it.
        if (st.st_size == 0 && st.st_uid == ::geteuid())
            AjustarArquivoBanco(fd, diretorio, nullptr);
        const int erro = travarDescritor(fd);
        if (ocupada(erro)) {
            char marca = 0;
            m_outro = ::pread(fd, &marca, 1, 0) == 1 && marca == MarcaRestauracao
                          ? Tipo::Restauracao
                          : Tipo::Copia;
            ::close(fd);
            return Resultado::EmAndamento;
        }
        if (erro != 0) {
            ::close(fd);
            break;
        }
        struct stat agora {
        };
        if (::lstat(caminho.constData(), &agora) != 0 || agora.st_dev != st.st_dev ||
            agora.st_ino != st.st_ino) {
            ::close(fd);
            continue;
        }
        // Also the folder's lock, which a run that may only read the folder takes.
        bool emUso = false;
        m_pasta = travarPasta(diretorio, emUso);
        m_fd = fd;
        m_caminho = caminho;
        if (emUso) {
            Liberar();
            m_outro = Tipo::Copia;
            return Resultado::EmAndamento;
        }
        const char marca = tipo == Tipo::Copia ? MarcaCopia : MarcaRestauracao;
        if (::pwrite(fd, &marca, 1, 0) == 1) {
            [[maybe_unused]] const int r = ::ftruncate(fd, 1);
        }
        return Resultado::Obtida;
    }
    // No file can be made or locked here: the folder's lock alone.
    bool emUso = false;
    m_pasta = travarPasta(diretorio, emUso);
    m_outro = Tipo::Copia;
    return emUso ? Resultado::EmAndamento : Resultado::Obtida;
}

TravaInstalacao::Resultado TravaInstalacao::TravarServidor(const ServidorBanco& servidor, Tipo tipo)
{
    Liberar();
    pg_conn* c = Servidor::NovaConexao(servidor);
    const std::optional<bool> obtida = tentar(c, TravarExecucao);
    if (obtida == false) {
        // Whoever holds the run's lock holds the restore's too when it restores.
        const std::optional<bool> livre = tentar(c, TravarRestauracao);
        m_outro = livre == false ? Tipo::Restauracao : Tipo::Copia;
        PQfinish(c);
        return Resultado::EmAndamento;
    }
    // A server that refuses the statement (a pooler in statement mode) keeps no
    // session: the run goes on unlocked, as before.
    if (!obtida) {
        PQfinish(c);
        return Resultado::Obtida;
    }
    if (tipo == Tipo::Restauracao)
        tentar(c, TravarRestauracao);
    m_servidor = c;
    return Resultado::Obtida;
}

void TravaInstalacao::Liberar()
{
    // Ending the session gives the server's locks back, as a crash of this side does.
    if (m_servidor)
        PQfinish(m_servidor);
    m_servidor = nullptr;
    if (m_fd >= 0) {
        // Only the file this run holds, never one another run made since.
        struct stat meu {
        }, agora{};
        if (::fstat(m_fd, &meu) == 0 && ::lstat(m_caminho.constData(), &agora) == 0 &&
            meu.st_dev == agora.st_dev && meu.st_ino == agora.st_ino)
            ::unlink(m_caminho.constData());
    }
    for (int* fd : {&m_fd, &m_pasta}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_caminho.clear();
}
