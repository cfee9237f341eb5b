// Time and peak memory of "norvelta-admin copia" against "gzip -9" over the same
// bytes, and of "norvelta-admin restaurar" against "gunzip".
//
//   bench_copia_tempo [MB=200] [WORK_DIR]
//
// Builds a database directory of about MB megabytes of customer records with
// "norvelta-admin criar-base DIR --exemplo N" (the count calibrated on a small base
// first, so the databases come out at the size asked for), then runs every program
// as a child process five times in turns and prints the median time, its spread, the
// per-round ratio and the peak resident size of the child (getrusage through wait4). A
// run that fails is told with its exit code; the other figures are printed all the same.

#include "SuporteTestes.h"
#include "medicao.h"
#include "processo.h"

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

using bench::Medida;
using bench::medir;

namespace
{

constexpr int ClientesCalibragem = 20000;
constexpr qint64 MaximoPorBanco = 900LL * 1024 * 1024;

constexpr int Rodadas = 5;

// The runs of one program: the times of those that succeeded, the largest peak, and the
// exit code of every failed one.
struct Serie {
    bench::Serie segundos;
    long picoKb = 0;
    std::vector<int> falhas;
    void operator<<(const Medida& m)
    {
        picoKb = std::max(picoKb, m.picoKb);
        if (m.codigo == 0)
            segundos << m.segundos;
        else
            falhas.push_back(m.codigo);
    }
};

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
    const qint64 alvo = qint64(mb) * 1024 * 1024;

    // The size of a sample customer depends on the schema and its indexes: measured.
    const QString calibragem = temporario.filePath("calibragem");
    Medida m =
        medir({admin, "criar-base", calibragem, "--exemplo", QString::number(ClientesCalibragem)});
    const qint64 base = tamanhoMdb(calibragem);
    QDir(calibragem).removeRecursively();
    if (m.codigo != 0 || base <= 0) {
        out << "criar-base falhou (" << m.codigo << ")\n";
        return 1;
    }
    const double porCliente = double(base) / ClientesCalibragem;
    // One database file holds at most 999,999,999 bytes in a backup: a larger size is
    // made of several databases, the first one dbClientes.mdb.
    const int partes = int((alvo + MaximoPorBanco - 1) / MaximoPorBanco);
    const int clientes = int(double(alvo) / porCliente / partes);
    for (int i = 0; i < partes; ++i) {
        const QString destino = i == 0 ? dir : temporario.filePath("parte");
        out << "Gerando " << clientes << " clientes de exemplo em " << destino << "...\n";
        out.flush();
        m = medir({admin, "criar-base", destino, "--exemplo", QString::number(clientes)});
        if (m.codigo != 0) {
            out << "criar-base falhou (" << m.codigo << ")\n";
            return 1;
        }
        if (i > 0) {
            if (!QFile::rename(destino + "/dbClientes.mdb",
                               dir + QStringLiteral("/dbParte%1.mdb").arg(i + 1)))
                return 1;
            QDir(destino).removeRecursively();
        }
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
    out << QString::asprintf("Bancos .mdb: %.1f MB (%lld bytes; pedido %d MB); %ld processadores; "
                             "mediana de %d execuções\n\n",
                             bytes / 1048576.0, bytes, mb, sysconf(_SC_NPROCESSORS_ONLN), Rodadas);

    // The machine is shared: each figure is the median of a few runs, taken in turns.
    bench::imprimirCarga("no início");
    Serie copia, gzip, restaurar, gunzip;
    for (int i = 0; i < Rodadas; ++i) {
        copia << medir({admin, "copia", dir, bck, "--sim"});
        gzip << medir({"gzip", "-9", "-c"}, corpo, gz);
        restaurar << medir({admin, "restaurar", bck, dir, "--sim"});
        gunzip << medir({"gzip", "-d", "-c"}, gz, temporario.filePath("mdb.volta"));
    }
    bench::imprimirCarga("no fim");
    const double tamBck = QFileInfo(bck).size(), tamGz = QFileInfo(gz).size();

    auto linha = [&](const char* nome, const Serie& x) {
        out << QString::asprintf("%-26s %s s   pico %8.1f MB", nome, x.segundos.texto().c_str(),
                                 x.picoKb / 1024.0);
        for (const int c : x.falhas)
            out << " FALHOU(" << c << ")";
        out << "\n";
    };
    const std::string tamanho = QString::asprintf("%.1f MB", bytes / 1048576.0).toStdString();
    auto razao = [&](const char* figura, const char* referencia, const Serie& a, const Serie& b) {
        const bool falhou = !a.falhas.empty() || !b.falhas.empty();
        const bench::Serie r = bench::razoes(a.segundos, b.segundos);
        out << QString::asprintf("  razão de tempo %s: %s (meta <= 1.10)\n", figura,
                                 r.texto().c_str());
        out.flush();
        bench::linhaTabela(std::string(figura) + ", " + tamanho, referencia,
                           falhou ? "uma execução falhou" : r.texto() + "x", "≤ 1.1x",
                           falhou ? "não medido" : bench::situacaoAte(r.mediana(), 1.1));
    };
    linha("norvelta-admin copia", copia);
    linha("gzip -9", gzip);
    razao("copia / gzip -9", "gzip -9 dos mesmos bytes", copia, gzip);
    out << QString::asprintf("  tamanho: .bck %.1f MB (%.1f%%), .gz %.1f MB (%.1f%%)\n\n",
                             tamBck / 1048576.0, 100.0 * tamBck / double(bytes), tamGz / 1048576.0,
                             100.0 * tamGz / double(bytes));
    linha("norvelta-admin restaurar", restaurar);
    linha("gunzip", gunzip);
    razao("restaurar / gunzip", "gunzip do mesmo .gz", restaurar, gunzip);
    const bool falhou = !copia.falhas.empty() || !gzip.falhas.empty() ||
                        !restaurar.falhas.empty() || !gunzip.falhas.empty();
    return falhou ? 1 : 0;
}
