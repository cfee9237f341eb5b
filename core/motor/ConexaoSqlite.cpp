/*
 * Wraps SQLite's connection, statement and transaction in owning objects that release them when
 * destroyed. A connection is opened first, statements are prepared on it, bound, stepped and read,
 * and a transaction runs its text through the same connection. Results are mostly SQLite's own
 * codes, and the calls that test for a missing handle answer SQLITE_MISUSE or an empty value.
 * Moving empties the source, so each handle is released once.
 */
#include "motor/ConexaoSqlite.h"

#include <QFile>

#include <sqlite3.h>
#include <utility>

ConexaoSqlite::~ConexaoSqlite()
{
    Fechar();
}

ConexaoSqlite::ConexaoSqlite(ConexaoSqlite&& outra) noexcept
    : m_db(std::exchange(outra.m_db, nullptr)), m_codigoAbertura(outra.m_codigoAbertura),
      m_textoAbertura(std::move(outra.m_textoAbertura))
{
}

ConexaoSqlite& ConexaoSqlite::operator=(ConexaoSqlite&& outra) noexcept
{
    if (this != &outra) {
        Fechar();
        m_db = std::exchange(outra.m_db, nullptr);
        m_codigoAbertura = outra.m_codigoAbertura;
        m_textoAbertura = std::move(outra.m_textoAbertura);
    }
    return *this;
}

// Drops the connection held before, even when the new one fails. After a failure the code and
// message live in the two members, which CodigoErro and TextoErro return while there is no handle.
bool ConexaoSqlite::Abrir(const QString& caminho, int modo)
{
    Fechar();
    m_codigoAbertura = SQLITE_OK;
    m_textoAbertura.clear();
    const QByteArray nome = QFile::encodeName(caminho);
    if (sqlite3_open_v2(nome.constData(), &m_db, modo, nullptr) == SQLITE_OK)
        return true;
    // A handle that failed to open still holds memory and must be closed.
    m_codigoAbertura = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM;
    m_textoAbertura =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    sqlite3_close(m_db);
    m_db = nullptr;
    return false;
}

bool ConexaoSqlite::AbrirMemoria()
{
    // The database exists only in this connection: Fechar or another Abrir discards it.
    return Abrir(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE);
}

void ConexaoSqlite::Fechar()
{
    // Every statement of this layer is finalized by its owner; close_v2 still frees
    // the handle should one of the engine's own be left.
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int ConexaoSqlite::CodigoErro() const
{
    // Extended codes carry the primary one in the low byte: 2067, a UNIQUE violation, is 19
    // (SQLITE_CONSTRAINT) after & 0xFF. Compare with primary codes only after masking.
    return m_db ? sqlite3_extended_errcode(m_db) : m_codigoAbertura;
}

QString ConexaoSqlite::TextoErro() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_textoAbertura;
}

int ConexaoSqlite::Executar(const char* sql)
{
    if (!m_db)
        return SQLITE_MISUSE;
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

// First column of the first row. An error, no row and a NULL all give the same null text, so use
// it only where that difference does not matter.
QString ConexaoSqlite::Valor(const char* sql)
{
    InstrucaoSqlite ins;
    if (ins.Preparar(*this, QByteArray(sql)) != SQLITE_OK || ins.Vazia() ||
        ins.Passo() != SQLITE_ROW)
        return {};
    return ins.TextoQt(0);
}

// The wait belongs to the open handle, so set it again after each Abrir; zero or less turns
// waiting off.
void ConexaoSqlite::EsperaOcupado(int milissegundos)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, milissegundos);
}

int ConexaoSqlite::Alteradas() const
{
    // Counts the rows of the latest INSERT, UPDATE or DELETE; other statements do not reset it, so
    // read it right after the change.
    return m_db ? sqlite3_changes(m_db) : 0;
}

// --- statement -------------------------------------------------------------------

InstrucaoSqlite::~InstrucaoSqlite()
{
    Finalizar();
}

InstrucaoSqlite::InstrucaoSqlite(InstrucaoSqlite&& outra) noexcept
    : m_st(std::exchange(outra.m_st, nullptr))
{
}

InstrucaoSqlite& InstrucaoSqlite::operator=(InstrucaoSqlite&& outra) noexcept
{
    if (this != &outra) {
        Finalizar();
        m_st = std::exchange(outra.m_st, nullptr);
    }
    return *this;
}

// Compiles only the first statement of `sql`. `resto` then points into the buffer of `sql` at what
// follows, so it is valid only while that buffer lives. Blank or comment-only text gives SQLITE_OK
// with no statement, and Passo then answers SQLITE_MISUSE.
int InstrucaoSqlite::Preparar(const ConexaoSqlite& c, const QByteArray& sql, const char** resto)
{
    Finalizar();
    if (!c.db())
        return SQLITE_MISUSE;
    const char* fim = nullptr;
    const int rc = sqlite3_prepare_v2(c.db(), sql.constData(), int(sql.size()), &m_st, &fim);
    if (rc != SQLITE_OK)
        Finalizar();
    if (resto)
        *resto = fim;
    return rc;
}

void InstrucaoSqlite::Finalizar()
{
    if (m_st)
        sqlite3_finalize(m_st);
    m_st = nullptr;
}

int InstrucaoSqlite::Passo()
{
    return m_st ? sqlite3_step(m_st) : SQLITE_MISUSE;
}

// Needs a prepared statement. A reset alone keeps the bound values, so they are cleared too;
// otherwise a parameter left unbound would reuse the value of the previous run.
void InstrucaoSqlite::Reiniciar()
{
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
}

int InstrucaoSqlite::Parametros() const
{
    // This is the highest parameter index, not a count of distinct ones: a lone ?5 gives 5.
    // Parameters count from 1, columns from 0.
    return sqlite3_bind_parameter_count(m_st);
}

int InstrucaoSqlite::LigarNulo(int i)
{
    return sqlite3_bind_null(m_st, i);
}

int InstrucaoSqlite::LigarInteiro(int i, qint64 v)
{
    return sqlite3_bind_int64(m_st, i, v);
}

int InstrucaoSqlite::LigarReal(int i, double v)
{
    return sqlite3_bind_double(m_st, i, v);
}

int InstrucaoSqlite::LigarTexto(int i, const char* p, qsizetype n, bool estaticos)
{
    // SQLite binds a null pointer as NULL, so "" stands in for it to keep empty text distinct from
    // NULL. With `estaticos` no copy is made: the buffer must stay unchanged until the parameter
    // is bound again or the statement is finalized.
    return sqlite3_bind_text64(m_st, i, p ? p : "", sqlite3_uint64(n),
                               estaticos ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
}

int InstrucaoSqlite::LigarBytes(int i, const void* p, qsizetype n, bool estaticos)
{
    return sqlite3_bind_blob64(m_st, i, p ? p : "", sqlite3_uint64(n),
                               estaticos ? SQLITE_STATIC : SQLITE_TRANSIENT);
}

int InstrucaoSqlite::Colunas() const
{
    return sqlite3_column_count(m_st);
}

QString InstrucaoSqlite::NomeColuna(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_st, i));
}

// Ask before reading the value: a read that converts the column leaves its type undefined.
int InstrucaoSqlite::TipoColuna(int i) const
{
    return sqlite3_column_type(m_st, i);
}

qint64 InstrucaoSqlite::Inteiro(int i) const
{
    return sqlite3_column_int64(m_st, i);
}

double InstrucaoSqlite::Real(int i) const
{
    return sqlite3_column_double(m_st, i);
}

// The memory belongs to the statement and lasts until the next Passo, Reiniciar or Finalizar, or
// until a conversion of the same column; a NULL gives nullptr.
const char* InstrucaoSqlite::Texto(int i) const
{
    return reinterpret_cast<const char*>(sqlite3_column_text(m_st, i));
}

const void* InstrucaoSqlite::Bytes(int i) const
{
    return sqlite3_column_blob(m_st, i);
}

qsizetype InstrucaoSqlite::Tamanho(int i) const
{
    return sqlite3_column_bytes(m_st, i);
}

QString InstrucaoSqlite::TextoQt(int i) const
{
    // Text first, then its size: Texto may convert the value, and Tamanho must measure the
    // converted form. Passing the size keeps embedded zero characters.
    const char* p = Texto(i);
    return p ? QString::fromUtf8(p, Tamanho(i)) : QString();
}

// --- transaction -----------------------------------------------------------------

TransacaoSqlite::~TransacaoSqlite()
{
    // Leaving the scope without a successful Confirmar rolls back, so the connection must outlive
    // this object.
    Desfazer();
}

TransacaoSqlite::TransacaoSqlite(TransacaoSqlite&& outra) noexcept
    : m_c(outra.m_c), m_aberta(std::exchange(outra.m_aberta, false))
{
}

int TransacaoSqlite::Iniciar(const char* inicio)
{
    // A transaction still open here is rolled back, not committed, before the new one starts.
    Desfazer();
    const int rc = m_c->Executar(inicio);
    m_aberta = rc == SQLITE_OK;
    return rc;
}

int TransacaoSqlite::Confirmar()
{
    if (!m_aberta)
        return SQLITE_MISUSE;
    const int rc = m_c->Executar("COMMIT");
    // A COMMIT refused for a busy file leaves the transaction open: it is rolled back.
    if (rc == SQLITE_OK)
        m_aberta = false;
    return rc;
}

void TransacaoSqlite::Desfazer()
{
    if (!m_aberta)
        return;
    // The flag is cleared whatever ROLLBACK returns, since SQLite may already have ended the
    // transaction itself after an error.
    m_aberta = false;
    m_c->Executar("ROLLBACK");
}
