#pragma once
// Another workstation holding a database: the stock sqlcipher shell, a second process,
// with a transaction open until the object goes.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TravaExterna
{
public:
    // Escrita (BEGIN IMMEDIATE) holds off writers; Exclusiva (BEGIN EXCLUSIVE) readers too.
    enum Modo { Escrita, Exclusiva };

    // `senha` is the passphrase of a protected file; empty for a plain one.
    TravaExterna(const QString& caminho, Modo modo, const QString& senha = QString())
    {
        const QString marca = m_dir.filePath(QStringLiteral("travado"));
        m_shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-bail"), caminho});
        if (!m_shell.waitForStarted(10000))
            return;
        QByteArray roteiro;
        if (!senha.isEmpty())
            // The 3.x format of config.nv; SQLCipher 3 ignores the setting.
            roteiro += "PRAGMA key = '" + senha.toUtf8().replace("'", "''") +
                       "';\nPRAGMA cipher_compatibility = 3;\n";
        roteiro += modo == Exclusiva ? "BEGIN EXCLUSIVE;\n" : "BEGIN IMMEDIATE;\n";
        // The first read checks the key; the mark says the lock is held.
        roteiro += "SELECT count(*) FROM sqlite_master;\n";
        roteiro += ".output " + QFile::encodeName(marca) + "\nSELECT 1;\n.output stdout\n";
        m_shell.write(roteiro);
        m_shell.waitForBytesWritten(10000);
        const QDeadlineTimer prazo(15000);
        while (!prazo.hasExpired() && m_shell.state() == QProcess::Running) {
            if (QFile(marca).size() > 0) {
                m_ativa = true;
                return;
            }
            QThread::msleep(10);
        }
    }
    ~TravaExterna() { Soltar(); }
    TravaExterna(const TravaExterna&) = delete;
    TravaExterna& operator=(const TravaExterna&) = delete;

    bool Ativa() const { return m_ativa; }

    // Ends the transaction without a change and the shell with it.
    void Soltar()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return;
        m_shell.write("ROLLBACK;\n.quit\n");
        m_shell.waitForBytesWritten(10000);
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(10000))
            m_shell.kill();
        m_shell.waitForFinished(10000);
        m_ativa = false;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_shell;
    bool m_ativa = false;
};
