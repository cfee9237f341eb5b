#include "modDados.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modMensagens.h"

#include "modTexto.h"
#include "servidor/ConexaoServidor.h"
#include <QCoreApplication>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include <openssl/evp.h>
#include <sqlite3.h>

QString DiretorioBanco;

RecordSet::RecordSet(QStringList colunas, QVector<QVector<QVariant>> linhas)
    : m_colunas(std::move(colunas)), m_linhas(std::move(linhas))
{
}

int RecordSet::indice(const QString& nome) const
{
    for (int i = 0; i < m_colunas.size(); ++i)
        if (m_colunas[i].compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordSet::Campo(const QString& nome) const
{
    const int i = indice(nome);
    if (i < 0)
        throw ErroBanco(QStringLiteral("Coluna inexistente no resultado: ") + nome);
    return Campo(i);
}

QVariant RecordSet::Campo(int coluna) const
{
    if (Eof())
        throw ErroBanco(QStringLiteral("Leitura além do fim do resultado."));
    if (coluna < 0 || coluna >= m_colunas.size())
        throw ErroBanco(QStringLiteral("Coluna inexistente no resultado."));
    return m_linhas[m_atual][coluna];
}

void LerDiretorioBanco()
{
    auto config = ConfigUsuario();
    const QString valor = config->value(QStringLiteral("Config/DataBase")).toString();
    DiretorioBanco = valor.isEmpty() ? DiretorioPrograma() : valor;
}

bool BancoProtegido(const QString& banco)
{
    return banco.contains(QStringLiteral(".nv"), Qt::CaseSensitive);
}

QString CaminhoBanco(const QString& banco)
{
    QString nome = banco;
    // The old driver completed a name without extension with ".mdb".
    if (QFileInfo(nome).suffix().isEmpty())
        nome += QStringLiteral(".mdb");
    return DiretorioBanco + QStringLiteral("/") + nome;
}

namespace
{

// --- key of protected files -------------------------------------------------------

// SQLCipher 3 derives its key with PBKDF2-HMAC-SHA1, 64000 rounds, over the file's
// 16-byte salt. Doing that on every call costs tens of milliseconds, so the raw key
// is kept per file and salt for the life of the process.
constexpr int RodadasKdf = 64000;
constexpr int TamanhoSal = 16;
constexpr int TamanhoChave = 32;

QByteArray chaveBrutaDoArquivo(const QString& caminho, const QByteArray& senha)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray sal = arquivo.read(TamanhoSal);
    if (sal.size() != TamanhoSal)
        return {};

    static QMutex trava;
    static QHash<QByteArray, QByteArray> cache;
    const QByteArray chaveCache =
        QFileInfo(caminho).absoluteFilePath().toUtf8() + '\0' + sal + '\0' + senha;
    QMutexLocker l(&trava);
    auto it = cache.constFind(chaveCache);
    if (it != cache.constEnd())
        return *it;

    unsigned char chave[TamanhoChave];
    if (PKCS5_PBKDF2_HMAC_SHA1(senha.constData(), int(senha.size()),
                               reinterpret_cast<const unsigned char*>(sal.constData()), TamanhoSal,
                               RodadasKdf, TamanhoChave, chave) != 1)
        return {};
    const QByteArray bruta =
        "x'" + QByteArray(reinterpret_cast<char*>(chave), TamanhoChave).toHex() + "'";
    cache.insert(chaveCache, bruta);
    return bruta;
}

// --- text rules registered on every connection -------------------------------------

void funcaoLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const unsigned char* padrao = sqlite3_value_text(argv[0]);
    const unsigned char* texto = sqlite3_value_text(argv[1]);
    if (!padrao || !texto) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        const unsigned char* e = sqlite3_value_text(argv[2]);
        if (!e) {
            sqlite3_result_null(ctx);
            return;
        }
        std::u32string esc;
        DobrarUtf8(reinterpret_cast<const char*>(e), sqlite3_value_bytes(argv[2]), esc);
        if (esc.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = esc[0];
    }
    sqlite3_result_int(ctx, CompararLike(reinterpret_cast<const char*>(padrao),
                                         sqlite3_value_bytes(argv[0]),
                                         reinterpret_cast<const char*>(texto),
                                         sqlite3_value_bytes(argv[1]), escape)
                                ? 1
                                : 0);
}

// dobrar(text): the folded form that the name order column holds.
void funcaoDobrar(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const unsigned char* t = sqlite3_value_text(argv[0]);
    if (!t) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray r = DobrarTexto(QString::fromUtf8(reinterpret_cast<const char*>(t),
                                                       sqlite3_value_bytes(argv[0])))
                             .toUtf8();
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

int colacaoPtBr(void*, int n1, const void* s1, int n2, const void* s2)
{
    return CompararPtBr(static_cast<const char*>(s1), n1, static_cast<const char*>(s2), n2);
}

// --- connection ------------------------------------------------------------------

class Conexao
{
public:
    explicit Conexao(const QString& banco)
    {
        const QString caminho = CaminhoBanco(banco);
        const QByteArray arquivo = QFile::encodeName(caminho);
        // An unreadable norvelta.ini is the cause to tell, even where no file is found.
        const QByteArray senha = BancoProtegido(banco) ? SenhaBanco().toUtf8() : QByteArray();
        if (sqlite3_open_v2(arquivo.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            const QString msg =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw ErroBanco(msg + QStringLiteral(": ") + caminho);
        }
        if (BancoProtegido(banco)) {
            QByteArray chave = chaveBrutaDoArquivo(caminho, senha);
            if (chave.isEmpty())
                chave = senha;
            if (ChavearConexao(m_db, chave) != SQLITE_OK) {
                const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
                sqlite3_close(m_db);
                m_db = nullptr;
                throw ErroBanco(msg + QStringLiteral(": ") + caminho);
            }
        }
        m_espera.start();
        sqlite3_busy_handler(m_db, &Conexao::ocupado, this);
        sqlite3_create_function(m_db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                funcaoLike, nullptr, nullptr);
        sqlite3_create_function(m_db, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                funcaoLike, nullptr, nullptr);
        sqlite3_create_collation(m_db, ColacaoPtBr, SQLITE_UTF8, nullptr, colacaoPtBr);
        sqlite3_create_function(m_db, "dobrar", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                funcaoDobrar, nullptr, nullptr);
    }
    ~Conexao() { sqlite3_close_v2(m_db); }
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    sqlite3* db() const { return m_db; }
    [[noreturn]] void falhar() const { throw ErroBanco(QString::fromUtf8(sqlite3_errmsg(m_db))); }

    void executar(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            falhar();
    }

private:
    // Waits for a busy file in short, jittered steps: with long fixed sleeps a waiter can
    // starve while other programs take the lock in turn.
    static int ocupado(void* contexto, int tentativa)
    {
        auto* c = static_cast<Conexao*>(contexto);
        if (tentativa == 0)
            c->m_espera.restart();
        if (c->m_espera.elapsed() > EsperaMaximaMs)
            return 0;
        thread_local std::minstd_rand sorte(std::random_device{}());
        const int passo = std::min(1 + tentativa, 8);
        std::this_thread::sleep_for(
            std::chrono::microseconds(500 + int(sorte() % unsigned(passo * 1000))));
        return 1;
    }

    static constexpr qint64 EsperaMaximaMs = 60000;
    sqlite3* m_db = nullptr;
    QElapsedTimer m_espera;
};

class Instrucao
{
public:
    Instrucao(Conexao& c, const QString& sql, const QVariantList& parametros) : m_c(c)
    {
        const QByteArray texto = sql.toUtf8();
        const char* resto = nullptr;
        if (sqlite3_prepare_v2(c.db(), texto.constData(), int(texto.size()), &m_st, &resto) !=
            SQLITE_OK)
            c.falhar();
        if (!m_st)
            throw ErroBanco(QStringLiteral("Comando vazio."));
        while (
            resto && *resto &&
            (*resto == ' ' || *resto == ';' || *resto == '\r' || *resto == '\n' || *resto == '\t'))
            ++resto;
        if (resto && *resto)
            throw ErroBanco(QStringLiteral("Apenas um comando por chamada."));
        if (sqlite3_bind_parameter_count(m_st) != parametros.size())
            throw ErroBanco(QStringLiteral("Número de parâmetros diferente do comando."));
        for (int i = 0; i < parametros.size(); ++i)
            ligar(i + 1, parametros[i]);
    }
    ~Instrucao() { sqlite3_finalize(m_st); }
    Instrucao(const Instrucao&) = delete;
    Instrucao& operator=(const Instrucao&) = delete;

    // True while rows come.
    bool passo()
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_c.falhar();
    }
    sqlite3_stmt* st() const { return m_st; }

private:
    void ligar(int i, const QVariant& v)
    {
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(m_st, i);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(m_st, i, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(m_st, i, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_st, i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(m_st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate:
                rc = ligarTexto(i, v.toDate().toString(Qt::ISODate));
                break;
            case QMetaType::QDateTime:
                rc = ligarTexto(i, v.toDateTime().toString(Qt::ISODate));
                break;
            default:
                rc = ligarTexto(i, v.toString());
                break;
            }
        }
        if (rc != SQLITE_OK)
            m_c.falhar();
    }
    int ligarTexto(int i, const QString& s)
    {
        const QByteArray b = s.toUtf8();
        return sqlite3_bind_text(m_st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }

    Conexao& m_c;
    sqlite3_stmt* m_st = nullptr;
};

// Hourglass while the call runs; pending window messages processed once before and
// once after. The pointer comes back even when the call fails.
class Ampulheta
{
public:
    Ampulheta()
    {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    ~Ampulheta()
    {
        m_ocupado.Desligar();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }

private:
    Ocupado m_ocupado;
};

QVariant valorColuna(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                   sqlite3_column_bytes(st, i)));
    default:
        return QVariant();
    }
}

int executarEscrita(Conexao& c, const QString& sql, const QVariantList& parametros)
{
    Instrucao ins(c, sql, parametros);
    while (ins.passo()) {
    }
    return sqlite3_changes(c.db());
}

} // namespace

RecordSet AbrirRegistros(const QString& sql, const QString& banco, const QVariantList& parametros)
{
    Ampulheta a;
    if (ModoServidor())
        return Servidor::AbrirRegistros(sql, banco, parametros);
    Conexao c(banco);
    Instrucao ins(c, sql, parametros);
    const int n = sqlite3_column_count(ins.st());
    QStringList colunas;
    for (int i = 0; i < n; ++i)
        colunas << QString::fromUtf8(sqlite3_column_name(ins.st(), i));
    QVector<QVector<QVariant>> linhas;
    while (ins.passo()) {
        QVector<QVariant> linha(n);
        for (int i = 0; i < n; ++i)
            linha[i] = valorColuna(ins.st(), i);
        linhas.append(std::move(linha));
    }
    return RecordSet(std::move(colunas), std::move(linhas));
}

int ExecutarComando(const QString& sql, const QString& banco, const QVariantList& parametros)
{
    Ampulheta a;
    if (ModoServidor())
        return Servidor::ExecutarComando(sql, banco, parametros);
    Conexao c(banco);
    // Taking the write lock first lets the busy timeout work instead of a deadlock
    // between two writers that both started as readers.
    c.executar("BEGIN IMMEDIATE");
    try {
        const int n = executarEscrita(c, sql, parametros);
        c.executar("COMMIT");
        return n;
    } catch (...) {
        sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void ExecutarTransacao(const QList<Comando>& comandos, const QString& banco)
{
    Ampulheta a;
    if (ModoServidor())
        return Servidor::ExecutarTransacao(comandos, banco);
    Conexao c(banco);
    c.executar("BEGIN IMMEDIATE");
    try {
        for (const Comando& cmd : comandos)
            executarEscrita(c, cmd.sql, cmd.parametros);
        c.executar("COMMIT");
    } catch (...) {
        sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}
