/*
 * Starts a pgbouncer between the tests and the PostgreSQL cluster of ServidorPostgresTeste, and
 * takes it down again with the object. The constructor gets the cluster first, because its socket
 * directory, port, role password and system user all go into the pooler's own files. It returns
 * only once the pooler's socket file exists, so a connection string taken afterwards has something
 * to connect to. The destructor ends the pooler before it removes the directory that holds its
 * socket, pid and log.
 */
#include "PgBouncerTeste.h"

#include "ServidorPostgresTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace
{

// An absolute path, so PATH plays no part in whether the pooler counts as installed or in what is
// started.
const QString Programa = QStringLiteral("/usr/sbin/pgbouncer");
// Only the name of its socket file.
constexpr int Porta = 6432;

} // namespace

bool PgBouncerTeste::instalado()
{
    return QFileInfo(Programa).isExecutable();
}

PgBouncerTeste::PgBouncerTeste(int servidoresPorBase, int clientes)
{
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    // mkdtemp replaces the X's in this buffer with the name it chose and creates the directory for
    // its owner alone. The short path also matters: on Linux a Unix socket's whole path must fit
    // in 108 bytes.
    QByteArray modelo = QByteArray("/tmp/nvpgb-XXXXXX");
    if (!mkdtemp(modelo.data()))
        throw std::runtime_error("mkdtemp falhou");
    m_raiz = QFile::decodeName(modelo);
    // The role's password in the clear, in a file only the pooler's user reads: it speaks
    // SCRAM to both sides with it.
    QFile usuarios(m_raiz + QStringLiteral("/usuarios.txt"));
    // The role name is written out here and in conexao(). Both must stay equal to PapelTeste in
    // ServidorPostgresTeste.cpp, or the pooler finds no password for the role.
    if (!usuarios.open(QIODevice::WriteOnly) ||
        usuarios.write(QStringLiteral("\"norvelta\" \"%1\"\n").arg(pg.senha()).toUtf8()) < 0)
        throw std::runtime_error("usuarios.txt não gravado");
    usuarios.close();
    usuarios.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile conf(m_raiz + QStringLiteral("/pgbouncer.ini"));
    if (!conf.open(QIODevice::WriteOnly))
        throw std::runtime_error("pgbouncer.ini não gravado");
    // An empty listen_addr leaves only the Unix socket. The %5 stands in two settings, the pool
    // size and the limit per database: with servidoresPorBase = 1, a second client's transaction
    // waits until the first one's has ended.
    conf.write(QStringLiteral("[databases]\n"
                              "* = host=%1 port=%2\n"
                              "[pgbouncer]\n"
                              "listen_addr =\n"
                              "unix_socket_dir = %3\n"
                              "listen_port = %4\n"
                              "auth_type = scram-sha-256\n"
                              "auth_file = %3/usuarios.txt\n"
                              "pool_mode = transaction\n"
                              "default_pool_size = %5\n"
                              "max_client_conn = %6\n"
                              "max_db_connections = %5\n"
                              "server_check_delay = 0\n"
                              "logfile = %3/log\n"
                              "pidfile = %3/pid\n")
                   .arg(pg.diretorioSocket())
                   .arg(ServidorPostgresTeste::porta())
                   .arg(m_raiz)
                   .arg(Porta)
                   .arg(servidoresPorBase)
                   .arg(clientes)
                   .toUtf8());
    conf.close();
    // Empty unless the tests run as root. Then the directory belongs to root and is closed to
    // others, so the unprivileged user must own it and both files before the pooler starts; it
    // also creates its log, pid and socket there.
    const QString usuario = pg.usuarioSistema();
    if (!usuario.isEmpty()) {
        const struct passwd* u = getpwnam(usuario.toLocal8Bit().constData());
        if (!u)
            throw std::runtime_error("usuário do servidor ausente");
        for (const QString& f : {m_raiz, m_raiz + QStringLiteral("/usuarios.txt"),
                                 m_raiz + QStringLiteral("/pgbouncer.ini")})
            if (chown(QFile::encodeName(f).constData(), u->pw_uid, u->pw_gid) != 0)
                throw std::runtime_error("chown falhou");
    }
    QStringList args{m_raiz + QStringLiteral("/pgbouncer.ini")};
    QString prog = Programa;
    if (!usuario.isEmpty()) {
        // The right side is built from the old args, so the command becomes: runuser -u <user> --
        // /usr/sbin/pgbouncer <ini>.
        args = QStringList{QStringLiteral("-u"), usuario, QStringLiteral("--"), prog} + args;
        prog = QStringLiteral("runuser");
    }
    m_processo.setProgram(prog);
    m_processo.setArguments(args);
    m_processo.setProcessChannelMode(QProcess::MergedChannels);
    m_processo.start();
    if (!m_processo.waitForStarted(10000))
        throw std::runtime_error("pgbouncer não iniciou");
    {
        // Stops the pooler if this program dies without ending.
        QProcess vigia;
        vigia.setProgram(QStringLiteral("setsid"));
        vigia.setArguments({QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                           "kill $(cat %2/pid) 2>/dev/null; rm -rf %2")
                                .arg(QString::number(getpid()), m_raiz)});
        vigia.setStandardInputFile(QProcess::nullDevice());
        vigia.setStandardOutputFile(QProcess::nullDevice());
        vigia.setStandardErrorFile(QProcess::nullDevice());
        // Detached, the shell outlives both this QProcess and the test program. It also covers a
        // constructor that throws further down: the destructor does not run then, and the
        // directory goes when the program ends.
        vigia.startDetached();
    }
    // PostgreSQL clients derive the file name from the port, here .s.PGSQL.6432, so this must
    // match listen_port.
    const QString socket = m_raiz + QStringLiteral("/.s.PGSQL.%1").arg(Porta);
    // At most 100 waits of 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i) {
        if (m_processo.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    if (!QFileInfo::exists(socket)) {
        QFile log(m_raiz + QStringLiteral("/log"));
        const QByteArray texto =
            (log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray()) + m_processo.readAll();
        throw std::runtime_error("pgbouncer não abriu o socket:\n" + texto.toStdString());
    }
}

PgBouncerTeste::~PgBouncerTeste()
{
    // The pooler itself, not only the runuser in front of it.
    QFile pid(m_raiz + QStringLiteral("/pid"));
    if (pid.open(QIODevice::ReadOnly)) {
        // Text that is no number gives 0. The test n > 1 matters because kill() takes 0 and
        // negative numbers as process groups or as every process it may signal, and 1 is init.
        const long n = QString::fromLatin1(pid.readAll()).trimmed().toLong();
        if (n > 1)
            ::kill(pid_t(n), SIGTERM);
    }
    m_processo.terminate();
    // Five seconds for an orderly end, then a forced one, so that nothing started here is still
    // writing when the directory is removed.
    if (!m_processo.waitForFinished(5000)) {
        m_processo.kill();
        m_processo.waitForFinished(5000);
    }
    QDir(m_raiz).removeRecursively();
}

// libpq takes a host that begins with a slash as a socket directory. The string carries no
// password: the caller adds the one from ServidorPostgresTeste::senha().
QString PgBouncerTeste::conexao(const QString& base) const
{
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=norvelta sslmode=disable")
        .arg(m_raiz)
        .arg(Porta)
        .arg(base);
}
