/*
 * Builds and runs a private PostgreSQL cluster for one test process. The first instancia() finds
 * the server's programs, creates a temporary directory, launches a watchdog, runs initdb, appends
 * to the configuration, starts the server and creates the test role, in that order, since each
 * step needs the ones before it. After that the object hands out databases and connection strings,
 * while executarAdmin() does what the test role may not. The port and the TCP switch belong to the
 * whole process, not to the object, so EscutarTcp() has to come before the first instancia().
 */
#include "ServidorPostgresTeste.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <QVersionNumber>

#include <cstdlib>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The cluster's superuser, created by initdb; its password never leaves this class. The test role
// below it is an ordinary one that may create roles but not databases, which is why novaBase()
// goes through the superuser.
const QString Administrador = QStringLiteral("nvadmin");
const QString PapelTeste = QStringLiteral("norvelta");
// The socket file's name only, unless a test asked for TCP: then also the port on
// 127.0.0.1, a free one.
int Porta = 5432;
// Read by the constructor when it writes the configuration; setting it later does not make a
// running server listen.
bool Tcp = false;

// A port nobody listens on now: the kernel's pick for port 0.
int portaLivre()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0, which asks the kernel to choose the port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // bind makes the kernel choose and getsockname reads the choice back into a.
    const bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    // Closing gives the port back, so it is free only at this moment; the constructor therefore
    // retries when the server cannot bind it.
    if (s >= 0)
        ::close(s);
    // The port is in network byte order: 5432 is 0x1538, which a little-endian machine would read
    // as 0x3815, or 14357, without ntohs. 0 means that no port was found.
    return ok ? ntohs(a.sin_port) : 0;
}

QString textoAleatorio()
{
    QByteArray b(18, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), 18 / 4);
    return QString::fromLatin1(b.toHex());
}

// Being noreturn, it may end a function that has a value to return, as localizarBinariosPostgres()
// does.
[[noreturn]] void falhar(const QString& texto)
{
    throw std::runtime_error(texto.toStdString());
}

// Both programs must be there: a machine with only the client installed can have a pg_config that
// names a directory without them.
bool temServidor(const QString& dir)
{
    return QFileInfo(dir + QStringLiteral("/initdb")).isExecutable() &&
           QFileInfo(dir + QStringLiteral("/pg_ctl")).isExecutable();
}

// Debian keeps each major version's server programs in a directory of its own (15 on
// Debian 12, 17 on Debian 13): the newest one installed runs the cluster.
QString localizarBinariosPostgres()
{
    QString escolhido;
    QVersionNumber maior;
    const QDir raiz(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& nome : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        qsizetype resto = 0;
        const QVersionNumber v = QVersionNumber::fromString(nome, &resto);
        const QString bin = raiz.filePath(nome) + QStringLiteral("/bin");
        // resto is where parsing stopped: "15" stops at 2, its full length, and is accepted, while
        // "15old" also stops at 2 but is 5 long and is skipped. The versions compare as numbers,
        // so 15 beats 9.6, which would come last as text. A null maior is below any real version,
        // so the first valid one is taken.
        if (v.isNull() || resto != nome.size() || !temServidor(bin) || v <= maior)
            continue;
        maior = v;
        escolhido = bin;
    }
    if (!escolhido.isEmpty())
        return escolhido;
    // Elsewhere the client's pg_config names the directory, or the programs are on PATH.
    QProcess pgConfig;
    pgConfig.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    // waitForFinished() is also false when pg_config could not be started, so a machine without it
    // simply goes on to PATH.
    if (pgConfig.waitForFinished(10000) && pgConfig.exitStatus() == QProcess::NormalExit &&
        pgConfig.exitCode() == 0) {
        const QString bin = QString::fromLocal8Bit(pgConfig.readAllStandardOutput()).trimmed();
        if (temServidor(bin))
            return bin;
    }
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!initdb.isEmpty() && temServidor(QFileInfo(initdb).absolutePath()))
        return QFileInfo(initdb).absolutePath();
    falhar(QStringLiteral("programas do servidor PostgreSQL (initdb, pg_ctl) não encontrados "
                          "em /usr/lib/postgresql/*/bin, por pg_config --bindir nem no PATH"));
}

} // namespace

// Unset, or any other value, means the file engine; the comparison is case-sensitive.
bool MotorServidor()
{
    return qEnvironmentVariable("NORVELTA_MOTOR") == QStringLiteral("servidor");
}

ServidorPostgresTeste& ServidorPostgresTeste::instancia()
{
    // Built once, on the first call, and destroyed at program exit. If the constructor throws, the
    // object does not count as built and the next call tries the whole start again.
    static ServidorPostgresTeste s;
    return s;
}

ServidorPostgresTeste::ServidorPostgresTeste()
{
    m_binarios = localizarBinariosPostgres();
    const bool root = geteuid() == 0;
    // The server refuses to run as root: it runs as an unprivileged system user, which
    // must reach the directory, so it lies directly in /tmp.
    QByteArray modelo =
        (root ? QByteArray("/tmp") : QFile::encodeName(QDir::tempPath())) + "/nvpg-XXXXXX";
    // Creates the directory for its owner alone and writes the chosen name into the buffer.
    if (!mkdtemp(modelo.data()))
        falhar(QStringLiteral("mkdtemp falhou"));
    m_raiz = QFile::decodeName(modelo);
    m_senha = textoAleatorio();
    m_senhaAdmin = textoAleatorio();

    QDir().mkpath(m_raiz + QStringLiteral("/sock"));
    // initdb reads the superuser's password from this file, which keeps it off the command line;
    // it is deleted as soon as initdb has ended.
    QFile pw(m_raiz + QStringLiteral("/senha"));
    if (!pw.open(QIODevice::WriteOnly) || pw.write(m_senhaAdmin.toLatin1() + '\n') < 0)
        falhar(QStringLiteral("senha do administrador não gravada"));
    pw.close();

    if (root) {
        // The result points to storage that another getpwnam() call may overwrite, so the name is
        // copied into m_usuario and the ids are used right below.
        const struct passwd* u = getpwnam("postgres");
        if (!u)
            u = getpwnam("nobody");
        if (!u)
            falhar(QStringLiteral("nenhum usuário sem privilégios para o servidor de teste"));
        m_usuario = QString::fromLocal8Bit(u->pw_name);
        // The server's user creates dados and the log in the first, its socket in the second, and
        // reads the third. dados does not exist yet; initdb creates it as that user.
        for (const QString& f :
             {m_raiz, m_raiz + QStringLiteral("/sock"), m_raiz + QStringLiteral("/senha")})
            if (chown(QFile::encodeName(f).constData(), u->pw_uid, u->pw_gid) != 0)
                falhar(QStringLiteral("chown falhou: ") + f);
    }

    // The watchdog outlives a test that crashes or is killed, stops the server and
    // removes its files; after a normal end it finds nothing left to do.
    const QString comoUsuario =
        m_usuario.isEmpty() ? QString()
                            : QStringLiteral("runuser -u ") + m_usuario + QStringLiteral(" -- ");
    const QString pgctl = m_binarios + QStringLiteral("/pg_ctl");
    const QString dados = m_raiz + QStringLiteral("/dados");
    {
        // Launched before initdb on purpose: if a later step throws, the destructor does not run
        // and only this shell removes the directory. It looks once a second whether the test
        // process still exists.
        QProcess vigia;
        vigia.setProgram(QStringLiteral("setsid"));
        vigia.setArguments(
            {QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                            "%2%3 -D %4 stop -m immediate -s; rm -rf %5")
                 .arg(QString::number(getpid()), comoUsuario, pgctl, dados, m_raiz)});
        // With its streams on the null device the shell does not hold the test's output pipes
        // open, so a reader of that output is not kept waiting by it.
        vigia.setStandardInputFile(QProcess::nullDevice());
        vigia.setStandardOutputFile(QProcess::nullDevice());
        vigia.setStandardErrorFile(QProcess::nullDevice());
        vigia.startDetached();
    }

    // Runs one server program as the server's user and throws unless it exits with 0 within 120
    // seconds. The exception carries the program's output and the server log, and the start loop
    // below relies on that log to recognise a port that was taken.
    auto executar = [&](const QString& programa, const QStringList& argumentos) {
        QProcess p;
        QStringList args = argumentos;
        QString prog = m_binarios + QStringLiteral("/") + programa;
        if (!m_usuario.isEmpty()) {
            args.prepend(prog);
            args = QStringList{QStringLiteral("-u"), m_usuario, QStringLiteral("--")} + args;
            prog = QStringLiteral("runuser");
        }
        // The server's user may have no access to the directory the tests were started from.
        p.setWorkingDirectory(m_raiz);
        p.start(prog, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            falhar(programa + QStringLiteral(" falhou:\n") +
                   QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()) +
                   QString::fromLocal8Bit([&] {
                       QFile log(m_raiz + QStringLiteral("/log"));
                       return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
                   }()));
    };

    // Password authentication holds on the socket too, so every connection needs one. The fixed
    // locale and encoding make sorting and messages independent of the machine's settings.
    executar(QStringLiteral("initdb"),
             {QStringLiteral("-D"), dados, QStringLiteral("-U"), Administrador,
              QStringLiteral("--pwfile=") + m_raiz + QStringLiteral("/senha"),
              QStringLiteral("--auth-local=scram-sha-256"),
              QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")});
    QFile::remove(m_raiz + QStringLiteral("/senha"));
    {
        // A throwaway cluster: nothing needs to survive a power cut.
        QFile conf(dados + QStringLiteral("/postgresql.conf"));
        if (!conf.open(QIODevice::Append))
            falhar(QStringLiteral("postgresql.conf não gravado"));
        // Without TCP the port stays 5432 and only names the socket file, so several test programs
        // can use the same number, each in its own directory.
        if (Tcp && (Porta = portaLivre()) == 0)
            falhar(QStringLiteral("nenhuma porta livre em 127.0.0.1"));
        // An empty listen_addresses turns TCP off. The text is appended after initdb's settings
        // and so overrides them, and the end of this block closes the file, which puts it on disk
        // before pg_ctl reads it.
        conf.write(QStringLiteral("listen_addresses = '%3'\n"
                                  "unix_socket_directories = '%1/sock'\n"
                                  "port = %2\n"
                                  "fsync = off\nsynchronous_commit = off\n"
                                  "full_page_writes = off\nmax_connections = 200\n"
                                  "password_encryption = 'scram-sha-256'\n")
                       .arg(m_raiz)
                       .arg(Porta)
                       .arg(Tcp ? QStringLiteral("127.0.0.1") : QString())
                       .toUtf8());
    }
    // A free port may be taken by another program (another suite on this machine) before
    // the server binds it: then another free one, a few times.
    for (int tentativa = 1;; ++tentativa) {
        try {
            // With -w, pg_ctl returns only when the server accepts connections, so the role can be
            // created right after the loop.
            executar(QStringLiteral("pg_ctl"),
                     {QStringLiteral("-D"), dados, QStringLiteral("-l"),
                      m_raiz + QStringLiteral("/log"), QStringLiteral("-w"), QStringLiteral("-s"),
                      QStringLiteral("start")});
            break;
        } catch (const std::runtime_error& e) {
            // Only a taken port is worth another try, and only under TCP. The server is started
            // five times at most: attempts 1 to 4 may go on, the fifth passes its exception on.
            if (!Tcp || tentativa == 5 ||
                !QString::fromStdString(e.what()).contains(QLatin1String("could not bind")))
                throw;
        }
        // Local to one round of the loop, so the new port is written out before the next start.
        QFile conf(dados + QStringLiteral("/postgresql.conf"));
        if ((Porta = portaLivre()) == 0 || !conf.open(QIODevice::Append))
            falhar(QStringLiteral("nenhuma porta livre em 127.0.0.1"));
        // The last setting of a name in the file is the one that counts.
        conf.write(QStringLiteral("port = %1\n").arg(Porta).toUtf8());
    }
    // The password is hexadecimal, so it needs no escaping between the quotes.
    executarAdmin(
        QStringLiteral("CREATE ROLE %1 LOGIN CREATEROLE PASSWORD '%2'").arg(PapelTeste, m_senha));
}

ServidorPostgresTeste::~ServidorPostgresTeste()
{
    parar();
}

// Clearing m_raiz at the end makes a second call do nothing, and keeps rm from ever being given an
// empty path.
void ServidorPostgresTeste::parar()
{
    if (m_raiz.isEmpty())
        return;
    // At exit Qt may be gone already: a plain shell command, our own paths only.
    const QString comoUsuario =
        m_usuario.isEmpty() ? QString()
                            : QStringLiteral("runuser -u ") + m_usuario + QStringLiteral(" -- ");
    // The semicolon lets the removal run even when pg_ctl fails, for example because a test has
    // already stopped the server.
    const QString cmd = QStringLiteral("%1%2/pg_ctl -D %3/dados stop -m fast -w -s "
                                       ">/dev/null 2>&1; rm -rf %3")
                            .arg(comoUsuario, m_binarios, m_raiz);
    if (std::system(cmd.toLocal8Bit().constData()) != 0) {
        // The watchdog cleans up what is left.
    }
    m_raiz.clear();
}

// The host is the socket's directory and the port only completes the file name in it. The password
// is not in the string; senha() gives it separately.
QString ServidorPostgresTeste::conexao(const QString& base) const
{
    return QStringLiteral("host=%1/sock port=%2 dbname=%3 user=%4 sslmode=disable")
        .arg(m_raiz)
        .arg(Porta)
        .arg(base, PapelTeste);
}

void ServidorPostgresTeste::EscutarTcp()
{
    Tcp = true;
}

QString ServidorPostgresTeste::conexaoTcp(const QString& base) const
{
    if (!Tcp)
        falhar(QStringLiteral("o servidor de teste não escuta em TCP (EscutarTcp)"));
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3 sslmode=disable")
        .arg(Porta)
        .arg(base, PapelTeste);
}

// No step creates the directory nada, so the attempt fails at the socket, before role or database
// matter.
QString ServidorPostgresTeste::conexaoInexistente() const
{
    return QStringLiteral("host=%1/nada port=%2 dbname=nenhuma user=%3 sslmode=disable")
        .arg(m_raiz)
        .arg(Porta)
        .arg(PapelTeste);
}

// Opens and closes a connection of its own for each statement, so no session state passes from one
// call to the next. The statement is sent alone, outside a transaction block, as CREATE DATABASE
// requires.
void ServidorPostgresTeste::executarAdmin(const QString& sql) const
{
    const QByteArray info = QStringLiteral("host=%1/sock port=%2 dbname=postgres user=%3 "
                                           "password=%4")
                                .arg(m_raiz)
                                .arg(Porta)
                                .arg(Administrador, m_senhaAdmin)
                                .toUtf8();
    // libpq returns an object even for a failed connection, and its message belongs to it: the
    // text is copied before PQfinish() frees both.
    PGconn* c = PQconnectdb(info.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        const QString erro = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        falhar(QStringLiteral("conexão de administrador: ") + erro);
    }
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    // Both kinds of success count, with and without rows; the rows themselves are dropped. Should
    // PQexec() give no result at all, the status reads as an error.
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const QString erro = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    PQfinish(c);
    // Thrown only after result and connection are freed, so that a failing statement leaks
    // neither.
    if (!ok)
        falhar(sql + QStringLiteral(": ") + erro);
}

// Unlike the constructor's helper it reports failure as false, since a test may want one. The
// arguments follow the fixed options: {"stop", "-m", "fast"} runs pg_ctl -D <data> -l <log> -s
// stop -m fast. A run that exceeds 120 seconds is false too.
bool ServidorPostgresTeste::pgCtl(const QStringList& argumentos) const
{
    QStringList args = QStringList{QStringLiteral("-D"), diretorioDados(), QStringLiteral("-l"),
                                   m_raiz + QStringLiteral("/log"), QStringLiteral("-s")} +
                       argumentos;
    QString prog = m_binarios + QStringLiteral("/pg_ctl");
    if (!m_usuario.isEmpty()) {
        args.prepend(prog);
        args = QStringList{QStringLiteral("-u"), m_usuario, QStringLiteral("--")} + args;
        prog = QStringLiteral("runuser");
    }
    QProcess p;
    p.setWorkingDirectory(m_raiz);
    p.start(prog, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Final only after instancia(), because under TCP the constructor chooses the number and may
// change it between attempts.
int ServidorPostgresTeste::porta()
{
    return Porta;
}

long ServidorPostgresTeste::pidServidor() const
{
    // The server writes its process id on the first line of this file and removes the file in an
    // orderly stop; a file that cannot be opened gives 0.
    QFile f(diretorioDados() + QStringLiteral("/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(f.readLine()).trimmed().toLong();
}

QString ServidorPostgresTeste::novaBase()
{
    // Counts up before use: nv_1, nv_2 and so on, unique within this cluster. The databases are
    // not dropped one by one but disappear with the cluster.
    const QString nome = QStringLiteral("nv_%1").arg(++m_bases);
    // FILE_COPY copies the template's files instead of logging each page. The STRATEGY option
    // exists from PostgreSQL 15 on; an older server rejects the statement.
    executarAdmin(
        QStringLiteral("CREATE DATABASE %1 OWNER %2 STRATEGY FILE_COPY").arg(nome, PapelTeste));
    return nome;
}
