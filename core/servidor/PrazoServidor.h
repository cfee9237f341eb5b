#pragma once
// Internal to the server's connection (core/servidor only): the deadline of one call, the
// wait for the server's answer in short steps with the windows painted, and the cancel of
// a statement left behind by a server that fell silent.

#include "modConfig.h"
#include "servidor/Libpq.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <memory>

namespace ServidorPg
{

struct ApagarConexao {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ApagarResultado {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Conn = std::unique_ptr<PGconn, ApagarConexao>;
using Resultado = std::unique_ptr<PGresult, ApagarResultado>;

// What a call may take beyond EsperaBancoSegundos before this side gives the server up:
// the server's own statement timeout answers first whenever it is answering at all.
constexpr int MargemSegundos = 3;

// The deadline of one call on the server, whatever the server does or does not answer,
// and the wait for a busy database (EsperaBancoSegundos) it was made from.
class Prazo
{
public:
    Prazo() : Prazo(EsperaBancoSegundos()) {}
    explicit Prazo(int espera)
        : m_espera(espera), m_ms(qint64(std::max(1, espera) + MargemSegundos) * 1000)
    {
        m_relogio.start();
    }
    static Prazo EmMs(qint64 ms)
    {
        Prazo p(0);
        p.m_ms = ms;
        return p;
    }
    qint64 restanteMs() const { return m_ms - m_relogio.elapsed(); }
    qint64 totalMs() const { return m_ms; }
    int espera() const { return m_espera; }

private:
    int m_espera;
    qint64 m_ms;
    QElapsedTimer m_relogio;
};

// Thrown inside the server's connection when the connection broke, or the server stayed
// silent past the deadline, while a call was on its way; the connection is no longer
// usable. Only the caller knows whether a commit may have reached the server
// (talvezGravado).
struct Perdida {
    bool silencio = false;
    bool talvezGravado = false;
    QString detalhe;
};

[[noreturn]] void perder(PGconn* c, bool silencio, const Prazo& prazo);
bool falhou(const PGresult* r);
// The results of the statement sent (of each statement of a script) up to its end: the
// first failure, otherwise the last result. In a pipeline, one statement's or the sync's.
Resultado receber(PGconn* c, const Prazo& prazo);
// A statement's result that means the session is gone: the connection broke, or the
// server ends the session (shut down, restarted, its process killed).
bool sessaoTerminada(PGconn* c, const PGresult* r);

} // namespace ServidorPg
