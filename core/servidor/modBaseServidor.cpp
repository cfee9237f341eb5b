/*
 * Builds the SQL that creates the server's database and runs it. ScriptBaseServidor joins a guard
 * against existing schemas, the fixed text above the tables, the tables generated from the schema
 * description and the trigger function from FuncaoCompletarBusca. The order matters: extensions
 * and the folding function come first, then tables, indexes and the trigger function, and last the
 * trigger that calls it.
 */
#include "servidor/modBaseServidor.h"

#include "modEsquema.h"
#include "servidor/modPapeis.h"

namespace
{

// What only the server has: the folding function, the trigram indexes and the trigger
// that fills the folded name. The tables come from the schema description (%1).
const char* const EsquemaServidor = R"SQL(
CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA public;
CREATE EXTENSION IF NOT EXISTS pg_trgm WITH SCHEMA public;

-- The folded form of a text (lower case, no accents), as the programs fold it.
CREATE OR REPLACE FUNCTION public.dobrar(text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT lower(replace(replace(replace(translate($1,
    'ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝàáâãäåçèéêëìíîïðñòóôõöøùúûüýÿ',
    'aaaaaaceeeeiiiidnoooooouuuuyaaaaaaceeeeiiiidnoooooouuuuyy'),
    'ß', 'ss'), 'Æ', 'ae'), 'æ', 'ae'))
$$;

%1
-- "Contains" on the name reads the folded name through this index.
CREATE INDEX idxClientesNomeTrgm ON clientes.Clientes
  USING gin (strNomeOrdem public.gin_trgm_ops);
-- "Contains" on the city reads the folded city through this one.
CREATE INDEX idxClientesCidadeTrgm ON clientes.Clientes
  USING gin (strCidadeBusca public.gin_trgm_ops);

%2CREATE TRIGGER trgClientesNomeOrdem BEFORE INSERT OR UPDATE ON clientes.Clientes
  FOR EACH ROW EXECUTE FUNCTION clientes.completar_nome_ordem();
)SQL";

} // namespace

// Both texts go into a single arg call, which replaces %1 and %2 in one pass; with two chained
// calls, a percent mark and digit inside the generated tables could be taken for a placeholder.
QString ScriptBaseServidor()
{
    // The check and the creation share one transaction: a schema made in between by
    // another creator makes CREATE SCHEMA fail, and nothing is left.
    return QStringLiteral(
               "DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_namespace WHERE nspname IN "
               "('config', 'clientes')) THEN RAISE EXCEPTION USING MESSAGE = "
               "'O banco do servidor já contém as tabelas do Norvelta e não será substituído.'; "
               "END IF; END $$;\n") +
           QString::fromUtf8(EsquemaServidor)
               .arg(DdlServidor(TabelasSistema()) + u'\n' + DdlServidor(TabelasClientes()),
                    FuncaoCompletarBusca());
}

// An update that moves strCidade from Santos to São Paulo and leaves strCidadeBusca alone gets
// "sao paulo"; a folded text the writer changed itself is kept. CREATE OR REPLACE lets the text
// run again over an existing function.
QString FuncaoCompletarBusca()
{
    return QStringLiteral(
        R"SQL(-- A writer that leaves a folded text out (or changes only the name or the city)
-- still gets it, so that the searches never miss a row.
CREATE OR REPLACE FUNCTION clientes.completar_nome_ordem() RETURNS trigger
  LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.strNomeOrdem IS NULL THEN
    NEW.strNomeOrdem := public.dobrar(NEW.strNome);
  ELSIF TG_OP = 'UPDATE' THEN
    IF NEW.strNome IS DISTINCT FROM OLD.strNome
       AND NEW.strNomeOrdem IS NOT DISTINCT FROM OLD.strNomeOrdem THEN
      NEW.strNomeOrdem := public.dobrar(NEW.strNome);
    END IF;
  END IF;
  IF NEW.strCidadeBusca IS NULL THEN
    NEW.strCidadeBusca := public.dobrar(NEW.strCidade);
  ELSIF TG_OP = 'UPDATE' THEN
    IF NEW.strCidade IS DISTINCT FROM OLD.strCidade
       AND NEW.strCidadeBusca IS NOT DISTINCT FROM OLD.strCidadeBusca THEN
      NEW.strCidadeBusca := public.dobrar(NEW.strCidade);
    END IF;
  END IF;
  RETURN NEW;
END
$$;
)SQL");
}

void CriarBaseServidor(const ServidorBanco& servidor)
{
    // The base goes first, so the roles script runs when the schemas and tables are already there.
    Servidor::ExecutarScript(servidor, ScriptBaseServidor() + u'\n' + ScriptPapeisServidor());
}
