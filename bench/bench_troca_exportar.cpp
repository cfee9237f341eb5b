// Time and peak memory of "norvelta-admin exportar" over a large customer table, CSV and
// XLSX, beside the engine's own shell writing the same rows as CSV (".mode csv").
//
//   bench_troca_exportar [CLIENTES=1000000] [WORK_DIR]
//
// The figure to watch is the peak resident size: it must not grow with the table.

#include "SuporteTestes.h"
#include "processo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cerrno>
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

void imprimir(QTextStream& out, const char* nome, const Medida& m, const QString& arquivo)
{
    out << QString("%1  %2 s  pico %3 MB  arquivo %4 MB%5\n")
               .arg(QString::fromUtf8(nome), -34)
               .arg(m.segundos, 7, 'f', 2)
               .arg(double(m.picoKb) / 1024, 6, 'f', 1)
               .arg(double(QFileInfo(arquivo).size()) / (1024 * 1024), 6, 'f', 1)
               .arg(m.codigo == 0 ? QString() : QString("  FALHOU (%1)").arg(m.codigo));
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int clientes = argc > 1 ? QString(argv[1]).toInt() : 1000000;
    QTemporaryDir tmp(argc > 2 ? QString(argv[2]) + "/bench-exportar-XXXXXX" : QString());
    const QString dir = tmp.filePath("dados");
    const QString admin = CaminhoAdmin();
    out << "criando " << clientes << " cadastros...\n";
    out.flush();
    const Medida criar = medir({admin, "criar-base", dir, "--exemplo", QString::number(clientes)});
    if (criar.codigo != 0) {
        out << "criar-base falhou\n";
        return 1;
    }
    double carga[3] = {};
    if (getloadavg(carga, 3) == 3)
        out << QString("carga da máquina: %1 %2 %3\n").arg(carga[0]).arg(carga[1]).arg(carga[2]);
    imprimir(out, "norvelta-admin exportar .csv",
             medir({admin, "exportar", dir, tmp.filePath("c.csv")}), tmp.filePath("c.csv"));
    imprimir(out, "norvelta-admin exportar .xlsx",
             medir({admin, "exportar", dir, tmp.filePath("c.xlsx")}), tmp.filePath("c.xlsx"));
    const QString shell = QStandardPaths::findExecutable("sqlcipher");
    if (!shell.isEmpty())
        imprimir(out, "sqlcipher .mode csv (referência)",
                 medir({shell, "-csv", dir + "/dbClientes.mdb", "select * from Clientes"}, {},
                       tmp.filePath("ref.csv")),
                 tmp.filePath("ref.csv"));
    return 0;
}
