// Time and peak memory of "norvelta-admin importar" of a large CSV (every row with a
// CPF of its own, so that each one is checked against the table), beside the engine's
// own shell loading the same file (".import" into a work table, then one INSERT ...
// SELECT into Clientes). The figure is the ratio of the two medians.
//
//   bench_troca_importar [LINHAS=100000] [RODADAS=3] [WORK_DIR]

#include "SuporteTestes.h"
#include "processo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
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

// A valid CPF for each number, its check digits computed here from the rule itself.
QByteArray cpf(qint64 n)
{
    // Adding 100000000 keeps nine digits with a nonzero first one, and the results stay distinct
    // while n is below 900000000.
    QByteArray d = QByteArray::number(100000000 + n % 900000000).right(9);
    for (int k = 0; k < 2; ++k) {
        int soma = 0;
        // Weights run from d.size() + 1 down to 2, and the second pass also covers the digit just
        // appended. For n = 0 the base is 100000000: the first sum is 10, giving 11 - 10 = 1; the
        // second is 11 + 2 = 13, remainder 2, giving 9, hence 10000000019.
        for (int i = 0; i < d.size(); ++i)
            soma += (d[i] - '0') * (d.size() + 1 - i);
        // Remainders 0 and 1 map to 0, since 11 - r would otherwise be 11 or 10 and not fit in one
        // digit.
        const int r = soma % 11;
        d += char('0' + (r < 2 ? 0 : 11 - r));
    }
    return d;
}

void gerarCsv(const QString& arquivo, int linhas)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("não foi possível criar %s", qPrintable(arquivo));
    // The reference script selects by these column names, so the two must change together.
    f.write("Nome;CPF;Endereco;Bairro;Cidade;UF;CEP;Telefone\n");
    QByteArray bloco;
    for (int i = 0; i < linhas; ++i) {
        bloco += "Cliente Jo\xC3\xA3o " + QByteArray::number(i) + ';' + cpf(i) +
                 ";Rua das Flores, " + QByteArray::number(i % 2000) +
                 ";Centro;S\xC3\xA3o Paulo;SP;01001-000;(11) 5555-" +
                 QByteArray::number(1000 + i % 9000) + '\n';
        // Rows are gathered into blocks of about 1 MiB, which limits both the number of writes and
        // the memory held; the write after the loop puts out the last partial block.
        if (bloco.size() > (1 << 20)) {
            f.write(bloco);
            bloco.clear();
        }
    }
    f.write(bloco);
}

// Takes a copy, so sorting leaves the caller's round order alone. The vector must not be empty;
// with an even count the upper middle value is returned, so 1, 2, 3, 4 gives 3.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString figura(const std::vector<double>& v)
{
    const auto [menor, maior] = std::minmax_element(v.begin(), v.end());
    return QString("%1 s (de %2 a %3)")
        .arg(mediana(v), 0, 'f', 2)
        .arg(*menor, 0, 'f', 2)
        .arg(*maior, 0, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int linhas = argc > 1 ? QString(argv[1]).toInt() : 100000;
    // At least one round runs, even when the argument is zero or not a number, so nossas has a
    // value for mediana and figura.
    const int rodadas = std::max(1, argc > 2 ? QString(argv[2]).toInt() : 3);
    QTemporaryDir tmp(argc > 3 ? QString(argv[3]) + "/bench-importar-XXXXXX" : QString());
    const QString admin = CaminhoAdmin();
    const QString shell = QStandardPaths::findExecutable("sqlcipher");
    const QString csv = tmp.filePath("clientes.csv");
    gerarCsv(csv, linhas);
    // The reference: the shell's own CSV loader, then one statement into the table.
    const QString script = tmp.filePath("ref.sql");
    {
        // The inner scope closes the file, and so flushes it, before the shell reads it.
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        // With no table t yet, .import creates it and takes the column names from the CSV's first
        // line.
        f.write(QString(".mode csv\n.separator ;\n.import %1 t\nbegin;\n"
                        "insert into Clientes (strNome, strCnpjCpf, strEndereco, strBairro, "
                        "strCidade, strEstado, strCep, strTelefones, strTipo, strNomeOrdem) "
                        "select Nome, CPF, Endereco, Bairro, Cidade, UF, CEP, Telefone, '1', "
                        "lower(Nome) from t;\ndrop table t;\ncommit;\n")
                    .arg(csv)
                    .toUtf8());
    }
    double carga[3] = {};
    if (getloadavg(carga, 3) == 3)
        out << QString("carga da máquina: %1 %2 %3\n").arg(carga[0]).arg(carga[1]).arg(carga[2]);
    out << linhas << " linhas, " << rodadas << " rodadas alternadas\n";
    out.flush();
    std::vector<double> nossas, referencias;
    long pico = 0;
    for (int r = 0; r < rodadas; ++r) {
        // Every round loads the same CSV, so each needs a new database; otherwise the CPFs would
        // already be there from the round before.
        const QString dir = tmp.filePath(QString("dados%1").arg(r));
        if (medir({admin, "criar-base", dir}).codigo != 0) {
            out << "criar-base falhou\n";
            return 1;
        }
        const Medida m = medir({admin, "importar", dir, csv});
        if (m.codigo != 0) {
            out << "importar falhou (" << m.codigo << ")\n";
            return 1;
        }
        nossas.push_back(m.segundos);
        pico = std::max(pico, m.picoKb);
        if (!shell.isEmpty()) {
            const QString ref = tmp.filePath(QString("ref%1").arg(r));
            medir({admin, "criar-base", ref});
            // The script goes in as the shell's standard input. A failed run is left out of the
            // reference times, whereas a failed importar ends the benchmark.
            const Medida s = medir({shell, ref + "/dbClientes.mdb"}, script);
            if (s.codigo == 0)
                referencias.push_back(s.segundos);
        }
    }
    out << QString("%1  %2  pico %3 MB\n")
               .arg("norvelta-admin importar", -34)
               .arg(figura(nossas))
               .arg(double(pico) / 1024, 0, 'f', 1);
    if (!referencias.empty()) {
        out << QString("%1  %2\n")
                   .arg("sqlcipher .import (referência)", -34)
                   .arg(figura(referencias));
        // Above 1 means importar took longer: medians of 6 s and 4 s print 1.5.
        out << QString("razão: %1\n").arg(mediana(nossas) / mediana(referencias), 0, 'f', 1);
    }
    return 0;
}
