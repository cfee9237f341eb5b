#pragma once
// Internal to the transfer (core/servidor only): the server's side, one connection of its
// own, rows read one at a time and written through COPY, values handed on as in a file.

#include "servidor/ConexaoServidor.h"
#include "servidor/Libpq.h"
#include "servidor/TransferenciaLinha.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace Transferencia
{

struct ApagarResultado {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Resultado = std::unique_ptr<PGresult, ApagarResultado>;

class ConexaoPg
{
public:
    explicit ConexaoPg(const ServidorBanco& s);
    ~ConexaoPg();
    ConexaoPg(const ConexaoPg&) = delete;
    ConexaoPg& operator=(const ConexaoPg&) = delete;

    PGconn* c() const { return m_c; }

    [[noreturn]] void falhar(const PGresult* r, const QString& contexto) const;
    Resultado executar(const QString& sql, const QList<QByteArray>& parametros = {},
                       const QString& contexto = QString());
    // Several statements without parameters (the creation script).
    void script(const QString& sql);
    QString textoFalha() const;

private:
    QString m_conexao;
    PGconn* m_c;
};

bool esquemaExiste(ConexaoPg& pg, const QString& esquema);
void exigirEsquemas(ConexaoPg& pg, const ServidorBanco& s, const QStringList& esquemas);
// Whether the role in use owns (or is a member of the owner of) `tabela`.
bool donoDaTabela(ConexaoPg& pg, const QString& tabela);
// The server's tables as they stand on its disk (what new files take, near enough) must
// fit in the free space of `diretorio`; checked before anything is written.
void exigirEspacoServidor(ConexaoPg& pg, const QString& diretorio);

Colunas colunasServidor(ConexaoPg& pg, const DefTabela& t);
void lerServidor(ConexaoPg& pg, const QString& sql, const AoLer& aoLer);
QString selecaoServidor(const DefTabela& t, const Colunas& c);
qint64 contadorServidor(ConexaoPg& pg, const DefTabela& t);
// The counter goes on after the highest number and after the source's own counter, so
// that no number of a deleted row comes back.
void ajustarContadorServidor(ConexaoPg& pg, const DefTabela& t, qint64 contadorOrigem);

// Rows into a server table through COPY, in the text format. Left unfinished, the copy
// is ended as failed and the server keeps none of its rows.
class CopiaServidor
{
public:
    CopiaServidor(ConexaoPg& pg, const DefTabela& t, const Colunas& colunas);
    ~CopiaServidor();
    CopiaServidor(const CopiaServidor&) = delete;
    CopiaServidor& operator=(const CopiaServidor&) = delete;

    void linha(const Linha& l);
    void concluir();

private:
    QString recusa() const;
    void escapar(const char* p, qsizetype n);
    void enviar();

    ConexaoPg& m_pg;
    const DefTabela& m_t;
    Colunas m_colunas;
    std::string m_buffer;
    bool m_aberta = false;
};

} // namespace Transferencia
