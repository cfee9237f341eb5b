#include "servidor/modTransferencia.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "modDisco.h"
#include "modEsquema.h"
#include "modSistema.h"
#include "motor/ConexaoSqlite.h"
#include "servidor/modBaseServidor.h"
#include "servidor/modDialeto.h"
#include "servidor/modPapeis.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "servidor/Libpq.h"
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// --- the tables ------------------------------------------------------------------

using DefTabela = TabelaEsquema;

const QString ArquivoSistema = QStringLiteral("config.nv");
const QString ArquivoClientes = QStringLiteral("dbClientes.mdb");

const std::vector<DefTabela>& tabelasSistema()
{
    return TabelasSistema();
}

const std::vector<DefTabela>& tabelasClientes()
{
    return TabelasClientes();
}

// A column and the kind its values are compared as: integer, real or text.
struct Coluna {
    QString nome;
    TipoDado tipo;
};
using Colunas = std::vector<Coluna>;

// Names come from files and servers: only plain identifiers reach a statement.
bool nomeSimples(const QString& nome)
{
    static const QRegularExpression formato(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return formato.match(nome).hasMatch();
}

TipoDado tipoLocal(const QString& declarado)
{
    const QString d = declarado.toUpper();
    if (d.contains(QStringLiteral("INT")))
        return TipoDado::Inteiro;
    if (d.contains(QStringLiteral("REAL")) || d.contains(QStringLiteral("FLOA")) ||
        d.contains(QStringLiteral("DOUB")))
        return TipoDado::Real;
    return TipoDado::Texto;
}

TipoDado tipoServidor(const QString& declarado)
{
    if (declarado == QLatin1String("integer") || declarado == QLatin1String("bigint") ||
        declarado == QLatin1String("smallint"))
        return TipoDado::Inteiro;
    if (declarado == QLatin1String("double precision") || declarado == QLatin1String("real") ||
        declarado.startsWith(QLatin1String("numeric")))
        return TipoDado::Real;
    return TipoDado::Texto;
}

// --- one value, one row ----------------------------------------------------------

enum class TipoValor { Nulo, Inteiro, Real, Texto, Bytes };

// Text and bytes point into the engine's buffer, valid while the row is handed on.
struct Valor {
    TipoValor tipo = TipoValor::Nulo;
    qint64 i = 0;
    double r = 0;
    const char* p = nullptr;
    qsizetype n = 0;
};
using Linha = std::vector<Valor>;

// The tag of a value in the canonical text of a row.
char letra(TipoValor t)
{
    switch (t) {
    case TipoValor::Inteiro:
        return 'I';
    case TipoValor::Real:
        return 'R';
    case TipoValor::Texto:
        return 'T';
    case TipoValor::Bytes:
        return 'B';
    case TipoValor::Nulo:
        break;
    }
    return 'N';
}
using AoLer = std::function<void(const Linha&)>;

void acrescentarInteiro(std::string& s, qint64 v)
{
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    s.append(b, r.ptr);
}

// The shortest text that reads back as the same double, on both engines.
void acrescentarReal(std::string& s, double v)
{
    if (std::isnan(v)) {
        s += "NaN";
        return;
    }
    if (std::isinf(v)) {
        s += v < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char b[40];
    const auto r = std::to_chars(b, b + sizeof b, v);
    s.append(b, r.ptr);
}

// The canonical text of each row in key order, hashed as it streams.
class Soma
{
public:
    void linha(const Linha& l)
    {
        m_texto.clear();
        for (const Valor& v : l) {
            m_texto += letra(v.tipo);
            switch (v.tipo) {
            case TipoValor::Inteiro:
                acrescentarInteiro(m_texto, v.i);
                break;
            case TipoValor::Real:
                acrescentarReal(m_texto, v.r);
                break;
            case TipoValor::Texto:
            case TipoValor::Bytes:
                acrescentarInteiro(m_texto, v.n);
                m_texto += ':';
                m_texto.append(v.p, size_t(v.n));
                break;
            default:
                break;
            }
            m_texto += ';';
        }
        m_texto += '\n';
        m_hash.addData(QByteArrayView(m_texto.data(), qsizetype(m_texto.size())));
        ++m_linhas;
    }
    ResumoTabela resumo(const DefTabela& t) const
    {
        return {t.banco, t.nome, m_linhas, QString::fromLatin1(m_hash.result().toHex())};
    }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    std::string m_texto;
    qint64 m_linhas = 0;
};

// --- the directory's files -------------------------------------------------------

class BancoLocal
{
public:
    BancoLocal(const QString& caminho, bool protegido, bool gravar)
        : m_caminho(caminho), m_protegido(protegido)
    {
        const QByteArray senha = protegido ? SenhaBanco().toUtf8() : QByteArray();
        const QByteArray nome = QFile::encodeName(caminho);
        // Only a regular file: a link could bring in any file this user may read.
        struct stat st {
        };
        if (::lstat(nome.constData(), &st) != 0)
            throw ErroDoMotor(SQLITE_CANTOPEN, QStringLiteral("missing"), caminho, protegido);
        if (!S_ISREG(st.st_mode))
            throw ErroDoMotor(SQLITE_PERM, QStringLiteral("not a regular file"), caminho,
                              protegido);
        const int modo = gravar ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        if (!m_db.Abrir(caminho, modo))
            falhar();
        if (protegido && ChavearConexao(m_db.db(), senha) != SQLITE_OK)
            falhar();
        m_db.EsperaOcupado(EsperaBancoSegundos() * 1000);
        // A wrong key shows on the first read.
        executar("SELECT count(*) FROM sqlite_master");
    }

    const ConexaoSqlite& motor() const { return m_db; }
    const QString& caminho() const { return m_caminho; }
    [[noreturn]] void falhar() const
    {
        throw ErroDoMotor(m_db.CodigoErro(), m_db.TextoErro(), m_caminho, m_protegido);
    }
    void executar(const char* sql)
    {
        if (m_db.Executar(sql) != SQLITE_OK)
            falhar();
    }

private:
    QString m_caminho;
    bool m_protegido;
    ConexaoSqlite m_db;
};

class Instrucao
{
public:
    Instrucao(BancoLocal& b, const QString& sql) : m_b(b)
    {
        const QByteArray texto = sql.toUtf8();
        if (m_ins.Preparar(b.motor(), texto) != SQLITE_OK)
            b.falhar();
    }

    sqlite3_stmt* st() const { return m_ins.st(); }
    bool passo()
    {
        const int rc = m_ins.Passo();
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_b.falhar();
    }
    void reiniciar() { m_ins.Reiniciar(); }
    void ligar(int i, const Valor& v)
    {
        int rc = SQLITE_OK;
        switch (v.tipo) {
        case TipoValor::Inteiro:
            rc = m_ins.LigarInteiro(i, v.i);
            break;
        case TipoValor::Real:
            rc = m_ins.LigarReal(i, v.r);
            break;
        case TipoValor::Texto:
            rc = m_ins.LigarTexto(i, v.p, v.n, true);
            break;
        case TipoValor::Bytes:
            rc = m_ins.LigarBytes(i, v.p, v.n, true);
            break;
        default:
            rc = m_ins.LigarNulo(i);
            break;
        }
        if (rc != SQLITE_OK)
            m_b.falhar();
    }

private:
    BancoLocal& m_b;
    InstrucaoSqlite m_ins;
};

QString aspas(const QString& nome)
{
    return u'"' + nome + u'"';
}

Colunas colunasLocal(BancoLocal& b, const DefTabela& t)
{
    Instrucao ins(b, QStringLiteral("PRAGMA table_info(") + aspas(t.nome) + u')');
    Colunas c;
    while (ins.passo()) {
        const auto texto = [&](int i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(ins.st(), i));
            return p ? QString::fromUtf8(p) : QString();
        };
        c.push_back({texto(1), tipoLocal(texto(2))});
    }
    if (c.empty())
        throw ErroBanco(QStringLiteral("A tabela ") + t.nome + QStringLiteral(" não existe em ") +
                        QDir::toNativeSeparators(b.caminho()) + u'.');
    return c;
}

// An integer stored in a real column is the same number on the server.
void lerLocal(BancoLocal& b, const QString& sql, const Colunas& colunas, const AoLer& aoLer)
{
    Instrucao ins(b, sql);
    Linha l(colunas.size());
    while (ins.passo()) {
        for (int i = 0; i < int(colunas.size()); ++i) {
            Valor& v = l[size_t(i)];
            switch (sqlite3_column_type(ins.st(), i)) {
            case SQLITE_INTEGER:
                v.i = sqlite3_column_int64(ins.st(), i);
                v.tipo = colunas[size_t(i)].tipo == TipoDado::Real ? TipoValor::Real
                                                                   : TipoValor::Inteiro;
                v.r = double(v.i);
                break;
            case SQLITE_FLOAT:
                v.tipo = TipoValor::Real;
                v.r = sqlite3_column_double(ins.st(), i);
                break;
            case SQLITE_TEXT:
                v.tipo = TipoValor::Texto;
                v.p = reinterpret_cast<const char*>(sqlite3_column_text(ins.st(), i));
                v.n = sqlite3_column_bytes(ins.st(), i);
                break;
            case SQLITE_BLOB:
                v.tipo = TipoValor::Bytes;
                v.p = static_cast<const char*>(sqlite3_column_blob(ins.st(), i));
                v.n = sqlite3_column_bytes(ins.st(), i);
                break;
            default:
                v.tipo = TipoValor::Nulo;
                break;
            }
        }
        aoLer(l);
    }
}

qint64 contadorLocal(BancoLocal& b, const DefTabela& t)
{
    Instrucao existe(b,
                     QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                    "'sqlite_sequence'"));
    if (!existe.passo())
        return 0;
    Instrucao ins(b, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
    const QByteArray nome = t.nome.toUtf8();
    ins.ligar(1, Valor{TipoValor::Texto, 0, 0, nome.constData(), nome.size()});
    return ins.passo() ? sqlite3_column_int64(ins.st(), 0) : 0;
}

// --- the server ------------------------------------------------------------------

struct ApagarResultado {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Resultado = std::unique_ptr<PGresult, ApagarResultado>;

class ConexaoPg
{
public:
    explicit ConexaoPg(const ServidorBanco& s) : m_conexao(s.conexao), m_c(conectar(s)) {}
    ~ConexaoPg() { PQfinish(m_c); }
    ConexaoPg(const ConexaoPg&) = delete;
    ConexaoPg& operator=(const ConexaoPg&) = delete;

    PGconn* c() const { return m_c; }

    [[noreturn]] void falhar(const PGresult* r, const QString& contexto) const
    {
        if (PQstatus(m_c) != CONNECTION_OK)
            throw Servidor::ErroSemConexao(m_conexao);
        const char* estado = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char* primaria = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        const QString detalhe =
            QString::fromUtf8(primaria ? primaria : PQerrorMessage(m_c)).trimmed();
        if (estado && qstrcmp(estado, "55P03") == 0)
            throw ErroBanco(TipoErroBanco::Ocupado, TextoBancoOcupado, detalhe);
        throw ErroBanco(TipoErroBanco::Geral, contexto, detalhe);
    }

    Resultado executar(const QString& sql, const QList<QByteArray>& parametros = {},
                       const QString& contexto = QString())
    {
        const QByteArray texto = sql.toUtf8();
        std::vector<const char*> valores;
        for (const QByteArray& p : parametros)
            valores.push_back(p.isNull() ? nullptr : p.constData());
        Resultado r(PQexecParams(m_c, texto.constData(), int(valores.size()), nullptr,
                                 valores.data(), nullptr, nullptr, 0));
        const ExecStatusType st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            falhar(r.get(), contexto.isEmpty() ? textoFalha() : contexto);
        return r;
    }
    // Several statements without parameters (the creation script).
    void script(const QString& sql)
    {
        Resultado r(PQexec(m_c, sql.toUtf8().constData()));
        const ExecStatusType st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            falhar(r.get(), textoFalha());
    }
    QString textoFalha() const
    {
        return QStringLiteral("Falha no servidor de banco de dados ") +
               DescricaoServidor(m_conexao) + u'.';
    }

private:
    // An unreachable server is told apart from a refused row.
    static PGconn* conectar(const ServidorBanco& s)
    {
        try {
            return Servidor::NovaConexao(s);
        } catch (const ErroBanco& e) {
            throw ErroBanco(TipoErroBanco::SemAcesso, e.texto(), e.detalhe());
        }
    }

    QString m_conexao;
    PGconn* m_c;
};

bool esquemaExiste(ConexaoPg& pg, const QString& esquema)
{
    return PQntuples(pg.executar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = $1"),
                                 {esquema.toUtf8()})
                         .get()) > 0;
}

void exigirEsquemas(ConexaoPg& pg, const ServidorBanco& s, const QStringList& esquemas)
{
    for (const QString& e : esquemas)
        if (!esquemaExiste(pg, e))
            throw ErroBanco(QStringLiteral("O banco do servidor ") + DescricaoServidor(s.conexao) +
                            QStringLiteral(" não contém as tabelas do Norvelta (esquema ") + e +
                            QStringLiteral(")."));
}

Colunas colunasServidor(ConexaoPg& pg, const DefTabela& t)
{
    Resultado r = pg.executar(
        QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                       "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT "
                       "a.attisdropped ORDER BY a.attnum"),
        {t.nomeServidor().toUtf8()});
    Colunas c;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        c.push_back({Dialeto::NomeColuna(QString::fromUtf8(PQgetvalue(r.get(), i, 0)), t.esquema),
                     tipoServidor(QString::fromUtf8(PQgetvalue(r.get(), i, 1)))});
    if (c.empty())
        throw ErroBanco(QStringLiteral("A tabela ") + t.nome +
                        QStringLiteral(" não existe no servidor (esquema ") + t.esquema +
                        QStringLiteral(")."));
    return c;
}

void lerServidor(ConexaoPg& pg, const QString& sql, const AoLer& aoLer)
{
    PGconn* c = pg.c();
    const QByteArray texto = sql.toUtf8();
    if (!PQsendQueryParams(c, texto.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) ||
        !PQsetSingleRowMode(c))
        pg.falhar(nullptr, pg.textoFalha());
    Linha l;
    std::vector<TipoValor> tipos;
    Resultado erro;
    // Every result is taken, so the connection is ready for the next statement.
    while (PGresult* bruto = PQgetResult(c)) {
        Resultado r(bruto);
        const ExecStatusType st = PQresultStatus(r.get());
        if (st == PGRES_TUPLES_OK)
            continue;
        if (st != PGRES_SINGLE_TUPLE) {
            if (!erro)
                erro = std::move(r);
            continue;
        }
        if (erro)
            continue;
        const int n = PQnfields(r.get());
        if (tipos.empty()) {
            l.resize(size_t(n));
            for (int i = 0; i < n; ++i) {
                const Oid o = PQftype(r.get(), i);
                // int2, int4, int8; float4, float8, numeric
                tipos.push_back(o == 20 || o == 21 || o == 23       ? TipoValor::Inteiro
                                : o == 700 || o == 701 || o == 1700 ? TipoValor::Real
                                                                    : TipoValor::Texto);
            }
        }
        for (int i = 0; i < n; ++i) {
            Valor& v = l[size_t(i)];
            if (PQgetisnull(r.get(), 0, i)) {
                v.tipo = TipoValor::Nulo;
                continue;
            }
            const char* p = PQgetvalue(r.get(), 0, i);
            v.tipo = tipos[size_t(i)];
            if (v.tipo == TipoValor::Inteiro) {
                v.i = std::strtoll(p, nullptr, 10);
            } else if (v.tipo == TipoValor::Real) {
                v.r = std::strtod(p, nullptr);
            } else {
                v.p = p;
                v.n = PQgetlength(r.get(), 0, i);
            }
        }
        aoLer(l);
    }
    if (erro)
        pg.falhar(erro.get(), pg.textoFalha());
}

qint64 contadorServidor(ConexaoPg& pg, const DefTabela& t)
{
    Resultado r = pg.executar(
        QStringLiteral(
            "SELECT pg_sequence_last_value(pg_get_serial_sequence($1, 'intid')::regclass)"),
        {t.nomeServidor().toUtf8()});
    return PQgetisnull(r.get(), 0, 0) ? 0 : QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

// The counter goes on after the highest number and after the source's own counter, so
// that no number of a deleted row comes back.
void ajustarContadorServidor(ConexaoPg& pg, const DefTabela& t, qint64 contadorOrigem)
{
    Resultado r =
        pg.executar(QStringLiteral("SELECT coalesce(max(intid), 0) FROM ") + t.nomeServidor());
    const qint64 v = std::max(QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong(), contadorOrigem);
    pg.executar(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, 'intid'), $2, $3)"),
                {t.nomeServidor().toUtf8(), QByteArray::number(std::max<qint64>(v, 1)),
                 v > 0 ? QByteArray("true") : QByteArray("false")});
}

// Rows into a server table through COPY, in the text format.
class CopiaServidor
{
public:
    CopiaServidor(ConexaoPg& pg, const DefTabela& t, const Colunas& colunas) : m_pg(pg), m_t(t)
    {
        QStringList nomes;
        for (const Coluna& c : colunas)
            nomes << c.nome.toLower();
        const QByteArray sql = (QStringLiteral("COPY ") + t.nomeServidor() + QStringLiteral(" (") +
                                nomes.join(QStringLiteral(", ")) + QStringLiteral(") FROM STDIN"))
                                   .toUtf8();
        Resultado r(PQexec(pg.c(), sql.constData()));
        if (PQresultStatus(r.get()) != PGRES_COPY_IN)
            pg.falhar(r.get(), recusa());
        m_aberta = true;
        m_colunas = colunas;
    }
    ~CopiaServidor()
    {
        if (m_aberta) {
            PQputCopyEnd(m_pg.c(), "interrompida");
            while (PGresult* r = PQgetResult(m_pg.c()))
                PQclear(r);
        }
    }
    CopiaServidor(const CopiaServidor&) = delete;
    CopiaServidor& operator=(const CopiaServidor&) = delete;

    void linha(const Linha& l)
    {
        for (size_t i = 0; i < l.size(); ++i) {
            if (i > 0)
                m_buffer += '\t';
            const Valor& v = l[i];
            switch (v.tipo) {
            case TipoValor::Inteiro:
                acrescentarInteiro(m_buffer, v.i);
                break;
            case TipoValor::Real:
                acrescentarReal(m_buffer, v.r);
                break;
            case TipoValor::Texto:
                escapar(v.p, v.n);
                break;
            case TipoValor::Bytes:
                throw ErroBanco(QStringLiteral("A tabela ") + m_t.nome +
                                QStringLiteral(" guarda dados binários na coluna ") +
                                m_colunas[i].nome +
                                QStringLiteral(", que o servidor não aceita. Nada foi gravado."));
            default:
                m_buffer += "\\N";
                break;
            }
        }
        m_buffer += '\n';
        if (m_buffer.size() >= (1 << 18))
            enviar();
    }
    void concluir()
    {
        enviar();
        m_aberta = false;
        if (PQputCopyEnd(m_pg.c(), nullptr) != 1)
            m_pg.falhar(nullptr, recusa());
        Resultado erro;
        while (PGresult* bruto = PQgetResult(m_pg.c())) {
            Resultado r(bruto);
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && !erro)
                erro = std::move(r);
        }
        if (erro)
            m_pg.falhar(erro.get(), recusa());
    }

private:
    QString recusa() const
    {
        return QStringLiteral("O servidor recusou registros da tabela ") + m_t.nome +
               QStringLiteral(". Nada foi gravado no servidor.");
    }
    void escapar(const char* p, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i) {
            const char c = p[i];
            switch (c) {
            case '\\':
                m_buffer += "\\\\";
                break;
            case '\n':
                m_buffer += "\\n";
                break;
            case '\r':
                m_buffer += "\\r";
                break;
            case '\t':
                m_buffer += "\\t";
                break;
            default:
                m_buffer += c;
                break;
            }
        }
    }
    void enviar()
    {
        if (m_buffer.empty())
            return;
        if (PQputCopyData(m_pg.c(), m_buffer.data(), int(m_buffer.size())) != 1)
            m_pg.falhar(nullptr, recusa());
        m_buffer.clear();
    }

    ConexaoPg& m_pg;
    const DefTabela& m_t;
    Colunas m_colunas;
    std::string m_buffer;
    bool m_aberta = false;
};

// --- both sides ------------------------------------------------------------------

// The target's columns with the source's spelling checked: the same names (case aside)
// and kinds on both sides, or nothing is copied.
Colunas emparelhar(const Colunas& origem, const Colunas& destino, const DefTabela& t)
{
    const auto falta = [&](const QString& coluna) {
        return ErroBanco(QStringLiteral("A tabela ") + t.nome + QStringLiteral(" (") + t.banco +
                         QStringLiteral(") não tem as mesmas colunas na origem e no destino: ") +
                         coluna + QStringLiteral(". Nada foi copiado."));
    };
    if (origem.size() != destino.size())
        throw falta(QString::number(origem.size()) + QStringLiteral(" colunas na origem, ") +
                    QString::number(destino.size()) + QStringLiteral(" no destino"));
    for (const Coluna& d : destino) {
        if (!nomeSimples(d.nome))
            throw falta(d.nome);
        bool achou = false;
        for (const Coluna& o : origem)
            if (o.nome.compare(d.nome, Qt::CaseInsensitive) == 0) {
                if (o.tipo != d.tipo)
                    throw falta(d.nome);
                achou = true;
            }
        if (!achou)
            throw falta(d.nome);
    }
    return destino;
}

QString ordemLocal(const DefTabela& t, const Colunas& c)
{
    QStringList ordem;
    if (!t.chave.isEmpty()) {
        for (const QString& k : t.chave)
            ordem << aspas(k);
    } else {
        for (const Coluna& x : c)
            ordem << (x.tipo == TipoDado::Texto ? aspas(x.nome) + QStringLiteral(" COLLATE BINARY")
                                                : aspas(x.nome));
    }
    return ordem.join(QStringLiteral(", "));
}

// Bytes order texts as the directory engine's BINARY does, and nulls come first there.
QString ordemServidor(const DefTabela& t, const Colunas& c)
{
    QStringList ordem;
    if (!t.chave.isEmpty()) {
        for (const QString& k : t.chave)
            ordem << k.toLower();
    } else {
        for (const Coluna& x : c)
            ordem << (x.tipo == TipoDado::Texto
                          ? x.nome.toLower() + QStringLiteral("::text COLLATE \"C\"")
                          : x.nome.toLower()) +
                         QStringLiteral(" NULLS FIRST");
    }
    return ordem.join(QStringLiteral(", "));
}

QString selecaoLocal(const DefTabela& t, const Colunas& c)
{
    QStringList nomes;
    for (const Coluna& x : c)
        nomes << aspas(x.nome);
    return QStringLiteral("SELECT ") + nomes.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           aspas(t.nome) + QStringLiteral(" ORDER BY ") + ordemLocal(t, c);
}

QString selecaoServidor(const DefTabela& t, const Colunas& c)
{
    QStringList nomes;
    for (const Coluna& x : c)
        nomes << x.nome.toLower();
    return QStringLiteral("SELECT ") + nomes.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           t.nomeServidor() + QStringLiteral(" ORDER BY ") + ordemServidor(t, c);
}

ResumoTabela resumirLocal(BancoLocal& b, const DefTabela& t, const Colunas& c)
{
    Soma s;
    lerLocal(b, selecaoLocal(t, c), c, [&s](const Linha& l) { s.linha(l); });
    return s.resumo(t);
}

ResumoTabela resumirServidor(ConexaoPg& pg, const DefTabela& t, const Colunas& c)
{
    Soma s;
    lerServidor(pg, selecaoServidor(t, c), [&s](const Linha& l) { s.linha(l); });
    return s.resumo(t);
}

void conferir(const TabelaTransferida& t)
{
    if (t.origem == t.destino)
        return;
    throw ErroBanco(QStringLiteral("A conferência da tabela ") + t.origem.tabela +
                    QStringLiteral(" falhou (origem: ") + QString::number(t.origem.linhas) +
                    QStringLiteral(" registros, destino: ") + QString::number(t.destino.linhas) +
                    QStringLiteral(" registros, somas diferentes). Nada foi gravado."));
}

// Server rows into one fresh file (made by the same code as criar-base): the delivered
// rows go, the server's come, the counters follow.
void gravarLocal(ConexaoPg& pg, const QString& caminho, const std::vector<DefTabela>& tabelas,
                 std::vector<Colunas>& colunas)
{
    BancoLocal b(caminho, tabelas.front().protegido(), true);
    b.executar("BEGIN IMMEDIATE");
    for (const DefTabela& t : tabelas) {
        const Colunas c = emparelhar(colunasServidor(pg, t), colunasLocal(b, t), t);
        colunas.push_back(c);
        b.executar(("DELETE FROM " + aspas(t.nome)).toUtf8().constData());
        QStringList nomes, marcas;
        for (const Coluna& x : c) {
            nomes << aspas(x.nome);
            marcas << QStringLiteral("?");
        }
        Instrucao ins(b, QStringLiteral("INSERT INTO ") + aspas(t.nome) + QStringLiteral(" (") +
                             nomes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                             marcas.join(QStringLiteral(", ")) + u')');
        lerServidor(pg, selecaoServidor(t, c), [&](const Linha& l) {
            for (int i = 0; i < int(l.size()); ++i)
                ins.ligar(i + 1, l[size_t(i)]);
            try {
                ins.passo();
            } catch (const ErroBanco& e) {
                throw ErroBanco(
                    e.tipo(), QStringLiteral("Tabela ") + t.nome + QStringLiteral(": ") + e.texto(),
                    e.detalhe());
            }
            ins.reiniciar();
        });
        if (t.contador) {
            Instrucao maximo(b, QStringLiteral("SELECT coalesce(max(intID), 0) FROM ") +
                                    aspas(t.nome));
            maximo.passo();
            const qint64 v =
                std::max(sqlite3_column_int64(maximo.st(), 0), contadorServidor(pg, t));
            const QByteArray nome = t.nome.toUtf8();
            const Valor valorNome{TipoValor::Texto, 0, 0, nome.constData(), nome.size()};
            Instrucao apagar(b, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"));
            apagar.ligar(1, valorNome);
            apagar.passo();
            if (v > 0) {
                Instrucao inserir(b, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) "
                                                    "VALUES (?, ?)"));
                inserir.ligar(1, valorNome);
                inserir.ligar(2, Valor{TipoValor::Inteiro, v});
                inserir.passo();
            }
        }
    }
    b.executar("COMMIT");
}

// A fresh file's checks once it is closed: the engine's own, then the rows.
void conferirLocal(ConexaoPg& pg, const QString& caminho, const std::vector<DefTabela>& tabelas,
                   const std::vector<Colunas>& colunas, QList<TabelaTransferida>& r)
{
    BancoLocal b(caminho, tabelas.front().protegido(), false);
    {
        Instrucao ins(b, QStringLiteral("PRAGMA quick_check"));
        if (!ins.passo() ||
            qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(ins.st(), 0)), "ok") != 0)
            throw ErroBanco(QStringLiteral("O arquivo gravado não passou na verificação: ") +
                            QDir::toNativeSeparators(caminho));
    }
    for (size_t i = 0; i < tabelas.size(); ++i) {
        TabelaTransferida t{resumirServidor(pg, tabelas[i], colunas[i]),
                            resumirLocal(b, tabelas[i], colunas[i])};
        conferir(t);
        r << t;
    }
}

// Loads the tables of one file into the server inside the caller's transaction.
void carregarServidor(ConexaoPg& pg, BancoLocal& origem, const std::vector<DefTabela>& tabelas,
                      QList<TabelaTransferida>& r)
{
    std::vector<Colunas> todas;
    for (const DefTabela& t : tabelas) {
        const Colunas c = emparelhar(colunasLocal(origem, t), colunasServidor(pg, t), t);
        todas.push_back(c);
        {
            CopiaServidor copia(pg, t, c);
            lerLocal(origem, selecaoLocal(t, c), c, [&copia](const Linha& l) { copia.linha(l); });
            copia.concluir();
        }
        if (t.contador)
            ajustarContadorServidor(pg, t, contadorLocal(origem, t));
    }
    for (size_t i = 0; i < tabelas.size(); ++i) {
        TabelaTransferida t{resumirLocal(origem, tabelas[i], todas[i]),
                            resumirServidor(pg, tabelas[i], todas[i])};
        conferir(t);
        r << t;
    }
}

// A read transaction held over both passes, so the copy and its check read the same rows.
void iniciarLeitura(BancoLocal& b)
{
    b.executar("BEGIN");
    b.executar("SELECT count(*) FROM sqlite_master");
}

QString temporarioAo(const QString& diretorio, const QString& nome)
{
    return diretorio + QStringLiteral("/.~") + nome + u'.' +
           QString::number(QRandomGenerator::system()->generate64(), 16);
}

void removerBanco(const QString& caminho)
{
    for (const char* resto : {"", "-journal"})
        ::unlink(QFile::encodeName(caminho + QLatin1String(resto)).constData());
}

// A rename that never replaces a file that appeared meanwhile.
bool renomearSemSubstituir(const QString& de, const QString& para)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(de).constData(), AT_FDCWD,
                       QFile::encodeName(para).constData(), RENAME_NOREPLACE) == 0;
}

bool existeNome(const QString& caminho)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0;
}

} // namespace

QList<TabelaTransferida> MigrarDiretorioParaServidor(const QString& diretorio,
                                                     const ServidorBanco& servidor)
{
    BancoLocal sistema(diretorio + u'/' + ArquivoSistema, true, false);
    BancoLocal clientes(diretorio + u'/' + ArquivoClientes, false, false);
    iniciarLeitura(sistema);
    iniciarLeitura(clientes);

    ConexaoPg pg(servidor);
    if (esquemaExiste(pg, QStringLiteral("config")) ||
        esquemaExiste(pg, QStringLiteral("clientes")))
        throw ErroBanco(QStringLiteral("O banco do servidor ") +
                        DescricaoServidor(servidor.conexao) +
                        QStringLiteral(" já contém as tabelas do Norvelta e não será "
                                       "substituído."));
    // One transaction: until COMMIT the server holds nothing of this run.
    pg.executar(QStringLiteral("BEGIN"));
    pg.script(ScriptBaseServidor());
    for (const DefTabela& t : tabelasSistema())
        pg.executar(QStringLiteral("DELETE FROM ") + t.nomeServidor());
    // The folded names are copied as they stand, nulls included, like every other value.
    pg.executar(
        QStringLiteral("ALTER TABLE clientes.clientes DISABLE TRIGGER trgClientesNomeOrdem"));
    QList<TabelaTransferida> r;
    carregarServidor(pg, sistema, tabelasSistema(), r);
    carregarServidor(pg, clientes, tabelasClientes(), r);
    pg.executar(
        QStringLiteral("ALTER TABLE clientes.clientes ENABLE TRIGGER trgClientesNomeOrdem"));
    pg.script(ScriptPapeisServidor());
    pg.executar(QStringLiteral("COMMIT"));
    return r;
}

QList<TabelaTransferida> MigrarServidorParaDiretorio(const ServidorBanco& servidor,
                                                     const QString& diretorioDado)
{
    const QString diretorio = QDir::cleanPath(QDir(diretorioDado).absolutePath());
    // An unreadable norvelta.ini is told before anything is made.
    SenhaBanco();
    const QString sistema = diretorio + u'/' + ArquivoSistema;
    const QString clientes = diretorio + u'/' + ArquivoClientes;
    for (const QString& f : {sistema, clientes})
        if (existeNome(f))
            throw ErroBanco(QStringLiteral("O arquivo já existe e não será substituído: ") +
                            QDir::toNativeSeparators(f));
    if (existeNome(diretorio) && !QFileInfo(diretorio).isDir())
        throw ErroBanco(QStringLiteral("Não é um diretório: ") +
                        QDir::toNativeSeparators(diretorio));

    ConexaoPg pg(servidor);
    pg.executar(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    exigirEsquemas(pg, servidor, {QStringLiteral("config"), QStringLiteral("clientes")});

    QStringList criados;
    QStringList temporarios;
    QStringList renomeados;
    bool concluido = false;
    const auto limpeza = qScopeGuard([&] {
        if (concluido)
            return;
        for (const QString& f : std::as_const(temporarios))
            removerBanco(f);
        for (const QString& f : std::as_const(renomeados))
            removerBanco(f);
        for (auto it = criados.crbegin(); it != criados.crend(); ++it)
            ::rmdir(QFile::encodeName(*it).constData());
    });
    if (!CriarDiretoriosBanco(diretorio, &criados))
        throw ErroBanco(QStringLiteral("Não foi possível criar o diretório: ") +
                        QDir::toNativeSeparators(diretorio));
    const QString tempSistema = temporarioAo(diretorio, ArquivoSistema);
    const QString tempClientes = temporarioAo(diretorio, ArquivoClientes);
    temporarios << tempSistema;
    CriarBancoSistema(tempSistema);
    temporarios << tempClientes;
    CriarBancoClientes(tempClientes);

    std::vector<Colunas> colunasSistema, colunasClientes;
    gravarLocal(pg, tempSistema, tabelasSistema(), colunasSistema);
    gravarLocal(pg, tempClientes, tabelasClientes(), colunasClientes);
    QList<TabelaTransferida> r;
    conferirLocal(pg, tempSistema, tabelasSistema(), colunasSistema, r);
    conferirLocal(pg, tempClientes, tabelasClientes(), colunasClientes, r);

    for (const auto& [de, para] : {std::pair{tempSistema, sistema}, {tempClientes, clientes}}) {
        if (!renomearSemSubstituir(de, para))
            throw ErroBanco(QStringLiteral("Não foi possível gravar o arquivo: ") +
                            QDir::toNativeSeparators(para));
        temporarios.removeOne(de);
        renomeados << para;
    }
    SincronizarDiretorio(diretorio);
    concluido = true;
    return r;
}

QList<ResumoTabela> ResumirDiretorio(const QString& diretorio)
{
    QList<ResumoTabela> r;
    for (const auto* tabelas : {&tabelasSistema(), &tabelasClientes()}) {
        BancoLocal b(diretorio + u'/' + tabelas->front().banco, tabelas->front().protegido(),
                     false);
        iniciarLeitura(b);
        for (const DefTabela& t : *tabelas)
            r << resumirLocal(b, t, colunasLocal(b, t));
    }
    return r;
}

QList<ResumoTabela> ResumirServidor(const ServidorBanco& servidor)
{
    ConexaoPg pg(servidor);
    pg.executar(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    exigirEsquemas(pg, servidor, {QStringLiteral("config"), QStringLiteral("clientes")});
    QList<ResumoTabela> r;
    for (const auto* tabelas : {&tabelasSistema(), &tabelasClientes()})
        for (const DefTabela& t : *tabelas)
            r << resumirServidor(pg, t, colunasServidor(pg, t));
    return r;
}

void ExportarClientesDoServidor(const QString& arquivo)
{
    const ServidorBanco servidor = ServidorEmUso();
    ConexaoPg pg(servidor);
    pg.executar(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    exigirEsquemas(pg, servidor, {QStringLiteral("clientes")});
    CriarBancoClientes(arquivo);
    bool concluido = false;
    const auto limpeza = qScopeGuard([&] {
        if (!concluido)
            removerBanco(arquivo);
    });
    std::vector<Colunas> colunas;
    gravarLocal(pg, arquivo, tabelasClientes(), colunas);
    QList<TabelaTransferida> r;
    conferirLocal(pg, arquivo, tabelasClientes(), colunas, r);
    concluido = true;
}

void CarregarClientesNoServidor(const QString& arquivo, int esperaTravaMs)
{
    BancoLocal origem(arquivo, false, false);
    iniciarLeitura(origem);
    const ServidorBanco servidor = ServidorEmUso();
    ConexaoPg pg(servidor);
    pg.executar(QStringLiteral("BEGIN"));
    exigirEsquemas(pg, servidor, {QStringLiteral("clientes")});
    pg.executar(QStringLiteral("SET LOCAL lock_timeout = ") +
                QString::number(std::max(esperaTravaMs, 1)));
    // Writers wait until the new rows are in; readers see the old ones meanwhile.
    pg.executar(QStringLiteral("LOCK TABLE clientes.clientes IN EXCLUSIVE MODE"));
    pg.executar(QStringLiteral("DELETE FROM clientes.clientes"));
    // Only the table's owner may switch its trigger off; for any other role the trigger
    // fills a missing folded name, and the check below then refuses the restore.
    const bool dono =
        QByteArray(PQgetvalue(pg.executar(QStringLiteral("SELECT pg_has_role(relowner, 'USAGE') "
                                                         "FROM pg_class WHERE oid = "
                                                         "'clientes.clientes'::regclass"))
                                  .get(),
                              0, 0)) == "t";
    if (dono)
        pg.executar(
            QStringLiteral("ALTER TABLE clientes.clientes DISABLE TRIGGER trgClientesNomeOrdem"));
    QList<TabelaTransferida> r;
    carregarServidor(pg, origem, tabelasClientes(), r);
    if (dono)
        pg.executar(
            QStringLiteral("ALTER TABLE clientes.clientes ENABLE TRIGGER trgClientesNomeOrdem"));
    pg.executar(QStringLiteral("COMMIT"));
}
