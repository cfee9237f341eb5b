#pragma once
// A program run and measured from outside: wall time on the monotonic clock, the
// child's peak resident size and its exit code.

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "medicao.h"

namespace bench
{

struct Medida {
    double segundos = 0;
    long picoKb = 0;
    int codigo = -1;
};

// Standard input from `entrada` and output to `saida` when given (else /dev/null).
inline Medida medir(const QStringList& comando, const QString& entrada = {},
                    const QString& saida = {})
{
    std::vector<QByteArray> args;
    for (const QString& a : comando)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray in = QFile::encodeName(entrada), out = QFile::encodeName(saida);
    Medida m;
    const double inicio = agoraUs();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!entrada.isEmpty())
            dup2(open(in.constData(), O_RDONLY), 0);
        const int fd = saida.isEmpty() ? open("/dev/null", O_WRONLY)
                                       : open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int estado = 0;
    rusage uso{};
    while (wait4(pid, &estado, 0, &uso) < 0 && errno == EINTR) {
    }
    m.segundos = (agoraUs() - inicio) / 1e6;
    m.picoKb = uso.ru_maxrss;
    m.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return m;
}

} // namespace bench
