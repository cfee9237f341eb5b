#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A D-Bus session bus of the test's own for the programs it starts on a display.
// Without one, libdbus on a desktop with dbus-x11 starts a bus through the X server at
// every program start (seconds each, and the bus outlives the test); with the host's
// bus, the programs would meet the services of whoever runs the suite.
class BarramentoSessaoTeste
{
public:
    // Starts dbus-daemon with the session configuration; when it cannot run, the
    // address names a socket nobody listens on, so a program fails at once instead
    // of starting a bus of its own.
    BarramentoSessaoTeste();
    ~BarramentoSessaoTeste();
    BarramentoSessaoTeste(const BarramentoSessaoTeste&) = delete;
    BarramentoSessaoTeste& operator=(const BarramentoSessaoTeste&) = delete;

    bool ativo() const { return m_daemon.state() == QProcess::Running; }
    QString endereco() const { return m_endereco; }
    // Points env at this bus.
    void aplicar(QProcessEnvironment& env) const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_endereco;
};
