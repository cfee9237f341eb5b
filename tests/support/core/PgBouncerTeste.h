#pragma once
// Debian's pgbouncer in transaction mode in front of the test's own cluster, on a Unix
// socket of its own, for as long as the object lives; a watchdog stops it if the test
// program dies first.

#include <QProcess>
#include <QString>

class PgBouncerTeste
{
public:
    // `servidoresPorBase`: connections to the server per database and role; one makes
    // every client share a single server session. Throws std::runtime_error with
    // pgbouncer's log when it does not start.
    explicit PgBouncerTeste(int servidoresPorBase, int clientes = 400);
    ~PgBouncerTeste();
    PgBouncerTeste(const PgBouncerTeste&) = delete;
    PgBouncerTeste& operator=(const PgBouncerTeste&) = delete;

    // The test role's connection string for a database, through pgbouncer.
    QString conexao(const QString& base) const;
    static bool instalado();

private:
    QString m_raiz;
    QProcess m_processo;
};
