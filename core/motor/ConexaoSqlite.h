#pragma once
// The one way this suite opens a database file: connection, statement and transaction
// that release what they hold when they go out of scope, on every path. The engine's
// codes are handed back as they are; the callers decide what a failure means.

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

class ConexaoSqlite
{
public:
    ConexaoSqlite() = default;
    ~ConexaoSqlite();
    ConexaoSqlite(ConexaoSqlite&& outra) noexcept;
    ConexaoSqlite& operator=(ConexaoSqlite&& outra) noexcept;
    ConexaoSqlite(const ConexaoSqlite&) = delete;
    ConexaoSqlite& operator=(const ConexaoSqlite&) = delete;

    // Opens `caminho` with the engine's SQLITE_OPEN_* flags. False when refused: the
    // engine's extended code and message stay readable, the connection is closed.
    bool Abrir(const QString& caminho, int modo);
    // A private database in memory.
    bool AbrirMemoria();
    void Fechar();

    bool Aberta() const { return m_db != nullptr; }
    sqlite3* db() const { return m_db; }

    // Extended code and text of the last failure (of opening, or of the last call).
    int CodigoErro() const;
    QString TextoErro() const;

    // Statements without parameters or results; the engine's code.
    int Executar(const char* sql);
    // First column of the first row as text, empty when there is none or it fails.
    QString Valor(const char* sql);
    void EsperaOcupado(int milissegundos);
    int Alteradas() const;

private:
    sqlite3* m_db = nullptr;
    int m_codigoAbertura = 0;
    QString m_textoAbertura;
};

class InstrucaoSqlite
{
public:
    InstrucaoSqlite() = default;
    ~InstrucaoSqlite();
    InstrucaoSqlite(InstrucaoSqlite&& outra) noexcept;
    InstrucaoSqlite& operator=(InstrucaoSqlite&& outra) noexcept;
    InstrucaoSqlite(const InstrucaoSqlite&) = delete;
    InstrucaoSqlite& operator=(const InstrucaoSqlite&) = delete;

    // Prepares the first statement of `sql`; `resto` receives where the text goes on.
    // A text with no statement (blanks, comments) gives SQLITE_OK and Vazia().
    int Preparar(const ConexaoSqlite& c, const QByteArray& sql, const char** resto = nullptr);
    void Finalizar();

    bool Vazia() const { return m_st == nullptr; }
    sqlite3_stmt* st() const { return m_st; }

    // SQLITE_ROW, SQLITE_DONE or the failure.
    int Passo();
    // For the next run: the rows and the bound values are let go.
    void Reiniciar();

    int Parametros() const;
    int LigarNulo(int i);
    int LigarInteiro(int i, qint64 v);
    int LigarReal(int i, double v);
    // The bytes are copied unless `estaticos`: then they must outlive the next Passo.
    int LigarTexto(int i, const char* p, qsizetype n, bool estaticos = false);
    int LigarBytes(int i, const void* p, qsizetype n, bool estaticos = false);

    int Colunas() const;
    QString NomeColuna(int i) const;
    int TipoColuna(int i) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, ...
    qint64 Inteiro(int i) const;
    double Real(int i) const;
    // Valid until the next Passo; Tamanho after Texto or Bytes.
    const char* Texto(int i) const;
    const void* Bytes(int i) const;
    qsizetype Tamanho(int i) const;
    QString TextoQt(int i) const;

private:
    sqlite3_stmt* m_st = nullptr;
};

// BEGIN on construction of Iniciar, ROLLBACK on destruction unless confirmed.
class TransacaoSqlite
{
public:
    explicit TransacaoSqlite(ConexaoSqlite& c) : m_c(&c) {}
    ~TransacaoSqlite();
    TransacaoSqlite(TransacaoSqlite&& outra) noexcept;
    TransacaoSqlite& operator=(TransacaoSqlite&&) = delete;
    TransacaoSqlite(const TransacaoSqlite&) = delete;
    TransacaoSqlite& operator=(const TransacaoSqlite&) = delete;

    // "BEGIN", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"; the engine's code.
    int Iniciar(const char* inicio = "BEGIN");
    int Confirmar();
    void Desfazer();
    bool Aberta() const { return m_aberta; }

private:
    ConexaoSqlite* m_c;
    bool m_aberta = false;
};
