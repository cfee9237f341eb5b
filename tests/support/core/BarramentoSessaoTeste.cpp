/*
 * Runs a private dbus-daemon for the lifetime of the object and hands its address to the
 * environments of other programs. The constructor first sets an address inside the temporary
 * directory, then replaces it with the one the daemon prints. aplicar() writes whichever address
 * is current.
 */
#include "BarramentoSessaoTeste.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtDebug>

BarramentoSessaoTeste::BarramentoSessaoTeste()
{
    const QString socket = m_dir.path() + QStringLiteral("/bus");
    m_endereco = QStringLiteral("unix:path=") + socket;
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (!m_dir.isValid() || programa.isEmpty()) {
        qWarning("dbus-daemon ausente: os programas rodam sem barramento de sessão");
        return;
    }
    m_daemon.setProgram(programa);
    // --nofork keeps the daemon as the direct child, so state() and terminate() act on the bus
    // itself.
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--address=") + m_endereco,
                           QStringLiteral("--print-address")});
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000)) {
        qWarning("dbus-daemon não iniciou: os programas rodam sem barramento de sessão");
        return;
    }
    // The address is printed once the bus listens; it carries the bus's guid.
    QElapsedTimer t;
    t.start();
    QByteArray saida;
    // Output may arrive in pieces. Each wait gets only what remains of the 10 seconds, and a
    // daemon that exits ends the loop early.
    while (!saida.contains('\n') && t.elapsed() < 10000 && m_daemon.state() == QProcess::Running)
        if (m_daemon.waitForReadyRead(int(10000 - t.elapsed())))
            saida += m_daemon.readAllStandardOutput();
    const QString impresso = QString::fromLocal8Bit(saida.left(saida.indexOf('\n'))).trimmed();
    if (impresso.startsWith(QStringLiteral("unix:")))
        m_endereco = impresso;
    else
        qWarning("dbus-daemon não informou o endereço do barramento");
}

BarramentoSessaoTeste::~BarramentoSessaoTeste()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    // The process must end before m_dir is destroyed, because its socket lies there.
    if (!m_daemon.waitForFinished(3000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(2000);
    }
}

void BarramentoSessaoTeste::aplicar(QProcessEnvironment& env) const
{
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_endereco);
}
