#include "servidor/AberturaServidor.h"

#include "modConfig.h"
#include "modSistema.h"
#include "servidor/ErroServidor.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <thread>
#include <vector>

namespace ServidorPg
{

namespace
{

int esperaSegundos()
{
    return std::max(1, EsperaBancoSegundos());
}

} // namespace

QString estadoDaFalha(const PGconn* c)
{
    static const QRegularExpression codigo(QStringLiteral("\\b\\p{Lu}+:\\s+([0-9A-Z]{5}):\\s"));
    return codigo.match(QString::fromUtf8(PQerrorMessage(c))).captured(1);
}

Conn tentarConexao(const char* const* chaves, const char* const* valores)
{
    Conn c(PQconnectStartParams(chaves, valores, 1));
    if (!c || PQstatus(c.get()) == CONNECTION_BAD)
        return c;
    PQsetErrorVerbosity(c.get(), PQERRORS_VERBOSE);
    int segundos = 0;
    if (PQconninfoOption* opcoes = PQconninfo(c.get())) {
        for (PQconninfoOption* o = opcoes; o->keyword; ++o)
            if (qstrcmp(o->keyword, "connect_timeout") == 0 && o->val)
                segundos = QByteArray(o->val).toInt();
        PQconninfoFree(opcoes);
    }
    QElapsedTimer relogio;
    relogio.start();
    PostgresPollingStatusType estado = PGRES_POLLING_WRITING;
    while (estado != PGRES_POLLING_OK && estado != PGRES_POLLING_FAILED) {
        const qint64 restante = segundos > 0 ? qint64(segundos) * 1000 - relogio.elapsed() : -1;
        if (segundos > 0 && restante <= 0) {
            qWarning("norvelta: servidor: sem resposta em %d s", segundos);
            return nullptr;
        }
        // In short steps, the windows painted between them.
        pollfd f{PQsocket(c.get()), short(estado == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int n = poll(&f, 1, int(restante < 0 ? 100 : std::min<qint64>(restante, 100)));
        if (n < 0 && errno != EINTR)
            return nullptr;
        if (n <= 0) {
            RedesenharDuranteEspera();
            continue;
        }
        estado = PQconnectPoll(c.get());
    }
    return c;
}

namespace
{

// The server's notices and a session's end announced while idle go to the log, not to
// the terminal of a program.
void registrarAviso(void*, const char* texto)
{
    qWarning("norvelta: servidor: %s", texto);
}

} // namespace

Conn conectar(const ServidorBanco& s, const QString& esquema)
{
    const QByteArray conexao = s.conexao.toUtf8();
    const QByteArray senha = s.senha.toUtf8();
    const int espera = esperaSegundos();
    // A dead link is found by the keepalives while the connection is idle, and by
    // tcp_user_timeout while data is unacknowledged, within the call's bound; a Unix
    // socket has neither, which the deadline of each call covers.
    const QByteArray conectarEm = QByteArray::number(std::clamp(espera + MargemSegundos, 2, 10));
    const QByteArray semAck = QByteArray::number((espera + MargemSegundos) * 1000);
    // Later keywords win over the expanded string: the password and the encoding are
    // ours; a timeout or keepalive in the string wins over the default one.
    std::vector<const char*> chaves{
        "connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
        "keepalives_count", "tcp_user_timeout", "dbname",          "client_encoding",
        "application_name"};
    std::vector<const char*> valores{
        conectarEm.constData(), "1",    "10",      "2", "3", semAck.constData(),
        conexao.constData(),    "UTF8", "norvelta"};
    // A user logged in works as his own role, with the password he typed.
    const QByteArray usuario = s.usuario.toUtf8();
    if (!usuario.isEmpty()) {
        chaves.push_back("user");
        valores.push_back(usuario.constData());
    }
    if (!senha.isEmpty()) {
        chaves.push_back("password");
        valores.push_back(senha.constData());
    }
    chaves.push_back(nullptr);
    valores.push_back(nullptr);
    // A server at its connection limit takes more once other programs end theirs, and one
    // starting up takes them once it is ready: wait for both as the directory engine waits
    // for a busy file.
    QElapsedTimer relogio;
    relogio.start();
    const qint64 limiteMs = qint64(EsperaBancoSegundos()) * 1000;
    Conn c;
    for (int tentativa = 0;; ++tentativa) {
        c = tentarConexao(chaves.data(), valores.data());
        if (c && PQstatus(c.get()) == CONNECTION_OK)
            break;
        const QString estado = c ? estadoDaFalha(c.get()) : QString();
        const bool cheio = estado == QStringLiteral("53300");
        const bool iniciando = estado == QStringLiteral("57P03");
        if ((!cheio && !iniciando) || relogio.elapsed() >= limiteMs) {
            FalhaConexao falha = FalhaConexao::NaoAlcancado;
            QString detalhe;
            if (c) {
                // libpq's text names host and user, never the password.
                detalhe = textoServidor(PQerrorMessage(c.get()));
                qWarning("norvelta: servidor: %s", PQerrorMessage(c.get()));
                if (PQconnectionNeedsPassword(c.get()))
                    falha = FalhaConexao::SemSenha;
                else if (PQconnectionUsedPassword(c.get()) && !iniciando)
                    falha = FalhaConexao::Recusado;
            }
            if (cheio)
                throw ErroBanco(TipoErroBanco::Ocupado,
                                QStringLiteral("O servidor de banco de dados ") +
                                    DescricaoServidor(s.conexao) +
                                    QStringLiteral(" atingiu o limite de conexões.\r\nAguarde "
                                                   "alguns instantes e tente novamente; se "
                                                   "persistir, peça ao administrador do servidor "
                                                   "que aumente max_connections."),
                                detalhe);
            throw erroSemConexao(s.conexao, falha, detalhe);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(
            {20 + 20 * qint64(std::min(tentativa, 12)) + QRandomGenerator::global()->bounded(20),
             limiteMs - relogio.elapsed() + 1})));
        RedesenharDuranteEspera();
    }
    PQsetNoticeProcessor(c.get(), &registrarAviso, nullptr);
    if (!esquema.isEmpty()) {
        // A database without the schema is a missing database, as a missing file is.
        const QByteArray nome = esquema.toLatin1();
        const char* valor = nome.constData();
        const Prazo prazo;
        Resultado existe;
        try {
            if (!PQsendQueryParams(c.get(), "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1,
                                   nullptr, &valor, nullptr, nullptr, 0))
                perder(c.get(), false, prazo);
            existe = receber(c.get(), prazo);
        } catch (const Perdida& p) {
            throw erroSemConexao(s.conexao, FalhaConexao::NaoAlcancado, p.detalhe);
        }
        if (PQresultStatus(existe.get()) != PGRES_TUPLES_OK)
            throw erroDoServidor(c.get(), existe.get(), s.conexao);
        if (PQntuples(existe.get()) == 0)
            throw ErroBanco(TipoErroBanco::SemServidor,
                            QStringLiteral("O banco do servidor ") + DescricaoServidor(s.conexao) +
                                QStringLiteral(" não contém as tabelas do Norvelta (esquema ") +
                                esquema +
                                QStringLiteral(").\r\nCrie-as com \"norvelta-admin criar-base "
                                               "--servidor\"."));
    }
    return c;
}

} // namespace ServidorPg
