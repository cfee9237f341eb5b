#pragma once
// A throwaway PostgreSQL cluster for one test program, for the tests that run on the
// server (NORVELTA_MOTOR=servidor). It starts at first use, listens on a Unix socket in
// its own temporary directory (and on loopback only when a test asks), and is stopped
// when the program ends; a watchdog stops it and removes its files if the program dies
// without ending.

#include <QString>

// True when this run of the tests is on the server engine.
bool MotorServidor();

class ServidorPostgresTeste
{
public:
    // The cluster of this program, started on the first call. Throws std::runtime_error
    // with initdb's or pg_ctl's log when it cannot start.
    static ServidorPostgresTeste& instancia();

    // A fresh empty database owned by the test role; returns its name.
    QString novaBase();
    // The test role's connection string for a database, and its password.
    QString conexao(const QString& base) const;
    QString senha() const { return m_senha; }
    // Called before the first instancia(): the cluster listens on 127.0.0.1 too, on a
    // free port (its socket then carries that number), for conexaoTcp().
    static void EscutarTcp();
    QString conexaoTcp(const QString& base) const;
    // The same server with a role that does not exist, and a socket nobody listens on.
    QString conexaoInexistente() const;
    // Runs one statement as the cluster's superuser (in the maintenance database).
    void executarAdmin(const QString& sql) const;
    // For the tests of a server that restarts, starts up or stops answering: pg_ctl on
    // this cluster as the server's user (false when it fails), its data directory, and the
    // process id of its postmaster (0 when not running).
    bool pgCtl(const QStringList& argumentos) const;
    QString diretorioDados() const { return m_raiz + QStringLiteral("/dados"); }
    long pidServidor() const;
    // Where the server's socket lies, and the system user that runs it (empty: this one).
    QString diretorioSocket() const { return m_raiz + QStringLiteral("/sock"); }
    QString usuarioSistema() const { return m_usuario; }
    static int porta();

    ~ServidorPostgresTeste();
    ServidorPostgresTeste(const ServidorPostgresTeste&) = delete;
    ServidorPostgresTeste& operator=(const ServidorPostgresTeste&) = delete;

private:
    ServidorPostgresTeste();
    void parar();

    QString m_binarios; // the server's programs (initdb, pg_ctl)
    QString m_raiz;     // temporary directory: data, socket, log
    QString m_usuario;  // system user that runs the server when the tests run as root
    QString m_senha;
    QString m_senhaAdmin;
    int m_bases = 0;
};
