#include "ConexaoServidor.h"

#include "modConfig.h"
#include "modSistema.h"
#include "servidor/AberturaServidor.h"
#include "servidor/ErroServidor.h"
#include "servidor/PrazoServidor.h"
#include "servidor/modDialeto.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QVector>

#include "servidor/Libpq.h"
#include <algorithm>
#include <memory>
#include <optional>
#include <poll.h>
#include <unordered_map>
#include <vector>

std::optional<ServidorBanco>& ServidorPg::servidorDefinido()
{
    static std::optional<ServidorBanco> s;
    return s;
}

using namespace ServidorPg;

namespace
{

struct UsuarioServidor {
    QString papel;
    QString senha;
};
UsuarioServidor& usuarioDefinido()
{
    static UsuarioServidor u;
    return u;
}

// Built-in type numbers of the server (pg_type.h is a server header).
constexpr Oid TipoBool = 16;
constexpr Oid TipoBytea = 17;
constexpr Oid TipoInt8 = 20;
constexpr Oid TipoInt2 = 21;
constexpr Oid TipoInt4 = 23;
constexpr Oid TipoFloat4 = 700;
constexpr Oid TipoFloat8 = 701;
constexpr Oid TipoNumeric = 1700;

// The longest a statement waits for a lock before the data layer's busy wait takes over.
constexpr int PassoEsperaMs = 250;

// What each call sets for itself, inside its own transaction: nothing of it outlives the
// call on the server, so a pooler in transaction mode may hand the server's session to
// anybody in between. Names outside the schema (the folding function, citext) live in
// public. A row another workstation holds is given up in short steps (0 would mean
// forever to the server): the data layer retries them, keeping the windows painted, for
// as long as it waits for a busy file, then tells it as one. A statement that runs on
// is stopped by the server at the end of that wait.
struct Ajustes {
    QByteArray caminho;
    QByteArray trava;
    QByteArray instrucao;

    Ajustes(const QString& esquema, int espera)
        : caminho(esquema.toLatin1() + ", public"),
          trava(QByteArray::number(std::clamp(espera * 1000, 1, PassoEsperaMs))),
          instrucao(QByteArray::number(std::max(1, espera) * 1000))
    {
    }
    // For an explicit transaction, sent with its BEGIN.
    QByteArray comoComandos() const
    {
        return "SET LOCAL search_path = " + caminho + "; SET LOCAL lock_timeout = " + trava +
               "; SET LOCAL statement_timeout = " + instrucao;
    }
};

// An idle connection has nothing to read: data or an end of file on it means the server
// ended the session (a restart, an administrator, a link the keepalives found dead).
bool ociosaViva(PGconn* c)
{
    if (PQstatus(c) != CONNECTION_OK || PQtransactionStatus(c) != PQTRANS_IDLE)
        return false;
    pollfd f{PQsocket(c), POLLIN, 0};
    return f.fd >= 0 && poll(&f, 1, 0) == 0;
}

// One connection per schema and server, kept for the life of the process.
class Conexoes
{
public:
    QMutex trava;

    PGconn* obter(const ServidorBanco& s, const QString& esquema)
    {
        // Connections of a server no longer in use are closed, not kept.
        const QString servidor = doServidor(s);
        if (servidor != m_servidor) {
            m_conexoes.clear();
            m_servidor = servidor;
        }
        const QString chave = servidor + QChar(0) + esquema;
        auto it = m_conexoes.find(chave);
        // A session the server ended while the connection was idle is replaced before
        // anything is sent on it.
        if (it != m_conexoes.end() && ociosaViva(it->second.get()))
            return it->second.get();
        if (it != m_conexoes.end())
            m_conexoes.erase(it);
        Conn nova = conectar(s, esquema);
        // Sending never blocks: a server that stops reading is seen by the call's deadline.
        PQsetnonblocking(nova.get(), 1);
        PGconn* c = nova.get();
        m_conexoes.emplace(chave, std::move(nova));
        return c;
    }
    void descartar(const ServidorBanco& s, const QString& esquema)
    {
        m_conexoes.erase(doServidor(s) + QChar(0) + esquema);
    }
    void fechar() { m_conexoes.clear(); }

private:
    // Who speaks to which server: the one key of obter and descartar.
    static QString doServidor(const ServidorBanco& s)
    {
        return s.conexao + QChar(0) + s.usuario + QChar(0) + s.senha;
    }
    QString m_servidor;
    std::unordered_map<QString, Conn> m_conexoes;
};

Conexoes& conexoes()
{
    static Conexoes c;
    return c;
}

QString esquemaDe(const QString& banco)
{
    const QString e = Dialeto::EsquemaDoBanco(banco);
    if (e.isEmpty())
        throw ErroBanco(QStringLiteral("Banco de dados desconhecido no servidor: ") + banco);
    return e;
}

// Parameters travel as text and take the type the statement gives them, except bytes.
struct Parametros {
    std::vector<QByteArray> dados;
    std::vector<const char*> valores;
    std::vector<int> tamanhos;
    std::vector<int> formatos;
    std::vector<Oid> tipos;

    explicit Parametros(const QVariantList& lista)
    {
        dados.reserve(size_t(lista.size()));
        for (const QVariant& v : lista) {
            Oid tipo = 0;
            int formato = 0;
            if (!v.isValid() || v.isNull()) {
                dados.emplace_back();
                valores.push_back(nullptr);
                tamanhos.push_back(0);
                formatos.push_back(0);
                tipos.push_back(0);
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool:
                dados.push_back(v.toBool() ? "1" : "0");
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                dados.push_back(QByteArray::number(v.toDouble(), 'g', 17));
                break;
            case QMetaType::QByteArray:
                dados.push_back(v.toByteArray());
                tipo = TipoBytea;
                formato = 1;
                break;
            case QMetaType::QDate:
                dados.push_back(v.toDate().toString(Qt::ISODate).toUtf8());
                break;
            case QMetaType::QDateTime:
                dados.push_back(v.toDateTime().toString(Qt::ISODate).toUtf8());
                break;
            default:
                dados.push_back(v.toString().toUtf8());
                break;
            }
            valores.push_back(dados.back().constData());
            tamanhos.push_back(int(dados.back().size()));
            formatos.push_back(formato);
            tipos.push_back(tipo);
        }
    }
};

QVariant valorColuna(const PGresult* r, int linha, int coluna)
{
    if (PQgetisnull(r, linha, coluna))
        return QVariant();
    const char* v = PQgetvalue(r, linha, coluna);
    const int n = PQgetlength(r, linha, coluna);
    switch (PQftype(r, coluna)) {
    case TipoBool:
        return QVariant(qlonglong(v[0] == 't' ? 1 : 0));
    case TipoInt2:
    case TipoInt4:
    case TipoInt8:
        return QVariant(QByteArray(v, n).toLongLong());
    case TipoFloat4:
    case TipoFloat8:
    case TipoNumeric:
        return QVariant(QByteArray(v, n).toDouble());
    case TipoBytea: {
        size_t tamanho = 0;
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &tamanho);
        QByteArray bytes(reinterpret_cast<const char*>(b), qsizetype(tamanho));
        PQfreemem(b);
        return QVariant(bytes);
    }
    default:
        return QVariant(QString::fromUtf8(v, n));
    }
}

// A result as the caller takes it: the data, or ErroBanco with the server's refusal; a
// session that ended on the way throws Perdida.
Resultado conferir(PGconn* c, Resultado r, const QString& conexao, const Prazo& prazo)
{
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return r;
    if (sessaoTerminada(c, r.get()))
        perder(c, false, prazo);
    if (st == PGRES_EMPTY_QUERY)
        throw ErroBanco(QStringLiteral("Comando vazio."));
    throw erroDoServidor(c, r.get(), conexao);
}

// Runs one translated statement within the call's deadline. Alone, it runs in the
// implicit transaction of a pipeline that first applies the call's settings, in the same
// round trip; inside an explicit transaction, the settings came with its BEGIN.
Resultado executar(PGconn* c, const QString& sql, const QString& esquema,
                   const QVariantList& parametros, const QString& conexao, const Prazo& prazo,
                   bool sozinho)
{
    const Dialeto::Traducao t = Dialeto::ParaServidor(sql, esquema);
    if (t.parametros != parametros.size())
        throw ErroBanco(QStringLiteral("Número de parâmetros diferente do comando."));
    const Parametros p(parametros);
    const QByteArray texto = t.sql.toUtf8();
    if (!sozinho) {
        // The extended protocol refuses several statements in one call, as the directory
        // engine does.
        if (!PQsendQueryParams(c, texto.constData(), int(parametros.size()), p.tipos.data(),
                               p.valores.data(), p.tamanhos.data(), p.formatos.data(), 0))
            perder(c, false, prazo);
        return conferir(c, receber(c, prazo), conexao, prazo);
    }
    const Ajustes a(esquema, prazo.espera());
    const char* valores[] = {a.caminho.constData(), a.trava.constData(), a.instrucao.constData()};
    if (!PQenterPipelineMode(c) ||
        !PQsendQueryParams(c,
                           "SELECT set_config('search_path', $1, true), "
                           "set_config('lock_timeout', $2, true), "
                           "set_config('statement_timeout', $3, true)",
                           3, nullptr, valores, nullptr, nullptr, 0) ||
        !PQsendQueryParams(c, texto.constData(), int(parametros.size()), p.tipos.data(),
                           p.valores.data(), p.tamanhos.data(), p.formatos.data(), 0) ||
        !PQpipelineSync(c))
        perder(c, false, prazo);
    Resultado ajuste = receber(c, prazo);
    Resultado r = receber(c, prazo);
    Resultado sincronia = receber(c, prazo);
    if (!sincronia || PQresultStatus(sincronia.get()) != PGRES_PIPELINE_SYNC ||
        !PQexitPipelineMode(c))
        perder(c, false, prazo);
    if (!ajuste || falhou(ajuste.get()))
        return conferir(c, std::move(ajuste), conexao, prazo);
    return conferir(c, std::move(r), conexao, prazo);
}

// A whole result as the record set of the directory engine.
RecordSet registros(const Resultado& r, const QString& esquema)
{
    const int colunas = PQnfields(r.get());
    const int linhas = PQntuples(r.get());
    QStringList nomes;
    for (int i = 0; i < colunas; ++i)
        nomes << Dialeto::NomeColuna(QString::fromUtf8(PQfname(r.get(), i)), esquema);
    QVector<QVector<QVariant>> dados;
    dados.reserve(linhas);
    for (int l = 0; l < linhas; ++l) {
        QVector<QVariant> linha(colunas);
        for (int i = 0; i < colunas; ++i)
            linha[i] = valorColuna(r.get(), l, i);
        dados.append(std::move(linha));
    }
    return RecordSet(std::move(nomes), std::move(dados));
}

void comandoSimples(PGconn* c, const QByteArray& sql, const QString& conexao, const Prazo& prazo)
{
    if (!PQsendQuery(c, sql.constData()))
        perder(c, false, prazo);
    conferir(c, receber(c, prazo), conexao, prazo);
}

// A connection left inside a failed or open transaction is made clean for the next call;
// false when it could not be, and is to be dropped.
bool limpar(PGconn* c)
{
    if (PQstatus(c) != CONNECTION_OK)
        return false;
    if (PQtransactionStatus(c) == PQTRANS_IDLE)
        return true;
    try {
        const Prazo prazo = Prazo::EmMs(qint64(MargemSegundos) * 1000);
        comandoSimples(c, "ROLLBACK", QString(), prazo);
        return PQtransactionStatus(c) == PQTRANS_IDLE;
    } catch (...) {
        return false;
    }
}

} // namespace

ServidorBanco ServidorEmUso()
{
    if (servidorDefinido())
        return *servidorDefinido();
    try {
        ServidorBanco s;
        s.conexao = ConfigInstalacao(QStringLiteral("Servidor")).trimmed();
        if (s.definido())
            s.senha = ConfigInstalacao(QStringLiteral("SenhaServidor"));
        if (s.definido() && !usuarioDefinido().papel.isEmpty()) {
            s.usuario = usuarioDefinido().papel;
            s.senha = usuarioDefinido().senha;
        }
        return s;
    } catch (const ErroConfiguracao&) {
        return {};
    }
}

void DefinirUsuarioServidor(const QString& papel, const QString& senha)
{
    usuarioDefinido() = UsuarioServidor{papel, papel.isEmpty() ? QString() : senha};
}

QString PapelServidorEmUso()
{
    return usuarioDefinido().papel;
}

QString SenhaPapelServidorEmUso()
{
    return usuarioDefinido().senha;
}

bool ModoServidor()
{
    return ServidorEmUso().definido();
}

void DefinirServidor(const std::optional<ServidorBanco>& servidor)
{
    servidorDefinido() = servidor;
}

QString DescricaoServidor(const QString& conexao)
{
    char* erro = nullptr;
    PQconninfoOption* opcoes = PQconninfoParse(conexao.toUtf8().constData(), &erro);
    if (erro)
        PQfreemem(erro);
    if (!opcoes)
        return QStringLiteral("(endereço inválido)");
    QHash<QString, QString> v;
    for (PQconninfoOption* o = opcoes; o->keyword; ++o)
        if (o->val)
            v.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(opcoes);
    QString host = v.value(QStringLiteral("host"), v.value(QStringLiteral("hostaddr")));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    QString r = host;
    if (!v.value(QStringLiteral("port")).isEmpty())
        r += QStringLiteral(":") + v.value(QStringLiteral("port"));
    if (!v.value(QStringLiteral("dbname")).isEmpty())
        r += QStringLiteral("/") + v.value(QStringLiteral("dbname"));
    if (!v.value(QStringLiteral("user")).isEmpty())
        r += QStringLiteral(" (usuário ") + v.value(QStringLiteral("user")) + QStringLiteral(")");
    return r;
}

namespace Servidor
{

namespace
{

// One call on the cached connection of the database's schema, bounded by its deadline;
// a failure leaves that connection clean for the next call, or drops it. A session found
// ended before anything of the call could have been committed is replaced, once, and
// the call made again on the new one: the user sees nothing of it.
template <typename Trabalho> auto naConexao(const QString& banco, Trabalho&& trabalho)
{
    const ServidorBanco s = ServidorEmUso();
    const QString esquema = esquemaDe(banco);
    Conexoes& cs = conexoes();
    // A window painted while a call waits may not start another one on this connection.
    thread_local bool emChamada = false;
    if (emChamada)
        throw ErroBanco(TipoErroBanco::Ocupado, TextoBancoOcupado);
    QMutexLocker l(&cs.trava);
    emChamada = true;
    const auto fim = qScopeGuard([] { emChamada = false; });
    const int espera = EsperaBancoSegundos();
    for (int tentativa = 0;; ++tentativa) {
        PGconn* c = cs.obter(s, esquema);
        const Prazo prazo(espera);
        try {
            return trabalho(c, esquema, s.conexao, prazo);
        } catch (const Perdida& p) {
            cs.descartar(s, esquema);
            if (p.talvezGravado)
                throw erroTalvezGravado(s.conexao, p);
            // A silent server has had its time already.
            if (tentativa == 0 && !p.silencio)
                continue;
            throw erroSemConexao(s.conexao, FalhaConexao::NaoAlcancado, p.detalhe);
        } catch (...) {
            if (!limpar(c))
                cs.descartar(s, esquema);
            throw;
        }
    }
}

} // namespace

RecordSet AbrirRegistros(const QString& sql, const QString& banco, const QVariantList& parametros)
{
    return naConexao(
        banco, [&](PGconn* c, const QString& esquema, const QString& conexao, const Prazo& prazo) {
            return registros(executar(c, sql, esquema, parametros, conexao, prazo, true), esquema);
        });
}

int ExecutarComando(const QString& sql, const QString& banco, const QVariantList& parametros)
{
    return naConexao(
        banco, [&](PGconn* c, const QString& esquema, const QString& conexao, const Prazo& prazo) {
            // One statement outside a transaction is all or nothing on the server, and
            // committed by it as soon as it ends: once sent, its outcome is the server's.
            try {
                Resultado r = executar(c, sql, esquema, parametros, conexao, prazo, true);
                return QByteArray(PQcmdTuples(r.get())).toInt();
            } catch (Perdida& p) {
                p.talvezGravado = true;
                throw;
            }
        });
}

void ExecutarTransacao(const QList<Comando>& comandos, const QString& banco)
{
    for (const Comando& cmd : comandos)
        if (Dialeto::AlteraTransacaoOuSessao(cmd.sql))
            throw ErroBanco(TipoErroBanco::Geral,
                            QStringLiteral("Um comando encerraria a transação ou mudaria a sessão "
                                           "do servidor de banco de dados; nada foi gravado."),
                            cmd.sql.left(200));
    naConexao(banco,
              [&](PGconn* c, const QString& esquema, const QString& conexao, const Prazo& prazo) {
                  comandoSimples(c, "BEGIN; " + Ajustes(esquema, prazo.espera()).comoComandos(),
                                 conexao, prazo);
                  for (const Comando& cmd : comandos)
                      executar(c, cmd.sql, esquema, cmd.parametros, conexao, prazo, false);
                  // Lost before its answer, the commit may or may not have happened.
                  try {
                      comandoSimples(c, "COMMIT", conexao, prazo);
                  } catch (Perdida& p) {
                      p.talvezGravado = true;
                      throw;
                  }
              });
}

bool ExecutarEmLote(const QString& banco, const std::function<bool(LoteTransacao&)>& trabalho)
{
    // A batch may run for long: each of its statements has a deadline of its own.
    class LoteServidor : public LoteTransacao
    {
    public:
        LoteServidor(PGconn* c, const QString& esquema, const QString& conexao, int espera)
            : m_c(c), m_esquema(esquema), m_conexao(conexao), m_espera(espera)
        {
        }
        int Executar(const QString& sql, const QVariantList& parametros) override
        {
            verificar(sql);
            Resultado r =
                executar(m_c, sql, m_esquema, parametros, m_conexao, Prazo(m_espera), false);
            return QByteArray(PQcmdTuples(r.get())).toInt();
        }
        RecordSet Consultar(const QString& sql, const QVariantList& parametros) override
        {
            verificar(sql);
            return registros(
                executar(m_c, sql, m_esquema, parametros, m_conexao, Prazo(m_espera), false),
                m_esquema);
        }
        qint64 UltimoId() override
        {
            Resultado r = executar(m_c, QStringLiteral("select lastval()"), m_esquema, {},
                                   m_conexao, Prazo(m_espera), false);
            return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
        }

    private:
        static void verificar(const QString& sql)
        {
            if (Dialeto::AlteraTransacaoOuSessao(sql))
                throw ErroBanco(TipoErroBanco::Geral,
                                QStringLiteral("Um comando encerraria a transação ou mudaria a "
                                               "sessão do servidor de banco de dados; nada foi "
                                               "gravado."),
                                sql.left(200));
        }
        PGconn* m_c;
        QString m_esquema;
        QString m_conexao;
        int m_espera;
    };
    return naConexao(
        banco, [&](PGconn* c, const QString& esquema, const QString& conexao, const Prazo& prazo) {
            comandoSimples(c, "BEGIN; " + Ajustes(esquema, prazo.espera()).comoComandos(), conexao,
                           prazo);
            LoteServidor lote(c, esquema, conexao, prazo.espera());
            bool seguir = false;
            try {
                seguir = trabalho(lote);
            } catch (Perdida& p) {
                // The batch's own work is not made twice on a new connection.
                p.silencio = true;
                throw;
            }
            if (!seguir) {
                comandoSimples(c, "ROLLBACK", conexao, Prazo(prazo.espera()));
                return false;
            }
            // Lost before its answer, the commit may or may not have happened.
            try {
                comandoSimples(c, "COMMIT", conexao, Prazo(prazo.espera()));
            } catch (Perdida& p) {
                p.talvezGravado = true;
                throw;
            }
            return true;
        });
}

void ExecutarScript(const ServidorBanco& servidor, const QString& script)
{
    Conn c = conectar(servidor, QString());
    const QByteArray texto =
        QByteArrayLiteral("BEGIN;\n") + script.toUtf8() + QByteArrayLiteral("\nCOMMIT;");
    // The simple protocol runs the whole script; a failure aborts the transaction.
    Resultado r(PQexec(c.get(), texto.constData()));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw erroDoServidor(c.get(), r.get(), servidor.conexao);
}

pg_conn* NovaConexao(const ServidorBanco& servidor)
{
    return conectar(servidor, QString()).release();
}

ErroBanco ErroSemConexao(const QString& conexao)
{
    return erroSemConexao(conexao);
}

bool SenhaAceita(const ServidorBanco& servidor)
{
    const QByteArray conexao = servidor.conexao.toUtf8();
    const QByteArray usuario = servidor.usuario.toUtf8();
    const QByteArray senha = servidor.senha.toUtf8();
    // Never an empty password or role: libpq would take them from ~/.pgpass or the
    // environment.
    if (usuario.isEmpty() || senha.isEmpty())
        return false;
    const char* chaves[] = {
        "connect_timeout", "dbname", "client_encoding", "application_name", "user",
        "password",        nullptr};
    const char* valores[] = {"10",       conexao.constData(), "UTF8",
                             "norvelta", usuario.constData(), senha.constData(),
                             nullptr};
    const Conn c = tentarConexao(chaves, valores);
    if (c && PQstatus(c.get()) == CONNECTION_OK)
        return true;
    // A wrong password, an unknown role and a role that may not log in are one answer.
    const QString estado = c ? estadoDaFalha(c.get()) : QString();
    if (estado == QStringLiteral("28P01") || estado == QStringLiteral("28000"))
        return false;
    if (c)
        qWarning("norvelta: servidor: %s", PQerrorMessage(c.get()));
    if (estado == QStringLiteral("53300"))
        throw ErroBanco(TipoErroBanco::Ocupado, TextoBancoOcupado);
    throw erroSemConexao(servidor.conexao);
}

QString CifrarSenha(const QString& senha, const std::optional<ServidorBanco>& servidor)
{
    const QByteArray texto = senha.toUtf8();
    auto cifrar = [&](PGconn* c, const QString& conexao) {
        // The user name only salts MD5; SCRAM draws its own salt.
        char* v = PQencryptPasswordConn(c, texto.constData(), "", "scram-sha-256");
        if (!v)
            throw ErroBanco(TipoErroBanco::Geral,
                            QStringLiteral("Não foi possível cifrar a senha para o servidor ") +
                                DescricaoServidor(conexao) + u'.',
                            textoServidor(PQerrorMessage(c)));
        const QString r = QString::fromLatin1(v);
        PQfreemem(v);
        return r;
    };
    if (servidor) {
        Conn c = conectar(*servidor, QString());
        return cifrar(c.get(), servidor->conexao);
    }
    return naConexao(BancoSistema, [&](PGconn* c, const QString&, const QString& conexao,
                                       const Prazo&) { return cifrar(c, conexao); });
}

QStringList Consultar(const ServidorBanco& servidor, const QString& sql,
                      const QStringList& parametros)
{
    Conn c = conectar(servidor, QString());
    std::vector<QByteArray> dados;
    std::vector<const char*> valores;
    for (const QString& p : parametros)
        dados.push_back(p.toUtf8());
    for (const QByteArray& d : dados)
        valores.push_back(d.constData());
    const QByteArray texto = sql.toUtf8();
    Resultado r(PQexecParams(c.get(), texto.constData(), int(valores.size()), nullptr,
                             valores.data(), nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK && PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw erroDoServidor(c.get(), r.get(), servidor.conexao);
    QStringList linhas;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        linhas << (PQnfields(r.get()) > 0 ? QString::fromUtf8(PQgetvalue(r.get(), i, 0))
                                          : QString());
    return linhas;
}

void FecharConexoes()
{
    Conexoes& cs = conexoes();
    QMutexLocker l(&cs.trava);
    cs.fechar();
}

} // namespace Servidor
