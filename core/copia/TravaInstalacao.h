#pragma once
// One backup or restore at a time per installation. The lock lives on an open file of
// the database directory, so the kernel drops it however the run ends, a crash
// included; the file itself goes with the run that made it. On a server the server
// holds the lock for the run's own session.

#include <QByteArray>
#include <QString>

struct ServidorBanco;
struct pg_conn;

// Name of the lock file in the database directory.
inline const QString ArquivoTravaCopia = QStringLiteral(".norvelta-copia.trava");

class TravaInstalacao
{
public:
    enum class Tipo { Copia, Restauracao };
    enum class Resultado {
        Obtida,
        EmAndamento, // another run holds it; Outro() tells which kind, when known
    };

    TravaInstalacao() = default;
    ~TravaInstalacao();
    TravaInstalacao(const TravaInstalacao&) = delete;
    TravaInstalacao& operator=(const TravaInstalacao&) = delete;

    // Never waits. Where the file system takes no lock at all the run goes on
    // unlocked, as it did before there was one.
    Resultado Travar(const QString& diretorio, Tipo tipo);
    // On a server: a session lock of the server, held by a connection of this run, so
    // that it holds among all workstations. Throws ErroBanco when the server cannot be
    // reached.
    Resultado TravarServidor(const ServidorBanco& servidor, Tipo tipo);
    Tipo Outro() const { return m_outro; }
    void Liberar();

private:
    int m_fd = -1;
    int m_pasta = -1;
    QByteArray m_caminho;
    pg_conn* m_servidor = nullptr;
    Tipo m_outro = Tipo::Copia;
};
