// Database failures as users meet them: Portuguese texts, a bounded wait for a busy
// file, a retry when the file is replaced under a writer, nothing half-written.

#include "SuporteTestes.h"
#include "TravaTeste.h"

#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <functional>
#include <sqlite3.h>
#include <thread>

namespace
{

// A null valor removes the key, while an empty one writes the key with no value, so the rows
// "ausente" and "vazio" put two different files on disk.
void definirEspera(const InstalacaoTeste& inst, const QString& valor)
{
    QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
    if (valor.isNull())
        ini.remove("Instalacao/EsperaBancoSegundos");
    else
        ini.setValue("Instalacao/EsperaBancoSegundos", valor);
    ini.sync();
}

// Reads the first column of the first row, so sql should be a count. A failure to open the
// database comes out as ErroBanco rather than as 0.
int contar(const QString& sql, const QString& banco)
{
    return AbrirRegistros(sql, banco).Campo(0).toInt();
}

// The name is the one placeholder and the other columns get fixed text, so a call must pass
// exactly one value. The row that passes two relies on this to be refused.
const QString InsercaoCliente =
    QStringLiteral("Insert into Clientes (strNome, strTipo, strEndereco, strCidade, strEstado) "
                   "values (?, '1', 'Rua', 'Lins', 'SP')");

using Chamada = std::function<void()>;

// Descriptors of this process open on `arquivo` (a leaked connection keeps its own).
int descritoresAbertos(const QString& arquivo)
{
    // The links in /proc/self/fd hold resolved paths, so the name is resolved too before
    // comparing. For a missing file the result is empty and nothing matches, so the file has to
    // exist for a count of 0 to mean anything.
    const QString alvo = QFileInfo(arquivo).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System brings in links to sockets, pipes and devices as well, and the comparison of
    // targets then drops them.
    for (const QFileInfo& f : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (f.symLinkTarget() == alvo)
            ++n;
    return n;
}
} // namespace

// addColumn and QFETCH carry these types through QVariant, which needs them declared as metatypes.
// The macro specialises a Qt template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(Chamada)
Q_DECLARE_METATYPE(TravaExterna::Modo)
Q_DECLARE_METATYPE(TipoErroBanco)

class TesteDadosFalhas : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data to fill a table and then runs the slot without that
    // suffix once per row. The two slots here without a table run once.
    void esperaConfiguravel_data();
    void esperaConfiguravel();
    void ocupadoDesisteNoLimite_data();
    void ocupadoDesisteNoLimite();
    void ocupadoEsperaQuemSolta();
    void arquivoTrocadoSobEscritor();
    void falhasEmPortugues_data();
    void falhasEmPortugues();
    void textosDoMotor_data();
    void textosDoMotor();
    void recusaNaoDeixaDescritor_data();
    void recusaNaoDeixaDescritor();
};

// The wait is a whole number of seconds held between 0 and 300. Text that gives no number falls
// back to 5, whereas a number out of range goes to the nearer limit: "-3" gives 0 and "86400"
// gives 300.
void TesteDadosFalhas::esperaConfiguravel_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("segundos");
    // QString() is null, which makes definirEspera remove the key; the "" of the next row would
    // not.
    QTest::newRow("ausente") << QString() << 5;
    QTest::newRow("vazio") << "" << 5;
    QTest::newRow("dois") << " 2 " << 2;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("texto") << "cinco" << 5;
    QTest::newRow("negativo") << "-3" << 0;
    QTest::newRow("enorme") << "86400" << 300;
}

void TesteDadosFalhas::esperaConfiguravel()
{
    QFETCH(QString, valor);
    QFETCH(int, segundos);
    InstalacaoTeste inst;
    definirEspera(inst, valor);
    QCOMPARE(EsperaBancoSegundos(), segundos);
    // Without norvelta.ini the plain databases still work, with the default wait.
    QVERIFY(QFile::remove(inst.programa() + "/norvelta.ini"));
    // After a row such as "enorme" the first call gave 300 and this one must give 5, so the wait
    // has to follow the file and cannot be kept from the earlier call.
    QCOMPARE(EsperaBancoSegundos(), 5);
}

// Writers are set against the write lock and readers against the exclusive one. SQLite lets a
// reader go on beside a writer that is not yet committing, so a read against a mere write lock
// would pass instead of being refused.
void TesteDadosFalhas::ocupadoDesisteNoLimite_data()
{
    QTest::addColumn<QString>("banco");
    QTest::addColumn<TravaExterna::Modo>("modo");
    QTest::addColumn<Chamada>("chamada");
    const Chamada inserir = [] { ExecutarComando(InsercaoCliente, BancoClientes, {"Novo"}); };
    // Two inserts go in one transaction, so the count taken afterwards shows whether either of
    // them stayed.
    const Chamada transacao = [] {
        ExecutarTransacao({{InsercaoCliente, {"Um"}}, {InsercaoCliente, {"Dois"}}}, BancoClientes);
    };
    const Chamada ler = [] { AbrirRegistros("Select * from Clientes", BancoClientes); };
    const Chamada usuario = [] {
        ExecutarComando("Insert into Usuarios (strNome) values (?)", BancoSistema, {"Ana"});
    };
    // Reading the password column is enough to need config.nv, so a login is held up by the lock
    // like any other read.
    const Chamada login = [] {
        AbrirRegistros("Select strSenha from Usuarios where intID = 1", BancoSistema);
    };
    QTest::newRow("gravar cliente") << BancoClientes << TravaExterna::Escrita << inserir;
    QTest::newRow("transacao") << BancoClientes << TravaExterna::Escrita << transacao;
    QTest::newRow("pesquisar") << BancoClientes << TravaExterna::Exclusiva << ler;
    QTest::newRow("gravar usuario") << BancoSistema << TravaExterna::Escrita << usuario;
    QTest::newRow("ler config.nv") << BancoSistema << TravaExterna::Exclusiva << login;
}

void TesteDadosFalhas::ocupadoDesisteNoLimite()
{
    QFETCH(QString, banco);
    QFETCH(TravaExterna::Modo, modo);
    QFETCH(Chamada, chamada);
    InstalacaoTeste inst;
    // One second is the shortest wait above zero, which keeps the rows quick and still leaves
    // something to measure.
    definirEspera(inst, "1");
    const QString tabela = banco == BancoSistema ? "Usuarios" : "Clientes";
    // The count comes before the lock is taken, because under the exclusive mode it would be
    // refused itself.
    const int antes = contar("Select count(*) from " + tabela, banco);

    InterfaceRoteirizada ui;
    // The lock opens the same file through a connection of its own, so for a protected database it
    // needs the password; the others get a null string.
    TravaExterna trava(CaminhoBanco(banco), modo, BancoProtegido(banco) ? SenhaBanco() : QString());
    QVERIFY(trava.Ativa());
    QElapsedTimer relogio;
    relogio.start();
    try {
        chamada();
        QFAIL("a chamada passou por um banco travado");
    } catch (const ErroBanco& e) {
        QCOMPARE(e.tipo(), TipoErroBanco::Ocupado);
        QCOMPARE(e.mensagem(), TextoBancoOcupado);
    }
    const qint64 ms = relogio.elapsed();
    // The limit sits a little under the configured 1000 ms to allow for timer rounding. A call
    // that gave up at once, without waiting, would land far below 900.
    QVERIFY2(ms >= 900, qPrintable(QString::number(ms)));
    QVERIFY2(ms < 30000, qPrintable(QString::number(ms))); // not the old minute
    // The refusal reaches the caller as an exception, and the counter ocupado of the scripted
    // interface has to stay at 0.
    QCOMPARE(ui.ocupado, 0);
    // The lock must go before the table is counted again, or the count would meet the same refusal
    // as the call.
    trava.Soltar();
    QCOMPARE(contar("Select count(*) from " + tabela, banco), antes);
}

void TesteDadosFalhas::ocupadoEsperaQuemSolta()
{
    // A lock let go within the wait costs the user nothing.
    InstalacaoTeste inst;
    // Twenty seconds against a hold of 700 ms leaves a wide margin on a slow machine, and the
    // insert is still expected to go through as soon as the lock is released.
    definirEspera(inst, "20");
    std::atomic<bool> travado{false};
    // The lock is held on a separate connection made with the plain SQLite calls. The path is
    // worked out before the thread starts and moves in with the capture.
    std::thread outro([caminho = CaminhoBanco(BancoClientes), &travado] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr);
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        // Set only once BEGIN EXCLUSIVE has returned. The main thread spins on this flag, so its
        // insert cannot slip in ahead of the lock.
        travado = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    while (!travado)
        std::this_thread::yield();
    ExecutarComando(InsercaoCliente, BancoClientes, {"Paciente"});
    // The thread refers to travado on this stack, and destroying a std::thread that was not joined
    // ends the program, so the join has to come before the function can return.
    outro.join();
    QCOMPARE(contar("Select count(*) from Clientes where strNome = 'Paciente'", BancoClientes), 1);
}

void TesteDadosFalhas::arquivoTrocadoSobEscritor()
{
    // A restore renames a new file over the database while a writer waits for it: the
    // writer's connection then sees "attempt to write a readonly database". The write
    // belongs in the new file.
    InstalacaoTeste inst;
    definirEspera(inst, "20");
    const QString caminho = CaminhoBanco(BancoClientes);
    // The copy lies in the same directory as the database, since rename works only within one file
    // system and there replaces the name in a single step.
    const QString novo = inst.banco() + "/restaurado.tmp";
    QVERIFY(QFile::copy(caminho, novo));
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(novo).constData(), &db, SQLITE_OPEN_READWRITE,
                                 nullptr),
                 SQLITE_OK);
        // This row exists only in the copy and marks it: finding 'Da copia' later proves that the
        // file now under the database's name is the new one.
        QCOMPARE(sqlite3_exec(db,
                              "Insert into Clientes (strNome, strTipo, strEndereco, strCidade, "
                              "strEstado) values ('Da copia', '1', 'R', 'C', 'SP')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Closing the connection finishes work on the copy before it is renamed, so no open handle
        // follows it into place.
        sqlite3_close(db);
    }
    std::atomic<bool> travado{false};
    // The lambda captures locals by reference, so each way out of the function after this point
    // has to join the thread first.
    std::thread restauracao([&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr);
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        travado = true;
        // The 400 ms give the writer time to open the old file and start waiting. The rename then
        // happens while the lock is held, which leaves the writer connected to a file that has
        // lost its name.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ::rename(QFile::encodeName(novo).constData(), QFile::encodeName(caminho).constData());
        // Releasing the lock on the old file wakes the writer, whose connection still points to
        // that file and not to the one now at caminho.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    while (!travado)
        std::this_thread::yield();
    try {
        ExecutarComando(InsercaoCliente, BancoClientes, {"Durante"});
    } catch (const ErroBanco& e) {
        // QFAIL returns from the function, so the thread is joined before it.
        restauracao.join();
        QFAIL(qPrintable(e.mensagem()));
    }
    restauracao.join();
    // The copy brought one row and the writer adds one. A total of 1 would mean that the write
    // went to the old file, and 3 that the retry wrote it twice. The second count makes sure that
    // the two rows are the expected ones.
    QCOMPARE(contar("Select count(*) from Clientes", BancoClientes), 2);
    QCOMPARE(contar("Select count(*) from Clientes where strNome in ('Da copia', 'Durante')",
                    BancoClientes),
             2);
}

// Each row spoils a new installation through preparar and then names a call that must fail on it,
// the kind of error and the pieces its text has to contain.
void TesteDadosFalhas::falhasEmPortugues_data()
{
    QTest::addColumn<std::function<void(InstalacaoTeste&)>>("preparar");
    QTest::addColumn<Chamada>("chamada");
    QTest::addColumn<TipoErroBanco>("tipo");
    QTest::addColumn<QStringList>("trechos"); // what the user's text must say
    using Preparo = std::function<void(InstalacaoTeste&)>;
    const Chamada lerSistema = [] { AbrirRegistros("Select * from Configuracao", BancoSistema); };
    const Chamada lerClientes = [] { AbrirRegistros("Select * from Clientes", BancoClientes); };

    QTest::newRow("senha errada") << Preparo([](InstalacaoTeste& inst) {
        QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
        // Only the file's password changes, while config.nv keeps the key it was made with. The
        // QSettings writes its value when the lambda ends, before the call opens the database.
        ini.setValue("Instalacao/SenhaBanco", "outra-senha-qualquer");
    }) << lerSistema << TipoErroBanco::ChaveErrada
                                  << QStringList{"\"SenhaBanco\"", "norvelta.ini", "config.nv"};
    QTest::newRow("sem arquivo") << Preparo([](InstalacaoTeste& inst) {
        QVERIFY(QFile::remove(inst.banco() + "/dbClientes.mdb"));
    }) << lerClientes << TipoErroBanco::NaoEncontrado
                                 << QStringList{"não encontrado", "dbClientes.mdb"};
    QTest::newRow("diretorio no lugar") << Preparo([](InstalacaoTeste& inst) {
        QVERIFY(QFile::remove(inst.banco() + "/dbClientes.mdb"));
        // Something with that name exists, so the answer must be about access and not that the
        // file was not found.
        QVERIFY(QDir(inst.banco()).mkdir("dbClientes.mdb"));
    }) << lerClientes << TipoErroBanco::SemAcesso
                                        << QStringList{"Sem acesso", "dbClientes.mdb"};
    QTest::newRow("nao e banco") << Preparo([](InstalacaoTeste& inst) {
        // The 4096 bytes lack the header of an SQLite file. The type is the same as for a damaged
        // database, but the text differs: here "não é um banco de dados", and "danificado" for
        // SQLITE_CORRUPT.
        GravarArquivo(inst.banco() + "/dbClientes.mdb", QByteArray(4096, 'x'));
    }) << lerClientes << TipoErroBanco::Corrompido
                                 << QStringList{"não é um banco de dados", "dbClientes.mdb"};
    QTest::newRow("chave repetida") << Preparo([](InstalacaoTeste&) {}) << Chamada([] {
        // The first insert succeeds and the second repeats its pair of ids, so the refusal has to
        // undo a row already accepted. The count at the end of falhasEmPortugues checks that.
        ExecutarTransacao({{"Insert into Acessos (intIDUsuario, intIDModulo) values (1, 2)", {}},
                           {"Insert into Acessos (intIDUsuario, intIDModulo) values (1, 2)", {}}},
                          BancoSistema);
    }) << TipoErroBanco::Restricao << QStringList{"Já existe", "Nada foi gravado"};
    QTest::newRow("obrigatorio vazio") << Preparo([](InstalacaoTeste&) {}) << Chamada([] {
        // An empty QVariant binds NULL, which strNome refuses; an empty text would be another
        // value.
        ExecutarComando("Insert into Usuarios (strNome) values (?)", BancoSistema, {QVariant()});
    }) << TipoErroBanco::Restricao << QStringList{"obrigatório", "Nada foi gravado"};
}

void TesteDadosFalhas::falhasEmPortugues()
{
    QFETCH(std::function<void(InstalacaoTeste&)>, preparar);
    QFETCH(Chamada, chamada);
    QFETCH(TipoErroBanco, tipo);
    QFETCH(QStringList, trechos);
    InstalacaoTeste inst;
    preparar(inst);
    try {
        chamada();
        QFAIL("a falha passou calada");
    } catch (const ErroBanco& e) {
        QCOMPARE(e.tipo(), tipo);
        for (const QString& t : trechos)
            QVERIFY2(e.texto().contains(t), qPrintable(e.texto()));
        // The engine's English stays on the support line, never in the user's text.
        QVERIFY(!e.detalhe().isEmpty());
        QVERIFY2(!e.texto().contains(e.detalhe()), qPrintable(e.texto()));
        // mensagem is the user's text followed by the support line, so a screen that wants no
        // English has to show texto instead.
        QCOMPARE(e.mensagem(), e.texto() + "\r\nDetalhe técnico: " + e.detalhe());
    }
    // Nothing of a refused transaction stays behind.
    if (QTest::currentDataTag() == QByteArray("chave repetida"))
        QCOMPARE(contar("Select count(*) from Acessos", BancoSistema), 0);
}

void TesteDadosFalhas::textosDoMotor_data()
{
    // Failures a test cannot bring about on this machine (a full disk, a read-only
    // medium as root), as the engine reports them.
    QTest::addColumn<int>("codigo");
    QTest::addColumn<TipoErroBanco>("tipo");
    QTest::addColumn<QString>("trecho");
    QTest::newRow("travado") << int(SQLITE_BUSY) << TipoErroBanco::Ocupado << "em uso";
    QTest::newRow("tabela travada") << int(SQLITE_LOCKED) << TipoErroBanco::Ocupado << "em uso";
    // This extended code is 1032, that is 8 + 4 * 256, and its low byte is SQLITE_READONLY. It has
    // to be told apart before the code is cut to that byte, or a replaced file would be reported
    // as read-only.
    QTest::newRow("trocado") << int(SQLITE_READONLY_DBMOVED) << TipoErroBanco::Ocupado << "em uso";
    QTest::newRow("somente leitura")
        << int(SQLITE_READONLY) << TipoErroBanco::SomenteLeitura << "somente leitura";
    QTest::newRow("disco cheio") << int(SQLITE_FULL) << TipoErroBanco::DiscoCheio
                                 << "espaço em disco";
    // Here the family is enough: SQLITE_IOERR_WRITE is 778, or 10 + 3 * 256, and the low byte 10
    // is SQLITE_IOERR.
    QTest::newRow("falha de disco")
        << int(SQLITE_IOERR_WRITE) << TipoErroBanco::FalhaDisco << "leitura ou gravação";
    QTest::newRow("danificado") << int(SQLITE_CORRUPT) << TipoErroBanco::Corrompido << "danificado";
}

void TesteDadosFalhas::textosDoMotor()
{
    QFETCH(int, codigo);
    QFETCH(TipoErroBanco, tipo);
    QFETCH(QString, trecho);
    InstalacaoTeste inst;
    // The error is built straight from the code, with the engine's own English as the detail, so
    // no database has to fail. The last check then looks for that English in the user's text.
    const ErroBanco e = ErroDoMotor(codigo, QString::fromUtf8(sqlite3_errstr(codigo)),
                                    CaminhoBanco(BancoClientes), false);
    QCOMPARE(e.tipo(), tipo);
    QVERIFY2(e.texto().contains(trecho), qPrintable(e.texto()));
    QVERIFY2(!e.texto().contains(QString::fromUtf8(sqlite3_errstr(codigo))), qPrintable(e.texto()));
}

// These calls are refused for the command itself and not for the state of the file. The lambdas
// copy the strings they use, because they run after this function has returned.
void TesteDadosFalhas::recusaNaoDeixaDescritor_data()
{
    QTest::addColumn<Chamada>("chamada");
    QTest::addColumn<QString>("texto");
    const QString dois = QStringLiteral("select 1; select 2");
    const QString faltaParametro = QStringLiteral("select * from Clientes where intID = ?");
    // Spaces and a comment leave no statement to run, which must be refused as empty instead of
    // passing as a command that did nothing.
    const QString vazio = QStringLiteral(" -- nada ");
    QTest::newRow("leitura, dois comandos")
        << Chamada([=] { AbrirRegistros(dois, "dbClientes"); }) << "Apenas um comando por chamada.";
    QTest::newRow("leitura, parâmetros")
        << Chamada([=] { AbrirRegistros(faltaParametro, "dbClientes"); })
        << "Número de parâmetros diferente do comando.";
    QTest::newRow("leitura, vazio")
        << Chamada([=] { AbrirRegistros(vazio, "dbClientes"); }) << "Comando vazio.";
    QTest::newRow("comando, dois comandos") << Chamada([=] {
        ExecutarComando("delete from Clientes; delete from Clientes", "dbClientes");
    }) << "Apenas um comando por chamada.";
    QTest::newRow("comando, parâmetros") << Chamada([=] {
        ExecutarComando(InsercaoCliente, "dbClientes", {"a", "b"});
    }) << "Número de parâmetros diferente do comando.";
    QTest::newRow("transação, vazio") << Chamada([=] {
        // The first command is good and the second empty, so the refusal of one command has to
        // cover the whole list.
        ExecutarTransacao({{InsercaoCliente, {"Ana"}}, {vazio, {}}}, "dbClientes");
    }) << "Comando vazio.";
}

void TesteDadosFalhas::recusaNaoDeixaDescritor()
{
    QFETCH(Chamada, chamada);
    QFETCH(QString, texto);
    InstalacaoTeste inst;
    QVERIFY(inst.valida());
    InterfaceRoteirizada ui;
    const QString arquivo = CaminhoBanco("dbClientes");
    // The starting point must be 0, or a descriptor left by the setup would be taken for a leak of
    // the calls below.
    QCOMPARE(descritoresAbertos(arquivo), 0);
    // One descriptor leaked per call would add up to 20 by the end of the loop, so even an
    // occasional leak shows in the count.
    for (int i = 0; i < 20; ++i) {
        try {
            chamada();
            QFAIL("a chamada não foi recusada");
        } catch (const ErroBanco& e) {
            QCOMPARE(e.texto(), texto);
        }
    }
    QCOMPARE(descritoresAbertos(arquivo), 0);
    // Nothing of the refused transaction stayed behind.
    QCOMPARE(contar("select count(*) from Clientes", "dbClientes"), 0);
}

// A main without a graphical application, so the tests run on a machine with no display.
QTEST_GUILESS_MAIN(TesteDadosFalhas)
#include "test_dados_falhas.moc"
