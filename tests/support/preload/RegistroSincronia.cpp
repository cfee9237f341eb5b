// Preloaded into a program under test, records in order the writes, syncs and renames
// that touch files under one folder, so a test can check that a file reaches the disk
// before it is renamed into place and its folder after.
//
//   NORVELTA_SINCRONIA_LOG   file the records are appended to
//   NORVELTA_SINCRONIA_RAIZ  only paths under this folder are recorded
//
// One line per event, each naming files by device and inode ("D:I"), since a file
// may be written and synced before it has a name (O_TMPFILE): "W D:I path" (first
// write since the last sync or open of that descriptor), "S D:I path" (fsync or
// fdatasync, of a file or a folder), "R D:I D:I from\tto" (a rename that succeeded:
// the file, then its new folder). Paths are absolute; a tab, newline or "%" in them is
// written as %09, %0A or %25. Without the variables the library only passes calls
// through.

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

pthread_mutex_t trava = PTHREAD_MUTEX_INITIALIZER;
// Descriptors whose first write since their last sync was already recorded (or that
// lie outside the folder and need no second look).
constexpr int MaxDescritores = 65536;
unsigned char vistos[MaxDescritores];

template <typename F> F real(const char* nome)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

const char* raiz()
{
    static const char* r = std::getenv("NORVELTA_SINCRONIA_RAIZ");
    return r && *r ? r : nullptr;
}

bool sobRaiz(const char* caminho)
{
    const char* r = raiz();
    if (!r)
        return false;
    const size_t n = std::strlen(r);
    return std::strncmp(caminho, r, n) == 0 && (caminho[n] == '/' || caminho[n] == '\0');
}

// The log is written with the system call itself, never through the wrappers above.
void escreverLinha(const char* linha, size_t n)
{
    const char* log = std::getenv("NORVELTA_SINCRONIA_LOG");
    if (!log || !*log)
        return;
    const int fd =
        int(syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd < 0)
        return;
    [[maybe_unused]] const long r = syscall(SYS_write, fd, linha, n);
    syscall(SYS_close, fd);
}

void escapar(char*& saida, const char* fim, const char* caminho)
{
    for (const char* c = caminho; *c && saida + 4 < fim; ++c) {
        if (*c == '\t' || *c == '\n' || *c == '%') {
            std::snprintf(saida, 4, "%%%02X", unsigned(static_cast<unsigned char>(*c)));
            saida += 3;
        } else {
            *saida++ = *c;
        }
    }
}

void registrar(char tipo, const char* ids, const char* a, const char* b = nullptr)
{
    char linha[2 * PATH_MAX * 3 + 128];
    char* p = linha;
    const char* fim = linha + sizeof linha - 2;
    p += std::snprintf(p, 100, "%c %s ", tipo, ids);
    escapar(p, fim, a);
    if (b) {
        *p++ = '\t';
        escapar(p, fim, b);
    }
    *p++ = '\n';
    escreverLinha(linha, size_t(p - linha));
}

bool caminhoDescritor(int fd, char* saida, size_t tamanho)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(proc, saida, tamanho - 1);
    if (n <= 0)
        return false;
    saida[n] = '\0';
    return true;
}

// A path as the call gave it, made absolute against the folder of `dirfd`.
bool absoluto(int dirfd, const char* caminho, char* saida, size_t tamanho)
{
    if (caminho[0] == '/')
        return std::snprintf(saida, tamanho, "%s", caminho) < int(tamanho);
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return false;
    } else if (!caminhoDescritor(dirfd, base, sizeof base)) {
        return false;
    }
    return std::snprintf(saida, tamanho, "%s/%s", base, caminho) < int(tamanho);
}

bool idDescritor(int fd, char* saida, size_t tamanho)
{
    struct stat st {
    };
    return fstat(fd, &st) == 0 &&
           std::snprintf(saida, tamanho, "%llu:%llu", static_cast<unsigned long long>(st.st_dev),
                         static_cast<unsigned long long>(st.st_ino)) < int(tamanho);
}

bool idCaminho(const char* caminho, char* saida, size_t tamanho)
{
    struct stat st {
    };
    return lstat(caminho, &st) == 0 &&
           std::snprintf(saida, tamanho, "%llu:%llu", static_cast<unsigned long long>(st.st_dev),
                         static_cast<unsigned long long>(st.st_ino)) < int(tamanho);
}

void escrita(int fd)
{
    if (!raiz() || fd < 0 || fd >= MaxDescritores)
        return;
    pthread_mutex_lock(&trava);
    if (!vistos[fd]) {
        vistos[fd] = 1;
        char caminho[PATH_MAX];
        char id[48];
        if (caminhoDescritor(fd, caminho, sizeof caminho) && sobRaiz(caminho) &&
            idDescritor(fd, id, sizeof id))
            registrar('W', id, caminho);
    }
    pthread_mutex_unlock(&trava);
}

void esquecer(int fd)
{
    if (fd >= 0 && fd < MaxDescritores)
        __atomic_store_n(&vistos[fd], 0, __ATOMIC_SEQ_CST);
}

void sincronia(int fd, int resultado)
{
    if (!raiz() || resultado != 0)
        return;
    pthread_mutex_lock(&trava);
    char caminho[PATH_MAX];
    char id[48];
    if (caminhoDescritor(fd, caminho, sizeof caminho) && sobRaiz(caminho) &&
        idDescritor(fd, id, sizeof id))
        registrar('S', id, caminho);
    esquecer(fd);
    pthread_mutex_unlock(&trava);
}

void renomeacao(int dirDe, const char* de, int dirPara, const char* para, int resultado)
{
    if (!raiz() || resultado != 0)
        return;
    char a[PATH_MAX], b[PATH_MAX];
    if (!absoluto(dirDe, de, a, sizeof a) || !absoluto(dirPara, para, b, sizeof b))
        return;
    if (!sobRaiz(a) && !sobRaiz(b))
        return;
    char pasta[PATH_MAX];
    std::snprintf(pasta, sizeof pasta, "%s", b);
    if (char* barra = std::strrchr(pasta, '/'))
        *(barra == pasta ? barra + 1 : barra) = '\0';
    char ids[100], id[48], idPasta[48];
    if (!idCaminho(b, id, sizeof id) || !idCaminho(pasta, idPasta, sizeof idPasta))
        return;
    std::snprintf(ids, sizeof ids, "%s %s", id, idPasta);
    pthread_mutex_lock(&trava);
    registrar('R', ids, a, b);
    pthread_mutex_unlock(&trava);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* dados, size_t n)
{
    static const auto f = real<ssize_t (*)(int, const void*, size_t)>("write");
    escrita(fd);
    return f(fd, dados, n);
}

ssize_t pwrite(int fd, const void* dados, size_t n, off_t pos)
{
    static const auto f = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    escrita(fd);
    return f(fd, dados, n, pos);
}

ssize_t pwrite64(int fd, const void* dados, size_t n, off64_t pos)
{
    static const auto f = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    escrita(fd);
    return f(fd, dados, n, pos);
}

int fsync(int fd)
{
    static const auto f = real<int (*)(int)>("fsync");
    const int r = f(fd);
    const int e = errno;
    sincronia(fd, r);
    errno = e;
    return r;
}

int fdatasync(int fd)
{
    static const auto f = real<int (*)(int)>("fdatasync");
    const int r = f(fd);
    const int e = errno;
    sincronia(fd, r);
    errno = e;
    return r;
}

int close(int fd)
{
    static const auto f = real<int (*)(int)>("close");
    esquecer(fd);
    return f(fd);
}

int rename(const char* de, const char* para)
{
    static const auto f = real<int (*)(const char*, const char*)>("rename");
    const int r = f(de, para);
    const int e = errno;
    renomeacao(AT_FDCWD, de, AT_FDCWD, para, r);
    errno = e;
    return r;
}

int renameat(int dirDe, const char* de, int dirPara, const char* para)
{
    static const auto f = real<int (*)(int, const char*, int, const char*)>("renameat");
    const int r = f(dirDe, de, dirPara, para);
    const int e = errno;
    renomeacao(dirDe, de, dirPara, para, r);
    errno = e;
    return r;
}

int renameat2(int dirDe, const char* de, int dirPara, const char* para, unsigned int flags)
{
    static const auto f =
        real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int r = f(dirDe, de, dirPara, para, flags);
    const int e = errno;
    renomeacao(dirDe, de, dirPara, para, r);
    errno = e;
    return r;
}

} // extern "C"
