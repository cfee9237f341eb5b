#include "modDados.h"

#include "ChaveBanco.h"
#include "Sessao.h"
#include "modCifra.h"
#include "modConfig.h"
#include "modCripto.h"
#include "modDisco.h"
#include "modMensagens.h"

#include "modSistema.h"
#include "modTexto.h"
#include "motor/ConexaoSqlite.h"
#include "servidor/ConexaoServidor.h"
#include <QCoreApplication>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include <sodium.h>
#include <sqlite3.h>

#include <cerrno>
#include <exception>
#include <sys/stat.h>
#include <vector>

using namespace Dados;

RecordSet::RecordSet(QStringList colunas, QVector<QVector<QVariant>> linhas)
    : m_colunas(std::move(colunas)), m_linhas(std::move(linhas))
{
}

int RecordSet::indice(const QString& nome) const
{
    // Names are compared without regard to case and the first match wins, so of two columns with
    // the same name the second is reached by number only.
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
    // Only the column count is checked here, so every row in m_linhas must hold as many values as
    // m_colunas has names.
    if (coluna < 0 || coluna >= m_colunas.size())
        throw ErroBanco(QStringLiteral("Coluna inexistente no resultado."));
    return m_linhas[m_atual][coluna];
}

bool BancoProtegido(const QString& banco)
{
    return banco.contains(QStringLiteral(".nv"), Qt::CaseSensitive);
}

QString CaminhoBanco(const QString& banco)
{
    return SessaoPrograma().CaminhoBanco(banco);
}

bool EsperaComoOcupado(int codigo)
{
    // The low byte of an extended code is its primary code, so the variants of BUSY and LOCKED are
    // covered too. The moved file is compared by its full code, because its low byte is plain
    // SQLITE_READONLY, which waiting does not cure.
    const int primario = codigo & 0xff;
    // A file renamed over the one a writer had open (a restore) reads as read-only to
    // that connection; a fresh connection sees the new file.
    return primario == SQLITE_BUSY || primario == SQLITE_LOCKED ||
           codigo == SQLITE_READONLY_DBMOVED;
}

ErroBanco ErroDoMotor(int codigo, const QString& textoMotor, const QString& caminho, bool protegido)
{
    using T = TipoErroBanco;
    const QString arquivo = QStringLiteral(":\r\n") + QDir::toNativeSeparators(caminho);
    if (EsperaComoOcupado(codigo))
        return ErroBanco(T::Ocupado, TextoBancoOcupado);
    switch (codigo & 0xff) {
    case SQLITE_CANTOPEN: {
        const QFileInfo info(caminho);
        // A folder on the way that cannot be passed hides the file: not "not found".
        const QString fechado = DiretorioSemPassagem(info.path());
        if (!fechado.isEmpty())
            return ErroBanco(T::SemAcesso, TextoSemPassagem(fechado), textoMotor);
        if (!info.exists())
            return ErroBanco(T::NaoEncontrado,
                             QStringLiteral("Banco de dados não encontrado") + arquivo, textoMotor);
        return ErroBanco(T::SemAcesso,
                         QStringLiteral("Sem acesso ao banco de dados") + arquivo +
                             QStringLiteral("\r\nVerifique as permissões do arquivo e do "
                                            "diretório."),
                         textoMotor);
    }
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ErroBanco(T::SemAcesso,
                         QStringLiteral("Sem acesso ao banco de dados") + arquivo +
                             QStringLiteral("\r\nVerifique as permissões do arquivo e do "
                                            "diretório."),
                         textoMotor);
    case SQLITE_NOTADB:
        if (protegido) {
            QString ini;
            try {
                ini = QStringLiteral(" em:\r\n") +
                      QDir::toNativeSeparators(CaminhoConfigInstalacao());
            } catch (const ErroNorvelta&) {
                ini = QStringLiteral(" em norvelta.ini.");
            }
            return ErroBanco(T::ChaveErrada,
                             QStringLiteral("O banco de dados protegido não abre com a senha "
                                            "configurada") +
                                 arquivo +
                                 QStringLiteral("\r\nCorrija a configuração \"SenhaBanco\"") + ini,
                             textoMotor);
        }
        return ErroBanco(T::Corrompido,
                         QStringLiteral("O arquivo não é um banco de dados válido") + arquivo,
                         textoMotor);
    case SQLITE_CORRUPT:
        return ErroBanco(T::Corrompido,
                         QStringLiteral("O banco de dados está danificado") + arquivo +
                             QStringLiteral("\r\nRestaure a última cópia de segurança."),
                         textoMotor);
    case SQLITE_READONLY:
        return ErroBanco(T::SomenteLeitura,
                         QStringLiteral("O banco de dados não pode ser gravado (somente "
                                        "leitura)") +
                             arquivo,
                         textoMotor);
    case SQLITE_FULL:
        return ErroBanco(T::DiscoCheio,
                         QStringLiteral("Não há espaço em disco para gravar no banco de dados") +
                             arquivo,
                         textoMotor);
    case SQLITE_IOERR:
        return ErroBanco(T::FalhaDisco,
                         QStringLiteral("Falha de leitura ou gravação no disco do banco de "
                                        "dados") +
                             arquivo,
                         textoMotor);
    case SQLITE_NOMEM:
        return ErroBanco(T::Geral,
                         QStringLiteral("Memória insuficiente para a operação no banco de dados."),
                         textoMotor);
    case SQLITE_CONSTRAINT:
        switch (codigo) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return ErroBanco(T::Restricao,
                             QStringLiteral("Já existe um registro com estes dados. Nada foi "
                                            "gravado."),
                             textoMotor);
        case SQLITE_CONSTRAINT_NOTNULL:
            return ErroBanco(T::Restricao,
                             QStringLiteral("Um dado obrigatório não foi informado. Nada foi "
                                            "gravado."),
                             textoMotor);
        default:
            return ErroBanco(T::Restricao,
                             QStringLiteral("A gravação foi recusada por uma regra do banco de "
                                            "dados. Nada foi gravado."),
                             textoMotor);
        }
    default:
        return ErroBanco(T::Geral, QStringLiteral("Falha no banco de dados") + arquivo, textoMotor);
    }
}

namespace
{

// --- waiting for a busy file -------------------------------------------------------

// The wait of one call, shared by the engine's busy handler and the retries of the call.
class Espera
{
public:
    Espera() { m_relogio.start(); }

    // Whether the try that just failed ran on a connection kept from an earlier call,
    // and whether the next one must open its own.
    bool reaproveitou = false;
    bool semReuso = false;
    bool esgotada() const { return m_relogio.elapsed() >= limiteMs(); }
    qint64 restanteMs() const { return std::max<qint64>(0, limiteMs() - m_relogio.elapsed()); }

    // One short, jittered step: with long fixed sleeps a waiter can starve while other
    // programs take the lock in turn.
    void pausa(int tentativa)
    {
        // One generator for each thread, so waiting threads share no state and need no lock.
        thread_local std::minstd_rand sorte(std::random_device{}());
        const int passo = std::min(1 + tentativa, 8);
        // The first try sleeps 0.5 to 1.5 ms, and from the eighth on it is 0.5 to 8.5 ms. The cap
        // keeps the sleep within the time left, plus one microsecond so that it is not zero.
        const qint64 us = std::min<qint64>(500 + qint64(sorte() % unsigned(passo * 1000)),
                                           restanteMs() * 1000 + 1);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        redesenhar();
    }

private:
    void redesenhar()
    {
        if (m_redesenho.isValid() && m_redesenho.elapsed() < 100)
            return;
        m_redesenho.start();
        RedesenharDuranteEspera();
    }

    // Read from the settings when a wait first needs it: most calls never wait, and
    // reading the file was a good part of a short call.
    qint64 limiteMs() const
    {
        if (m_limiteMs < 0)
            m_limiteMs = qint64(EsperaBancoSegundos()) * 1000;
        return m_limiteMs;
    }

    mutable qint64 m_limiteMs = -1;
    QElapsedTimer m_relogio;
    QElapsedTimer m_redesenho;
};

} // namespace

// Input stays queued, so nothing the user does starts meanwhile.
void RedesenharDuranteEspera()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    static bool dentro = false;
    if (dentro || SemMensagensPendentes::Ativo())
        return;
    dentro = true;
    // Called from inside the engine: nothing may unwind through it.
    try {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::X11ExcludeTimers);
    } catch (...) {
    }
    dentro = false;
}

namespace
{

// --- text rules registered on every connection -------------------------------------

void funcaoLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // For "a LIKE b" the engine passes b first, so the pattern is argument 0. The text is fetched
    // before its length is asked, since fetching may convert the value and change its byte count.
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
        // Counted in code points after folding, not in bytes, so an accented letter of two bytes
        // can still be one character.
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

// The engine passes byte lengths because these texts need not end in a zero byte, so the lengths
// must be handed on.
int colacaoPtBr(void*, int n1, const void* s1, int n2, const void* s2)
{
    return CompararPtBr(static_cast<const char*>(s1), n1, static_cast<const char*>(s2), n2);
}

// --- connection ------------------------------------------------------------------

class Conexao
{
public:
    Conexao(const QString& caminho, bool protegido, const QByteArray& senha)
        : m_caminho(caminho), m_protegido(protegido)
    {
        if (!m_db.Abrir(caminho, SQLITE_OPEN_READWRITE))
            falhar();
        if (m_protegido) {
            QByteArray chave = chaveBrutaDoArquivo(caminho, senha);
            if (chave.isEmpty())
                chave = senha;
            if (ChavearConexao(m_db.db(), chave) != SQLITE_OK)
                throw ErroBanco(m_db.TextoErro() + QStringLiteral(": ") + caminho);
        }
        sqlite3* db = m_db.db();
        sqlite3_busy_handler(db, &Conexao::ocupado, this);
        sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                funcaoLike, nullptr, nullptr);
        sqlite3_create_function(db, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                funcaoLike, nullptr, nullptr);
        sqlite3_create_collation(db, ColacaoPtBr, SQLITE_UTF8, nullptr, colacaoPtBr);
        sqlite3_create_function(db, "dobrar", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                funcaoDobrar, nullptr, nullptr);
    }
    // The busy handler points at this object.
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    // The wait of the call the connection serves now; none while it is kept idle.
    void usar(Espera* espera) { m_espera = espera; }

    // Statements of reads kept prepared, reset, between calls: a kept connection need
    // not parse the same search again.
    std::optional<InstrucaoSqlite> tomarPreparada(const QByteArray& sql)
    {
        auto it = m_preparadas.find(sql);
        if (it == m_preparadas.end())
            return std::nullopt;
        std::optional<InstrucaoSqlite> r(std::move(it->second));
        m_preparadas.erase(it);
        return r;
    }
    void guardarPreparada(QByteArray sql, InstrucaoSqlite ins)
    {
        if (m_preparadas.size() >= MaximoPreparadas)
            m_preparadas.erase(m_preparadas.begin());
        m_preparadas.emplace(std::move(sql), std::move(ins));
    }
    ConexaoSqlite& motor() { return m_db; }
    [[noreturn]] void falhar() const
    {
        throw ErroDoMotor(m_db.CodigoErro(), m_db.TextoErro(), m_caminho, m_protegido);
    }
    void verificar(int rc) const
    {
        if (rc != SQLITE_OK)
            falhar();
    }

private:
    static int ocupado(void* contexto, int tentativa)
    {
        auto* c = static_cast<Conexao*>(contexto);
        if (!c->m_espera || c->m_espera->esgotada())
            return 0;
        c->m_espera->pausa(tentativa);
        return 1;
    }

    static constexpr size_t MaximoPreparadas = 16;

    Espera* m_espera = nullptr;
    QString m_caminho;
    bool m_protegido;
    ConexaoSqlite m_db;
    // Finalized before the connection closes.
    std::map<QByteArray, InstrucaoSqlite> m_preparadas;
};

// --- connections kept between calls ------------------------------------------------

// What names the file a path leads to now. While a kept connection holds the file open
// its inode cannot be reused, so another file at the path always differs. Mode and owner
// changed: opened afresh, the file may refuse what the kept connection still could. Size
// and time of the last write: the engine sees another program's transactions by itself,
// but not bytes written around it (a damaged or patched file), which a fresh connection
// reads; any write thus makes the next call open the file again.
bool lerIdentidade(const QString& caminho, EstadoArquivo& id)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    id = EstadoDe(st);
    return true;
}

// The password a protected connection was keyed with, as a digest: a changed setting
// means a re-keyed file, and no further copy of the secret is kept.
QByteArray resumoSenha(const QByteArray& senha)
{
    if (senha.isEmpty())
        return {};
    IniciarSodium();
    QByteArray r(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(r.data()), size_t(r.size()),
                       reinterpret_cast<const unsigned char*>(senha.constData()),
                       size_t(senha.size()), nullptr, 0);
    return r;
}

struct ConexaoGuardada {
    QString caminho;
    EstadoArquivo identidade;
    QByteArray senha;
    std::unique_ptr<Conexao> conexao;
    bool emUso = false;
};

// A few files per thread (the registry reads one or two); each thread its own, so no
// call waits for another thread's.
constexpr size_t MaximoGuardadas = 4;

std::vector<std::unique_ptr<ConexaoGuardada>>& guardadas()
{
    thread_local std::vector<std::unique_ptr<ConexaoGuardada>> lista;
    return lista;
}

void descartarGuardada(ConexaoGuardada* g)
{
    auto& lista = guardadas();
    lista.erase(
        std::remove_if(lista.begin(), lista.end(),
                       [g](const std::unique_ptr<ConexaoGuardada>& e) { return e.get() == g; }),
        lista.end());
}

// The connection of one call: the one kept for the same file when it is still the same
// file, keyed with the same password and free, otherwise a fresh one, kept afterwards
// when the call ends well and leaves nothing open on it.
class ConexaoDaChamada
{
public:
    ConexaoDaChamada(const QString& banco, Espera& espera)
    {
        const QString caminho = CaminhoBanco(banco);
        const bool protegido = BancoProtegido(banco);
        // An unreadable norvelta.ini is the cause to tell, even where no file is found.
        const QByteArray senha = protegido ? SenhaBanco().toUtf8() : QByteArray();
        EstadoArquivo id;
        // Read before the file is opened: a file swapped in between shows as a change
        // at the next call, never as the same file.
        const bool temId = lerIdentidade(caminho, id);
        auto& lista = guardadas();
        ConexaoGuardada* achada = nullptr;
        for (const auto& g : lista)
            if (g->caminho == caminho)
                achada = g.get();
        const QByteArray resumo = resumoSenha(senha);
        if (achada && !achada->emUso) {
            if (!espera.semReuso && temId && achada->identidade == id && achada->senha == resumo) {
                achada->emUso = true;
                m_guardada = achada;
                m_c = achada->conexao.get();
                m_c->usar(&espera);
                espera.reaproveitou = true;
                return;
            }
            descartarGuardada(achada);
            achada = nullptr;
        }
        m_propria = std::make_unique<Conexao>(caminho, protegido, senha);
        m_c = m_propria.get();
        m_c->usar(&espera);
        // A nested call (a window painted while a call waits) gets its own, as before.
        if (achada || !temId)
            return;
        if (lista.size() >= MaximoGuardadas) {
            auto livre =
                std::find_if(lista.begin(), lista.end(), [](const auto& g) { return !g->emUso; });
            if (livre == lista.end())
                return;
            lista.erase(livre);
        }
        auto g = std::make_unique<ConexaoGuardada>();
        g->caminho = caminho;
        g->identidade = id;
        g->senha = resumo;
        g->emUso = true;
        m_guardada = g.get();
        lista.push_back(std::move(g));
    }

    // Declared before the call's statements and transaction, so ended after them.
    ~ConexaoDaChamada()
    {
        m_c->usar(nullptr);
        if (!m_guardada)
            return;
        if (std::uncaught_exceptions() > m_excecoes || !ociosa()) {
            // A failure may have come from the file's state: the next call starts afresh.
            descartarGuardada(m_guardada);
            return;
        }
        if (m_propria)
            m_guardada->conexao = std::move(m_propria);
        m_guardada->emUso = false;
    }
    ConexaoDaChamada(const ConexaoDaChamada&) = delete;
    ConexaoDaChamada& operator=(const ConexaoDaChamada&) = delete;

    Conexao& operator*() { return *m_c; }
    Conexao* operator->() { return m_c; }

private:
    // Kept only when it holds no lock: no transaction, no statement running, and not in
    // log mode (a reader there holds the log's shared memory, and leaving that mode
    // for a backup needs every connection gone).
    bool ociosa()
    {
        sqlite3* db = m_c->motor().db();
        if (!sqlite3_get_autocommit(db))
            return false;
        for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
            if (sqlite3_stmt_busy(st))
                return false;
        const char* arquivo = sqlite3_db_filename(db, "main");
        if (!arquivo)
            return false;
        struct stat st {
        };
        const QByteArray log = QByteArray(arquivo) + "-wal";
        return ::stat(log.constData(), &st) != 0 && errno == ENOENT;
    }

    std::unique_ptr<Conexao> m_propria;
    ConexaoGuardada* m_guardada = nullptr;
    Conexao* m_c = nullptr;
    int m_excecoes = std::uncaught_exceptions();
};

// A refused statement throws from the constructor: the engine's statement is a member,
// so it is finalized on that path too.
class Instrucao
{
public:
    // `guardar`: the statement prepared stays with the connection for the next call of
    // the same text (reset, with no value bound).
    Instrucao(Conexao& c, const QString& sql, const QVariantList& parametros, bool guardar = false)
        : m_c(c), m_guardar(guardar)
    {
        QByteArray texto = sql.toUtf8();
        if (guardar) {
            if (std::optional<InstrucaoSqlite> pronta = c.tomarPreparada(texto)) {
                m_ins = std::move(*pronta);
                m_texto = std::move(texto);
                religar(parametros);
                return;
            }
        }
        const char* resto = nullptr;
        c.verificar(m_ins.Preparar(c.motor(), texto, &resto));
        if (m_ins.Vazia())
            throw ErroBanco(QStringLiteral("Comando vazio."));
        while (
            resto && *resto &&
            (*resto == ' ' || *resto == ';' || *resto == '\r' || *resto == '\n' || *resto == '\t'))
            ++resto;
        if (resto && *resto)
            throw ErroBanco(QStringLiteral("Apenas um comando por chamada."));
        if (guardar)
            m_texto = std::move(texto);
        religar(parametros);
    }
    ~Instrucao()
    {
        if (!m_guardar || m_ins.Vazia() || m_texto.isEmpty())
            return;
        m_ins.Reiniciar();
        // Also while a failure unwinds: a statement not kept is only parsed again.
        try {
            m_c.guardarPreparada(std::move(m_texto), std::move(m_ins));
        } catch (...) {
        }
    }
    Instrucao(const Instrucao&) = delete;
    Instrucao& operator=(const Instrucao&) = delete;

    // The same statement again with other values (a batch reuses what it prepared).
    void religar(const QVariantList& parametros)
    {
        m_ins.Reiniciar();
        if (m_ins.Parametros() != parametros.size())
            throw ErroBanco(QStringLiteral("Número de parâmetros diferente do comando."));
        for (int i = 0; i < parametros.size(); ++i)
            ligar(i + 1, parametros[i]);
    }

    // True while rows come.
    bool passo()
    {
        const int rc = m_ins.Passo();
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_c.falhar();
    }
    const InstrucaoSqlite& ins() const { return m_ins; }

private:
    void ligar(int i, const QVariant& v)
    {
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = m_ins.LigarNulo(i);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = m_ins.LigarInteiro(i, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = m_ins.LigarInteiro(i, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = m_ins.LigarReal(i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = m_ins.LigarBytes(i, b.constData(), b.size());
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
        m_c.verificar(rc);
    }
    int ligarTexto(int i, const QString& s)
    {
        const QByteArray b = s.toUtf8();
        return m_ins.LigarTexto(i, b.constData(), b.size());
    }

    Conexao& m_c;
    bool m_guardar;
    QByteArray m_texto;
    InstrucaoSqlite m_ins;
};

// Hourglass while the call runs; pending window messages processed once before and
// once after. The pointer comes back even when the call fails. A call from a worker
// thread (a report counting its pages while its preview is used) leaves both alone.
class Ampulheta
{
public:
    Ampulheta()
    {
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            return;
        // A filled m_ocupado also tells the destructor that this call is not on a worker thread.
        m_ocupado.emplace();
        if (app && !SemMensagensPendentes::Ativo())
            QCoreApplication::processEvents();
    }
    ~Ampulheta()
    {
        if (!m_ocupado)
            return;
        // Switched off before the pending events run, since their handlers may make database calls
        // with an Ampulheta of their own.
        m_ocupado->Desligar();
        if (QCoreApplication::instance() && !SemMensagensPendentes::Ativo())
            QCoreApplication::processEvents();
    }

private:
    std::optional<Ocupado> m_ocupado;
};

QVariant valorColuna(const InstrucaoSqlite& st, int i)
{
    switch (st.TipoColuna(i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(st.Inteiro(i)));
    case SQLITE_FLOAT:
        return QVariant(st.Real(i));
    case SQLITE_TEXT:
        return QVariant(st.TextoQt(i));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(st.Bytes(i));
        return QVariant(QByteArray(p, st.Tamanho(i)));
    }
    default:
        return QVariant();
    }
}

// Every row of a statement, as the disconnected record set callers read.
RecordSet registrosDe(Instrucao& ins)
{
    const int n = ins.ins().Colunas();
    QStringList colunas;
    for (int i = 0; i < n; ++i)
        colunas << ins.ins().NomeColuna(i);
    QVector<QVector<QVariant>> linhas;
    while (ins.passo()) {
        QVector<QVariant> linha(n);
        for (int i = 0; i < n; ++i)
            linha[i] = valorColuna(ins.ins(), i);
        linhas.append(std::move(linha));
    }
    return RecordSet(std::move(colunas), std::move(linhas));
}

int executarEscrita(Conexao& c, const QString& sql, const QVariantList& parametros)
{
    Instrucao ins(c, sql, parametros);
    while (ins.passo()) {
    }
    return c.motor().Alteradas();
}

} // namespace

namespace
{

// Failures that a file replaced or re-keyed in place could give a connection opened
// before; a rule of the database or a refused statement is the same on any connection,
// and a batch is not run again for it.
bool refazerSemReuso(TipoErroBanco tipo)
{
    using T = TipoErroBanco;
    return tipo == T::NaoEncontrado || tipo == T::SemAcesso || tipo == T::ChaveErrada ||
           tipo == T::Corrompido || tipo == T::SomenteLeitura || tipo == T::FalhaDisco;
}

// Runs one call, again with a fresh connection while the file is busy and time is left:
// each try is all or nothing, so a retry never doubles a write.
template <typename Trabalho> auto comEspera(Trabalho&& trabalho)
{
    Ampulheta a;
    Espera espera;
    for (int tentativa = 0;; ++tentativa) {
        espera.reaproveitou = false;
        try {
            return trabalho(espera);
        } catch (const ErroBanco& erro) {
            // What failed on a connection kept from an earlier call is tried once on a
            // fresh one: the answer is the file's, never the kept connection's.
            if (espera.reaproveitou && refazerSemReuso(erro.tipo())) {
                espera.semReuso = true;
                continue;
            }
            if (erro.tipo() != TipoErroBanco::Ocupado || espera.esgotada())
                throw;
        }
        espera.pausa(tentativa);
    }
}

} // namespace

RecordSet AbrirRegistros(const QString& sql, const QString& banco, const QVariantList& parametros)
{
    if (ModoServidor())
        return comEspera([&](Espera&) { return Servidor::AbrirRegistros(sql, banco, parametros); });
    return comEspera([&](Espera& espera) {
        ConexaoDaChamada c(banco, espera);
        Instrucao ins(*c, sql, parametros, true);
        return registrosDe(ins);
    });
}

int ExecutarComando(const QString& sql, const QString& banco, const QVariantList& parametros)
{
    if (ModoServidor())
        return comEspera(
            [&](Espera&) { return Servidor::ExecutarComando(sql, banco, parametros); });
    return comEspera([&](Espera& espera) {
        ConexaoDaChamada uso(banco, espera);
        Conexao& c = *uso;
        // Taking the write lock first lets the busy wait work instead of a deadlock
        // between two writers that both started as readers.
        TransacaoSqlite t(c.motor());
        c.verificar(t.Iniciar("BEGIN IMMEDIATE"));
        const int n = executarEscrita(c, sql, parametros);
        c.verificar(t.Confirmar());
        return n;
    });
}

void ExecutarTransacao(const QList<Comando>& comandos, const QString& banco)
{
    if (ModoServidor())
        return comEspera([&](Espera&) { return Servidor::ExecutarTransacao(comandos, banco); });
    comEspera([&](Espera& espera) {
        ConexaoDaChamada uso(banco, espera);
        Conexao& c = *uso;
        TransacaoSqlite t(c.motor());
        c.verificar(t.Iniciar("BEGIN IMMEDIATE"));
        for (const Comando& cmd : comandos)
            executarEscrita(c, cmd.sql, cmd.parametros);
        c.verificar(t.Confirmar());
    });
}

namespace
{

class LoteSqlite : public LoteTransacao
{
public:
    explicit LoteSqlite(Conexao& c) : m_c(c) {}

    int Executar(const QString& sql, const QVariantList& parametros) override
    {
        Instrucao& ins = preparada(sql, parametros);
        while (ins.passo()) {
        }
        return m_c.motor().Alteradas();
    }
    RecordSet Consultar(const QString& sql, const QVariantList& parametros) override
    {
        Instrucao& ins = preparada(sql, parametros);
        return registrosDe(ins);
    }
    qint64 UltimoId() override { return sqlite3_last_insert_rowid(m_c.motor().db()); }

private:
    Instrucao& preparada(const QString& sql, const QVariantList& parametros)
    {
        auto it = m_preparadas.find(sql);
        if (it != m_preparadas.end()) {
            it->second->religar(parametros);
            return *it->second;
        }
        auto nova = std::make_unique<Instrucao>(m_c, sql, parametros);
        Instrucao& r = *nova;
        m_preparadas.emplace(sql, std::move(nova));
        return r;
    }

    Conexao& m_c;
    std::map<QString, std::unique_ptr<Instrucao>> m_preparadas;
};

} // namespace

bool ExecutarEmLote(const QString& banco, const std::function<bool(LoteTransacao&)>& trabalho)
{
    if (ModoServidor())
        return comEspera([&](Espera&) { return Servidor::ExecutarEmLote(banco, trabalho); });
    return comEspera([&](Espera& espera) {
        ConexaoDaChamada uso(banco, espera);
        Conexao& c = *uso;
        TransacaoSqlite t(c.motor());
        c.verificar(t.Iniciar("BEGIN IMMEDIATE"));
        bool confirmar = false;
        {
            // Prepared statements end before the transaction does.
            LoteSqlite lote(c);
            confirmar = trabalho(lote);
        }
        if (confirmar)
            c.verificar(t.Confirmar());
        return confirmar;
    });
}

namespace
{
// Refuses BEGIN, COMMIT, ROLLBACK, SAVEPOINT and RELEASE written in a script: they would
// end the transaction that keeps the script all or nothing.
int semTransacaoNoScript(void* recusou, int acao, const char*, const char*, const char*,
                         const char*)
{
    if (acao == SQLITE_TRANSACTION || acao == SQLITE_SAVEPOINT) {
        *static_cast<bool*>(recusou) = true;
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}
} // namespace

void ExecutarScript(const QStringList& comandos, const QString& banco,
                    const std::function<bool(const ErroBanco&)>& ignorar)
{
    comEspera([&](Espera& espera) {
        ConexaoDaChamada uso(banco, espera);
        Conexao& c = *uso;
        ConexaoSqlite& motor = c.motor();
        TransacaoSqlite t(motor);
        c.verificar(t.Iniciar("BEGIN IMMEDIATE"));
        for (const QString& sql : comandos) {
            c.verificar(motor.Executar("SAVEPOINT comando_script"));
            bool recusou = false;
            try {
                sqlite3_set_authorizer(motor.db(), semTransacaoNoScript, &recusou);
                auto soltar =
                    qScopeGuard([&] { sqlite3_set_authorizer(motor.db(), nullptr, nullptr); });
                executarEscrita(c, sql, {});
            } catch (const ErroBanco& erro) {
                if (recusou)
                    throw ErroBanco(TipoErroBanco::Geral,
                                    QStringLiteral("O script não pode abrir nem encerrar "
                                                   "transações:\r\n") +
                                        sql);
                if (!ignorar || !ignorar(erro))
                    throw;
                c.verificar(motor.Executar("ROLLBACK TO comando_script"));
            }
            c.verificar(motor.Executar("RELEASE comando_script"));
        }
        c.verificar(t.Confirmar());
    });
}

namespace
{
int& mensagensSuspensas()
{
    // A count and not a flag, so guards can be nested: with two alive, the end of the inner one
    // leaves 1 and messages stay suspended.
    static int n = 0;
    return n;
}
} // namespace

SemMensagensPendentes::SemMensagensPendentes()
{
    ++mensagensSuspensas();
}

SemMensagensPendentes::~SemMensagensPendentes()
{
    --mensagensSuspensas();
}

bool SemMensagensPendentes::Ativo()
{
    return mensagensSuspensas() > 0;
}
