// The query window's search on a large customer table, in directory mode and on a
// server of its own: median time of each search (the selection as "Pesquisar" runs it,
// with its 100-row limit), peak memory of this process and of the server's backend, and
// the server's plan of each search.
//
//   bench_servidor_consulta [cadastros=1000000] [execucoes=11] [--planos]

#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"

#include "dados/modSelecaoClientes.h"
#include "dados/modTabelaClientes.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace
{

// Times a fixed list of searches three times over: on a directory base, on a server base, and on
// that server without its city index. The admin tool fills both bases, and DefinirServidor decides
// which one the data layer reaches, so each switch must come before its measurements. medir runs
// the cases through pesquisar and returns medians in the order of casos(), which main relies on to
// line up the three columns by index. Memory peaks are read between the stages because they can
// only grow.
struct Caso {
    const char* rotulo;
    FiltroClientes filtro;
};

std::vector<Caso> casos()
{
    auto nome = [](const char* t) {
        FiltroClientes f;
        f.nome = QString::fromUtf8(t);
        return f;
    };
    auto cidade = [](const char* t) {
        FiltroClientes f;
        f.cidade = QString::fromUtf8(t);
        return f;
    };
    // main calls this again for the labels and pairs them by index with the measurements, so the
    // list must come out the same on each call.
    return {{"nome sem resultado \"Xyzwq\"", nome("Xyzwq")},
            {"nome contém \"an\"", nome("an")},
            {"nome contém \"conceição\"", nome("conceição")},
            {"nome contém \"peçanha leão\"", nome("peçanha leão")},
            {"cidade contém \"paulo\"", cidade("paulo")},
            {"cidade sem resultado \"Xyzwq\"", cidade("Xyzwq")}};
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The list must not be empty; medir is called with at least one run. An even count takes the
    // upper of the two middle values: of 4 times, the third.
    return v[v.size() / 2];
}

long picoKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives this in kilobytes. It is the highest value since the process started and never
    // falls, so a later reading includes the earlier stages.
    return u.ru_maxrss;
}

// The search as the query window runs it: folded names completed, then the selection.
int pesquisar(const FiltroClientes& f)
{
    CompletarOrdemNomes();
    // The limit of 100 also caps the row count returned, so 100 means "at least that many" and not
    // the number of matches.
    const SelecaoClientes s = MontarSelecaoClientes(f, ColunasGradeClientes, 100);
    return AbrirRegistros(s.sql, BancoClientes, s.parametros).RecordCount();
}

// Peak resident memory of the server process that serves this program's connection.
long picoServidorKb()
{
    // The question must go over the same connection as the searches, or the process id would be
    // that of another backend.
    const int pid = AbrirRegistros(QStringLiteral("select pg_backend_pid() as p"), BancoClientes)
                        .Campo(QStringLiteral("p"))
                        .toInt();
    // Reading /proc requires the server to run on this machine; when the file cannot be opened the
    // answer is -1.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The sample base of the admin tool, in a directory or on a server (the server's
// password through libpq's PGPASSWORD).
bool criarBase(const QStringList& destino, int quantidade, const QString& senha)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The directory base is created with an empty password, and the environment then stays as it
    // was inherited.
    if (!senha.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), senha);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(CaminhoAdmin(),
            QStringList{QStringLiteral("criar-base")} + destino +
                QStringList{QStringLiteral("--exemplo"), QString::number(quantidade)});
    // Waits up to an hour. The exit status is tested before the code because the code means
    // nothing after a crash.
    return p.waitForFinished(3600000) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

struct Medida {
    double ms = 0;
    int linhas = 0;
};

std::vector<Medida> medir(int vezes)
{
    std::vector<Medida> r;
    for (const Caso& c : casos()) {
        Medida m;
        // Untimed, so the first reading from disk does not weigh on the median; the row count
        // shown in the report comes from this run.
        m.linhas = pesquisar(c.filtro); // warm-up
        std::vector<double> tempos;
        QElapsedTimer t;
        for (int i = 0; i < vezes; ++i) {
            t.start();
            pesquisar(c.filtro);
            tempos.push_back(t.nsecsElapsed() / 1e6);
        }
        // The median keeps a single run disturbed by other work on the machine from moving the
        // figure, as it would move a mean.
        m.ms = mediana(tempos);
        r.push_back(m);
    }
    return r;
}

void planos()
{
    for (const Caso& c : casos()) {
        const SelecaoClientes s = MontarSelecaoClientes(c.filtro, ColunasGradeClientes, 100);
        std::printf("-- plano: %s\n", c.rotulo);
        // With "analyze" the server really runs the search, so the plan shows measured times and
        // not just estimates. Each row of the answer is one line of the plan.
        for (RecordSet rs = AbrirRegistros(QStringLiteral("explain (analyze, buffers) ") + s.sql,
                                           BancoClientes, s.parametros);
             !rs.Eof(); rs.MoveNext())
            std::printf("   %s\n", rs.Campo(0).toString().toUtf8().constData());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    // Taken out first so that the two numbers keep their positions wherever the switch stands.
    const bool mostrarPlanos = a.removeAll(QStringLiteral("--planos")) > 0;
    // A word that is not a number reads as 0 and is raised to 1, not to the default; the default
    // applies only when the argument is missing.
    const int quantidade = a.size() > 1 ? qMax(1, a[1].toInt()) : 1000000;
    const int vezes = a.size() > 2 ? qMax(1, a[2].toInt()) : 11;
    // Both bases are filled by the admin tool and there is no other way here to fill them, so the
    // program ends before creating anything.
    if (!QFileInfo::exists(CaminhoAdmin())) {
        std::printf("norvelta-admin não encontrado: %s\n", qPrintable(CaminhoAdmin()));
        return 1;
    }
    std::printf("%d cadastros, mediana de %d execuções, %d núcleos (máquina compartilhada)\n",
                quantidade, vezes, QThread::idealThreadCount());
    try {
        // Directory mode: the same installation the tests make, filled by the admin tool.
        InstalacaoTeste inst(false);
        DefinirServidor(ServidorBanco{});
        QElapsedTimer t;
        t.start();
        if (!criarBase({inst.banco()}, quantidade, QString())) {
            std::printf("criar-base no diretório falhou\n");
            return 1;
        }
        std::printf("diretório preenchido em %.0f s\n", t.nsecsElapsed() / 1e9);
        GarantirIndiceConsulta(); // as the registry's start-up does
        const std::vector<Medida> diretorio = medir(vezes);
        // Read before the server stage begins; afterwards the peak could no longer be told apart
        // by stage.
        const long picoDiretorio = picoKb();

        ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
        const ServidorBanco s{pg.conexao(pg.novaBase()), pg.senha()};
        t.start();
        if (!criarBase({QStringLiteral("--servidor"), s.conexao}, quantidade, s.senha)) {
            std::printf("criar-base no servidor falhou\n");
            return 1;
        }
        std::printf("servidor preenchido em %.0f s\n", t.nsecsElapsed() / 1e9);
        // The searches move to the server from this line on; the filling above did not need it, as
        // the tool received the connection as an argument.
        DefinirServidor(s);
        // Fresh statistics, as autovacuum gives a table that has settled.
        ExecutarComando(QStringLiteral("analyze Clientes"), BancoClientes);
        const std::vector<Medida> servidor = medir(vezes);
        const long picoServidor = picoKb();
        // Taken before the plans and the searches without the index, so their memory does not
        // enter the backend's figure.
        const long picoBackend = picoServidorKb();
        if (mostrarPlanos)
            planos();
        // What the city's trigram index is worth.
        ExecutarComando(QStringLiteral("drop index idxClientesCidadeTrgm"), BancoClientes);
        // All the cases run again, not just those by city, so the columns stay aligned by index.
        const std::vector<Medida> semIndice = medir(vezes);
        t.start();
        // The index is on the folded city, public.dobrar(strCidade): PostgreSQL uses an expression
        // index only for conditions on that same expression. Trigrams let it serve a search for
        // text in the middle of a value.
        ExecutarComando(QStringLiteral("create index idxClientesCidadeTrgm on Clientes using "
                                       "gin (public.dobrar(strCidade) public.gin_trgm_ops)"),
                        BancoClientes);
        const double criacao = t.nsecsElapsed() / 1e6;

        std::printf("pesquisa (limite de 100 linhas): diretório | servidor | servidor sem o "
                    "índice da cidade\n");
        const std::vector<Caso> cs = casos();
        // The factor in brackets is server time over directory time: 12 ms against 8 ms prints
        // 1.50x, and below 1 the server is faster.
        for (size_t i = 0; i < cs.size(); ++i)
            std::printf("  %s\n    %9.2f ms %3d | %9.2f ms %3d (%5.2fx) | %9.2f ms\n", cs[i].rotulo,
                        diretorio[i].ms, diretorio[i].linhas, servidor[i].ms, servidor[i].linhas,
                        servidor[i].ms / diretorio[i].ms, semIndice[i].ms);
        std::printf("índice da cidade recriado em %.0f ms\n", criacao);
        std::printf("pico de memória deste processo: %ld KB após o diretório, %ld KB após o "
                    "servidor; processo do servidor: %ld KB\n",
                    picoDiretorio, picoServidor, picoBackend);
        DefinirServidor(std::nullopt);
    } catch (const std::exception& e) {
        std::printf("benchmark interrompido: %s\n", e.what());
        return 1;
    }
    return 0;
}
