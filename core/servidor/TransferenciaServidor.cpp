/*
 * Reads and writes the server's tables through one libpq connection owned by ConexaoPg. Ordinary
 * statements go through executar, which returns an owned result or throws by way of falhar.
 * lerServidor streams a query row by row and converts the server's text into the same values the
 * local side produces, so both can be hashed alike. CopiaServidor does the reverse: rows are
 * gathered as COPY text, sent in blocks and confirmed by concluir. While a read or a copy is under
 * way the connection is taken, and no other statement may run on it.
 */
#include "servidor/TransferenciaServidor.h"

#include "copia/AreaPrivada.h"
#include "modErros.h"
#include "servidor/modDialeto.h"

#include <QDir>

#include <cstdlib>
#include <vector>

namespace Transferencia
{

namespace
{

// An unreachable server is told apart from a refused row.
PGconn* conectar(const ServidorBanco& s)
{
    try {
        return Servidor::NovaConexao(s);
    } catch (const ErroBanco& e) {
        throw ErroBanco(TipoErroBanco::SemAcesso, e.texto(), e.detalhe());
    }
}

// The names are those format_type writes. It adds precision and scale, as in numeric(10,2), so
// numeric is matched by its beginning.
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

// Bytes order texts as the directory engine's BINARY does, and nulls come first there.
QString ordemServidor(const DefTabela& t, const Colunas& c)
{
    QStringList ordem;
    if (!t.chave.isEmpty()) {
        for (const QString& k : t.chave)
            ordem << k.toLower();
    } else {
        // PostgreSQL puts nulls last in ascending order unless told otherwise. The cast to text
        // removes the case-blind comparison of citext: a text column strNome becomes strnome::text
        // COLLATE "C" NULLS FIRST. The suffix applies to both branches of the choice.
        for (const Coluna& x : c)
            ordem << (x.tipo == TipoDado::Texto
                          ? x.nome.toLower() + QStringLiteral("::text COLLATE \"C\"")
                          : x.nome.toLower()) +
                         QStringLiteral(" NULLS FIRST");
    }
    return ordem.join(QStringLiteral(", "));
}

} // namespace

// When conectar throws, the object was never built and its destructor doesn't run, so PQfinish
// sees only a connection that was handed over.
ConexaoPg::ConexaoPg(const ServidorBanco& s) : m_conexao(s.conexao), m_c(conectar(s)) {}

ConexaoPg::~ConexaoPg()
{
    PQfinish(m_c);
}

void ConexaoPg::falhar(const PGresult* r, const QString& contexto) const
{
    // The state of the connection comes first: once it is lost, the result's own message would
    // hide the real cause.
    if (PQstatus(m_c) != CONNECTION_OK)
        throw Servidor::ErroSemConexao(m_conexao);
    const char* estado = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const char* primaria = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    // The server's primary message is preferred; without a result, as when sending failed, the
    // connection's last message stands in. It becomes the detail, while `contexto` is the main
    // text of a general error.
    const QString detalhe = QString::fromUtf8(primaria ? primaria : PQerrorMessage(m_c)).trimmed();
    // 55P03 is PostgreSQL's lock_not_available, raised when a lock can't be had at once or within
    // lock_timeout. It is reported as a busy database, not as a general failure.
    if (estado && qstrcmp(estado, "55P03") == 0)
        throw ErroBanco(TipoErroBanco::Ocupado, TextoBancoOcupado, detalhe);
    throw ErroBanco(TipoErroBanco::Geral, contexto, detalhe);
}

Resultado ConexaoPg::executar(const QString& sql, const QList<QByteArray>& parametros,
                              const QString& contexto)
{
    const QByteArray texto = sql.toUtf8();
    std::vector<const char*> valores;
    // A null QByteArray is sent as SQL NULL. The pointers borrow from `parametros`, which stays
    // alive until the call returns.
    for (const QByteArray& p : parametros)
        valores.push_back(p.isNull() ? nullptr : p.constData());
    // Parameters and results travel as text, and the server infers the parameter types.
    // PQexecParams accepts a single statement, so several at once have to go through script.
    Resultado r(PQexecParams(m_c, texto.constData(), int(valores.size()), nullptr, valores.data(),
                             nullptr, nullptr, 0));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        falhar(r.get(), contexto.isEmpty() ? textoFalha() : contexto);
    return r;
}

void ConexaoPg::script(const QString& sql)
{
    // PQexec runs all the statements as one transaction unless the text has its own BEGIN or
    // COMMIT, and stops at the first that fails, so the one result checked here is enough to see a
    // failure.
    Resultado r(PQexec(m_c, sql.toUtf8().constData()));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        falhar(r.get(), textoFalha());
}

QString ConexaoPg::textoFalha() const
{
    return QStringLiteral("Falha no servidor de banco de dados ") + DescricaoServidor(m_conexao) +
           u'.';
}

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

void exigirEspacoServidor(ConexaoPg& pg, const QString& diretorio)
{
    // pg_table_size leaves indexes out, and the coalesce gives 0 when there are no tables. The sum
    // arrives as a numeric but without decimals, so toLongLong can read it.
    Resultado r = pg.executar(QStringLiteral(
        "SELECT coalesce(sum(pg_table_size(c.oid)), 0) FROM pg_class c JOIN pg_namespace n ON "
        "n.oid = c.relnamespace WHERE n.nspname IN ('config', 'clientes') AND c.relkind = 'r'"));
    const qint64 preciso = QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
    const qint64 livre = EspacoLivre(diretorio);
    // A negative free space skips the check instead of refusing. If 5000 bytes are needed, 4999
    // free are refused and 5000 are enough.
    if (livre >= 0 && livre < preciso)
        throw ErroBanco(QStringLiteral("Não há espaço livre no disco para o diretório ") +
                        QDir::toNativeSeparators(diretorio) + QStringLiteral(": são necessários ") +
                        QString::number(preciso) + QStringLiteral(" bytes."));
}

bool donoDaTabela(ConexaoPg& pg, const QString& tabela)
{
    // The regclass cast raises an error for a table that doesn't exist, so that case throws
    // instead of returning false. A boolean arrives in text form as "t" or "f".
    const Resultado r = pg.executar(QStringLiteral("SELECT pg_has_role(relowner, 'USAGE') "
                                                   "FROM pg_class WHERE oid = $1::regclass"),
                                    {tabela.toUtf8()});
    return PQntuples(r.get()) > 0 && qstrcmp(PQgetvalue(r.get(), 0, 0), "t") == 0;
}

Colunas colunasServidor(ConexaoPg& pg, const DefTabela& t)
{
    // to_regclass gives null for an unknown table, so the query returns no rows and the clearer
    // message below is used. System columns have numbers below 1, and dropped columns keep their
    // entry in pg_attribute; both are filtered out.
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
    // Single-row mode has to be set after the query is sent and before its first result is taken.
    // Without it libpq would hold the whole table in memory.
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
        // In this mode each row comes as PGRES_SINGLE_TUPLE, and a PGRES_TUPLES_OK without rows
        // marks the end.
        if (st == PGRES_TUPLES_OK)
            continue;
        if (st != PGRES_SINGLE_TUPLE) {
            // The first error is kept and the loop goes on to drain the connection; it is thrown
            // only after the last result. Rows handed on before it have already reached `aoLer`,
            // so a throw means that the read was incomplete.
            if (!erro)
                erro = std::move(r);
            continue;
        }
        if (erro)
            continue;
        const int n = PQnfields(r.get());
        // The column types are the same for the whole result, so they are looked up once, on the
        // first row.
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
                // strtod also reads NaN and Infinity, the spellings acrescentarReal writes.
                v.r = std::strtod(p, nullptr);
            } else {
                v.p = p;
                v.n = PQgetlength(r.get(), 0, i);
            }
        }
        // The texts in `l` point into `r`, which is freed at the end of this turn of the loop.
        aoLer(l);
    }
    if (erro)
        pg.falhar(erro.get(), pg.textoFalha());
}

QString selecaoServidor(const DefTabela& t, const Colunas& c)
{
    QStringList nomes;
    // Unquoted names are folded to lower case by the server, so the lowered name matches a column
    // created as strNome without quotes.
    for (const Coluna& x : c)
        nomes << x.nome.toLower();
    return QStringLiteral("SELECT ") + nomes.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           t.nomeServidor() + QStringLiteral(" ORDER BY ") + ordemServidor(t, c);
}

qint64 contadorServidor(ConexaoPg& pg, const DefTabela& t)
{
    Resultado r = pg.executar(
        QStringLiteral(
            "SELECT pg_sequence_last_value(pg_get_serial_sequence($1, 'intid')::regclass)"),
        {t.nomeServidor().toUtf8()});
    // A sequence that has not been used yet has a null last value, which counts as 0, as an unused
    // counter does in contadorLocal.
    return PQgetisnull(r.get(), 0, 0) ? 0 : QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

void ajustarContadorServidor(ConexaoPg& pg, const DefTabela& t, qint64 contadorOrigem)
{
    Resultado r =
        pg.executar(QStringLiteral("SELECT coalesce(max(intid), 0) FROM ") + t.nomeServidor());
    const qint64 v = std::max(QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong(), contadorOrigem);
    // A sequence starts at 1 by default and refuses 0, so an empty table is set to 1 with false,
    // meaning not yet used, and the next number is 1. With 7 as the highest and 12 from the
    // source, it is set to 12 with true and the next is 13. PostgreSQL does not undo setval on a
    // rollback.
    pg.executar(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, 'intid'), $2, $3)"),
                {t.nomeServidor().toUtf8(), QByteArray::number(std::max<qint64>(v, 1)),
                 v > 0 ? QByteArray("true") : QByteArray("false")});
}

CopiaServidor::CopiaServidor(ConexaoPg& pg, const DefTabela& t, const Colunas& colunas)
    : m_pg(pg), m_t(t)
{
    QStringList nomes;
    for (const Coluna& c : colunas)
        nomes << c.nome.toLower();
    const QByteArray sql = (QStringLiteral("COPY ") + t.nomeServidor() + QStringLiteral(" (") +
                            nomes.join(QStringLiteral(", ")) + QStringLiteral(") FROM STDIN"))
                               .toUtf8();
    // From here until concluir or the destructor the connection is in copy mode. `pg` and `t` are
    // kept by reference and must outlive this object.
    Resultado r(PQexec(pg.c(), sql.constData()));
    if (PQresultStatus(r.get()) != PGRES_COPY_IN)
        pg.falhar(r.get(), recusa());
    m_aberta = true;
    m_colunas = colunas;
}

CopiaServidor::~CopiaServidor()
{
    if (m_aberta) {
        // A message passed to PQputCopyEnd makes the server fail the COPY and discard its rows.
        // The results are then drained so that the connection can take a statement again, such as
        // a ROLLBACK.
        PQputCopyEnd(m_pg.c(), "interrompida");
        while (PGresult* r = PQgetResult(m_pg.c()))
            PQclear(r);
    }
}

// Appends one line of COPY text: tabs between the columns, \N for null, a newline at the end. The
// values must follow the column order given to the constructor, since COPY assigns them by
// position.
void CopiaServidor::linha(const Linha& l)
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
            // The exception leaves m_aberta set, so the destructor ends the copy as failed and the
            // rows already sent are dropped.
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
    // Rows are sent in blocks of about 256 KiB (262144 bytes). The test comes after a whole row,
    // so a block may go over by part of the last one.
    if (m_buffer.size() >= (1 << 18))
        enviar();
}

void CopiaServidor::concluir()
{
    enviar();
    // Cleared after the last block and before the end is sent: if enviar throws, the destructor
    // still cancels the copy, but once the end has been attempted it must not send a second one.
    m_aberta = false;
    if (PQputCopyEnd(m_pg.c(), nullptr) != 1)
        m_pg.falhar(nullptr, recusa());
    Resultado erro;
    // A row that breaks a constraint may be reported only here, so the copy hasn't succeeded until
    // this loop finds no error. Results are taken up to the null that frees the connection.
    while (PGresult* bruto = PQgetResult(m_pg.c())) {
        Resultado r(bruto);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && !erro)
            erro = std::move(r);
    }
    if (erro)
        m_pg.falhar(erro.get(), recusa());
}

QString CopiaServidor::recusa() const
{
    return QStringLiteral("O servidor recusou registros da tabela ") + m_t.nome +
           QStringLiteral(". Nada foi gravado no servidor.");
}

void CopiaServidor::escapar(const char* p, qsizetype n)
{
    // These four bytes have a meaning in COPY text; a text that reads \N goes out as \\N and is
    // not taken for null. Working byte by byte is sound in UTF-8, where no part of a longer
    // character equals an ASCII byte.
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

void CopiaServidor::enviar()
{
    if (m_buffer.empty())
        return;
    if (PQputCopyData(m_pg.c(), m_buffer.data(), int(m_buffer.size())) != 1)
        m_pg.falhar(nullptr, recusa());
    m_buffer.clear();
}

} // namespace Transferencia
