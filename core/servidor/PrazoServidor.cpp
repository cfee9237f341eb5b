#include "servidor/PrazoServidor.h"

#include "modSistema.h"
#include "servidor/ErroServidor.h"

#include <QElapsedTimer>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <poll.h>
#include <thread>

namespace ServidorPg
{

namespace
{

// How long a cancel request to a silent server is waited for before it is left to itself.
constexpr int EsperaCancelamentoMs = 1000;

// Asks the server to stop the statement of a connection about to be dropped, so that it
// does not run on once the server answers again. The request waits for the server's
// answer, which a frozen server never gives: it is waited for a moment, then left to run
// on by itself.
void cancelar(PGconn* c)
{
    PGcancel* pedido = PQgetCancel(c);
    if (!pedido)
        return;
    auto feito = std::make_shared<std::promise<void>>();
    std::future<void> espera = feito->get_future();
    std::thread([pedido, feito] {
        char erro[256];
        if (!PQcancel(pedido, erro, int(sizeof erro)))
            qWarning("norvelta: servidor: cancelamento: %s", erro);
        PQfreeCancel(pedido);
        feito->set_value();
    }).detach();
    espera.wait_for(std::chrono::milliseconds(EsperaCancelamentoMs));
}

} // namespace

[[noreturn]] void perder(PGconn* c, bool silencio, const Prazo& prazo)
{
    Perdida p;
    p.silencio = silencio;
    if (silencio) {
        p.detalhe = QStringLiteral("sem resposta do servidor em %1 ms").arg(prazo.totalMs());
        qWarning("norvelta: servidor: %s", qPrintable(p.detalhe));
        cancelar(c);
    } else {
        p.detalhe = textoServidor(PQerrorMessage(c));
        qWarning("norvelta: servidor: conexão perdida: %s", qPrintable(p.detalhe));
    }
    throw p;
}

namespace
{

// Sends what libpq still holds and waits until the reply of the statement in progress is
// in, the windows painted meanwhile. A broken connection returns at once (its results
// then say so); a server silent past the deadline is given up.
void aguardar(PGconn* c, const Prazo& prazo)
{
    QElapsedTimer redesenho;
    redesenho.start();
    for (;;) {
        if (PQstatus(c) != CONNECTION_OK)
            return;
        const int pendente = PQflush(c);
        if (pendente < 0)
            return;
        if (pendente == 0 && !PQisBusy(c))
            return;
        const qint64 resta = prazo.restanteMs();
        if (resta <= 0)
            perder(c, true, prazo);
        pollfd f{PQsocket(c), short(POLLIN | (pendente ? POLLOUT : 0)), 0};
        if (f.fd < 0)
            return;
        const int n = poll(&f, 1, int(std::min<qint64>(resta, 100)));
        if (n < 0 && errno != EINTR)
            perder(c, false, prazo);
        if (redesenho.elapsed() >= 100) {
            RedesenharDuranteEspera();
            redesenho.start();
        }
        if (n > 0 && (f.revents & (POLLIN | POLLERR | POLLHUP)) && !PQconsumeInput(c))
            return;
    }
}

} // namespace

bool falhou(const PGresult* r)
{
    const ExecStatusType st = PQresultStatus(r);
    return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_PIPELINE_SYNC;
}

Resultado receber(PGconn* c, const Prazo& prazo)
{
    Resultado escolhido;
    for (;;) {
        aguardar(c, prazo);
        Resultado r(PQgetResult(c));
        if (!r)
            break;
        const bool sincronia = PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC;
        if (!escolhido || !falhou(escolhido.get()))
            escolhido = std::move(r);
        if (sincronia)
            break;
    }
    return escolhido;
}

bool sessaoTerminada(PGconn* c, const PGresult* r)
{
    if (PQstatus(c) != CONNECTION_OK)
        return true;
    const char* campo = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray estado = campo ? QByteArray(campo) : QByteArray();
    return estado == "57P01" || estado == "57P02" || estado == "57P03";
}

} // namespace ServidorPg
