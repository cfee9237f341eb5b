// Many workstations on one server: processes that save and search customers at once
// through the registry's data layer, on a throwaway cluster of their own. Prints the
// operations per second, the latency of each kind of operation, and whether every row
// written is there once and every failure a worker met was told in Portuguese.
//
//   bench_servidor_carga [processos=20] [operacoes=300] [exemplos=20000] [linhas=200]
//                        [vagas=0] [--duravel] [--pgbouncer]
//
// `linhas` is how many sample rows the changes aim at: few rows, more waiting on the
// same row. `vagas` > 0 limits the connections of the role to that many, fewer than the
// processes, and the processes start without connecting first, as programs opened at
// the same moment: those left out wait for a place. The throwaway cluster writes without
// flushing to disk; --duravel turns the flushes back on, as a real server has them.
// --pgbouncer puts Debian's pgbouncer, started here in transaction mode with 20 server
// connections, between the workstations and the server (200 of them: 200 300 20000 200 0
// --pgbouncer). Beside the figures: pgbench with scripts of the same mix (searches,
// inserts with their two checks, reads and updates), the same connections and as many
// operations, on the same database through the same path, as a reference.

#include "PgBouncerTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"

#include "dados/modSelecaoClientes.h"
#include "dados/modTabelaClientes.h"
#include "modDados.h"
#include "modSistema.h"
#include "modTexto.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modBaseServidor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{

// One executable plays both parts: conduzir fills a database, starts copies of this program with
// --trabalhador, and main sends those copies to trabalhador. A worker announces "pronto" on its
// standard output and blocks until a line arrives on its input, so that the operations begin
// together. It then reports in text lines, which lerSaida gathers into one Resultado, and conduzir
// compares those reports with the rows found in Clientes. The letters and field order of those
// lines are a contract between trabalhador and lerSaida. The connection and its password reach the
// workers through these two environment variables.
const char* const VarConexao = "NORVELTA_CARGA_CONEXAO";
const char* const VarSenha = "NORVELTA_CARGA_SENHA";

// --- what a user may be told --------------------------------------------------------

// A text for the user is the system's own: Portuguese words and none of the server's
// English. Rough on purpose: every failure is printed whole anyway.
bool textoEmPortugues(const QString& texto)
{
    // Without the Unicode option \w matches ASCII letters only, and "não" would be cut into "n"
    // and "o", missing the list below.
    static const QRegularExpression palavra(QStringLiteral("\\w+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    // Both lists are in lower case because the text is lowered before the lookup; an entry with a
    // capital would never match.
    static const QSet<QString> portugues{
        "banco",     "dados",     "servidor",   "não",     "registro", "gravado", "gravação",
        "conectar",  "aguarde",   "tente",      "estação", "falha",    "comando", "coluna",
        "resultado", "vazio",     "parâmetros", "uso",     "memória",  "nada",    "foi",
        "está",      "verifique", "tabelas",    "esquema", "regra"};
    static const QSet<QString> ingles{
        "the",      "could",      "not",    "to",       "of",          "violates",  "detected",
        "sorry",    "too",        "many",   "already",  "due",         "access",    "value",
        "relation", "does",       "exist",  "deadlock", "serialize",   "canceling", "statement",
        "timeout",  "connection", "server", "closed",   "terminating", "error"};
    bool pt = false;
    for (auto it = palavra.globalMatch(texto.toLower()); it.hasNext();) {
        const QString p = it.next().captured();
        // One English word settles the matter whatever came before it: "Servidor: too many" first
        // sets pt on "servidor", then fails on "too".
        if (ingles.contains(p))
            return false;
        pt = pt || portugues.contains(p);
    }
    // A text with words from neither list, or an empty one, ends here as false, so silence counts
    // as a raw failure too.
    return pt;
}

// --- the worker: one workstation ------------------------------------------------------

enum Tipo { Busca, Inclusao, Alteracao };
const char Letra[] = {'b', 'i', 'a'};

// Name searches as people type them: contains, begins with (one letter), nothing found,
// by city and state.
FiltroClientes filtroDaBusca(std::mt19937& g)
{
    // The names mix case and accents; "m" and "p" are the one-letter searches, and "xyzwq" is the
    // one meant to find nothing.
    static const char* const nomes[] = {"silva", "joão", "ana", "padaria", "SOUZA", "conceição",
                                        "xyzwq", "ltda", "m",   "p",       "maria", "costa"};
    static const char* const cidades[] = {"paulo", "são", "curitiba", "belém", "natal"};
    FiltroClientes f;
    // Ten equal draws: 0 to 6 search by name, 7 and 8 by city, and 9 by name and state together,
    // which gives 70, 20 and 10 percent.
    const int k = int(g() % 10);
    if (k < 7) {
        f.nome = QString::fromUtf8(nomes[g() % std::size(nomes)]);
    } else if (k < 9) {
        f.cidade = QString::fromUtf8(cidades[g() % std::size(cidades)]);
    } else {
        f.nome = QStringLiteral("a");
        f.estado = QStringLiteral("SP");
    }
    return f;
}

DadosCliente novoCliente(int trabalhador, int n, std::mt19937& g)
{
    DadosCliente d;
    // Worker 3 on its 17th insertion gets "K0300017". The padding keeps codes of different workers
    // apart up to 99 workers and 99999 insertions each; beyond that two pairs could spell the same
    // code.
    d.codigo =
        QStringLiteral("K%1%2").arg(trabalhador, 2, 10, QChar(u'0')).arg(n, 5, 10, QChar(u'0'));
    d.nome = QStringLiteral("Estação %1 Cadastro %2 Conceição").arg(trabalhador).arg(n);
    d.tipo = QString::number(1 + int(g() % 3));
    d.empresa = g() % 2 == 0;
    // Now and then a number already stored: the window asks, the user goes on.
    d.cnpjCpf = g() % 4 == 0 ? QStringLiteral("11144477735")
                             : QStringLiteral("%1").arg(qulonglong(g() % 100000000000ULL), 11, 10,
                                                        QChar(u'0'));
    d.endereco = QStringLiteral("Rua das Flores, %1").arg(n);
    d.cidade = QStringLiteral("São Paulo");
    d.estado = QStringLiteral("SP");
    // This mark is how conduzir finds the workers' rows again when it counts what was stored;
    // preencherExemplos clears it on the sample rows.
    d.docs = QStringLiteral("carga");
    return d;
}

// A failure travels from worker to conductor with two texts: the verdict on the language looks at
// texto, and the printed report shows completo.
struct Falha {
    Tipo tipo;
    QString classe; // "ErroBanco" or what else reached the worker
    QString texto;  // what the user would read first
    QString completo;
};

int trabalhador(int numero, int operacoes, unsigned semente, const QList<int>& alvos)
{
    QCoreApplication::setApplicationName(QStringLiteral("Norvelta"));
    // The server must be set before the first AbrirRegistros below, since the data layer takes no
    // connection as an argument.
    DefinirServidor(
        ServidorBanco{qEnvironmentVariable(VarConexao), qEnvironmentVariable(VarSenha)});
    std::mt19937 g(semente);
    std::FILE* saida = stdout;

    // Connected before the start, as a registry that is already open.
    try {
        // With limited places the worker must not take one yet, so this throw skips the opening
        // and lands in the empty handler below, from where the start goes on.
        if (!qEnvironmentVariableIsEmpty("NORVELTA_CARGA_VAGAS"))
            throw ErroNorvelta(QStringLiteral("sem conexão prévia"));
        AbrirRegistros(QStringLiteral("select count(*) as n from Clientes"), BancoClientes);
    } catch (const ErroBanco& e) {
        std::fprintf(stderr, "trabalhador %d: %s\n", numero, e.what());
        // Code 2 means the worker never began its operations; conduzir, still waiting for the
        // ready line, gives up on the whole run.
        return 2;
    } catch (const ErroNorvelta&) {
    }
    std::fprintf(saida, "pronto\n");
    // Standard output is a pipe here and therefore fully buffered; without the flush the word
    // would stay in the buffer while both sides wait for each other.
    std::fflush(saida);
    char linha[16];
    // Blocks until the conductor sends its line. End of input means the conductor is gone, and the
    // worker leaves without touching the database.
    if (!std::fgets(linha, sizeof linha, stdin))
        return 2;

    std::vector<Falha> falhas;
    int inclusoes = 0;
    QElapsedTimer relogio;

    for (int op = 0; op < operacoes; ++op) {
        const int k = int(g() % 4);
        // Draws 0 and 1 search, 2 inserts and 3 changes: half the operations read and a quarter
        // each go to the two kinds of save.
        const Tipo tipo = k < 2 ? Busca : k == 2 ? Inclusao : Alteracao;
        // Stays empty until a save has returned without error, so a failed save is never announced
        // as stored.
        QString registro;
        // The clock covers the whole attempt, including the time spent waiting for a row or a
        // connection, and it also counts for operations that end in a failure.
        relogio.start();
        try {
            if (tipo == Busca) {
                // As the query window's "Pesquisar" runs it.
                CompletarOrdemNomes();
                const SelecaoClientes s =
                    MontarSelecaoClientes(filtroDaBusca(g), ColunasGradeClientes, 100);
                const RecordSet rs = AbrirRegistros(s.sql, BancoClientes, s.parametros);
                (void)rs.RecordCount();
            } else if (tipo == Inclusao) {
                // As the record window's save in new mode: the code and number tests,
                // then the insert.
                const DadosCliente d = novoCliente(numero, ++inclusoes, g);
                // A null answer means the code is free. A repeated one is thrown as ErroNorvelta,
                // which the conductor counts as raw, so it makes the run fail.
                if (!NomeComCodigo(d.codigo, 0).isNull())
                    throw ErroNorvelta(QStringLiteral("código repetido: ") + d.codigo);
                // The answer is dropped on purpose: a number already stored does not stop the
                // insertion, but the cost of asking belongs in the latency.
                CnpjCpfCadastrado(d.cnpjCpf);
                InserirCliente(d);
                registro = QStringLiteral("I ") + d.codigo;
            } else {
                // As the record window opens a record, changes it and saves it.
                const int id = alvos[int(g() % unsigned(alvos.size()))];
                std::optional<DadosCliente> d = LerCliente(id);
                if (!d)
                    throw ErroNorvelta(QStringLiteral("cadastro desaparecido: %1").arg(id));
                // The phone is the fingerprint of this write: worker 7 in operation 42 stores
                // "(11) 7-42", which no other operation of the run writes.
                d->telefones = QStringLiteral("(11) %1-%2").arg(numero).arg(op);
                d->extras = QStringLiteral("alterado pela estação %1").arg(numero);
                // When the code belongs to another record the change is skipped: no failure and no
                // report line, just a latency for the reads done.
                if (d->codigo.isEmpty() || NomeComCodigo(d->codigo, id).isNull()) {
                    if (!AtualizarCliente(id, *d))
                        throw ErroNorvelta(QStringLiteral("cadastro desaparecido: %1").arg(id));
                    // The id comes first and the phone last because the phone has a space in it;
                    // lerSaida takes the rest of the line after the id.
                    registro = QStringLiteral("A %1 %2").arg(id).arg(d->telefones);
                }
            }
        } catch (const ErroBanco& e) {
            falhas.push_back({tipo, QStringLiteral("ErroBanco"), e.texto(), e.mensagem()});
        } catch (const ErroNorvelta& e) {
            falhas.push_back({tipo, QStringLiteral("ErroNorvelta"), e.mensagem(), e.mensagem()});
        } catch (const std::exception& e) {
            falhas.push_back({tipo, QStringLiteral("std::exception"), QString::fromUtf8(e.what()),
                              QString::fromUtf8(e.what())});
        }
        // Whole microseconds, as in "L b 1234"; lerSaida turns them into milliseconds.
        std::fprintf(saida, "L %c %lld\n", Letra[tipo], relogio.nsecsElapsed() / 1000);
        if (!registro.isEmpty())
            std::fprintf(saida, "%s\n", registro.toUtf8().constData());
    }
    // Failures are held until the loop ends. Base64 keeps the spaces and line breaks of a message
    // from breaking the one-line, space-separated format.
    for (const Falha& f : falhas)
        std::fprintf(saida, "E %c %s %s %s\n", Letra[f.tipo], f.classe.toUtf8().constData(),
                     f.texto.toUtf8().toBase64().constData(),
                     f.completo.toUtf8().toBase64().constData());
    // The closing word tells a worker that reached its end from one that died halfway, whose
    // earlier lines are still read.
    std::fprintf(saida, "fim\n");
    return 0;
}

// --- the conductor -----------------------------------------------------------------

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    // The vector came by value, so sorting it leaves the caller's order alone.
    std::sort(v.begin(), v.end());
    // Takes the nearest stored value, without interpolating: for 10 values and p = 0.5 the sum is
    // 4.5 + 0.5, index 5. With p = 1.0 it yields the last index, the maximum.
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// The sample customers of the admin tool (the password through libpq's PGPASSWORD);
// the registry's own insert when the tool is not built.
void preencherExemplos(const ServidorBanco& s, int exemplos)
{
    const QString admin = CaminhoAdmin();
    if (QFileInfo::exists(admin)) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), s.senha);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(admin, {QStringLiteral("criar-base"), QStringLiteral("--servidor"), s.conexao,
                        QStringLiteral("--exemplo"), QString::number(exemplos)});
        // Waits up to 30 minutes. A timeout or an exit code other than zero falls through to the
        // slower filling below, on the same database.
        if (p.waitForFinished(1800000) && p.exitCode() == 0) {
            std::printf("base: norvelta-admin criar-base --servidor --exemplo %d\n", exemplos);
            return;
        }
        std::printf("norvelta-admin falhou; criando a base pelo benchmark\n");
    }
    CriarBaseServidor(s);
    // The fixed seed gives the same sample customers in every run, which keeps runs comparable.
    std::mt19937 g(1);
    for (int i = 1; i <= exemplos; ++i) {
        DadosCliente d = novoCliente(99, i, g);
        // Replaces the worker-style code, so row 1 becomes "C000001" and cannot collide with the
        // "K" codes the workers insert.
        d.codigo = QStringLiteral("C%1").arg(i, 6, 10, QChar(u'0'));
        d.docs.clear();
        InserirCliente(d);
    }
}

struct Resultado {
    // In milliseconds, one list for each Tipo.
    std::vector<double> latencias[3];
    QHash<QString, int> incluidos;        // code -> times a worker said it saved it
    // A set, because several workers may change the same row and any of their phones may be the
    // one that stays.
    QHash<int, QSet<QString>> alteracoes; // id -> phones written to it
    std::vector<Falha> falhas;
    int terminados = 0;
};

void lerSaida(const QByteArray& texto, Resultado& r)
{
    // Lines of another shape are passed over, such as the empty piece after the last line break.
    for (const QByteArray& l : texto.split('\n')) {
        // "L b " alone is four characters, so the length test guarantees that something follows to
        // be read as the time.
        if (l.startsWith("L ") && l.size() > 4) {
            const int k = l[2] == 'b' ? Busca : l[2] == 'i' ? Inclusao : Alteracao;
            r.latencias[k].push_back(l.mid(4).toDouble() / 1000.0);
        } else if (l.startsWith("I ")) {
            ++r.incluidos[QString::fromUtf8(l.mid(2))];
        } else if (l.startsWith("A ")) {
            const QList<QByteArray> p = l.mid(2).split(' ');
            // In "A 57 (11) 7-42" the id has two characters, so the phone starts at position 3 + 2
            // = 5, past the letter, the id and both spaces.
            r.alteracoes[p.value(0).toInt()].insert(
                QString::fromUtf8(l.mid(3 + p.value(0).size())));
        } else if (l.startsWith("E ")) {
            // The fields are the letter, the class and the two encoded texts. value() gives an
            // empty text for a field that a cut line lacks.
            const QList<QByteArray> p = l.split(' ');
            const Tipo t = p.value(1) == "b" ? Busca : p.value(1) == "i" ? Inclusao : Alteracao;
            r.falhas.push_back({t, QString::fromUtf8(p.value(2)),
                                QString::fromUtf8(QByteArray::fromBase64(p.value(3))),
                                QString::fromUtf8(QByteArray::fromBase64(p.value(4)))});
        } else if (l == "fim") {
            ++r.terminados;
        }
    }
}

// --- the reference: pgbench -----------------------------------------------------------

// The same mix in pgbench's own scripts, written from the description above and not from
// the registry's code: half searches (7 in 10 by a part of the name, or its first letter
// when one letter is typed, 2 by a part of the city, 1 by a first letter and the state), a quarter
// inserts after the code and number checks, a quarter reads and updates of one of the first
// `linhas` rows.
const char* const ScriptBusca = R"SQL(\set k random(1, 10)
\set n random(1, 12)
\set c random(1, 5)
\if :k <= 7 and :n <= 10
SELECT intID, strCodigo, strNome, strCidade, strEstado, strCnpjCpf, strTelefones
  FROM clientes.clientes
 WHERE blnAtivo = 1 AND strNomeOrdem LIKE '%' || (ARRAY['silva', 'joao', 'ana', 'padaria',
       'souza', 'conceicao', 'xyzwq', 'ltda', 'maria', 'costa'])[:n] || '%'
 ORDER BY strNomeOrdem, intID LIMIT 100;
\elif :k <= 7
SELECT intID, strCodigo, strNome, strCidade, strEstado, strCnpjCpf, strTelefones
  FROM clientes.clientes
 WHERE blnAtivo = 1 AND strNomeOrdem LIKE (ARRAY['m', 'p'])[:n - 10] || '%'
 ORDER BY strNomeOrdem, intID LIMIT 100;
\elif :k <= 9
SELECT intID, strCodigo, strNome, strCidade, strEstado, strCnpjCpf, strTelefones
  FROM clientes.clientes
 WHERE blnAtivo = 1 AND public.dobrar(strCidade) LIKE '%' || (ARRAY['paulo', 'sao',
       'curitiba', 'belem', 'natal'])[:c] || '%'
 ORDER BY strNomeOrdem, intID LIMIT 100;
\else
SELECT intID, strCodigo, strNome, strCidade, strEstado, strCnpjCpf, strTelefones
  FROM clientes.clientes
 WHERE blnAtivo = 1 AND strNomeOrdem LIKE 'a%' AND strEstado = 'SP'
 ORDER BY strNomeOrdem, intID LIMIT 100;
\endif
)SQL";

const char* const ScriptInclusao = R"SQL(\set n random(1, 999999999999)
\set doc random(0, 99999999999)
SELECT strNome FROM clientes.clientes WHERE strCodigo = 'G' || :client_id || '-' || :n AND blnAtivo = 1;
SELECT count(*) FROM clientes.clientes WHERE strCnpjCpf = lpad(:doc::text, 11, '0');
INSERT INTO clientes.clientes (strCodigo, strNome, strTipo, blnEmpresa, strCnpjCpf, strEndereco,
       strCidade, strEstado, strDocs, blnAtivo)
VALUES ('G' || :client_id || '-' || :n, 'Estação ' || :client_id || ' Cadastro ' || :n || ' Conceição',
       '1', 0, lpad(:doc::text, 11, '0'), 'Rua das Flores, ' || :n, 'São Paulo', 'SP', 'pgbench', 1);
)SQL";

const char* const ScriptAlteracao = R"SQL(\set i random(1, :linhas)
\set t random(1, 99999)
SELECT * FROM clientes.clientes WHERE intID = :i;
SELECT strNome FROM clientes.clientes WHERE strCodigo = 'C' || lpad(:i::text, 6, '0') AND blnAtivo = 1 AND intID <> :i;
UPDATE clientes.clientes SET strTelefones = '(11) ' || :client_id || '-' || :t,
       strExtras = 'alterado pela estação ' || :client_id WHERE intID = :i;
)SQL";

// Operations per second of pgbench with the mix above; 0 when it could not run.
double referenciaPgbench(const QString& conexao, const QString& senha, int processos, int operacoes,
                         int linhas)
{
    const QString pgbench = QStandardPaths::findExecutable(QStringLiteral("pgbench"));
    QTemporaryDir dir;
    if (pgbench.isEmpty() || !dir.isValid()) {
        std::printf("referência: pgbench não encontrado (Debian: postgresql-contrib)\n");
        return 0;
    }
    const std::pair<const char*, const char*> scripts[] = {{"busca.sql", ScriptBusca},
                                                           {"inclusao.sql", ScriptInclusao},
                                                           {"alteracao.sql", ScriptAlteracao}};
    for (const auto& [nome, texto] : scripts) {
        QFile f(dir.filePath(QString::fromLatin1(nome)));
        if (!f.open(QIODevice::WriteOnly) || f.write(texto) < 0)
            return 0;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), senha);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(pgbench,
            {QStringLiteral("-n"), QStringLiteral("-c"), QString::number(processos),
             QStringLiteral("-j"), QString::number(qMin(processos, QThread::idealThreadCount())),
             QStringLiteral("-t"), QString::number(operacoes), QStringLiteral("-D"),
             QStringLiteral("linhas=%1").arg(linhas), QStringLiteral("-f"),
             dir.filePath(QStringLiteral("busca.sql")) + QStringLiteral("@2"), QStringLiteral("-f"),
             dir.filePath(QStringLiteral("inclusao.sql")) + QStringLiteral("@1"),
             QStringLiteral("-f"),
             dir.filePath(QStringLiteral("alteracao.sql")) + QStringLiteral("@1"), conexao});
    const bool terminou = p.waitForFinished(1800000);
    const QString saida = QString::fromLocal8Bit(p.readAll());
    static const QRegularExpression tps(QStringLiteral("tps = ([0-9.]+) \\(without initial"));
    const QRegularExpressionMatch m = tps.match(saida);
    if (!terminou || p.exitCode() != 0 || !m.hasMatch()) {
        std::printf("referência: pgbench falhou:\n%s\n", saida.toUtf8().constData());
        return 0;
    }
    // Then the mean latency of each script, in the order given: search, insert, update.
    static const QRegularExpression media(QStringLiteral("- latency average = ([0-9.]+) ms"));
    QStringList medias;
    for (auto it = media.globalMatch(saida); it.hasNext();)
        medias << it.next().captured(1);
    if (medias.size() == 3)
        std::printf("  pgbench, latência média: busca %s ms, inclusão %s ms, alteração %s ms\n",
                    qPrintable(medias[0]), qPrintable(medias[1]), qPrintable(medias[2]));
    return m.captured(1).toDouble();
}

int conduzir(int processos, int operacoes, int exemplos, int linhas, int vagas, bool duravel,
             bool pgbouncer)
{
    std::printf("%d processos x %d operações, %d cadastros de exemplo, alterações em %d "
                "linhas; %d núcleos (máquina compartilhada)\n",
                processos, operacoes, exemplos, linhas, QThread::idealThreadCount());
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    if (duravel) {
        for (const char* c : {"fsync", "synchronous_commit", "full_page_writes"})
            pg.executarAdmin(QStringLiteral("ALTER SYSTEM SET %1 = on").arg(QLatin1String(c)));
        pg.executarAdmin(QStringLiteral("SELECT pg_reload_conf()"));
    }
    std::printf("servidor %s\n", duravel ? "com gravação em disco a cada transação (fsync)"
                                         : "sem fsync (cluster descartável)");
    const QString base = pg.novaBase();
    const ServidorBanco s{pg.conexao(base), pg.senha()};
    DefinirServidor(s);
    QElapsedTimer t;
    t.start();
    preencherExemplos(s, exemplos);
    std::printf("base preenchida em %.1f s\n", t.nsecsElapsed() / 1e9);

    QList<int> alvos;
    const int antes =
        AbrirRegistros(QStringLiteral("select count(*) as n from Clientes"), BancoClientes)
            .Campo(QStringLiteral("n"))
            .toInt();
    for (RecordSet rs =
             AbrirRegistros(QStringLiteral("select intID from Clientes order by intID limit ?"),
                            BancoClientes, {qMax(1, linhas)});
         !rs.Eof(); rs.MoveNext())
        alvos << rs.Campo(QStringLiteral("intID")).toInt();
    QStringList listaAlvos;
    for (int id : alvos)
        listaAlvos << QString::number(id);

    std::vector<std::unique_ptr<QProcess>> trabalhadores;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (vagas > 0) {
        // This process gives its own place back while the workers run.
        Servidor::FecharConexoes();
        pg.executarAdmin(QStringLiteral("ALTER ROLE norvelta CONNECTION LIMIT %1").arg(vagas));
        env.insert(QStringLiteral("NORVELTA_CARGA_VAGAS"), QString::number(vagas));
        std::printf("limite de %d conexões para os %d processos\n", vagas, processos);
    }
    std::unique_ptr<PgBouncerTeste> bouncer;
    if (pgbouncer) {
        constexpr int ConexoesServidor = 20;
        bouncer = std::make_unique<PgBouncerTeste>(ConexoesServidor, 2 * processos + 10);
        std::printf("através do pgbouncer em modo transação, %d conexões com o servidor\n",
                    ConexoesServidor);
    }
    env.insert(QString::fromLatin1(VarConexao), bouncer ? bouncer->conexao(base) : s.conexao);
    env.insert(QString::fromLatin1(VarSenha), s.senha);
    for (int i = 0; i < processos; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--trabalhador"), QString::number(i + 1),
                  QString::number(operacoes), QString::number(1000 + i), listaAlvos.join(u',')});
        trabalhadores.push_back(std::move(p));
    }
    // Everybody connected, then everybody at once.
    for (auto& p : trabalhadores) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(60000)) {
                std::printf("um trabalhador não ficou pronto\n");
                return 1;
            }
        p->readLine();
    }
    t.start();
    // QProcess writes only inside a wait or the event loop: push the word out to each now.
    for (auto& p : trabalhadores)
        p->write("vai\n");
    for (auto& p : trabalhadores)
        p->waitForBytesWritten(10000);
    Resultado r;
    QByteArray saidas;
    int saidasRuins = 0;
    for (auto& p : trabalhadores) {
        p->closeWriteChannel();
        if (!p->waitForFinished(1800000) || p->exitCode() != 0)
            ++saidasRuins;
        lerSaida(p->readAllStandardOutput(), r);
    }
    const double segundos = t.nsecsElapsed() / 1e9;
    if (vagas > 0)
        pg.executarAdmin(QStringLiteral("ALTER ROLE norvelta CONNECTION LIMIT -1"));

    // Every save is there once; every change left one of the values written to it.
    QHash<QString, int> gravados;
    for (RecordSet rs = AbrirRegistros(
             QStringLiteral("select strCodigo, count(*) as n from Clientes where strDocs = "
                            "'carga' group by strCodigo"),
             BancoClientes);
         !rs.Eof(); rs.MoveNext())
        gravados.insert(rs.Campo(QStringLiteral("strCodigo")).toString(),
                        rs.Campo(QStringLiteral("n")).toInt());
    int perdidos = 0, dobrados = 0, sobrando = 0;
    for (auto it = r.incluidos.cbegin(); it != r.incluidos.cend(); ++it) {
        const int n = gravados.value(it.key());
        perdidos += n == 0;
        dobrados += n > 1 || it.value() > 1;
    }
    for (auto it = gravados.cbegin(); it != gravados.cend(); ++it)
        sobrando += !r.incluidos.contains(it.key());
    int alteracoesPerdidas = 0;
    for (auto it = r.alteracoes.cbegin(); it != r.alteracoes.cend(); ++it) {
        const RecordSet rs =
            AbrirRegistros(QStringLiteral("select strTelefones from Clientes where intID = ?"),
                           BancoClientes, {it.key()});
        if (rs.Eof() || !it.value().contains(rs.Campo(QStringLiteral("strTelefones")).toString()))
            ++alteracoesPerdidas;
    }
    const int depois =
        AbrirRegistros(QStringLiteral("select count(*) as n from Clientes"), BancoClientes)
            .Campo(QStringLiteral("n"))
            .toInt();

    size_t total = 0;
    for (const auto& l : r.latencias)
        total += l.size();
    std::printf("%zu operações em %.2f s: %.0f operações/s\n", total, segundos,
                double(total) / segundos);
    // The same mix by pgbench, after the suite's run, on the same database and path.
    const double pgbench =
        referenciaPgbench(env.value(QString::fromLatin1(VarConexao)), s.senha, processos, operacoes,
                          qMax(1, alvos.isEmpty() ? 1 : alvos.last()));
    if (pgbench > 0)
        std::printf("referência pgbench, mesma mistura e conexões: %.0f operações/s; "
                    "carga/pgbench = %.2f\n",
                    pgbench, double(total) / segundos / pgbench);
    const char* const nomes[] = {"busca por nome/cidade", "inclusão", "alteração"};
    for (int k = 0; k < 3; ++k)
        std::printf("  %-22s %6zu   p50 %8.2f ms   p99 %8.2f ms   máx %8.2f ms\n", nomes[k],
                    r.latencias[k].size(), percentil(r.latencias[k], 0.5),
                    percentil(r.latencias[k], 0.99), percentil(r.latencias[k], 1.0));

    int cruas = 0;
    for (const Falha& f : r.falhas) {
        const bool ok = f.classe == QStringLiteral("ErroBanco") && textoEmPortugues(f.texto);
        cruas += !ok;
        std::printf("  falha %s (%s, %s): %s\n", ok ? "em português" : "CRUA", nomes[f.tipo],
                    f.classe.toUtf8().constData(),
                    QString(f.completo)
                        .replace(QStringLiteral("\r\n"), QStringLiteral(" | "))
                        .toUtf8()
                        .constData());
    }
    const bool linhasOk = depois == antes + int(r.incluidos.size()) - dobrados;
    std::printf("verificação: %d trabalhadores terminaram de %d; %d inclusões gravadas, "
                "%d perdidas, %d dobradas, %d sem registro de quem gravou; linhas %d -> %d%s\n",
                r.terminados, processos, int(r.incluidos.size()), perdidos, dobrados, sobrando,
                antes, depois, linhasOk ? "" : " (CONTAGEM ERRADA)");
    std::printf("verificação: %d linhas alteradas, %d sem um dos valores gravados nelas\n",
                int(r.alteracoes.size()), alteracoesPerdidas);
    std::printf("verificação: %zu falhas, %d com texto cru ou fora do ErroBanco\n", r.falhas.size(),
                cruas);
    const bool ok = saidasRuins == 0 && r.terminados == processos && perdidos == 0 &&
                    dobrados == 0 && sobrando == 0 && alteracoesPerdidas == 0 && cruas == 0 &&
                    linhasOk;
    std::printf("%s\n", ok ? "RESULTADO: OK" : "RESULTADO: FALHOU");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    if (a.value(1) == QStringLiteral("--trabalhador")) {
        QList<int> alvos;
        for (const QString& id : a.value(5).split(u',', Qt::SkipEmptyParts))
            alvos << id.toInt();
        if (alvos.isEmpty())
            return 2;
        return trabalhador(a.value(2).toInt(), a.value(3).toInt(), a.value(4).toUInt(), alvos);
    }
    auto numero = [&](int i, int padrao) {
        bool ok = false;
        const int v = a.value(i).toInt(&ok);
        return ok && v > 0 ? v : padrao;
    };
    try {
        const bool duravel = a.removeAll(QStringLiteral("--duravel")) > 0;
        const bool pgbouncer = a.removeAll(QStringLiteral("--pgbouncer")) > 0;
        return conduzir(numero(1, 20), numero(2, 300), numero(3, 20000), numero(4, 200),
                        numero(5, 0), duravel, pgbouncer);
    } catch (const std::exception& e) {
        std::printf("benchmark interrompido: %s\n", e.what());
        return 1;
    }
}
