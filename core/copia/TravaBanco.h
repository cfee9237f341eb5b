#pragma once
// Reading and replacing database files under the engine's own locks, so that a file
// another program is writing is read as one consistent state and never replaced in
// the middle of someone else's transaction.

#include <QByteArray>
#include <QString>

struct sqlite3;

// Time to wait for another program's lock before giving up.
inline constexpr int EsperaTravaPadraoMs = 15000;

enum class ResultadoLeitura { Lido, Travado, Falhou };

// Reads the whole file. A file of our engine is read under its shared lock (a hot
// journal left by a crashed writer is rolled back first, as any reader would);
// any other file is read byte for byte as it stands.
ResultadoLeitura LerArquivoConsistente(const QString& caminho, int esperaMs, QByteArray& dados);

// Holds the engine's exclusive lock on an existing database file while it is
// replaced. A missing file or one that is not a database of our engine needs no lock.
class TravaExclusiva
{
public:
    TravaExclusiva() = default;
    ~TravaExclusiva();
    TravaExclusiva(const TravaExclusiva&) = delete;
    TravaExclusiva& operator=(const TravaExclusiva&) = delete;

    // False only when another program keeps the file locked past the wait.
    bool Travar(const QString& caminho, int esperaMs);
    void Liberar();

private:
    sqlite3* m_db = nullptr;
};
