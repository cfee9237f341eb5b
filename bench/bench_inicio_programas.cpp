// Start-up of the real programs against a bare Qt window, measured in turns on an X
// server of the bench's own (Xvfb): "Norvelta" to the panel's window on a fresh
// mono-user database (the login logs in at once and starts the panel: two processes),
// "Clientes" to its main window as the panel starts it (the key of config.nv handed
// over) and without the key, against a bare QMainWindow with a menu and a status text
// linked with Qt alone, started once and twice in a row. Every side counts as there the
// same way: a top-level window with its title mapped, viewable and painted (its pixels
// read back from the server are no longer the black of the empty screen). The same
// bare window linked with the suite's GUI library shows what those libraries add.
// Medians, spreads and per-round ratios; peak memory of each process from getrusage
// (the bench is the subreaper of everything it starts, so it collects the panel too).
//
//   bench_inicio_programas [execucoes=9]
//
// NORVELTA_BENCH_PREFIXO="strace -f -tt -o /tmp/inicio" runs the suite's programs under
// that command, to profile them; the figures are then not comparable.

#include "RegistroJanelas.h"
#include "SuporteTestes.h"

#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"

#include "medicao.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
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

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    // A profiler to run the suite's programs under ("perf record -g -o ...", "strace -f
    // -tt -o ..."): the figures are then the profiler's, not the programs'.
    const QByteArray prefixo = qgetenv("NORVELTA_BENCH_PREFIXO");
    if (!prefixo.isEmpty() && programa.startsWith(DiretorioProgramasCompilados()))
        for (const QByteArray& p : prefixo.split(' '))
            if (!p.isEmpty())
                guarda.push_back(p);
    guarda.push_back(QFile::encodeName(programa));
    for (const QString& a : argumentos)
        guarda.push_back(a.toUtf8());
    if (!guarda.front().startsWith('/'))
        guarda.front() =
            QFile::encodeName(QStandardPaths::findExecutable(QFile::decodeName(guarda.front())));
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

Display* tela = nullptr;

// A window may go away between listing and reading it (BadWindow, BadMatch): that
// window is just not there yet; Xlib's own handler would end the bench.
int ignorarErroX(Display*, XErrorEvent*)
{
    return 0;
}

// The title of a top-level window, from _NET_WM_NAME (UTF-8) or WM_NAME.
QString tituloDe(Window w)
{
    static const Atom nome = XInternAtom(tela, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(tela, "UTF8_STRING", False);
    Atom tipo = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dados = nullptr;
    QString r;
    if (XGetWindowProperty(tela, w, nome, 0, 1024, False, utf8, &tipo, &formato, &n, &resto,
                           &dados) == Success &&
        dados) {
        r = QString::fromUtf8(reinterpret_cast<char*>(dados), int(n));
        XFree(dados);
        return r;
    }
    char* antigo = nullptr;
    if (XFetchName(tela, w, &antigo) && antigo) {
        r = QString::fromLocal8Bit(antigo);
        XFree(antigo);
    }
    return r;
}

// Mapped and viewable, and painted: most of a grid of its pixels differ from the black
// of the empty screen (Xvfb -br).
bool pintada(Window w)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(tela, w, &a) || a.map_state != IsViewable || a.width < 8 ||
        a.height < 8)
        return false;
    XImage* img =
        XGetImage(tela, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img)
        return false;
    int claros = 0, total = 0;
    for (int y = a.height / 32; y < a.height; y += std::max(1, a.height / 16))
        for (int x = a.width / 32; x < a.width; x += std::max(1, a.width / 16)) {
            ++total;
            claros += XGetPixel(img, x, y) != 0;
        }
    XDestroyImage(img);
    return claros * 10 >= total * 9;
}

Window janelaNaTela(const QString& titulo)
{
    Window raiz = 0, pai = 0, *filhas = nullptr;
    unsigned int n = 0;
    Window achada = 0;
    if (!XQueryTree(tela, DefaultRootWindow(tela), &raiz, &pai, &filhas, &n))
        return 0;
    for (unsigned int i = n; i-- > 0 && !achada;)
        if (tituloDe(filhas[i]) == titulo && pintada(filhas[i]))
            achada = filhas[i];
    if (filhas)
        XFree(filhas);
    return achada;
}

Window esperarJanela(const QString& titulo, QElapsedTimer& t)
{
    for (;;) {
        if (const Window w = janelaNaTela(titulo))
            return w;
        if (t.elapsed() > 30000)
            return 0;
        QThread::usleep(500);
    }
}

// The bare window does not register: it is ended through the process that owns it.
void encerrarDonoDa(Window w)
{
    static const Atom pidAtom = XInternAtom(tela, "_NET_WM_PID", False);
    Atom tipo = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dados = nullptr;
    if (XGetWindowProperty(tela, w, pidAtom, 0, 1, False, XA_CARDINAL, &tipo, &formato, &n, &resto,
                           &dados) == Success &&
        dados && n == 1) {
        ::kill(pid_t(*reinterpret_cast<unsigned long*>(dados)), SIGTERM);
        XFree(dados);
    }
}

template <typename Iniciar>
bool medir(Medida& m, const QString& titulo, int processos, bool registrada,
           Iniciar iniciarPrograma)
{
    DefinirInstalacaoJanelas(titulo == QLatin1String("Janela nua") ? QString()
                                                                   : DiretorioPrograma());
    QElapsedTimer t;
    t.start();
    const double inicio = bench::agoraUs();
    if (!iniciarPrograma())
        return false;
    const Window w = esperarJanela(titulo, t);
    if (!w)
        return false;
    m.ms.push_back((bench::agoraUs() - inicio) / 1000);
    if (registrada)
        FecharProgramaDaJanela(titulo, 5000);
    else
        encerrarDonoDa(w);
    m.picoMb.push_back(colher(processos));
    return true;
}

bench::Serie serie(const Medida& m)
{
    bench::Serie s;
    s.v = m.ms;
    return s;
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
    const int execucoes = argc > 1 ? std::max(5, atoi(argv[1])) : 9;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    // An X server of this run: the same screen for every side, nothing else on it. No
    // reset when the last client leaves: a program connecting meanwhile would be refused.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                QStringLiteral("-br"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray numero;
    while (xvfb.waitForReadyRead(10000) && !numero.endsWith('\n'))
        numero += xvfb.readAllStandardOutput();
    const QByteArray display = ':' + numero.trimmed();
    if (numero.trimmed().isEmpty() || !(tela = XOpenDisplay(display.constData()))) {
        std::fprintf(stderr, "o Xvfb não iniciou: %s\n", xvfb.readAllStandardError().constData());
        bench::linhaTabela("Início dos programas", "-", "Xvfb não iniciou", "-", "não medido");
        return 1;
    }

    XSetErrorHandler(ignorarErroX);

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
    ambienteBase.remove(QStringLiteral("WAYLAND_DISPLAY"));
    ambienteBase.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ambienteBase.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    ambienteBase.insert(QStringLiteral("XDG_RUNTIME_DIR"), execucao);
    ambienteBase.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    ambienteBase.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));

    const QString tituloPainel = TituloModulo(QStringLiteral("Painel"));
    const QString tituloClientes = TituloModulo(QStringLiteral("Clientes"));
    const QString tituloNua = QStringLiteral("Janela nua");
    Medida norvelta, clientesComChave, clientesSemChave, nuaUma, nuaDuas, nuaSuite;
    QString falhou;
    bench::imprimirCarga("no início");
    for (int i = 0; i <= execucoes && falhou.isEmpty(); ++i) {
        // The first round warms the caches and is not counted.
        Medida descartada;
        auto alvo = [&](Medida& m) -> Medida& { return i == 0 ? descartada : m; };
        auto clientes = [&](bool comChave) {
            QProcessEnvironment extra;
            extra.insert(VariavelCredencial, EmitirCredencial(1, Programa::Clientes));
            extra.insert(VariavelChaveBanco,
                         comChave ? QString::fromLatin1(ChaveBancoParaEntrega(BancoSistema))
                                  : QString());
            return iniciar(bin + QStringLiteral("/Clientes"),
                           {MontarArgumento(1, Programa::Clientes)}, extra) > 0;
        };
        if (!medir(alvo(nuaUma), tituloNua, 1, false,
                   [&] { return iniciar(nuaQt, {tituloNua}, {}) > 0; }))
            falhou = QStringLiteral("janela nua");
        else if (!medir(alvo(clientesComChave), tituloClientes, 1, true,
                        [&] { return clientes(true); }))
            falhou = QStringLiteral("Clientes");
        else if (!medir(alvo(nuaDuas), tituloNua, 2, false, [&] {
                     return iniciar(nuaQt, {QStringLiteral("--iniciar-outra"), tituloNua}, {}) > 0;
                 }))
            falhou = QStringLiteral("janela nua, duas vezes");
        else if (!medir(alvo(norvelta), tituloPainel, 2, true,
                        [&] { return iniciar(bin + QStringLiteral("/Norvelta"), {}, {}) > 0; }))
            falhou = QStringLiteral("Norvelta até o Painel");
        else if (!medir(alvo(clientesSemChave), tituloClientes, 1, true,
                        [&] { return clientes(false); }))
            falhou = QStringLiteral("Clientes sem a chave");
        else if (!medir(alvo(nuaSuite), tituloNua, 1, true,
                        [&] { return iniciar(nua, {tituloNua}, {}) > 0; }))
            falhou = QStringLiteral("janela nua com as bibliotecas da suíte");
    }
    XCloseDisplay(tela);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    if (!falhou.isEmpty()) {
        std::fprintf(stderr, "a janela de %s não apareceu pintada em 30 s\n", qPrintable(falhou));
        bench::linhaTabela("Início dos programas", "-",
                           "janela não apareceu: " + falhou.toStdString(), "-", "não medido");
        return 1;
    }

    const long nucleos = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("Início dos programas até a janela mapeada e pintada (Xvfb %s, %d execuções, "
                "%ld núcleos)\n",
                display.constData(), execucoes, nucleos);
    imprimir("janela nua (só Qt), uma vez", nuaUma);
    imprimir("janela nua (só Qt), duas em seguida", nuaDuas);
    imprimir("janela nua com as bibliotecas da suíte", nuaSuite);
    imprimir("Norvelta até o Painel (base nova, mono-usuário)", norvelta);
    imprimir("Clientes, chave de config.nv entregue", clientesComChave);
    imprimir("Clientes, chave derivada no programa", clientesSemChave);
    bench::imprimirCarga("no fim");
    const bench::Serie rClientes = bench::razoes(serie(clientesComChave), serie(nuaUma));
    const bench::Serie rNorvelta = bench::razoes(serie(norvelta), serie(nuaDuas));
    bench::linhaTabela("Clientes, do clique no painel à janela na tela",
                       "QMainWindow com menu e texto de estado, só Qt, iniciada uma vez",
                       rClientes.texto() + "x" +
                           bench::formatar(" (%.0f ms", mediana(clientesComChave.ms)) +
                           bench::formatar(" vs %.0f ms)", mediana(nuaUma.ms)),
                       "≤ 1.2x", bench::situacaoAte(rClientes.mediana(), 1.2));
    bench::linhaTabela("Norvelta → painel na tela", "a mesma janela nua iniciada duas vezes",
                       rNorvelta.texto() + "x" +
                           bench::formatar(" (%.0f ms", mediana(norvelta.ms)) +
                           bench::formatar(" vs %.0f ms)", mediana(nuaDuas.ms)),
                       "≤ 1.5x", bench::situacaoAte(rNorvelta.mediana(), 1.5));
    return 0;
}
