/*
 * Gives the users of config.usuarios roles of the PostgreSQL server and turns the rights in
 * config.acessos into grants on the customers' tables. The SQL texts do the work: triggers on both
 * tables run with their owner's rights and call ajustar_papel for password and login,
 * aplicar_direitos for the grants. The C++ functions assemble these texts for a new or an existing
 * installation and prepare the passwords sent to them. Inside a SECURITY DEFINER function
 * CURRENT_USER is the owner, so the caller is recognised by SESSION_USER. A password arrives in
 * strsenha as a verifier, and the trigger clears it before the row is stored.
 */
#include "servidor/modPapeis.h"

#include "modDados.h"
#include "modSistema.h"

namespace
{

// Every function fixes its search path, so that no object a user can create comes
// before the suite's own; those that act for a user (SECURITY DEFINER) are the triggers
// of the system tables and the narrow reads of the login and the record window.
const char* const FuncoesDireitos = R"SQL(
-- Every grant a user's role may hold on the customers' tables, before new ones or its end.
CREATE OR REPLACE FUNCTION config.revogar_direitos(p_papel text) RETURNS void
  LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
  EXECUTE pg_catalog.format('REVOKE ALL ON clientes.clientes, clientes.importacoes, '
    'clientes.importacoesclientes FROM %I', p_papel);
  EXECUTE pg_catalog.format('REVOKE ALL ON SEQUENCE %s, %s FROM %I',
    pg_catalog.pg_get_serial_sequence('clientes.clientes', 'intid'),
    pg_catalog.pg_get_serial_sequence('clientes.importacoes', 'intid'), p_papel);
END $f$;

-- The rights on the customers' module as the server's grants: "Ler" reads, "Novo" adds,
-- "Alterar" changes and deletes. The administrator has them all through his group.
CREATE OR REPLACE FUNCTION config.aplicar_direitos(p_id integer) RETURNS void
  LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
  v_papel text := config.papel_usuario(p_id);
  v_seq text := pg_catalog.pg_get_serial_sequence('clientes.clientes', 'intid');
  v_seq_imp text := pg_catalog.pg_get_serial_sequence('clientes.importacoes', 'intid');
  v record;
BEGIN
  IF p_id = 1 OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = v_papel) THEN
    RETURN;
  END IF;
  PERFORM config.revogar_direitos(v_papel);
  SELECT a.blnnovo <> 0 AS novo, a.blnler <> 0 AS ler, a.blnalterar <> 0 AS alterar INTO v
    FROM config.acessos a JOIN config.modulos m ON m.intid = a.intidmodulo
    WHERE a.intidusuario = p_id AND pg_catalog.lower(m.strmodulo::text) = 'clientes';
  IF NOT FOUND THEN
    RETURN;
  END IF;
  IF v.ler THEN
    EXECUTE pg_catalog.format('GRANT SELECT ON clientes.clientes TO %I', v_papel);
  END IF;
  IF v.ler OR v.novo THEN
    EXECUTE pg_catalog.format('GRANT SELECT ON clientes.importacoes, '
      'clientes.importacoesclientes TO %I', v_papel);
  END IF;
  -- An import is a "Novo" that records itself; undoing one marks it and drops its list.
  IF v.novo THEN
    EXECUTE pg_catalog.format('GRANT INSERT ON clientes.clientes TO %I', v_papel);
    EXECUTE pg_catalog.format('GRANT USAGE ON SEQUENCE %s TO %I', v_seq, v_papel);
    EXECUTE pg_catalog.format('GRANT INSERT, UPDATE (datdesfeita) ON clientes.importacoes '
      'TO %I', v_papel);
    EXECUTE pg_catalog.format('GRANT INSERT, DELETE ON clientes.importacoesclientes TO %I',
      v_papel);
    EXECUTE pg_catalog.format('GRANT USAGE ON SEQUENCE %s TO %I', v_seq_imp, v_papel);
  END IF;
  IF v.alterar THEN
    EXECUTE pg_catalog.format('GRANT UPDATE, DELETE ON clientes.clientes TO %I', v_papel);
  END IF;
END $f$;

-- A customer row's digest as the import recorded it: every value of the record as the
-- suite reads it back, each as its length in UTF-8 bytes, ':' and the bytes, or 'N;' for
-- none; SHA-256, in base64.
CREATE OR REPLACE FUNCTION clientes.resumo_valor(v text) RETURNS text
  LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $f$
  SELECT CASE WHEN v IS NULL THEN 'N;'
    ELSE pg_catalog.octet_length(pg_catalog.convert_to(v, 'UTF8'))::text || ':' || v END $f$;

CREATE OR REPLACE FUNCTION clientes.resumo_cliente(c clientes.clientes) RETURNS text
  LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $f$
  SELECT pg_catalog.encode(pg_catalog.sha256(pg_catalog.convert_to(pg_catalog.concat(
    clientes.resumo_valor(CASE WHEN COALESCE(c.blnativo, 0) <> 0 THEN 'true' ELSE 'false' END),
    clientes.resumo_valor(NULLIF(c.strcodigo::text, '')),
    clientes.resumo_valor(CASE WHEN COALESCE(c.blnempresa, 0) <> 0 THEN 'true' ELSE 'false' END),
    clientes.resumo_valor(COALESCE(c.strnome::text, '')),
    -- A date the suite would not read back counts as none: stricter, never looser.
    clientes.resumo_valor(CASE WHEN pg_catalog.substr(c.datnascimento::text, 1, 10)
      OPERATOR(pg_catalog.~) '^[0-9]{4}-[0-9]{2}-[0-9]{2}$'
      THEN pg_catalog.substr(c.datnascimento::text, 1, 10) END),
    clientes.resumo_valor(COALESCE(c.strtipo::text, '')),
    clientes.resumo_valor(COALESCE(c.strcnpjcpf::text, '')),
    clientes.resumo_valor(NULLIF(c.strierg::text, '')),
    clientes.resumo_valor(NULLIF(c.strdocs::text, '')),
    clientes.resumo_valor(COALESCE(c.strendereco::text, '')),
    clientes.resumo_valor(NULLIF(c.strbairro::text, '')),
    clientes.resumo_valor(COALESCE(c.strcidade::text, '')),
    clientes.resumo_valor(COALESCE(c.strestado::text, '')),
    clientes.resumo_valor(NULLIF(c.strcep::text, '')),
    clientes.resumo_valor(NULLIF(c.strtelefones::text, '')),
    clientes.resumo_valor(NULLIF(c.strcontato::text, '')),
    clientes.resumo_valor(NULLIF(c.stremail::text, '')),
    clientes.resumo_valor(NULLIF(c.strsite::text, '')),
    clientes.resumo_valor(NULLIF(c.strbanco::text, '')),
    clientes.resumo_valor(NULLIF(c.stragencia::text, '')),
    clientes.resumo_valor(NULLIF(c.strconta::text, '')),
    clientes.resumo_valor(NULLIF(c.strextras::text, ''))), 'UTF8')), 'base64') $f$;

-- An import lists only rows its own transaction wrote, into an import of the user who
-- makes it: the undo below deletes what the list holds.
CREATE OR REPLACE FUNCTION clientes.trg_importacoes_clientes() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
  IF pg_catalog.has_table_privilege(SESSION_USER, 'clientes.clientes', 'DELETE') THEN
    RETURN NEW;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM clientes.importacoes i WHERE i.intid = NEW.intidimportacao
                   AND i.datdesfeita IS NULL
                   AND config.papel_usuario(i.intidusuario) = SESSION_USER::text)
     OR NOT EXISTS (SELECT 1 FROM clientes.clientes c WHERE c.intid = NEW.intidcliente
                      AND c.xmin = pg_catalog.pg_current_xact_id()::xid) THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = 'Uma importação só registra os cadastros que ela mesma gravou.';
  END IF;
  RETURN NEW;
END $f$;

-- The number of rows of an import, counted by the server: a user records his own
-- import's end without the right to rewrite the record.
CREATE OR REPLACE FUNCTION clientes.concluir_importacao(p_importacao integer) RETURNS bigint
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
  v_linhas bigint;
BEGIN
  SELECT pg_catalog.count(*) INTO v_linhas FROM clientes.importacoesclientes l
    WHERE l.intidimportacao = p_importacao;
  UPDATE clientes.importacoes i SET intlinhas = v_linhas
    WHERE i.intid = p_importacao AND i.datdesfeita IS NULL
      AND (config.papel_usuario(i.intidusuario) = SESSION_USER::text
           OR pg_catalog.has_table_privilege(SESSION_USER, 'clientes.clientes', 'DELETE'));
  RETURN v_linhas;
END $f$;

-- The undo of an import for a user who may add customers but not delete them: only his
-- own import, only while every row it wrote still holds it (the digests, compared here
-- under row locks). Says what it did instead of raising, so the suite words the refusal.
CREATE OR REPLACE FUNCTION clientes.desfazer_importacao(p_importacao integer,
    OUT situacao text, OUT total bigint, OUT mudados bigint, OUT removidos bigint)
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
  v_autor integer;
  v_desfeita text;
BEGIN
  total := 0; mudados := 0; removidos := 0;
  SELECT i.intidusuario, i.datdesfeita INTO v_autor, v_desfeita
    FROM clientes.importacoes i WHERE i.intid = p_importacao FOR UPDATE;
  IF NOT FOUND THEN
    situacao := 'ausente';
    RETURN;
  END IF;
  IF NOT pg_catalog.has_table_privilege(SESSION_USER, 'clientes.clientes', 'DELETE') AND
     (config.papel_usuario(v_autor) <> SESSION_USER::text OR
      NOT pg_catalog.has_table_privilege(SESSION_USER, 'clientes.clientes', 'INSERT')) THEN
    situacao := 'alheia';
    RETURN;
  END IF;
  IF v_desfeita IS NOT NULL THEN
    situacao := 'desfeita';
    RETURN;
  END IF;
  PERFORM 1 FROM clientes.clientes c WHERE c.intid IN
    (SELECT l.intidcliente FROM clientes.importacoesclientes l
     WHERE l.intidimportacao = p_importacao) ORDER BY c.intid FOR UPDATE OF c;
  SELECT pg_catalog.count(*),
         pg_catalog.count(*) FILTER (WHERE c.intid IS NULL OR
                                            clientes.resumo_cliente(c) <> l.strresumo::text)
    INTO total, mudados
    FROM clientes.importacoesclientes l LEFT JOIN clientes.clientes c ON c.intid = l.intidcliente
    WHERE l.intidimportacao = p_importacao;
  IF mudados > 0 THEN
    situacao := 'alterada';
    RETURN;
  END IF;
  DELETE FROM clientes.clientes c USING clientes.importacoesclientes l
    WHERE l.intidimportacao = p_importacao AND c.intid = l.intidcliente;
  GET DIAGNOSTICS removidos = ROW_COUNT;
  DELETE FROM clientes.importacoesclientes l WHERE l.intidimportacao = p_importacao;
  UPDATE clientes.importacoes SET datdesfeita =
    pg_catalog.to_char(LOCALTIMESTAMP, 'YYYY-MM-DD"T"HH24:MI:SS')
    WHERE intid = p_importacao;
  situacao := 'feita';
END $f$;

CREATE OR REPLACE FUNCTION config.trg_usuarios_excluir() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
  v_papel text := config.papel_usuario(OLD.intid);
BEGIN
  IF OLD.intid = 1 THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'O Administrador não pode ser excluído.';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = v_papel) THEN
    PERFORM config.revogar_direitos(v_papel);
    EXECUTE pg_catalog.format('DROP ROLE %I', v_papel);
  END IF;
  DELETE FROM config.papeis WHERE intidusuario = OLD.intid;
  RETURN OLD;
END $f$;

)SQL";

// Runs after FuncoesDireitos, whose functions it names, and needs prefixo_papeis and the two
// groups. It can run again on the same database: the owner, the revokes and the grants repeat with
// the same result, and the trigger is created only when pg_trigger lacks it, searched in lower
// case because the server folds the unquoted name. PostgreSQL lets PUBLIC execute a new function,
// so the REVOKE has to follow the creation. Of the functions revoked here, the users' group gets
// back concluir_importacao and desfazer_importacao, which compare SESSION_USER with the import's
// author themselves.
const char* const DonoImportacoes = R"SQL(
-- The owner of the customers' tables is the administrator's group.
DO $$
BEGIN
  EXECUTE pg_catalog.format('ALTER TABLE clientes.importacoes OWNER TO %I',
    config.prefixo_papeis() || '_admin');
  EXECUTE pg_catalog.format('ALTER TABLE clientes.importacoesclientes OWNER TO %I',
    config.prefixo_papeis() || '_admin');
END $$;
REVOKE ALL ON FUNCTION config.revogar_direitos(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION clientes.resumo_valor(text), clientes.resumo_cliente(clientes.clientes),
  clientes.trg_importacoes_clientes(), clientes.concluir_importacao(integer),
  clientes.desfazer_importacao(integer) FROM PUBLIC;
DO $$
BEGIN
  EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION clientes.concluir_importacao(integer), '
    'clientes.desfazer_importacao(integer) TO %I', config.prefixo_papeis() || '_usuarios');
END $$;
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger t
                 WHERE t.tgname = 'trgimportacoesclientes'
                   AND t.tgrelid = 'clientes.importacoesclientes'::pg_catalog.regclass) THEN
    CREATE TRIGGER trgImportacoesClientes BEFORE INSERT ON clientes.importacoesclientes
      FOR EACH ROW EXECUTE FUNCTION clientes.trg_importacoes_clientes();
  END IF;
END $$;
)SQL";

// Roles belong to the whole server, not to one database, so their names carry the database's OID:
// with OID 16384 the groups are nv16384_usuarios and nv16384_admin, and user 7 is nv16384_u7. The
// order counts. The groups come before the roles that join them; strsenha is emptied before the
// constraint that demands NULL; the schema clientes changes owner before its tables, since a
// table's new owner needs CREATE on the schema. The last three triggers come at the end, so rows
// already there get their roles and grants from the two SELECTs.
const char* const ScriptPapeis = R"SQL(
DO $$
DECLARE
  p text := 'nv' || (SELECT d.oid::text FROM pg_catalog.pg_database d
                     WHERE d.datname = pg_catalog.current_database());
BEGIN
  IF NOT (SELECT r.rolcreaterole OR r.rolsuper FROM pg_catalog.pg_roles r
          WHERE r.rolname = CURRENT_USER) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE =
      'O usuário ' || CURRENT_USER || ' do servidor precisa do atributo CREATEROLE para criar '
      'os usuários do Norvelta (ALTER ROLE ' || CURRENT_USER || ' CREATEROLE).';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname LIKE p || '\_%') THEN
    RAISE EXCEPTION USING ERRCODE = '42710', MESSAGE =
      'O servidor já tem usuários do Norvelta para este banco (' || p || '_*).';
  END IF;
  EXECUTE pg_catalog.format('CREATE FUNCTION config.prefixo_papeis() RETURNS text '
    'LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS %L',
    'SELECT ' || pg_catalog.quote_literal(p));
  EXECUTE pg_catalog.format('CREATE ROLE %I NOLOGIN', p || '_usuarios');
  EXECUTE pg_catalog.format('CREATE ROLE %I NOLOGIN IN ROLE %I', p || '_admin', p || '_usuarios');
  EXECUTE pg_catalog.format('CREATE ROLE %I LOGIN', p || '_entrada');
  -- The owner hands the customer tables to the administrator and keeps reaching them.
  EXECUTE pg_catalog.format('GRANT %I TO CURRENT_USER', p || '_admin');
END $$;

-- Whether a user's role has a password: the server keeps the password, readable by
-- nobody but itself.
CREATE TABLE config.papeis (
  intidusuario integer PRIMARY KEY,
  blnsenha boolean NOT NULL DEFAULT false
);

CREATE FUNCTION config.papel_usuario(integer) RETURNS text
  LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
  AS $f$ SELECT config.prefixo_papeis() || '_u' || $1::text $f$;

CREATE FUNCTION config.usuarios_entrada() RETURNS TABLE (intid integer, strnome text)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $f$ SELECT u.intid, u.strnome::text FROM config.usuarios u WHERE u.blnativo = 1 $f$;

-- A password arrives as the server stores it, never as typed.
CREATE FUNCTION config.conferir_verificador(text) RETURNS void
  LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
  IF $1 !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE =
      'A senha deve chegar ao servidor cifrada (SCRAM-SHA-256). Nada foi gravado.';
  END IF;
END $f$;

-- A user's role as its row says: made when missing; a password set ('SCRAM-SHA-256$...'),
-- removed ('') or kept (NULL); it logs in only when active and with a password.
CREATE FUNCTION config.ajustar_papel(p_id integer, p_ativo boolean, p_senha text) RETURNS void
  LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
  v_papel text := config.papel_usuario(p_id);
  v_senha boolean;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = v_papel) THEN
    EXECUTE pg_catalog.format('CREATE ROLE %I NOLOGIN IN ROLE %I', v_papel,
      config.prefixo_papeis() || CASE WHEN p_id = 1 THEN '_admin' ELSE '_usuarios' END);
  END IF;
  INSERT INTO config.papeis (intidusuario) VALUES (p_id) ON CONFLICT DO NOTHING;
  IF p_senha = '' THEN
    EXECUTE pg_catalog.format('ALTER ROLE %I PASSWORD NULL', v_papel);
    UPDATE config.papeis SET blnsenha = false WHERE intidusuario = p_id;
  ELSIF p_senha IS NOT NULL THEN
    PERFORM config.conferir_verificador(p_senha);
    EXECUTE pg_catalog.format('ALTER ROLE %I PASSWORD %L', v_papel, p_senha);
    UPDATE config.papeis SET blnsenha = true WHERE intidusuario = p_id;
  END IF;
  SELECT s.blnsenha INTO v_senha FROM config.papeis s WHERE s.intidusuario = p_id;
  EXECUTE pg_catalog.format('ALTER ROLE %I %s', v_papel,
    CASE WHEN (p_ativo OR p_id = 1) AND v_senha THEN 'LOGIN' ELSE 'NOLOGIN' END);
END $f$;

%FUNCOES%
CREATE FUNCTION config.trg_usuarios_gravar() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
  v_senha text := NEW.strsenha;
BEGIN
  -- A new code renames the role, which keeps its password and grants.
  IF TG_OP = 'UPDATE' AND NEW.intid <> OLD.intid THEN
    IF OLD.intid = 1 OR NEW.intid = 1 THEN
      RAISE EXCEPTION USING ERRCODE = '23514',
        MESSAGE = 'O código do Administrador não pode ser trocado.';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
               WHERE r.rolname = config.papel_usuario(OLD.intid)) THEN
      EXECUTE pg_catalog.format('ALTER ROLE %I RENAME TO %I', config.papel_usuario(OLD.intid),
        config.papel_usuario(NEW.intid));
    END IF;
    UPDATE config.papeis SET intidusuario = NEW.intid WHERE intidusuario = OLD.intid;
  END IF;
  NEW.strsenha := NULL;
  IF TG_OP = 'UPDATE' AND v_senha IS NULL AND NEW.blnativo = OLD.blnativo THEN
    RETURN NEW;
  END IF;
  PERFORM config.ajustar_papel(NEW.intid, NEW.blnativo <> 0, v_senha);
  RETURN NEW;
END $f$;

CREATE FUNCTION config.trg_acessos() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    PERFORM config.aplicar_direitos(OLD.intidusuario);
  END IF;
  IF TG_OP <> 'DELETE' THEN
    PERFORM config.aplicar_direitos(NEW.intidusuario);
  END IF;
  RETURN NULL;
END $f$;

-- The login window's role gets its password from norvelta-admin, as a verifier.
CREATE FUNCTION config.definir_senha_entrada(text) RETURNS void
  LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
  PERFORM config.conferir_verificador($1);
  EXECUTE pg_catalog.format('ALTER ROLE %I PASSWORD %L', config.prefixo_papeis() || '_entrada', $1);
END $f$;

-- The record window's checks for a user who may add customers without reading them.
CREATE FUNCTION clientes.nome_com_codigo(p_codigo text, p_exceto integer) RETURNS text
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
  SELECT c.strnome::text FROM clientes.clientes c
  WHERE c.blnativo = 1 AND c.strcodigo OPERATOR(public.=) p_codigo::public.citext
    AND c.intid <> p_exceto
  ORDER BY c.intid LIMIT 1 $f$;

CREATE FUNCTION clientes.cnpjcpf_cadastrado(p_numero text) RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
  SELECT EXISTS (SELECT 1 FROM clientes.clientes c WHERE c.strcnpjcpf = p_numero) $f$;

REVOKE ALL ON FUNCTION config.prefixo_papeis(), config.papel_usuario(integer),
  config.usuarios_entrada(), config.conferir_verificador(text),
  config.ajustar_papel(integer, boolean, text), config.aplicar_direitos(integer),
  config.trg_usuarios_gravar(), config.trg_usuarios_excluir(), config.trg_acessos(),
  config.definir_senha_entrada(text), clientes.nome_com_codigo(text, integer),
  clientes.cnpjcpf_cadastrado(text) FROM PUBLIC;
REVOKE ALL ON SCHEMA config, clientes FROM PUBLIC;

-- The directory's hashes cannot become the server's: those roles wait for a password.
UPDATE config.usuarios SET strsenha = NULL;
ALTER TABLE config.usuarios ADD CONSTRAINT usuarios_senha_no_servidor CHECK (strsenha IS NULL);

DO $$
DECLARE
  p text := config.prefixo_papeis();
  u text := p || '_usuarios';
  a text := p || '_admin';
  e text := p || '_entrada';
BEGIN
  EXECUTE pg_catalog.format('GRANT USAGE ON SCHEMA config TO %I, %I', u, e);
  EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION config.prefixo_papeis(), '
    'config.papel_usuario(integer), config.usuarios_entrada() TO %I, %I', u, e);
  EXECUTE pg_catalog.format('GRANT USAGE ON SCHEMA clientes TO %I', u);
  EXECUTE pg_catalog.format('GRANT SELECT ON config.configuracao, config.modulos, '
    'config.acessos, config.etiqueta, config.usuarios TO %I', u);
  EXECUTE pg_catalog.format('GRANT UPDATE ON config.etiqueta TO %I', u);
  EXECUTE pg_catalog.format('GRANT UPDATE (blnpainel) ON config.usuarios TO %I', u);
  EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION clientes.nome_com_codigo(text, integer), '
    'clientes.cnpjcpf_cadastrado(text) TO %I', u);
  EXECUTE pg_catalog.format('GRANT UPDATE ON config.configuracao TO %I', a);
  EXECUTE pg_catalog.format('GRANT INSERT, UPDATE, DELETE ON config.modulos, config.acessos '
    'TO %I', a);
  EXECUTE pg_catalog.format('GRANT INSERT, UPDATE (strnome, strsenha, blnativo, blnpainel), '
    'DELETE ON config.usuarios TO %I', a);
  EXECUTE pg_catalog.format('GRANT USAGE ON SEQUENCE %s, %s TO %I',
    pg_catalog.pg_get_serial_sequence('config.usuarios', 'intid'),
    pg_catalog.pg_get_serial_sequence('config.modulos', 'intid'), a);
  -- Updates change the customers' tables and restores replace their rows.
  EXECUTE pg_catalog.format('ALTER SCHEMA clientes OWNER TO %I', a);
  EXECUTE pg_catalog.format('ALTER TABLE clientes.clientes OWNER TO %I', a);
  EXECUTE pg_catalog.format('ALTER FUNCTION clientes.completar_nome_ordem() OWNER TO %I', a);
  -- Each user writes his own "panel at start" and nothing else of the users.
  ALTER TABLE config.usuarios ENABLE ROW LEVEL SECURITY;
  EXECUTE pg_catalog.format('CREATE POLICY usuarios_ler ON config.usuarios FOR SELECT TO %I '
    'USING (true)', u);
  EXECUTE pg_catalog.format('CREATE POLICY usuarios_painel ON config.usuarios FOR UPDATE TO %I '
    'USING (config.papel_usuario(intid) = CURRENT_USER)', u);
  EXECUTE pg_catalog.format('CREATE POLICY usuarios_admin ON config.usuarios FOR ALL TO %I '
    'USING (true) WITH CHECK (true)', a);
END $$;

%DONO%
SELECT config.ajustar_papel(u.intid, u.blnativo <> 0, NULL) FROM config.usuarios u;
SELECT config.aplicar_direitos(u.intid) FROM config.usuarios u;

CREATE TRIGGER trgUsuariosGravar BEFORE INSERT OR UPDATE ON config.usuarios
  FOR EACH ROW EXECUTE FUNCTION config.trg_usuarios_gravar();
CREATE TRIGGER trgUsuariosExcluir BEFORE DELETE ON config.usuarios
  FOR EACH ROW EXECUTE FUNCTION config.trg_usuarios_excluir();
CREATE TRIGGER trgAcessos AFTER INSERT OR UPDATE OR DELETE ON config.acessos
  FOR EACH ROW EXECUTE FUNCTION config.trg_acessos();
)SQL";

// Takes prefixo_papeis, the first object ScriptPapeis creates, as the mark of an installation. It
// reads the catalogue instead of calling the function, so a database without the schema config
// gives no row rather than an error. It has no semicolon at its end because InstalarPapeisServidor
// also places it inside EXISTS (...).
const char* const ConsultaInstalados =
    "SELECT 1 FROM pg_catalog.pg_proc f JOIN pg_catalog.pg_namespace n ON n.oid = f.pronamespace "
    "WHERE n.nspname = 'config' AND f.proname = 'prefixo_papeis'";

} // namespace

// The text holds no transaction commands, so whoever runs it supplies the transaction. Creating a
// role is transactional in PostgreSQL: a failure at a later step takes back the roles too. The
// schemas config and clientes must exist with their tables, and the connected role needs
// CREATEROLE or superuser. It is made for one run per database: the first block raises an error
// when a role with this database's prefix exists, and most of what follows is a plain CREATE.
QString ScriptPapeisServidor()
{
    // FuncoesDireitos lands before the REVOKE that names aplicar_direitos and
    // trg_usuarios_excluir, which must exist by then. DonoImportacoes lands after the schema
    // clientes has changed owner and before the first call of aplicar_direitos. Only the two
    // markers are replaced, so the %I, %L and %s meant for the server's format() stay as they are.
    // The texts are read as UTF-8 because the messages in them hold accented letters.
    return QString::fromUtf8(ScriptPapeis)
        .replace(QStringLiteral("%FUNCOES%"), QString::fromUtf8(FuncoesDireitos))
        .replace(QStringLiteral("%DONO%"), QString::fromUtf8(DonoImportacoes));
}

// For a database that has its roles already: the text calls prefixo_papeis and papel_usuario but
// does not create them. CREATE OR REPLACE keeps the owner and the privileges of a function that
// exists, so the REVOKEs made at installation on aplicar_direitos and trg_usuarios_excluir still
// hold, while the functions of the imports get theirs from DonoImportacoes. Passwords and the
// right to log in stay as they are, since ajustar_papel is not called.
QString ScriptAtualizarPapeis()
{
    // The closing statement brings the grants in line with the functions just replaced: a user's
    // role loses its rights on the customers' tables and gets them anew from config.acessos. With
    // blnler 1, blnnovo 0 and blnalterar 1 it ends with SELECT on clientes, importacoes and
    // importacoesclientes, and UPDATE and DELETE on clientes. User 1 is passed over before the
    // revoke, because his rights come through the group that owns the tables.
    return QString::fromUtf8(FuncoesDireitos) + QString::fromUtf8(DonoImportacoes) +
           QStringLiteral("SELECT config.aplicar_direitos(u.intid) FROM config.usuarios u;\n");
}

// Tells an installation of the roles from the mere presence of the tables: a database whose schema
// config exists, but where ScriptPapeis has not run, gives false. The query reads only pg_catalog,
// so it needs no grant on the suite's own objects.
bool PapeisInstalados(const ServidorBanco& servidor)
{
    return !Servidor::Consultar(servidor, QString::fromLatin1(ConsultaInstalados)).isEmpty();
}

// Two guards go before the first change: one raises when the roles are installed, the other when
// there is no schema config. arg() is applied to the guards alone, before the long script is
// appended, so nothing in that script can be taken for a place marker. Afterwards the users
// already in config.usuarios have roles without a password and with NOLOGIN, the administrator
// included, because the script empties the old hashes; each needs a new password before he can log
// in.
void InstalarPapeisServidor(const ServidorBanco& servidor)
{
    // The check runs inside the transaction: a second run at the same time fails on
    // the roles it would make, and leaves nothing.
    Servidor::ExecutarScript(
        servidor, QStringLiteral("DO $$ BEGIN IF EXISTS (%1) THEN RAISE EXCEPTION USING "
                                 "MESSAGE = 'O banco do servidor já tem os usuários do Norvelta "
                                 "como usuários do servidor; nada foi alterado.'; END IF; END $$;"
                                 "\nDO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_catalog."
                                 "pg_namespace WHERE nspname = 'config') THEN RAISE EXCEPTION "
                                 "USING MESSAGE = 'O banco do servidor não contém as tabelas do "
                                 "Norvelta.'; END IF; END $$;\n")
                          .arg(QString::fromLatin1(ConsultaInstalados)) +
                      ScriptPapeisServidor());
}

// In server mode strsenha is only the way in for a password: trg_usuarios_gravar takes the value
// out of the row, stores NULL there and hands it to ajustar_papel. That function lets
// conferir_verificador compare it with the SCRAM-SHA-256 form and raises error 22023 when it
// differs, so a password as typed would make the whole write fail. This is why the conversion has
// to happen here, before the statement is sent.
QVariant SenhaParaGravar(const QString& senhaDigitada)
{
    if (!ModoServidor())
        return SenhaArmazenada(senhaDigitada);
    // Once written, this sets blnsenha in config.papeis, and the role of an active user gets
    // LOGIN. Deactivating user 7 later only sets NOLOGIN: strsenha in his row is NULL, which the
    // trigger reads as "password unchanged", so activating him again needs no new password.
    return Servidor::CifrarSenha(senhaDigitada);
}

// The modes differ because NULL does not mean the same in both. The server's rows hold NULL in
// strsenha even for users with a password, so the trigger takes NULL as "keep it", and a removal
// has to be a value of its own. ajustar_papel then sets the role's password to NULL, clears
// blnsenha and leaves the role with NOLOGIN. That holds for user 1 too: he is exempt from being
// active, but not from having a password.
QVariant SemSenhaParaGravar()
{
    // The two results cannot be exchanged: NULL sent to the server would leave the old password in
    // force.
    return ModoServidor() ? QVariant(QStringLiteral("")) : QVariant();
}

// Asks the database instead of building the name here, because the prefix holds the database's OID
// and is fixed inside prefixo_papeis. papel_usuario merely joins the prefix, "_u" and the number,
// so it gives a name also for a user without a row or a role: a result does not prove that the
// role exists.
QString PapelDoUsuario(int idUsuario)
{
    // The function is named without its schema and so is found through the search path in force
    // for BancoSistema. The SQL functions above write config.papel_usuario in full, because their
    // own fixed search path leaves config out.
    const RecordSet rs = AbrirRegistros(QStringLiteral("Select papel_usuario(?) as strPapel"),
                                        BancoSistema, {idUsuario});
    return rs.Eof() ? QString() : rs.Campo(0).toString();
}

// ScriptPapeis creates the "_entrada" role with LOGIN but without a password, so a password login
// with it fails until this has run; a later call replaces the password. The connection must be
// that of the owner of definir_senha_entrada or of a superuser, since EXECUTE is revoked from
// PUBLIC and granted to no group. The function also runs with the caller's rights, so the caller
// must be allowed to alter the role.
void DefinirSenhaEntrada(const ServidorBanco& servidor, const QString& senha)
{
    // The statement below carries this verifier, bound as $1, and not the typed password. Its form
    // is checked before ALTER ROLE, so a refused value leaves the former password in force.
    const QString verificador = Servidor::CifrarSenha(senha, servidor);
    Servidor::Consultar(servidor, QStringLiteral("SELECT config.definir_senha_entrada($1)"),
                        {verificador});
}

// For a database with OID 16384 this is nv16384_entrada. The users' group and the "_entrada" role
// itself may execute prefixo_papeis, so the question can be asked over their connections too, not
// just the owner's.
QString PapelEntrada(const ServidorBanco& servidor)
{
    const QStringList r = Servidor::Consultar(
        servidor, QStringLiteral("SELECT config.prefixo_papeis() || '_entrada'"));
    // value(0) gives an empty name when no row came back, where first() would need one.
    return r.value(0);
}
