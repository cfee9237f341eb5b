// Preloaded into a program under test, kills it with SIGKILL at one rename into a folder,
// as a crash or a power cut would stop it there:
//
//   NORVELTA_MORTE_RAIZ         only renames whose target lies in this folder count
//   NORVELTA_MORTE_RENOMEACAO   "N": killed just before the N-th of them (1 is the first);
//                               "N+": just after it
//
// Without the variables the library only passes calls through.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace
{

pthread_mutex_t trava = PTHREAD_MUTEX_INITIALIZER;
int contadas = 0;

template <typename F> F real(const char* nome)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

// The folder, with the rename's target: a relative name against the working folder.
bool naRaiz(int dir, const char* para)
{
    static const char* raiz = std::getenv("NORVELTA_MORTE_RAIZ");
    if (!raiz || !*raiz || !para)
        return false;
    char caminho[4096];
    if (para[0] == '/' || dir == AT_FDCWD) {
        if (para[0] != '/') {
            if (!getcwd(caminho, sizeof caminho))
                return false;
            const size_t n = std::strlen(caminho);
            if (n + 1 + std::strlen(para) >= sizeof caminho)
                return false;
            caminho[n] = '/';
            std::strcpy(caminho + n + 1, para);
        } else if (std::strlen(para) < sizeof caminho) {
            std::strcpy(caminho, para);
        } else {
            return false;
        }
    } else {
        return false;
    }
    const char* barra = std::strrchr(caminho, '/');
    const size_t n = std::strlen(raiz);
    return size_t(barra - caminho) == n && std::strncmp(caminho, raiz, n) == 0;
}

// 0: go on; 1: killed before the rename (does not return); 2: kill after it.
int antes(int dir, const char* para)
{
    static const char* ponto = std::getenv("NORVELTA_MORTE_RENOMEACAO");
    if (!ponto || !*ponto || !naRaiz(dir, para))
        return 0;
    pthread_mutex_lock(&trava);
    const int n = ++contadas;
    pthread_mutex_unlock(&trava);
    const int alvo = std::atoi(ponto);
    const bool depois = std::strchr(ponto, '+') != nullptr;
    if (n != alvo)
        return 0;
    if (!depois)
        kill(getpid(), SIGKILL);
    return 2;
}

void depois(int acao)
{
    if (acao == 2)
        kill(getpid(), SIGKILL);
}

} // namespace

extern "C" {

int rename(const char* de, const char* para)
{
    static const auto f = real<int (*)(const char*, const char*)>("rename");
    const int acao = antes(AT_FDCWD, para);
    const int r = f(de, para);
    depois(acao);
    return r;
}

int renameat(int dirDe, const char* de, int dirPara, const char* para)
{
    static const auto f = real<int (*)(int, const char*, int, const char*)>("renameat");
    const int acao = antes(dirPara, para);
    const int r = f(dirDe, de, dirPara, para);
    depois(acao);
    return r;
}

int renameat2(int dirDe, const char* de, int dirPara, const char* para, unsigned int flags)
{
    static const auto f =
        real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int acao = antes(dirPara, para);
    const int r = f(dirDe, de, dirPara, para, flags);
    depois(acao);
    return r;
}

} // extern "C"
