// Start-up of the real programs against a bare Qt window, measured in the same run:
// "Norvelta" to the panel's window on a fresh mono-user database (the login logs in at
// once and starts the panel: two processes), "Clientes" to its main window (with the key
// of config.nv handed over as the panel does, and without), and the bare window started
// once and twice in a row. The bare window links what the suite's windows link; the
// same window linked with Qt alone shows what those libraries add to every start. A
// window counts as there when it answers in the window registry. Medians of several runs; peak
// memory of each process from getrusage (the bench is the subreaper of everything it starts, so it
// collects the panel too).

#include "RegistroJanelas.h"
#include "SuporteTestes.h"

#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct Medida {
    std::vector<double> ms;
    std::vector<double> picoMb; // largest process of each run
};

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QProcessEnvironment ambienteBase;

pid_t iniciar(const QString& programa, const QStringList& argumentos,
              const QProcessEnvironment& extra)
{
    QProcessEnvironment env = ambienteBase;
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    std::vector<QByteArray> guarda;
    std::vector<char*> argv, envp;
    guarda.push_back(QFile::encodeName(programa));
    for (const QString& a : argumentos)
        guarda.push_back(a.toUtf8());
    const size_t nArgs = guarda.size();
    for (const QString& e : env.toStringList())
        guarda.push_back(e.toUtf8());
    for (size_t i = 0; i < guarda.size(); ++i)
        (i < nArgs ? argv : envp).push_back(guarda[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return 0;
    return pid;
}

// Collects `n` ended descendants (children, and orphans handed to this subreaper);
// the largest peak resident size among them, in MB.
double colher(int n)
{
    long maior = 0;
    QElapsedTimer t;
    t.start();
    while (n > 0 && t.elapsed() < 20000) {
        int estado = 0;
        struct rusage uso {
        };
        const pid_t p = ::wait4(-1, &estado, WNOHANG, &uso);
        if (p > 0) {
            maior = std::max(maior, uso.ru_maxrss);
            --n;
        } else if (p < 0) {
            break;
        } else {
            QThread::msleep(2);
        }
    }
    return double(maior) / 1024.0;
}

bool esperarJanela(const QString& titulo, QElapsedTimer& t)
{
    while (!JanelaAberta(titulo)) {
        if (t.elapsed() > 30000)
            return false;
        QThread::usleep(500);
    }
    return true;
}

template <typename Iniciar>
bool medir(Medida& m, const QString& titulo, int processos, Iniciar iniciarPrograma)
{
    // The bare window runs from this directory, the suite's programs from theirs.
    DefinirInstalacaoJanelas(titulo == QLatin1String("Janela nua") ? QString()
                                                                   : DiretorioPrograma());
    QElapsedTimer t;
    t.start();
    if (!iniciarPrograma() || !esperarJanela(titulo, t))
        return false;
    m.ms.push_back(double(t.nsecsElapsed()) / 1e6);
    FecharProgramaDaJanela(titulo, 5000);
    m.picoMb.push_back(colher(processos));
    return true;
}

void imprimir(const char* nome, const Medida& m)
{
    std::printf("  %-46s mediana %7.1f ms  (mín %6.1f, máx %6.1f)  pico %6.1f MB\n", nome,
                mediana(m.ms), *std::min_element(m.ms.begin(), m.ms.end()),
                *std::max_element(m.ms.begin(), m.ms.end()), mediana(m.picoMb));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int execucoes = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    QTemporaryDir dir;
    const QString bin = DiretorioProgramasCompilados();
    const QString nua = QCoreApplication::applicationDirPath() + QStringLiteral("/janela_nua");
    const QString nuaQt = nua + QStringLiteral("_qt");
    DefinirDiretorioPrograma(bin);
    if (SenhaBancoDeFabrica()) {
        std::fprintf(stderr,
                     "%s/norvelta.ini ainda tem a senha de fábrica: execute "
                     "norvelta-admin nova-senha-banco.\n",
                     qPrintable(bin));
        return 1;
    }
    const QString execucao = dir.path() + QStringLiteral("/execucao");
    QDir().mkpath(execucao);
    QFile(execucao).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao));
    const QString dados = dir.path() + QStringLiteral("/dados");
    CriarDiretorioBanco(dados);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       dir.path() + QStringLiteral("/config"));
    ConfigUsuario()->setValue(QStringLiteral("Config/DataBase"), dados);
    ConfigUsuario()->sync();
    SessaoPrograma().diretorioBanco = dados;

    ambienteBase = QProcessEnvironment::systemEnvironment();
    ambienteBase.remove(VariavelCredencial);
    ambienteBase.remove(VariavelChaveBanco);
    if (!ambienteBase.contains(QStringLiteral("QT_QPA_PLATFORM")))
        ambienteBase.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambienteBase.insert(QStringLiteral("XDG_RUNTIME_DIR"), execucao);
    ambienteBase.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    ambienteBase.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));

    const QString tituloPainel = TituloModulo(QStringLiteral("Painel"));
    const QString tituloClientes = TituloModulo(QStringLiteral("Clientes"));
    const QString tituloNua = QStringLiteral("Janela nua");
    Medida norvelta, clientesComChave, clientesSemChave, nuaUma, nuaDuas, nuaSoQt, nuaSoQtDuas;
    bool ok = true;
    for (int i = 0; i <= execucoes && ok; ++i) {
        // The first round warms the caches and is not counted.
        Medida descartada;
        auto alvo = [&](Medida& m) -> Medida& { return i == 0 ? descartada : m; };
        ok =
            medir(alvo(nuaUma), tituloNua, 1, [&] { return iniciar(nua, {tituloNua}, {}) > 0; }) &&
            medir(alvo(nuaSoQt), tituloNua, 1,
                  [&] { return iniciar(nuaQt, {tituloNua}, {}) > 0; }) &&
            medir(alvo(nuaDuas), tituloNua, 2,
                  [&] {
                      return iniciar(nua, {QStringLiteral("--iniciar-outra"), tituloNua}, {}) > 0;
                  }) &&
            medir(alvo(nuaSoQtDuas), tituloNua, 2,
                  [&] {
                      return iniciar(nuaQt, {QStringLiteral("--iniciar-outra"), tituloNua}, {}) > 0;
                  }) &&
            medir(alvo(norvelta), tituloPainel, 2,
                  [&] { return iniciar(bin + QStringLiteral("/Norvelta"), {}, {}) > 0; });
        for (bool comChave : {true, false}) {
            if (!ok)
                break;
            ok =
                medir(alvo(comChave ? clientesComChave : clientesSemChave), tituloClientes, 1, [&] {
                    QProcessEnvironment extra;
                    extra.insert(VariavelCredencial, EmitirCredencial(1, Programa::Clientes));
                    extra.insert(VariavelChaveBanco,
                                 comChave ? QString::fromLatin1(ChaveBancoParaEntrega(BancoSistema))
                                          : QString());
                    return iniciar(bin + QStringLiteral("/Clientes"),
                                   {MontarArgumento(1, Programa::Clientes)}, extra) > 0;
                });
        }
    }
    if (!ok) {
        std::fprintf(stderr, "uma janela não apareceu em 30 s\n");
        return 1;
    }

    const long nucleos = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("Início dos programas até a janela (%s, %d execuções, %ld núcleos)\n",
                qPrintable(ambienteBase.value(QStringLiteral("QT_QPA_PLATFORM"))), execucoes,
                nucleos);
    imprimir("janela Qt nua, uma vez", nuaUma);
    imprimir("janela Qt nua, duas em seguida", nuaDuas);
    imprimir("janela Qt nua, uma vez, só com o Qt", nuaSoQt);
    imprimir("janela Qt nua, duas em seguida, só com o Qt", nuaSoQtDuas);
    imprimir("Norvelta até o Painel (base nova, mono-usuário)", norvelta);
    imprimir("Clientes, chave de config.nv entregue", clientesComChave);
    imprimir("Clientes, chave derivada no programa", clientesSemChave);
    // Against the bare window linked as the suite's windows are, and against the same
    // window linked with Qt alone (what the suite's own libraries cost is then counted).
    std::printf("  Norvelta→Painel / nua duas vezes: %.2f x, só com o Qt %.2f x (meta 2.2 x)\n",
                mediana(norvelta.ms) / mediana(nuaDuas.ms),
                mediana(norvelta.ms) / mediana(nuaSoQtDuas.ms));
    std::printf("  Clientes / nua uma vez:           %.2f x, só com o Qt %.2f x (meta 1.3 x)\n",
                mediana(clientesComChave.ms) / mediana(nuaUma.ms),
                mediana(clientesComChave.ms) / mediana(nuaSoQt.ms));
    return 0;
}
