// Time and peak memory of "norvelta-admin copia" against "gzip -9" over the same
// bytes, and of "norvelta-admin restaurar" against "gunzip".
//
//   bench_copia_tempo [MB=200] [WORK_DIR]
//
// Builds a database directory of about MB megabytes of customer records with
// "norvelta-admin criar-base DIR --exemplo N", then runs every program once per
// measurement as a child process (best of three runs) and reads its peak resident
// size from wait4.

#include "SuporteTestes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Sample customers take about 262 bytes each in dbClientes.mdb.
constexpr double BytesPorCliente = 262.0;

struct Medida {
    double segundos = 0;
    long picoKb = 0;
    int codigo = -1;
};

double agora()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs a program with its standard input and output optionally redirected to files.
Medida medir(const QStringList& comando, const QString& entrada = {}, const QString& saida = {})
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
    const double inicio = agora();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!entrada.isEmpty()) {
            const int fd = open(in.constData(), O_RDONLY);
            dup2(fd, 0);
        }
        const int fd = saida.isEmpty() ? open("/dev/null", O_WRONLY)
                                       : open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int estado = 0;
    rusage uso{};
    while (wait4(pid, &estado, 0, &uso) < 0 && errno == EINTR) {
    }
    m.segundos = agora() - inicio;
    m.picoKb = uso.ru_maxrss;
    m.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return m;
}

constexpr int Rodadas = 3;

// Keeps the fastest run; the peak memory is the largest seen; a failure sticks.
void melhor(Medida& acumulado, const Medida& nova)
{
    const bool primeira = acumulado.codigo == -1 && acumulado.segundos == 0;
    if (primeira || nova.segundos < acumulado.segundos)
        acumulado.segundos = nova.segundos;
    acumulado.picoKb = std::max(acumulado.picoKb, nova.picoKb);
    if (primeira || acumulado.codigo == 0)
        acumulado.codigo = nova.codigo;
}

qint64 tamanhoMdb(const QString& diretorio)
{
    qint64 total = 0;
    for (const QFileInfo& f : QDir(diretorio).entryInfoList({"*.mdb"}, QDir::Files))
        total += f.size();
    return total;
}

// Reads the files once so that every program meets them in the page cache.
void aquecer(const QString& arquivo)
{
    QFile f(arquivo);
    if (f.open(QIODevice::ReadOnly))
        while (!f.read(1 << 20).isEmpty()) {
        }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList a = app.arguments();
    const int mb = a.size() > 1 ? a[1].toInt() : 200;
    QTemporaryDir temporario(a.size() > 2 ? a[2] + "/bench-copia-XXXXXX"
                                          : QDir::tempPath() + "/bench-copia-XXXXXX");
    if (mb <= 0 || !temporario.isValid()) {
        out << "uso: bench_copia_tempo [MB] [DIRETORIO_DE_TRABALHO]\n";
        return 2;
    }
    const QString admin = CaminhoAdmin();
    const QString dir = temporario.filePath("banco");
    const QString bck = temporario.filePath("Norvelta.bck");
    const QString corpo = temporario.filePath("mdb.raw");
    const QString gz = temporario.filePath("mdb.raw.gz");
    const int clientes = int(mb * 1024.0 * 1024.0 / BytesPorCliente);

    out << "Gerando " << clientes << " clientes de exemplo em " << dir << "...\n";
    out.flush();
    Medida m = medir({admin, "criar-base", dir, "--exemplo", QString::number(clientes)});
    if (m.codigo != 0) {
        out << "criar-base falhou (" << m.codigo << ")\n";
        return 1;
    }
    const qint64 bytes = tamanhoMdb(dir);
    // gzip compresses the very bytes the backup saves: the .mdb files one after another.
    {
        QFile raw(corpo);
        if (!raw.open(QIODevice::WriteOnly))
            return 1;
        for (const QFileInfo& f : QDir(dir).entryInfoList({"*.mdb"}, QDir::Files, QDir::Name)) {
            QFile mdb(f.filePath());
            if (!mdb.open(QIODevice::ReadOnly))
                return 1;
            raw.write(mdb.readAll());
        }
    }
    aquecer(corpo);
    out << QString::asprintf("Bancos .mdb: %.1f MB (%lld bytes)\n\n", bytes / 1048576.0, bytes);

    // The machine is shared: each figure is the best of a few runs, taken in turns.
    Medida copia, gzip, restaurar, gunzip;
    for (int i = 0; i < Rodadas; ++i) {
        melhor(copia, medir({admin, "copia", dir, bck, "--sim"}));
        melhor(gzip, medir({"gzip", "-9", "-c"}, corpo, gz));
        melhor(restaurar, medir({admin, "restaurar", bck, dir, "--sim"}));
        melhor(gunzip, medir({"gzip", "-d", "-c"}, gz, temporario.filePath("mdb.volta")));
    }
    if (copia.codigo != 0 || gzip.codigo != 0 || restaurar.codigo != 0 || gunzip.codigo != 0) {
        out << "uma das execuções falhou: copia " << copia.codigo << ", gzip " << gzip.codigo
            << ", restaurar " << restaurar.codigo << ", gunzip " << gunzip.codigo << "\n";
        return 1;
    }
    const double tamBck = QFileInfo(bck).size(), tamGz = QFileInfo(gz).size();

    auto linha = [&](const char* nome, const Medida& x) {
        out << QString::asprintf("%-22s %8.2f s   pico %8.1f MB\n", nome, x.segundos,
                                 x.picoKb / 1024.0);
    };
    linha("norvelta-admin copia", copia);
    linha("gzip -9", gzip);
    out << QString::asprintf("  razão de tempo copia/gzip -9:        %.2f (meta <= 1.20)\n",
                             copia.segundos / gzip.segundos);
    out << QString::asprintf("  tamanho: .bck %.1f MB (%.1f%%), .gz %.1f MB (%.1f%%)\n\n",
                             tamBck / 1048576.0, 100.0 * tamBck / double(bytes), tamGz / 1048576.0,
                             100.0 * tamGz / double(bytes));
    linha("norvelta-admin restaurar", restaurar);
    linha("gunzip", gunzip);
    out << QString::asprintf("  razão de tempo restaurar/gunzip:     %.2f (meta <= 1.50)\n",
                             restaurar.segundos / gunzip.segundos);
    return 0;
}
