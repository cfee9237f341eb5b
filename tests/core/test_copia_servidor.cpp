// Backup and restore on the server: the same .bck as in directory mode, so that a
// backup taken in either mode restores in the other.

#include "CopiaTeste.h"
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"

#include "copia/TravaInstalacao.h"
#include "copia/modCopiaSeguranca.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modBaseServidor.h"
#include "servidor/modTransferencia.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace
{

// Makes a fresh database on the shared test server and fills in its structure, but does not select
// it. The program goes on in directory mode until the caller passes the result to usarServidor.
ServidorBanco novoServidor()
{
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    const ServidorBanco s{pg.conexao(pg.novaBase()), pg.senha()};
    CriarBaseServidor(s);
    return s;
}

// The tests switch between the two modes; each ends in directory mode.
void usarServidor(const std::optional<ServidorBanco>& s)
{
    // Connections go first, so that none opened under the previous setting is carried over into
    // the next one.
    Servidor::FecharConexoes();
    DefinirServidor(s);
}
auto voltarAoDiretorio()
{
    // The caller must keep the guard in a named variable, since a discarded one would switch back
    // at once. The tests declare it before InstalacaoTeste, so it runs after the installation is
    // gone, and it also runs when a failed QCOMPARE returns early.
    return qScopeGuard([] { usarServidor(std::nullopt); });
}

ResumoTabela clientesDoDiretorio(const QString& diretorio)
{
    // The customer table is taken to be the last summary in the list; the tests compare the first
    // five separately as the settings.
    return ResumirDiretorio(diretorio).last();
}
ResumoTabela clientesDoServidor(const ServidorBanco& s)
{
    return ResumirServidor(s).last();
}

PGconn* conectar(const ServidorBanco& s)
{
    // The password is appended as one more keyword=value pair, unquoted, so conexao must be in
    // that form and not a URI. PQconnectdb hands back an object even when the connection fails,
    // and the caller must release it with PQfinish.
    return PQconnectdb((s.conexao + " password=" + s.senha).toUtf8().constData());
}

// PQexec stops at the first statement that fails and returns the last result, so true means that
// the whole string ran, even when it holds several statements.
bool executarPg(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    return ok;
}

// Maps each entry's name to its content, so comparing two maps shows entries added, removed or
// changed. Hidden and system entries are included because a leftover working file may be one of
// them. Subdirectories are not walked.
QMap<QString, QByteArray> fotografia(const QString& diretorio)
{
    QMap<QString, QByteArray> r;
    QDir d(diretorio);
    for (const QString& n :
         d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        r.insert(n, LerArquivo(d.filePath(n)));
    return r;
}

// Returns n + 2 customers: amostra("Diretório", 200) gives 202. The first carries what a text
// transfer may garble: an apostrophe, tab, backslash, CR LF, accents and 50,000 two-byte letters.
// The second has a null birth date.
QList<ClienteTeste> amostra(const QString& prefixo, int n)
{
    QList<ClienteTeste> r;
    r << ClienteTeste(prefixo + " d'Ávila").extras("a\tb\\c\r\nção " + QString(50000, u'é'));
    r << ClienteTeste(prefixo + " Sem Dados").nascimento(QVariant()).codigo("x9");
    for (int i = 0; i < n; ++i)
        r << ClienteTeste(prefixo + QStringLiteral(" %1").arg(i)).cidade("São Paulo");
    return r;
}

// Learns the next number by using it up: the row is deleted again but the counter has moved, so a
// second call returns one more than the first.
int proximoId()
{
    const int id = InserirClienteTeste(ClienteTeste("Próximo"));
    ExecutarComando("delete from Clientes where intID = ?", BancoClientes, {id});
    return id;
}

} // namespace

// The mode is a process-wide setting, so each test takes the voltarAoDiretorio guard before it
// selects a server. Apart from that, a test builds its own installation and, where it needs a
// working server, its own database.
class TesteCopiaServidor : public QObject
{
    Q_OBJECT
private slots:
    void copiaDoDiretorioRestauradaNoServidor();
    void copiaDoServidorRestauradaNoDiretorio();
    void escritorDuranteACopia();
    void restauracaoQueFalhaNaoMudaOServidor();
    void tabelaTravadaPorOutraEstacao();
    void servidorInacessivel();
    void outraEstacaoEmAndamento_data();
    void outraEstacaoEmAndamento();
};

void TesteCopiaServidor::copiaDoDiretorioRestauradaNoServidor()
{
    const auto volta = voltarAoDiretorio();
    InstalacaoTeste inst;
    InserirClientesTeste(amostra("Diretório", 200));
    // Leaves ids 1 to 195 while the counter stands at 202. A restore that took the counter from
    // the highest id would hand out 196 next instead of 203.
    ExecutarComando("delete from Clientes where intID > 195", BancoClientes);
    GravarArquivo(inst.banco() + "/Outro.mdb", "outro banco");
    const QString copia = inst.raiz() + "/diretorio.bck";
    InterfaceRoteirizada ui;
    QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
    const ResumoTabela esperado = clientesDoDiretorio(inst.banco());

    const ServidorBanco s = novoServidor();
    usarServidor(s);
    // The server starts with 402 customers, more than the backup holds. The restore must therefore
    // remove rows and bring the counter back, not just overwrite matching ids.
    InserirClientesTeste(amostra("Servidor", 400));
    const QList<ResumoTabela> configAntes = ResumirServidor(s).mid(0, 5);
    // A restore in server mode must not write into the directory, which still exists beside it;
    // the two snapshots are compared below.
    const auto diretorioAntes = fotografia(inst.banco());
    ui.limpar();
    ui.respostas << true;
    QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
    // The server keeps no other database: that record is named and skipped.
    QCOMPARE(ui.mensagens(), (QStringList{MsgConfirmaRestauracao, MsgArquivoNaoEBanco("Outro.mdb"),
                                          MsgRestauracaoRealizada}));
    QCOMPARE(clientesDoServidor(s), esperado);
    QCOMPARE(ResumirServidor(s).mid(0, 5), configAntes);
    QCOMPARE(fotografia(inst.banco()), diretorioAntes);
    QVERIFY(!QFileInfo::exists(inst.programa() + "/Restore"));
    // The counter goes on from the backup's: 202 rows were written there.
    QCOMPARE(proximoId(), 203);
    QCOMPARE(ui.ocupado, 0);
}

void TesteCopiaServidor::copiaDoServidorRestauradaNoDiretorio()
{
    const auto volta = voltarAoDiretorio();
    InstalacaoTeste inst;
    // The backup carries customers alone, so the settings file of the directory must come through
    // the restore byte for byte the same.
    const auto sistemaAntes = LerArquivo(inst.banco() + "/config.nv");
    const ServidorBanco s = novoServidor();
    usarServidor(s);
    InserirClientesTeste(amostra("Servidor", 300));
    // 302 rows were written and ids 291 to 302 go, so 290 remain and the next number is 303 after
    // the restore.
    ExecutarComando("delete from Clientes where intID > 290", BancoClientes);
    const ResumoTabela esperado = clientesDoServidor(s);
    const QString copia = inst.raiz() + "/servidor.bck";
    InterfaceRoteirizada ui;
    QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
    QCOMPARE(ui.mensagens(), QStringList{MsgCopiaRealizada});
    // The file of a directory backup: one record, the customer database.
    QCOMPARE(NomesDaCopia(RegistrosDaCopia(copia)), QStringList{"dbClientes.mdb"});
    QVERIFY(!QFileInfo::exists(inst.programa() + "/Backup"));
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(copia).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also holds. The copy contains customer data,
    // so just its owner may read or write it.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));

    usarServidor(std::nullopt);
    ui.limpar();
    ui.respostas << true;
    QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
    QCOMPARE(ui.mensagens(), (QStringList{MsgConfirmaRestauracao, MsgRestauracaoRealizada}));
    QCOMPARE(clientesDoDiretorio(inst.banco()), esperado);
    QCOMPARE(LerArquivo(inst.banco() + "/config.nv"), sistemaAntes);
    QCOMPARE(proximoId(), 303);
}

void TesteCopiaServidor::escritorDuranteACopia()
{
    const auto volta = voltarAoDiretorio();
    InstalacaoTeste inst;
    const ServidorBanco s = novoServidor();
    // 20,000 rows; a writer keeps the first and the last equal and adds rows in pairs.
    Servidor::ExecutarScript(
        s, "INSERT INTO clientes.clientes (strNome, strTipo, strEndereco, strCidade, strEstado, "
           "strExtras) SELECT 'Cliente ' || g, '1', 'Rua ' || g, 'Santos', 'SP', repeat('x', 200) "
           "FROM generate_series(1, 20000) g;");
    // Shared with the writer thread: parar tells it to stop and gravacoes counts the transactions
    // it has committed.
    std::atomic<bool> parar = false;
    std::atomic<int> gravacoes = 0;
    std::thread escritor([&] {
        // The thread opens its own connection, because a PGconn must not be used by two threads at
        // once and the writer has to be a separate session.
        PGconn* c = conectar(s);
        for (int k = 0; !parar; ++k) {
            // Both changes commit together, so at each commit ids 1 and 20000 hold the same text
            // and the row count is even: 20,000, 20,002, 20,004 and so on.
            const QByteArray sql =
                QStringLiteral("BEGIN; UPDATE clientes.clientes SET strExtras = 'v%1' WHERE intID "
                               "IN (1, 20000); INSERT INTO clientes.clientes (strNome, strTipo, "
                               "strEndereco, strCidade, strEstado) VALUES ('Par', '1', 'R', 'S', "
                               "'SP'), ('Par', '1', 'R', 'S', 'SP'); COMMIT;")
                    .arg(k)
                    .toUtf8();
            if (executarPg(c, sql.constData()))
                ++gravacoes;
        }
        PQfinish(c);
    });
    // Joins the thread even when a QCOMPARE returns early; destroying a thread that is still
    // joinable ends the process. It is declared after the thread and the atomics, so it runs while
    // they still exist.
    const auto juntar = qScopeGuard([&] {
        parar = true;
        escritor.join();
    });
    // Waits for the first commit, so the backup surely starts with more than 20,000 rows.
    QTRY_VERIFY(gravacoes > 0);

    usarServidor(s);
    const QString copia = inst.raiz() + "/durante.bck";
    InterfaceRoteirizada ui;
    const int antes = gravacoes;
    QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
    // Without a commit while the backup ran, the consistency checks below would pass and prove
    // nothing.
    const int durante = gravacoes - antes;
    QVERIFY2(durante > 0, "the writer did not write during the backup");

    usarServidor(std::nullopt);
    ui.respostas << true;
    QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
    // A copy read at two different moments could hold 'v7' in the first row and 'v9' in the last,
    // or half of a pair. Equal texts and an even count show that it comes from a single moment.
    const RecordSet rs = AbrirRegistros(
        "select count(*) as n, (select strExtras from Clientes where intID = 1) as primeiro, "
        "(select strExtras from Clientes where intID = 20000) as ultimo from Clientes",
        BancoClientes);
    QCOMPARE(rs.Campo("n").toInt() % 2, 0);
    QVERIFY(rs.Campo("n").toInt() > 20000);
    QCOMPARE(rs.Campo("primeiro").toString(), rs.Campo("ultimo").toString());
}

void TesteCopiaServidor::restauracaoQueFalhaNaoMudaOServidor()
{
    const auto volta = voltarAoDiretorio();
    InstalacaoTeste inst;
    InserirClientesTeste(amostra("Diretório", 500));
    // The last row holds a value the server refuses: every row before it went in first.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(inst.banco() + "/dbClientes.mdb").constData(), &db),
             SQLITE_OK);
    // SQLite keeps this text in the column, so the backup itself succeeds and the refusal comes
    // when the restore loads the row into the server.
    QCOMPARE(sqlite3_exec(db,
                          "update Clientes set blnAtivo = 'talvez' where intID = (select "
                          "max(intID) from Clientes)",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    const QString copia = inst.raiz() + "/defeito.bck";
    InterfaceRoteirizada ui;
    QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);

    const ServidorBanco s = novoServidor();
    usarServidor(s);
    InserirClientesTeste(amostra("Servidor", 30));
    const QList<ResumoTabela> antes = ResumirServidor(s);
    // The 32 sample rows use ids 1 to 32, so this is 33 and the call after the failed restore must
    // give 34. PostgreSQL does not roll back nextval or setval, so comparing rows alone would not
    // reveal a moved counter.
    const int id = proximoId();
    ui.limpar();
    ui.respostas << true;
    QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
    QCOMPARE(ui.mensagens(),
             (QStringList{MsgConfirmaRestauracao, MsgArquivoNaoRestaurado("dbClientes.mdb")}));
    QCOMPARE(ResumirServidor(s), antes);
    QCOMPARE(proximoId(), id + 1);

    // A file that is not a database at all is refused before the server is touched.
    GravarArquivo(inst.raiz() + "/lixo.bck",
                  ArquivoCopia(RegistroCopia("dbClientes.mdb", QByteArray(4096, 'x'))));
    ui.limpar();
    ui.respostas << true;
    QCOMPARE(RestaurarCopiaSegurancaDe(inst.raiz() + "/lixo.bck"), ResultadoCopia::Falha);
    QCOMPARE(ui.mensagens(),
             (QStringList{MsgConfirmaRestauracao, MsgBancoInvalido("dbClientes.mdb")}));
    QCOMPARE(ResumirServidor(s), antes);
}

void TesteCopiaServidor::tabelaTravadaPorOutraEstacao()
{
    const auto volta = voltarAoDiretorio();
    InstalacaoTeste inst;
    InserirClientesTeste(amostra("Diretório", 10));
    const QString copia = inst.raiz() + "/diretorio.bck";
    InterfaceRoteirizada ui;
    QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);

    const ServidorBanco s = novoServidor();
    usarServidor(s);
    InserirClientesTeste(amostra("Servidor", 10));
    const QList<ResumoTabela> antes = ResumirServidor(s);
    // Another workstation is in the middle of a save.
    PGconn* outra = conectar(s);
    // Ending the session also ends its open transaction, so the lock is released even if a check
    // fails first.
    const auto fechar = qScopeGuard([outra] { PQfinish(outra); });
    // The transaction stays open, so its locks on the row and the table last until the ROLLBACK
    // below.
    QVERIFY(
        executarPg(outra, "BEGIN; UPDATE clientes.clientes SET strBairro = 'X' WHERE intID = 1"));
    ui.limpar();
    ui.respostas << true;
    OpcoesCopia opcoes;
    // A short wait keeps the test quick: the lock is never released in time, so the restore has to
    // give up.
    opcoes.esperaTravaMs = 300;
    QCOMPARE(RestaurarCopiaSegurancaDe(copia, opcoes), ResultadoCopia::Falha);
    QCOMPARE(ui.mensagens(), (QStringList{MsgConfirmaRestauracao, TextoBancoOcupado}));
    QVERIFY(executarPg(outra, "ROLLBACK"));
    QCOMPARE(ResumirServidor(s), antes);
}

void TesteCopiaServidor::servidorInacessivel()
{
    const auto volta = voltarAoDiretorio();
    InstalacaoTeste inst;
    const QString copia = inst.raiz() + "/diretorio.bck";
    InterfaceRoteirizada ui;
    QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
    // Kept to show that a failed backup leaves the older copy as it was: the user agrees to
    // overwrite it, and the new one never gets made.
    const QByteArray bytes = LerArquivo(copia);

    usarServidor(ServidorBanco{ServidorPostgresTeste::instancia().conexaoInexistente(), "x"});
    ui.limpar();
    ui.respostas << true;
    QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Falha);
    QCOMPARE(ui.mensagens().size(), 2);
    QCOMPARE(ui.mensagens().first(), MsgSobreporCopia);
    QVERIFY2(ui.mensagens().last().startsWith("Não foi possível conectar ao servidor"),
             qPrintable(ui.mensagens().last()));
    QVERIFY(!ui.mensagens().last().contains("password"));
    QCOMPARE(LerArquivo(copia), bytes);
    // A partly written copy under another .bck name would show up here.
    QCOMPARE(QDir(inst.raiz()).entryList({"*.bck"}), QStringList{"diretorio.bck"});

    ui.limpar();
    ui.respostas << true;
    QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
    QCOMPARE(ui.mensagens().size(), 2);
    QVERIFY(ui.mensagens().last().startsWith("Não foi possível conectar ao servidor"));
    QVERIFY(!QFileInfo::exists(inst.programa() + "/Restore"));
    QVERIFY(!QFileInfo::exists(inst.programa() + "/Backup"));
}

QTEST_MAIN(TesteCopiaServidor)
#include "test_copia_servidor.moc"

// Another workstation's run holds the server's lock on its own session: a backup or
// restore here is refused at once with the kind of the other run, and goes ahead once
// that session ends.
void TesteCopiaServidor::outraEstacaoEmAndamento_data()
{
    QTest::addColumn<bool>("outraRestaura");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("cópia em andamento") << false << MsgCopiaEmAndamento;
    QTest::newRow("restauração em andamento") << true << MsgRestauracaoEmAndamento;
}

void TesteCopiaServidor::outraEstacaoEmAndamento()
{
    QFETCH(bool, outraRestaura);
    QFETCH(QString, mensagem);
    const auto volta = voltarAoDiretorio();
    InstalacaoTeste inst;
    const ServidorBanco s = novoServidor();
    usarServidor(s);
    InserirClientesTeste(amostra("Servidor", 3));
    const QString copia = inst.raiz() + "/servidor.bck";
    InterfaceRoteirizada ui;
    QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
    const QByteArray bytes = LerArquivo(copia);
    const QList<ResumoTabela> antes = ResumirServidor(s);

    // Held by pointer so that the lock can be dropped in the middle of the test.
    auto outra = std::make_unique<TravaInstalacao>();
    QCOMPARE(outra->TravarServidor(s, outraRestaura ? TravaInstalacao::Tipo::Restauracao
                                                    : TravaInstalacao::Tipo::Copia),
             TravaInstalacao::Resultado::Obtida);
    ui.limpar();
    // One question is expected, about overwriting; the refusal that follows is not a question, and
    // the second answer is spare.
    ui.respostas << true << true;
    QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Falha);
    QCOMPARE(ui.mensagens(), (QStringList{MsgSobreporCopia, mensagem}));
    QCOMPARE(LerArquivo(copia), bytes);
    ui.limpar();
    ui.respostas << true;
    QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
    QCOMPARE(ui.mensagens(), (QStringList{MsgConfirmaRestauracao, mensagem}));
    QCOMPARE(ResumirServidor(s), antes);

    // Destroying the object ends the other run, and the restore refused above must now succeed
    // with nothing else changed.
    outra.reset();
    ui.limpar();
    ui.respostas << true;
    QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
}
