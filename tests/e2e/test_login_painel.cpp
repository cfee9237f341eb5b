// The real programs under a virtual X server: the login starts the panel, leaving the
// panel ends the suite, and a start that did not come from the login is refused.

#include "BarramentoSessaoTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"

#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modBaseServidor.h"
#include "servidor/modPapeis.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace
{

const QString TituloPainel = QStringLiteral(" Painel > Norvelta - versão 1.01");
// How long a program may take to start, show a window or end on a loaded machine (a
// sanitizer build among other builds): a guard against a hang, not a measure.
constexpr int PrazoMs = 60000;

// Reads the state letter that follows the command name in /proc/PID/stat. With "812 (Painel) S 1"
// the last ')' is at index 11 and the letter at 13.
bool processoVivo(qint64 pid)
{
    // A pid read from empty or odd text arrives here as 0. Refusing it also keeps cleanup() from
    // calling kill() with 0, which would signal the test's own process group.
    if (pid <= 0)
        return false;
    // A zombie has ended; only a running or sleeping process counts.
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    // No stat file means that the process is gone and already reaped.
    if (!estado.open(QIODevice::ReadOnly))
        return false;
    const QByteArray linha = estado.readAll();
    // The last ')' is searched because the command name may itself contain parentheses or blanks.
    const int fim = linha.lastIndexOf(')');
    return fim > 0 && linha.size() > fim + 2 && linha.at(fim + 2) != 'Z';
}

} // namespace

class TesteLoginPainel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void loginIniciaPainelESairEncerraTudo();
    void multiUsuarioVoltaAoLogin();
    void painelSemLoginRecusado();
    void servidorInacessivelUmaMensagem();
    void usuarioEntraComASenhaDoSeuPapel();

private:
    // On the server engine the programs run from a copy beside a norvelta.ini of their
    // own, which names a fresh database of the test's server.
    void instalarNoServidor();
    QString xdotool(const QStringList& argumentos, int* codigo = nullptr);
    QStringList janelas(const QString& padrao);
    QString esperarJanela(const QString& padrao, int ms);
    // Return on a message box until it is gone. On a display that is not reset between
    // programs the first Return to the box of a program started after another one's box
    // closed is lost, though the box has the focus; the next one closes it. Keys go to
    // the box alone, never to what follows it.
    bool responderMensagem(const QString& mensagem);
    QProcessEnvironment ambiente() const;
    // The login's output, and that of every program it starts detached, goes to a file:
    // a pipe of the test closes when the login ends, and a later write to it would end
    // the panel by SIGPIPE without a word.
    void prepararLogin(QProcess& login);
    QByteArray saidaProgramas() const;

    QProcess m_xvfb;
    std::unique_ptr<BarramentoSessaoTeste> m_barramento;
    // Empty until a display has come up; the search loop in initTestCase() runs on that condition.
    QString m_display;
    QString m_bin;       // the built programs
    QString m_programas; // the programs the test starts: m_bin, or a copy on the server
    // Holds the settings, the database directory and, on the server engine, the copied programs.
    // It is replaced for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<qint64> m_pids; // panel processes to end if a test leaves them behind
};

void TesteLoginPainel::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("Xvfb ou xdotool ausente");
    m_bin = DiretorioProgramasCompilados();
    for (const char* programa : {"Norvelta", "Painel"})
        QVERIFY2(
            QFileInfo(m_bin + QStringLiteral("/") + QString::fromLatin1(programa)).isExecutable(),
            programa);

    // Xvfb picks a free display number itself and writes it once it listens, so a test
    // starting beside another never takes the other's display. Without -noreset the
    // server resets whenever its last client leaves (the login ending, an xdotool call)
    // and refuses a program that connects meanwhile: the panel the login just started.
    m_xvfb.setProgram(QStringLiteral("Xvfb"));
    m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_xvfb.start();
    QVERIFY2(m_xvfb.waitForStarted(PrazoMs), "o Xvfb não iniciou");
    QElapsedTimer t;
    t.start();
    QByteArray saida;
    while (!saida.contains('\n') && t.elapsed() < PrazoMs && m_xvfb.state() == QProcess::Running)
        if (m_xvfb.waitForReadyRead(int(PrazoMs - t.elapsed())))
            saida += m_xvfb.readAllStandardOutput();
    bool ok = false;
    const int numero = saida.left(saida.indexOf('\n')).trimmed().toInt(&ok);
    if (ok && numero >= 0 && m_xvfb.state() == QProcess::Running)
        m_display = QStringLiteral(":%1").arg(numero);
    QVERIFY2(!m_display.isEmpty(), "nenhuma tela virtual pôde ser iniciada");
    m_barramento = std::make_unique<BarramentoSessaoTeste>();
}

void TesteLoginPainel::cleanupTestCase()
{
    m_barramento.reset();
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(3000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(2000);
    }
}

void TesteLoginPainel::init()
{
    // A fresh database directory and a per-user store of their own, as
    // "norvelta-admin criar-base" and "usar-base" leave them.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString banco = m_dir->path() + QStringLiteral("/dados");
    m_programas = m_bin;
    if (MotorServidor()) {
        instalarNoServidor();
        QDir().mkpath(banco);
    } else {
        DefinirDiretorioPrograma(m_bin);
        CriarDiretorioBanco(banco);
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       m_dir->path() + QStringLiteral("/config"));
    auto config = ConfigUsuario();
    config->setValue(QStringLiteral("Config/DataBase"), banco);
    config->sync();
    QCOMPARE(config->status(), QSettings::NoError);
    SessaoPrograma().diretorioBanco = banco;
}

void TesteLoginPainel::cleanup()
{
    // A failed check returns from the test at once and may leave a program open. The panel is no
    // child of this process, so it can only be ended by its pid.
    for (qint64 pid : std::as_const(m_pids))
        if (processoVivo(pid))
            ::kill(pid_t(pid), SIGKILL);
    m_pids.clear();
    // Closes this process's own connections before the next init() sets up another database.
    if (MotorServidor())
        Servidor::FecharConexoes();
    // Deleted last, when the noted programs can no longer write into it.
    m_dir.reset();
}

void TesteLoginPainel::instalarNoServidor()
{
    m_programas = m_dir->path() + QStringLiteral("/programa");
    QVERIFY(QDir().mkpath(m_programas));
    // QFile::copy() does not overwrite, which is no obstacle in a new directory, and it keeps the
    // permissions, so the copied programs stay executable.
    for (const char* arquivo : {"Norvelta", "Painel", "logotipo.gif", "norvelta.ini"}) {
        const QString nome = QString::fromLatin1(arquivo);
        QVERIFY2(QFile::copy(m_bin + QStringLiteral("/") + nome,
                             m_programas + QStringLiteral("/") + nome),
                 arquivo);
    }
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    const ServidorBanco servidor{pg.conexao(pg.novaBase()), pg.senha()};
    {
        // The inner block ends the QSettings object, which writes the file before anything below
        // reads it. The copy is changed and the norvelta.ini beside the built programs stays as it
        // was.
        QSettings ini(m_programas + QStringLiteral("/norvelta.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Instalacao/Servidor"), servidor.conexao);
        ini.setValue(QStringLiteral("Instalacao/SenhaServidor"), servidor.senha);
    }
    // From here this process too takes the copy as its program directory, as init() does with
    // m_bin for the other engine.
    DefinirDiretorioPrograma(m_programas);
    CriarBaseServidor(servidor);
}

void TesteLoginPainel::prepararLogin(QProcess& login)
{
    login.setProcessEnvironment(ambiente());
    const QString arquivo = m_dir->filePath(QStringLiteral("saida-programas.txt"));
    login.setStandardOutputFile(arquivo, QIODevice::Append);
    login.setStandardErrorFile(arquivo, QIODevice::Append);
}

QByteArray TesteLoginPainel::saidaProgramas() const
{
    QFile f(m_dir->filePath(QStringLiteral("saida-programas.txt")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QProcessEnvironment TesteLoginPainel::ambiente() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->path() + QStringLiteral("/config"));
    env.remove(VariavelCredencial);
    if (m_barramento)
        m_barramento->aplicar(env);
    return env;
}

QString TesteLoginPainel::xdotool(const QStringList& argumentos, int* codigo)
{
    QProcess p;
    p.setProcessEnvironment(ambiente());
    p.start(QStringLiteral("xdotool"), argumentos);
    p.waitForFinished(PrazoMs);
    if (codigo)
        *codigo = p.exitCode();
    // Only the line end goes: a window name keeps its leading blank.
    QString saida = QString::fromUtf8(p.readAllStandardOutput());
    while (saida.endsWith(u'\n'))
        saida.chop(1);
    return saida;
}

QStringList TesteLoginPainel::janelas(const QString& padrao)
{
    // The search takes the title as a regular expression and prints one window id per line.
    // Unanchored patterns match any part of a title, so callers add ^ and $ where a longer title
    // must not count.
    const QString saida = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), padrao});
    // Splitting an empty string would give a list with one empty entry, and "no window" would look
    // like a window.
    return saida.isEmpty() ? QStringList() : saida.split(u'\n');
}

// Searches every 200 ms and returns the first id found, or an empty string once ms has passed.
QString TesteLoginPainel::esperarJanela(const QString& padrao, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const QStringList ids = janelas(padrao);
        if (!ids.isEmpty())
            return ids.first();
        QThread::msleep(200);
    }
    return QString();
}

bool TesteLoginPainel::responderMensagem(const QString& mensagem)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < PrazoMs) {
        // No window manager on the display: the focus is given, not asked for.
        xdotool({QStringLiteral("windowfocus"), mensagem});
        xdotool({QStringLiteral("key"), QStringLiteral("--window"), mensagem,
                 QStringLiteral("Return")});
        QElapsedTimer passo;
        passo.start();
        while (passo.elapsed() < 2000) {
            if (!janelas(QStringLiteral("^Norvelta$")).contains(mensagem))
                return true;
            QThread::msleep(100);
        }
    }
    return false;
}

void TesteLoginPainel::loginIniciaPainelESairEncerraTudo()
{
    // On a server the login always asks for the password of the user's own role.
    if (MotorServidor())
        QSKIP("sem modo monousuário no servidor");
    QProcess login;
    prepararLogin(login);
    login.start(m_programas + QStringLiteral("/Norvelta"), QStringList());
    QVERIFY(login.waitForStarted(PrazoMs));
    // Mono-user, administrator without password: no window, the panel starts, the login ends.
    QVERIFY(login.waitForFinished(PrazoMs));
    QCOMPARE(login.exitCode(), 0);

    const QString janela = esperarJanela(QStringLiteral("Painel > Norvelta"), PrazoMs);
    QVERIFY2(
        !janela.isEmpty(),
        ("a janela do Painel não apareceu; saída dos programas:\n" + saidaProgramas()).constData());
    const qint64 pid = xdotool({QStringLiteral("getwindowpid"), janela}).toLongLong();
    QVERIFY(pid > 0);
    m_pids << pid;
    QCOMPARE(xdotool({QStringLiteral("getwindowname"), janela}), TituloPainel);
    QVERIFY(processoVivo(pid));
    // The panel holds the key: it leaves no core file (and is not dumpable, tests/core).
    QFile limites(QStringLiteral("/proc/%1/limits").arg(pid));
    QVERIFY(limites.open(QIODevice::ReadOnly));
    QVERIFY(limites.readAll().contains("Max core file size        0                    0 "));
    QVERIFY(janelas(QStringLiteral("Entrada do Norvelta")).isEmpty());

    // The graphical panel: "Sair" is the icon at (394, 240), 100 pixels wide.
    QThread::msleep(500);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela, QStringLiteral("444"),
             QStringLiteral("290")});
    QThread::msleep(200);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});

    QElapsedTimer t;
    t.start();
    while (processoVivo(pid) && t.elapsed() < PrazoMs)
        QThread::msleep(100);
    QVERIFY2(!processoVivo(pid), "o Painel não terminou");
    // The login started with "-system" ends at once in mono-user mode: nothing comes back.
    QThread::msleep(2000);
    QVERIFY(janelas(QStringLiteral("Entrada do Norvelta")).isEmpty());
    QVERIFY(janelas(QStringLiteral("Painel > Norvelta")).isEmpty());
}

void TesteLoginPainel::multiUsuarioVoltaAoLogin()
{
    // On a server the login always asks for the password of the user's own role.
    if (MotorServidor())
        QSKIP("sem modo monousuário no servidor");
    ExecutarComando(QStringLiteral("Update Configuracao set MultiUsuario = 1"), BancoSistema);
    QProcess login;
    prepararLogin(login);
    login.start(m_programas + QStringLiteral("/Norvelta"), QStringList());
    QVERIFY(login.waitForStarted(PrazoMs));
    m_pids << login.processId();
    QString entrada = esperarJanela(QStringLiteral("^Entrada do Norvelta$"), PrazoMs);
    QVERIFY2(!entrada.isEmpty(), "a janela de entrada não apareceu");

    // Choose the administrator (no password) from the keyboard and click "Entrar":
    // the password box at (104, 50), the list before it, the button at (204, 88).
    QThread::msleep(500);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), entrada,
             QStringLiteral("200"), QStringLiteral("61")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(200);
    xdotool({QStringLiteral("key"), QStringLiteral("shift+Tab")});
    QThread::msleep(200);
    xdotool({QStringLiteral("key"), QStringLiteral("Down")});
    QThread::msleep(200);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), entrada,
             QStringLiteral("254"), QStringLiteral("102")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY(login.waitForFinished(PrazoMs));
    QCOMPARE(login.exitCode(), 0);

    const QString janela = esperarJanela(QStringLiteral("Painel > Norvelta"), PrazoMs);
    QVERIFY2(
        !janela.isEmpty(),
        ("a janela do Painel não apareceu; saída dos programas:\n" + saidaProgramas()).constData());
    const qint64 pid = xdotool({QStringLiteral("getwindowpid"), janela}).toLongLong();
    m_pids << pid;
    QThread::msleep(500);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela, QStringLiteral("444"),
             QStringLiteral("290")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});

    // Multi-user mode: the login started with "-system" shows its window again.
    entrada = esperarJanela(QStringLiteral("^Entrada do Norvelta$"), PrazoMs);
    QVERIFY2(!entrada.isEmpty(), "a janela de entrada não voltou");
    const qint64 pidLogin = xdotool({QStringLiteral("getwindowpid"), entrada}).toLongLong();
    m_pids << pidLogin;
    QElapsedTimer t;
    t.start();
    while (processoVivo(pid) && t.elapsed() < PrazoMs)
        QThread::msleep(100);
    QVERIFY(!processoVivo(pid));
    QVERIFY(processoVivo(pidLogin));
}

void TesteLoginPainel::painelSemLoginRecusado()
{
    // The right argument text without the login's credential: refused with its message.
    QProcess painel;
    painel.setProcessEnvironment(ambiente());
    painel.start(m_programas + QStringLiteral("/Painel"), {MontarArgumento(1, Programa::Painel)});
    QVERIFY(painel.waitForStarted(PrazoMs));
    m_pids << painel.processId();
    const QString mensagem = esperarJanela(QStringLiteral("^Norvelta$"), PrazoMs);
    QVERIFY2(!mensagem.isEmpty(), "a mensagem de recusa não apareceu");
    QVERIFY(janelas(QStringLiteral("Painel > Norvelta")).isEmpty());
    QVERIFY2(responderMensagem(mensagem), "a mensagem não fechou");
    QVERIFY(painel.waitForFinished(PrazoMs));
    QVERIFY(painel.exitCode() != 0);
    QVERIFY(janelas(QStringLiteral("Painel > Norvelta")).isEmpty());
}

void TesteLoginPainel::servidorInacessivelUmaMensagem()
{
    // The real login with a server nobody answers: one message, no database dialog, and
    // the program ends without starting the panel.
    if (!MotorServidor())
        QSKIP("só no servidor");
    {
        QSettings ini(m_programas + QStringLiteral("/norvelta.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Instalacao/Servidor"),
                     ServidorPostgresTeste::instancia().conexaoInexistente());
    }
    QProcess login;
    prepararLogin(login);
    login.start(m_programas + QStringLiteral("/Norvelta"), QStringList());
    QVERIFY(login.waitForStarted(PrazoMs));
    m_pids << login.processId();
    const QString mensagem = esperarJanela(QStringLiteral("^Norvelta$"), PrazoMs);
    QVERIFY2(!mensagem.isEmpty(), "a mensagem do servidor não apareceu");
    QVERIFY(janelas(QStringLiteral("Alteração de Banco de Dados")).isEmpty());
    QVERIFY(janelas(QStringLiteral("Entrada do Norvelta")).isEmpty());
    QVERIFY2(responderMensagem(mensagem), "a mensagem não fechou");
    QVERIFY(login.waitForFinished(PrazoMs));
    QVERIFY(login.exitCode() != 0);
    QVERIFY(janelas(QStringLiteral("Painel > Norvelta")).isEmpty());
    QVERIFY(janelas(QStringLiteral("Alteração de Banco de Dados")).isEmpty());
}

void TesteLoginPainel::usuarioEntraComASenhaDoSeuPapel()
{
    if (!MotorServidor())
        QSKIP("só no servidor");
    // A user with a password of his own role; the workstation's norvelta.ini names only
    // the login's role, as the README sets a workstation up.
    ExecutarComando(QStringLiteral("Insert into Usuarios (strNome, strSenha, blnAtivo) "
                                   "values (?, ?, 1)"),
                    BancoSistema,
                    {QStringLiteral("Maria"), SenhaParaGravar(QStringLiteral("m-123"))});
    const ServidorBanco dono = ServidorEmUso();
    DefinirSenhaEntrada(dono, QStringLiteral("senha da entrada"));
    {
        QSettings ini(m_programas + QStringLiteral("/norvelta.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Instalacao/Servidor"),
                     dono.conexao + QStringLiteral(" user=") + PapelEntrada(dono));
        ini.setValue(QStringLiteral("Instalacao/SenhaServidor"),
                     QStringLiteral("senha da entrada"));
    }
    Servidor::FecharConexoes();

    QProcess login;
    prepararLogin(login);
    login.start(m_programas + QStringLiteral("/Norvelta"), QStringList());
    QVERIFY(login.waitForStarted(PrazoMs));
    m_pids << login.processId();
    const QString entrada = esperarJanela(QStringLiteral("^Entrada do Norvelta$"), PrazoMs);
    QVERIFY2(!entrada.isEmpty(),
             ("a janela de entrada não apareceu; saída dos programas:\n" + saidaProgramas())
                 .constData());
    // The list in name order: Administrador, Maria. The password box at (104, 50), the
    // list before it, "Entrar" at (204, 88).
    auto tentar = [&](const QString& senha) {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), entrada});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), entrada,
                 QStringLiteral("200"), QStringLiteral("61")});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QThread::msleep(200);
        // What the last try left in the box goes first.
        xdotool({QStringLiteral("key"), QStringLiteral("End")});
        xdotool({QStringLiteral("key"), QStringLiteral("--repeat"), QStringLiteral("20"),
                 QStringLiteral("BackSpace")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), senha});
        xdotool({QStringLiteral("key"), QStringLiteral("shift+Tab")});
        QThread::msleep(200);
        xdotool({QStringLiteral("key"), QStringLiteral("Home"), QStringLiteral("Down")});
        QThread::msleep(200);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), entrada,
                 QStringLiteral("254"), QStringLiteral("102")});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    };
    QThread::msleep(500);

    // A wrong password: the server refuses it, the login says so ("Senha Inválida!"; a
    // message's text cannot be read from outside) and stays.
    tentar(QStringLiteral("errada"));
    const QString mensagem = esperarJanela(QStringLiteral("^Norvelta$"), PrazoMs);
    QVERIFY2(!mensagem.isEmpty(), "a mensagem da senha errada não apareceu");
    QVERIFY2(responderMensagem(mensagem), "a mensagem não fechou");
    QVERIFY(janelas(QStringLiteral("^Norvelta$")).isEmpty());
    QVERIFY(janelas(QStringLiteral("Painel > Norvelta")).isEmpty());
    QCOMPARE(login.state(), QProcess::Running);

    // His own role's password: the panel opens, the login ends.
    tentar(QStringLiteral("m-123"));
    QVERIFY2(login.waitForFinished(PrazoMs),
             ("o login não terminou; saída dos programas:\n" + saidaProgramas()).constData());
    QCOMPARE(login.exitCode(), 0);
    const QString painel = esperarJanela(QStringLiteral("Painel > Norvelta"), PrazoMs);
    QVERIFY2(
        !painel.isEmpty(),
        ("a janela do Painel não apareceu; saída dos programas:\n" + saidaProgramas()).constData());
    m_pids << xdotool({QStringLiteral("getwindowpid"), painel}).toLongLong();
}

QTEST_MAIN(TesteLoginPainel)
#include "test_login_painel.moc"
