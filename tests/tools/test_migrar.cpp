// norvelta-admin migrar, run as the real program against the tests' own server.

#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"

#include "modEsquema.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modBaseServidor.h"
#include "servidor/modTransferencia.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace
{

// The password travels in PGPASSWORD, which libpq reads by itself, because migrar refuses one on
// the command line. --programa goes last, after the source and the destination.
ExecucaoAdmin admin(const InstalacaoTeste& inst, QStringList argumentos)
{
    argumentos << "--programa" << inst.programa();
    QProcessEnvironment env = inst.ambiente();
    env.insert("PGPASSWORD", ServidorPostgresTeste::instancia().senha());
    return ExecutarAdmin(argumentos, env);
}

// Every call makes a new database, because migrar refuses a destination that already holds the
// tables. Keep the result in a variable when the same server is needed twice.
ServidorBanco novoServidor()
{
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    return {pg.conexao(pg.novaBase()), pg.senha()};
}

// Every row of every table, value by value, in key order.
QList<QVariantList> linhas(const QString& sql, const QString& banco)
{
    // Reads from whatever database is in force, directory or server. The caller's query must fix
    // the order, since two lists are equal only if the rows come in the same sequence.
    QList<QVariantList> r;
    for (RecordSet rs = AbrirRegistros(sql, banco); !rs.Eof(); rs.MoveNext()) {
        QVariantList l;
        for (int i = 0; i < rs.Colunas().size(); ++i)
            l << rs.Campo(i);
        r << l;
    }
    return r;
}

// A snapshot of the tables by name. Comparing two of them tells whether a copy kept every value,
// NULLs included.
struct Conteudo {
    QMap<QString, QList<QVariantList>> tabelas;
    bool operator==(const Conteudo&) const = default;
};

// One function reads both sides of a migration: set diretorioBanco or DefinirServidor() first, and
// the same queries run there. idaEVolta() compares the snapshots of the source, the server and the
// returned directory.
Conteudo conteudo()
{
    Conteudo c;
    // The first entry spells out std::tuple, which fixes the type for the braced entries after it.
    // The third field is the table's key, so both databases give the rows in the same order.
    for (const auto& [tabela, banco, ordem] :
         {std::tuple{"Configuracao", BancoSistema, "strEmpresa"},
          {"Usuarios", BancoSistema, "intID"},
          {"Modulos", BancoSistema, "intID"},
          {"Acessos", BancoSistema, "intIDUsuario, intIDModulo"},
          {"Etiqueta", BancoSistema, "Etq_Linha"},
          {"Clientes", BancoClientes, "intID"}})
        c.tabelas.insert(tabela, linhas(QStringLiteral("select * from %1 order by %2")
                                            .arg(QLatin1String(tabela), QLatin1String(ordem)),
                                        banco));
    return c;
}

// Writes straight into a directory file, as another tool would: values the programs
// never write (text in a number column, bytes).
void escreverDireto(const QString& arquivo, const QString& sql)
{
    // Opens the file without a key, so it suits the plain dbClientes.mdb and not the encrypted
    // config.nv.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(arquivo).constData(), &db), SQLITE_OK);
    char* erro = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erro);
    // The message is copied before sqlite3_free() releases it, and the database is closed before
    // the check, because a failing QVERIFY2 returns at once and would leave the file open.
    const QString msg = QString::fromUtf8(erro ? erro : "");
    sqlite3_free(erro);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(msg));
}

// The sample installation: accents, apostrophes, NULLs, control characters, a big text,
// users with passwords and rights, numbering with gaps and a counter past the last row.
void preencher(const InstalacaoTeste& inst)
{
    // Everything below goes to this directory. Tests call this helper while the process is in
    // directory mode, before they set a server.
    SessaoPrograma().diretorioBanco = inst.banco();
    ExecutarComando("update Configuracao set MultiUsuario = 1, strEmpresa = ?, strCNPJCPF = ?",
                    BancoSistema, {QStringLiteral("Padaria d'Ávila & Filhos Ltda."), QVariant()});
    // Values that suffer if the copy goes through rounded text: 0.1 has no exact binary form, and
    // 2.5400000000000005 turns into 2.54 when written with 15 digits.
    ExecutarComando("update Etiqueta set Etq_MargLateral = 0.1, Etq_DistVertical = 1e-7, "
                    "Etq_Altura = 2.5400000000000005",
                    BancoSistema);
    ExecutarComando("update Modulos set numVersao = 117 where strModulo = 'Clientes'",
                    BancoSistema);
    // No password: a server keeps none in the table (its roles hold them).
    const int joao = InserirUsuarioTeste(UsuarioTeste("João D'Ângelo"));
    InserirUsuarioTeste(UsuarioTeste("Removido"));
    // Created between the other two and deleted on the next line, the second user leaves a hole in
    // the numbering. Rights refer to users by number, so a copy that numbered the rows afresh
    // would attach them to the wrong user.
    const int maria = InserirUsuarioTeste(UsuarioTeste("MARIA ÇÃO").ativo(false));
    ExecutarComando("delete from Usuarios where strNome = 'Removido'", BancoSistema);
    InserirDireitoTeste(joao, "Clientes", true, true, true);
    InserirDireitoTeste(maria, "Clientes", false, true);
    InserirDireitoTeste(maria, "Seguranca", true, false);

    QList<ClienteTeste> clientes;
    // Line breaks, tabs and backslashes have a meaning of their own in PostgreSQL's COPY text
    // format and must arrive unchanged. The 200000 letters take 400000 bytes in UTF-8, far beyond
    // a small buffer.
    clientes << ClienteTeste("José d'Água")
                    .codigo("a1")
                    .bairro("Centro")
                    .extras(QString("linha 1\r\nlinha\t2 \\ fim ") + QString(200000, QChar(u'ã')));
    // Blanks around the name must not be trimmed, the leap day must stay a valid date, and the
    // empty postcode must not turn into NULL.
    clientes << ClienteTeste("  Ênio  ").nascimento("1980-02-29").cep("").email("e@x.com.br");
    clientes << ClienteTeste("Empresa \"Aspas\" S/A").empresa(true).cnpjCpf("011222333000181");
    for (int i = 0; i < 300; ++i)
        clientes << ClienteTeste(QStringLiteral("Cliente %1 ção").arg(i)).telefones("(11) 9");
    InserirClientesTeste(clientes);
    ExecutarComando("update Clientes set strNomeOrdem = dobrar(strNome) where intID % 2 = 0",
                    BancoClientes);
    // Removing row 5 leaves a gap, and removing the last row leaves the counter ahead of the data.
    // With rows numbered 1 to 303, the highest left is 302 while the counter stays at 303.
    ExecutarComando("delete from Clientes where intID in (5, (select max(intID) from Clientes))",
                    BancoClientes);
}

// sqlite_sequence is where SQLite keeps the last number given out by an AUTOINCREMENT column. It
// exists in SQLite alone, so call this in directory mode.
qint64 contador(const QString& banco, const QString& tabela)
{
    return AbrirRegistros("select seq from sqlite_sequence where name = ?", banco, {tabela})
        .Campo(0)
        .toLongLong();
}

// Uses a connection of its own, so it works whatever DefinirServidor() holds. Either schema is
// enough for true: a failed migration has to leave neither.
bool esquemasNoServidor(const ServidorBanco& s)
{
    PGconn* c = PQconnectdb((s.conexao + " password=" + s.senha).toUtf8().constData());
    PGresult* r = PQexec(c, "select 1 from pg_namespace where nspname in ('config', 'clientes')");
    const bool existe = PQntuples(r) > 0;
    PQclear(r);
    PQfinish(c);
    return existe;
}

// Hidden and system entries are listed too, so temporary files and links without a target show up.
// The order is QDir's default, by name without regard to case.
QStringList arquivos(const QString& diretorio)
{
    return QDir(diretorio).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
}

// stat follows links, and the mask drops the file type. A missing path gives mode_t(-1), which
// equals no expected mode.
mode_t modo(const QString& caminho)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? (st.st_mode & 07777)
                                                                    : mode_t(-1);
}

// SHA-256 of the whole file; it shows that a source was left as it was, without opening it as a
// database.
QByteArray resumo(const QString& arquivo)
{
    return QCryptographicHash::hash(LerArquivo(arquivo), QCryptographicHash::Sha256);
}

// Back to directory mode whatever the test did.
auto modoDiretorio()
{
    // The caller must keep the guard in a variable, since it acts when destroyed. It then runs on
    // every way out of the test, a failing check included; connections are closed before the
    // server is unset.
    return qScopeGuard([] {
        Servidor::FecharConexoes();
        DefinirServidor(std::nullopt);
    });
}

} // namespace

// Each test makes its own installation, and novoServidor() gives it a database nobody else uses.
// What they share is the running server and the process-wide choice made by DefinirServidor(), so
// the tests that change that choice begin with modoDiretorio().
class TesteMigrar : public QObject
{
    Q_OBJECT
private slots:
    void idaEVolta();
    void recusaDestinoOcupado();
    void linhaRecusadaPeloServidor_data();
    void linhaRecusadaPeloServidor();
    void linhaRecusadaPeloDiretorio();
    void servidorCaiNoMeio();
    void voltaInterrompida_data();
    void voltaInterrompida();
    void argumentos();
};

void TesteMigrar::idaEVolta()
{
    const auto volta = modoDiretorio();
    InstalacaoTeste inst;
    preencher(inst);
    const Conteudo original = conteudo();
    const qint64 contadorClientes = contador(BancoClientes, "Clientes");
    const qint64 contadorUsuarios = contador(BancoSistema, "Usuarios");
    // Makes sure the sample really has its counter past the last row; otherwise the numbering
    // checks below could not tell a copied counter from one worked out from the highest number.
    QVERIFY(contadorClientes >
            AbrirRegistros("select max(intID) from Clientes", BancoClientes).Campo(0).toLongLong());
    // One line per table with its row count and checksum, in a fixed order. The same list is later
    // compared with the server, with the source again and with the directory made on the way back.
    const QList<ResumoTabela> somaOrigem = ResumirDiretorio(inst.banco());
    QCOMPARE(somaOrigem.size(), qsizetype(TabelasSistema().size() + TabelasClientes().size()));

    const ServidorBanco servidor = novoServidor();
    ExecucaoAdmin r = admin(inst, {"migrar", inst.banco(), servidor.conexao});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    // The tool reports each table with the count and checksum of the source, so the expected text
    // is built from the sums taken here and not from the tool's own words.
    for (const ResumoTabela& t : somaOrigem)
        QVERIFY2(r.saida.contains(t.banco + " " + t.tabela + ": " + QString::number(t.linhas) +
                                  " registros copiados, soma " + t.soma + " (igual à origem)"),
                 qPrintable(r.saida));
    QVERIFY(!r.tudo().contains(servidor.senha));
    // The server's users keep everything but the suite's password hashes, which cannot
    // become the server's: their roles wait for a password.
    {
        QList<ResumoTabela> servidorSomas = ResumirServidor(servidor);
        QCOMPARE(servidorSomas.size(), somaOrigem.size());
        // Both lists hold the tables in the same order, so they are compared by position. Usuarios
        // is left out because of its passwords and is checked by the two queries that follow.
        for (qsizetype i = 0; i < somaOrigem.size(); ++i)
            if (somaOrigem[i].tabela != QStringLiteral("Usuarios"))
                QCOMPARE(servidorSomas[i], somaOrigem[i]);
        QCOMPARE(Servidor::Consultar(servidor, QStringLiteral("select count(*) from "
                                                              "config.usuarios where strsenha is "
                                                              "not null")),
                 QStringList{QStringLiteral("0")});
        // Counts the roles named with the installation's prefix, "_u" and a number that cannot log
        // in yet. As many as there are users means that each has a role and none is open before it
        // gets a password.
        QCOMPARE(Servidor::Consultar(servidor, QStringLiteral("select count(*) from pg_roles "
                                                              "where rolname ~ ('^' || "
                                                              "config.prefixo_papeis() || "
                                                              "'_u[0-9]+$') "
                                                              "and not rolcanlogin")),
                 Servidor::Consultar(servidor, QStringLiteral("select count(*) from "
                                                              "config.usuarios")));
    }
    // The source is only read.
    QCOMPARE(ResumirDiretorio(inst.banco()), somaOrigem);

    // On the server the rows read back as they were, and the counters go on.
    DefinirServidor(servidor);
    QCOMPARE(conteudo(), original);
    // The next number must follow the counter and not the highest row. With a highest row of 302
    // and a counter of 303, the new client gets 304; 303 had already been given out once.
    QCOMPARE(InserirClienteTeste(ClienteTeste("Novo")), int(contadorClientes + 1));
    QCOMPARE(InserirUsuarioTeste(UsuarioTeste("Outro")), int(contadorUsuarios + 1));
    // The two rows are removed again so that the contents equal the original, but the counters
    // stay one step ahead. That is why the last checks of this test expect contador + 1.
    ExecutarComando("delete from Clientes where strNome = 'Novo'", BancoClientes);
    ExecutarComando("delete from Usuarios where strNome = 'Outro'", BancoSistema);
    // This process leaves the server before the tool copies from it and goes back to directory
    // mode, which the reads of volta2 below need.
    Servidor::FecharConexoes();
    DefinirServidor(std::nullopt);

    // And back, into a directory that does not exist yet.
    const QString volta2 = inst.raiz() + "/de-volta/dados";
    r = admin(inst, {"migrar", servidor.conexao, volta2});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    // After both directions the checksums equal those of the first directory, so neither copy
    // changed a value.
    QCOMPARE(ResumirDiretorio(volta2), somaOrigem);
    QCOMPARE(arquivos(volta2), (QStringList{"config.nv", "dbClientes.mdb"}));
    // The directory and the parent created on the way have the same modes that criar-base gives,
    // so the group can use a migrated database like a new one.
    QCOMPARE(modo(volta2), mode_t(0770));
    QCOMPARE(modo(inst.raiz() + "/de-volta"), mode_t(0770));
    QCOMPARE(modo(volta2 + "/config.nv"), mode_t(0660));
    QCOMPARE(modo(volta2 + "/dbClientes.mdb"), mode_t(0660));
    QFile nv(volta2 + "/config.nv");
    QVERIFY(nv.open(QIODevice::ReadOnly));
    // The way back has to encrypt config.nv again; a plain SQLite file would begin with this text.
    QVERIFY(!nv.read(16).startsWith("SQLite format 3"));
    SessaoPrograma().diretorioBanco = volta2;
    QCOMPARE(conteudo(), original);
    QCOMPARE(contador(BancoClientes, "Clientes"), contadorClientes + 1);
    QCOMPARE(contador(BancoSistema, "Usuarios"), contadorUsuarios + 1);
}

void TesteMigrar::recusaDestinoOcupado()
{
    const auto volta = modoDiretorio();
    InstalacaoTeste inst;
    preencher(inst);

    // A server that holds the tables already, or one of the two schemas.
    const ServidorBanco cheio = novoServidor();
    CriarBaseServidor(cheio);
    DefinirServidor(cheio);
    // A row of its own makes the occupied server recognisable: the sums compared after the refusal
    // cover it.
    InserirClienteTeste(ClienteTeste("Já estava"));
    Servidor::FecharConexoes();
    DefinirServidor(std::nullopt);
    const QList<ResumoTabela> antes = ResumirServidor(cheio);
    ExecucaoAdmin r = admin(inst, {"migrar", inst.banco(), cheio.conexao});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains("já contém as tabelas do Norvelta"), qPrintable(r.erro));
    // The refusal is a single line, with no second message about a failed step behind it.
    QCOMPARE(r.erro.count('\n'), 1);
    QCOMPARE(ResumirServidor(cheio), antes);

    const ServidorBanco metade = novoServidor();
    Servidor::ExecutarScript(metade, "CREATE SCHEMA clientes;");
    r = admin(inst, {"migrar", inst.banco(), metade.conexao});
    QCOMPARE(r.codigo, 1);
    // DROP SCHEMA without CASCADE fails if the schema holds anything, so this line also shows that
    // the refused run put nothing into it. The check after it covers the other schema.
    Servidor::ExecutarScript(metade, "DROP SCHEMA clientes;");
    QVERIFY(!esquemasNoServidor(metade));

    // A directory that holds either file.
    const QString destino = inst.raiz() + "/destino";
    QDir().mkpath(destino);
    GravarArquivo(destino + "/config.nv", "meu");
    r = admin(inst, {"migrar", cheio.conexao, destino});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains("já existe e não será substituído"), qPrintable(r.erro));
    QCOMPARE(arquivos(destino), QStringList{"config.nv"});
    QCOMPARE(LerArquivo(destino + "/config.nv"), QByteArray("meu"));
    QFile::remove(destino + "/config.nv");
    // A link whose target is missing counts as absent for QFile::exists(), which follows links.
    // The name is taken all the same, so the command has to refuse it, and the link must still be
    // there afterwards.
    QVERIFY(QFile::link("/nada", destino + "/dbClientes.mdb"));
    QCOMPARE(admin(inst, {"migrar", cheio.conexao, destino}).codigo, 1);
    QCOMPARE(arquivos(destino), QStringList{"dbClientes.mdb"});

    // A directory without the files, or a server without the tables.
    r = admin(inst, {"migrar", inst.raiz() + "/nada", novoServidor().conexao});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains("não encontrado"), qPrintable(r.erro));
    r = admin(inst, {"migrar", novoServidor().conexao, inst.raiz() + "/vazio"});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains("não contém as tabelas do Norvelta"), qPrintable(r.erro));
    // The source is checked before the destination is created, so a refused run does not leave an
    // empty directory.
    QVERIFY(!QFileInfo::exists(inst.raiz() + "/vazio"));
    // An unreachable server: its message, nothing made.
    r = admin(inst, {"migrar", ServidorPostgresTeste::instancia().conexaoInexistente(),
                     inst.raiz() + "/vazio"});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains("Não foi possível conectar ao servidor"), qPrintable(r.erro));
    QVERIFY(!QFileInfo::exists(inst.raiz() + "/vazio"));
}

void TesteMigrar::linhaRecusadaPeloServidor_data()
{
    QTest::addColumn<QString>("defeito");
    QTest::addColumn<QString>("mensagem");
    // SQLite keeps a text in a number column when it cannot convert it. The defect sits in the
    // last row, so the rows before it are good ones.
    QTest::newRow("texto num número") << "update Clientes set blnAtivo = 'x' where intID = "
                                         "(select max(intID) from Clientes)"
                                      << "recusou registros da tabela Clientes";
    QTest::newRow("bytes") << "update Clientes set strExtras = x'00ff' where intID = 200"
                           << "dados binários na coluna strExtras";
    // 4000000000 is above 2147483647, the largest 32-bit signed integer, while SQLite stores
    // integers of up to 64 bits.
    QTest::newRow("número grande") << "update Clientes set intID = 4000000000 where intID = 250"
                                   << "recusou registros da tabela Clientes";
}

void TesteMigrar::linhaRecusadaPeloServidor()
{
    QFETCH(QString, defeito);
    QFETCH(QString, mensagem);
    InstalacaoTeste inst;
    preencher(inst);
    escreverDireto(inst.banco() + "/dbClientes.mdb", defeito);
    // Taken after the defect was written, so the digest covers the file exactly as the tool finds
    // it.
    const QByteArray antes = resumo(inst.banco() + "/dbClientes.mdb");
    const ServidorBanco servidor = novoServidor();
    const ExecucaoAdmin r = admin(inst, {"migrar", inst.banco(), servidor.conexao});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains(mensagem), qPrintable(r.erro));
    QCOMPARE(r.erro.count('\n'), 1);
    // The config tables went in before the failing one: none of them stays.
    QVERIFY(!esquemasNoServidor(servidor));
    QCOMPARE(resumo(inst.banco() + "/dbClientes.mdb"), antes);
}

void TesteMigrar::linhaRecusadaPeloDiretorio()
{
    const auto volta = modoDiretorio();
    InstalacaoTeste inst;
    const ServidorBanco servidor = novoServidor();
    CriarBaseServidor(servidor);
    DefinirServidor(servidor);
    for (int i = 0; i < 50; ++i)
        InserirClienteTeste(ClienteTeste(QStringLiteral("Cliente %1").arg(i)));
    // A name the directory requires, missing from a row at the end.
    Servidor::ExecutarScript(servidor,
                             "ALTER TABLE clientes.clientes ALTER COLUMN strNome DROP NOT NULL; "
                             "UPDATE clientes.clientes SET strNome = NULL WHERE intID = 40;");
    Servidor::FecharConexoes();
    DefinirServidor(std::nullopt);

    // Into a directory that does not exist, and into one that does.
    const QString novo = inst.raiz() + "/novo/dados";
    ExecucaoAdmin r = admin(inst, {"migrar", servidor.conexao, novo});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains("Tabela Clientes: Um dado obrigatório não foi informado"),
             qPrintable(r.erro));
    // Two levels were missing and the failed run has to remove both; checking the upper one covers
    // the lower.
    QVERIFY(!QFileInfo::exists(inst.raiz() + "/novo"));
    const QString existente = inst.raiz() + "/existente";
    QDir().mkpath(existente);
    GravarArquivo(existente + "/Notas.txt", "minhas");
    r = admin(inst, {"migrar", servidor.conexao, existente});
    QCOMPARE(r.codigo, 1);
    // In a directory that existed before, only the tool's own files may go. The directory and the
    // user's file stay.
    QCOMPARE(arquivos(existente), QStringList{"Notas.txt"});
}

void TesteMigrar::servidorCaiNoMeio()
{
    InstalacaoTeste inst(false);
    const QString dir = inst.raiz() + "/grande";
    // 40000 rows make the copy last long enough for the loop below to catch it at work.
    ExecucaoAdmin r = admin(inst, {"criar-base", dir, "--exemplo", "40000"});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    const QString base = pg.novaBase();
    const ServidorBanco servidor{pg.conexao(base), pg.senha()};

    QProcess migrar;
    QProcessEnvironment env = inst.ambiente();
    env.insert("PGPASSWORD", pg.senha());
    migrar.setProcessEnvironment(env);
    // Started directly and not through admin(), which returns after the tool has ended; here the
    // test has to act while it runs.
    migrar.start(CaminhoAdmin(), {"migrar", dir, servidor.conexao, "--programa", inst.programa()});
    QVERIFY(migrar.waitForStarted());
    // The server ends the tool's session while its transaction is open.
    PGconn* c =
        PQconnectdb((servidor.conexao + " password=" + servidor.senha).toUtf8().constData());
    const auto fechar = qScopeGuard([c] { PQfinish(c); });
    bool derrubou = false;
    // Tries again until a session was ended or the tool has finished by itself, so the loop cannot
    // run forever.
    while (!derrubou && migrar.state() != QProcess::NotRunning) {
        // Picks the tool's session by application name, leaves out this connection, and asks for
        // an open transaction with a COPY in progress. Ending the session earlier would test a
        // refused connection, not an interrupted copy.
        PGresult* res = PQexec(
            c, "select pg_terminate_backend(pid) from pg_stat_activity where application_name = "
               "'norvelta' and pid <> pg_backend_pid() and xact_start is not null and "
               "query ilike 'COPY%'");
        // The query returns one row for each session it ended, so no rows means that the copy has
        // not begun yet.
        derrubou = PQntuples(res) > 0;
        PQclear(res);
        // Doubles as a 2 ms pause and as the point where QProcess notices the end of the child;
        // without it state() would not change in a loop that runs no event loop.
        migrar.waitForFinished(2);
    }
    // It may have ended already within the loop's last short wait.
    QVERIFY(migrar.state() == QProcess::NotRunning || migrar.waitForFinished(60000));
    QVERIFY2(derrubou, "the copy ended before the server could stop it");
    const QString erro = QString::fromUtf8(migrar.readAllStandardError());
    QCOMPARE(migrar.exitCode(), 1);
    // Which message appears depends on how the tool meets the loss: as a broken connection or as
    // an error from the server.
    QVERIFY2(erro.contains("Não foi possível conectar ao servidor") ||
                 erro.contains("Falha no servidor"),
             qPrintable(erro));
    // The server rolls back the transaction of a session it ends, so neither schema may be there.
    QVERIFY(!esquemasNoServidor(servidor));
}

void TesteMigrar::voltaInterrompida_data()
{
    QTest::addColumn<QString>("ponto");
    // The renames into the directory: dbClientes.mdb, then config.nv.
    QTest::newRow("antes da primeira") << "1";
    // With dbClientes.mdb in place and config.nv not yet renamed, this is the one point where the
    // directory holds a single database file.
    QTest::newRow("entre as duas") << "2";
    QTest::newRow("depois da última") << "2+";
}

// Killed while it puts the files in place, the directory is never a half database, and
// the next run undoes what was left and copies anew.
void TesteMigrar::voltaInterrompida()
{
#ifdef NORVELTA_COM_SANITIZADOR
    QSKIP("built with a sanitizer, whose runtime must come first in the preload list: the "
          "kill points are checked by the plain build");
#endif
    QFETCH(QString, ponto);
    const auto volta = modoDiretorio();
    InstalacaoTeste inst;
    preencher(inst);
    const QList<ResumoTabela> somaOrigem = ResumirDiretorio(inst.banco());
    const ServidorBanco servidor = novoServidor();
    ExecucaoAdmin r = admin(inst, {"migrar", inst.banco(), servidor.conexao});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));

    const QString destino = inst.raiz() + "/existente";
    QDir().mkpath(destino);
    // The user's own file shows that undoing a broken run removes the tool's files and nothing
    // else.
    GravarArquivo(destino + "/Notas.txt", "minhas");
    QProcessEnvironment env = inst.ambiente();
    env.insert("PGPASSWORD", ServidorPostgresTeste::instancia().senha());
    // The dynamic loader brings this library into the tool before the others. The two variables
    // after it tell it which directory to watch and at which rename to end the process.
    env.insert("LD_PRELOAD", NORVELTA_MORTE_RENOMEACAO);
    env.insert("NORVELTA_MORTE_RAIZ", destino);
    env.insert("NORVELTA_MORTE_RENOMEACAO", ponto);
    r = ExecutarAdmin({"migrar", servidor.conexao, destino, "--programa", inst.programa()}, env);
    // The tool must have been killed, which the helper reports as -1; 0 or 1 would mean that it
    // ended by itself and the kill point was missed.
    QCOMPARE(r.codigo, -1);
    // config.nv is renamed last, so its presence means that dbClientes.mdb is there as well.
    // Swapping the two renames would break this at the point between them.
    QVERIFY2(!QFileInfo::exists(destino + "/config.nv") ||
                 QFileInfo::exists(destino + "/dbClientes.mdb"),
             qPrintable(arquivos(destino).join(u' ')));

    // recusaDestinoOcupado() shows that files already there are refused, yet this run must succeed
    // even with both in place. It therefore has to tell the leftovers of its own broken run from
    // files of the user.
    r = admin(inst, {"migrar", servidor.conexao, destino});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    QDir d(destino);
    // Sorted by name with regard to case, unlike arquivos(): the capital N of Notas.txt comes
    // before the small letters.
    QCOMPARE(d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Name),
             (QStringList{"Notas.txt", "config.nv", "dbClientes.mdb"}));
    QCOMPARE(LerArquivo(destino + "/Notas.txt"), QByteArray("minhas"));
    QCOMPARE(ResumirDiretorio(destino), somaOrigem);
}

void TesteMigrar::argumentos()
{
    InstalacaoTeste inst;
    // Nothing can be reached at this address, so a command that tried to connect before judging
    // its arguments would end with code 1 and a connection error instead of 2.
    const QString conexao = ServidorPostgresTeste::instancia().conexaoInexistente();
    // In turn: no arguments, one, two directories, two servers, and one argument too many. Exactly
    // one side has to be a directory and the other a server.
    for (const QStringList& a :
         {QStringList{"migrar"}, QStringList{"migrar", inst.banco()},
          QStringList{"migrar", inst.banco(), inst.raiz()}, QStringList{"migrar", conexao, conexao},
          QStringList{"migrar", inst.banco(), conexao, "extra"}}) {
        const ExecucaoAdmin r = admin(inst, a);
        QCOMPARE(r.codigo, 2);
        QVERIFY2(r.erro.contains("Uso: norvelta-admin migrar"), qPrintable(r.erro));
    }
    // A password on the command line is refused before anything is read or written.
    const QString comSenha = novoServidor().conexao + " password=segredo";
    for (const QStringList& a : {QStringList{"migrar", inst.banco(), comSenha},
                                 QStringList{"migrar", comSenha, inst.raiz() + "/novo"}}) {
        const ExecucaoAdmin r = admin(inst, a);
        QCOMPARE(r.codigo, 2);
        QVERIFY2(r.erro.contains("A senha do servidor não vai na linha de comando"),
                 qPrintable(r.erro));
        // The message must not repeat the password, which would put it in logs as well.
        QVERIFY(!r.tudo().contains("segredo"));
    }
    // The second command named this destination; its absence shows that the refusal came before
    // any work on disk.
    QVERIFY(!QFileInfo::exists(inst.raiz() + "/novo"));
}

// Supplies main() for this test program; the moc output follows it because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TesteMigrar)
#include "test_migrar.moc"
