#include "modColunasBusca.h"

#include "modDados.h"
#include "modEsquema.h"
#include "modSistema.h"
#include "servidor/modBaseServidor.h"

namespace
{

const IndiceEsquema& indiceConsulta()
{
    for (const IndiceEsquema& i : TabelasClientes().front().indices)
        if (i.nome == QStringLiteral("idxClientesConsulta"))
            return i;
    // The schema's first table must keep an index of exactly this name: running past the loop is
    // undefined behaviour, not an error.
    Q_UNREACHABLE();
}

} // namespace

bool AtualizarColunasBusca()
{
    const IndiceEsquema& consulta = indiceConsulta();
    // Databases made before a folded column existed get it; a city column just added is
    // filled once here, and rows that other tools write later are matched on strCidade.
    QStringList existentes;
    for (RecordSet c = AbrirRegistros(QStringLiteral("PRAGMA table_info(Clientes)"), BancoClientes);
         !c.Eof(); c.MoveNext())
        existentes << c.Campo(QStringLiteral("name")).toString();
    bool cidadeNova = false;
    for (const char* coluna : {"strNomeOrdem", "strCidadeBusca"}) {
        if (existentes.contains(QLatin1String(coluna)))
            continue;
        // Commits by itself before the list below runs, because the Update there already reads the
        // new column.
        ExecutarComando(
            QStringLiteral("Alter table Clientes add column %1 TEXT").arg(QLatin1String(coluna)),
            BancoClientes);
        cidadeNova = cidadeNova || QLatin1String(coluna) == QLatin1String("strCidadeBusca");
    }
    // The query's covering index of an earlier version lacks the folded city: remade.
    QStringList noIndice;
    for (RecordSet c = AbrirRegistros(QStringLiteral("PRAGMA index_info(idxClientesConsulta)"),
                                      BancoClientes);
         !c.Eof(); c.MoveNext())
        noIndice << c.Campo(QStringLiteral("name")).toString();
    QList<Comando> comandos;
    if (cidadeNova)
        comandos << Comando{QStringLiteral("Update Clientes set strCidadeBusca = dobrar(strCidade) "
                                           "where strCidadeBusca is null"),
                            {}};
    if (!noIndice.isEmpty() && noIndice != consulta.colunas)
        comandos << Comando{QStringLiteral("Drop index idxClientesConsulta"), {}};
    if (noIndice != consulta.colunas)
        comandos << Comando{DdlIndice(consulta, QStringLiteral("Clientes"), false, true), {}};
    if (comandos.isEmpty())
        return false;
    ExecutarTransacao(comandos, BancoClientes);
    return true;
}

QString ScriptColunasBuscaServidor()
{
    // The index is dropped and built after the UPDATE, so the filled rows enter it in one pass.
    return QStringLiteral(
               "ALTER TABLE clientes.Clientes ADD COLUMN IF NOT EXISTS strCidadeBusca text "
               "COLLATE \"C\";\n"
               "UPDATE clientes.Clientes SET strCidadeBusca = public.dobrar(strCidade) "
               "WHERE strCidadeBusca IS NULL;\n"
               "DROP INDEX IF EXISTS clientes.idxClientesCidadeTrgm;\n"
               "CREATE INDEX idxClientesCidadeTrgm ON clientes.Clientes "
               "USING gin (strCidadeBusca public.gin_trgm_ops);\n") +
           FuncaoCompletarBusca();
}
