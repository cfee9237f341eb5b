#pragma once
// Reading and replacing database files under the engine's own locks, so that a file
// another program is writing is read as one consistent state and never replaced in
// the middle of someone else's transaction.

#include "FormatoCopia.h"
#include "motor/ConexaoSqlite.h"

#include <QElapsedTimer>
#include <QString>

struct sqlite3;

// The time one run may spend waiting for other programs' locks, shared by every file
// and every retry of the run: only the pauses count, not the work between them. The
// windows are painted during each pause (on the main thread, input kept queued).
class PrazoEspera
{
public:
    explicit PrazoEspera(int esperaMs) : m_restaUs(qint64(std::max(esperaMs, 0)) * 1000) {}
    PrazoEspera(const PrazoEspera&) = delete;
    PrazoEspera& operator=(const PrazoEspera&) = delete;

    bool Esgotado() const { return m_restaUs <= 0; }
    int RestanteMs() const { return int(std::min<qint64>(m_restaUs / 1000, 1 << 30)); }
    // One short pause; false, at once, when the time is up.
    bool Pausa(int tentativa);
    // The engine waits on `db` through Pausa, until the time is up.
    void Aplicar(sqlite3* db);

private:
    qint64 m_restaUs;
    QElapsedTimer m_redesenho;
};

enum class ResultadoLeitura {
    Lido,
    Travado,  // another program kept the file locked past the wait
    Falhou,   // unreadable, or the file was swapped while it was read
    Recusado, // `tamanho` refused the size
};

// Hands the consistent content of the regular file `caminho`, which the caller opened
// as `fd` without following links, to `tamanho` (its length, first) and then to
// `saida` piece by piece. A database of our engine is copied with the engine's online
// backup into `temporario` (every committed row, whatever its journal mode; the copy in
// rollback-journal mode); a protected one is read under its shared lock after its log
// is checkpointed; any other file is read byte for byte as it stands.
ResultadoLeitura LerArquivoConsistente(const QString& caminho, int fd, const QString& temporario,
                                       PrazoEspera& prazo,
                                       const std::function<bool(qint64)>& tamanho,
                                       const SaidaBytes& saida);

// Holds the engine's exclusive lock on an existing database file while it is
// replaced. A missing file or one that is not a database of our engine needs no lock.
// A file in write-ahead-log mode is first taken back to rollback-journal mode, which
// the engine allows only when no other connection holds its log.
class TravaExclusiva
{
public:
    TravaExclusiva() = default;
    ~TravaExclusiva();
    TravaExclusiva(const TravaExclusiva&) = delete;
    TravaExclusiva& operator=(const TravaExclusiva&) = delete;

    // False only when another program keeps the file (or its log) past the wait.
    bool Travar(const QString& caminho, PrazoEspera& prazo);
    void Liberar();

private:
    ConexaoSqlite m_db;
    TransacaoSqlite m_transacao{m_db};
};
