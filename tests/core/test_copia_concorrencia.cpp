// Backup and restore while other processes use the databases: consistent copies,
// locked files, and a writer killed in the middle of a transaction.
// The test program starts itself as the other process (COPIA_FILHO names the role).

#include "CopiaTeste.h"
#include "SuporteTestes.h"
#include "copia/modCopiaSeguranca.h"
#include "modConfig.h"
#include "modDados.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>

namespace
{

// --- the other process --------------------------------------------------------------

void pronto()
{
    std::fputs("pronto\n", stdout);
    std::fflush(stdout);
}

int filho(const QByteArray& papel, const QByteArray& arquivo)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(arquivo.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    sqlite3_busy_timeout(db, 10000);
    auto exec = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    if (papel == "inserir") {
        // Commits without pause; rows of several pages and updates all over the file.
        for (bool primeiro = true;; primeiro = false) {
            if (exec("BEGIN IMMEDIATE") != SQLITE_OK)
                continue;
            for (int i = 0; i < 20; ++i)
                exec("INSERT INTO t (dados) VALUES (randomblob(3000))");
            exec("UPDATE t SET dados = randomblob(2500) WHERE id % 17 = abs(random()) % 17");
            exec("COMMIT");
            if (primeiro)
                pronto();
        }
    }
    if (papel == "exclusivo") {
        if (exec("BEGIN EXCLUSIVE") != SQLITE_OK)
            return 4;
    } else if (papel == "compartilhado") {
        if (exec("BEGIN") != SQLITE_OK || exec("SELECT count(*) FROM sqlite_master") != SQLITE_OK)
            return 4;
    } else if (papel == "interromper") {
        // A small cache makes the engine write into the file before the commit.
        exec("PRAGMA cache_size = 5");
        exec("BEGIN");
        for (int i = 0; i < 500; ++i)
            exec("INSERT INTO t (dados) VALUES (randomblob(2000))");
        exec("UPDATE t SET dados = randomblob(100)");
    } else if (papel == "wal") {
        // Rows committed into the log and left there: no checkpoint while it lives.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA wal_autocheckpoint = 0");
        for (int i = 0; i < 10; ++i) {
            exec("BEGIN");
            for (int j = 0; j < 50; ++j)
                exec("INSERT INTO t (dados) VALUES (randomblob(1500))");
            exec("COMMIT");
        }
    } else if (papel == "escrever") {
        // Through the data layer, as the programs write; any error ends the process.
        sqlite3_close(db);
        DefinirDiretorioPrograma(qEnvironmentVariable("COPIA_PROGRAMA"));
        SessaoPrograma().diretorioBanco = QFileInfo(QString::fromLocal8Bit(arquivo)).absolutePath();
        const QString banco = QFileInfo(QString::fromLocal8Bit(arquivo)).fileName();
        for (bool primeiro = true;; primeiro = false) {
            try {
                ExecutarComando("INSERT INTO t (dados) VALUES (randomblob(500))", banco);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 6;
            }
            if (primeiro)
                pronto();
        }
    } else {
        return 5;
    }
    pronto();
    for (;;)
        QThread::sleep(1);
}

// --- the test side ----------------------------------------------------------------

class Outro
{
public:
    // `programa`: the program directory whose norvelta.ini the data layer reads.
    Outro(const QString& papel, const QString& arquivo, const QString& programa = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("COPIA_FILHO", papel);
        env.insert("COPIA_ARQUIVO", arquivo);
        env.insert("COPIA_PROGRAMA", programa);
        m_p.setProcessEnvironment(env);
        m_p.start(QCoreApplication::applicationFilePath(), {});
        // A deadline against a hang: a sanitizer build on a busy machine starts slowly.
        QByteArray saida;
        while (m_p.waitForReadyRead(120000))
            if ((saida += m_p.readAll()).contains("pronto"))
                return;
        qFatal("the other process did not start: %s", qPrintable(papel));
    }
    ~Outro() { Matar(); }
    bool Vivo() const { return m_p.state() == QProcess::Running; }
    QByteArray Erros() { return m_p.readAllStandardError(); }
    void Matar()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished();
        }
    }

private:
    QProcess m_p;
};

const QString Notas = QStringLiteral("Notas.mdb");

void criarNotas(int linhas)
{
    sqlite3* db = nullptr;
    const QByteArray arquivo = QFile::encodeName(SessaoPrograma().diretorioBanco + "/" + Notas);
    QCOMPARE(sqlite3_open_v2(arquivo.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    ExecutarComando("CREATE TABLE t (id INTEGER PRIMARY KEY, dados BLOB)", Notas);
    for (int i = 0; i < linhas; i += 50)
        ExecutarTransacao(
            QList<Comando>(50, Comando{"INSERT INTO t (dados) VALUES (randomblob(1500))", {}}),
            Notas);
}

QString integridade()
{
    return AbrirRegistros("PRAGMA integrity_check", Notas).Campo(0).toString();
}

qlonglong linhas()
{
    return AbrirRegistros("SELECT count(*) FROM t", Notas).Campo(0).toLongLong();
}

// Restores a backup into a fresh directory and leaves SessaoPrograma().diretorioBanco pointing at
// it. The module's database is there already, as an installed module leaves it: a restore
// writes only the names a directory knows.
bool restaurarEm(const QString& copia, const QString& diretorio)
{
    QDir().mkpath(diretorio);
    GravarArquivo(diretorio + "/" + Notas, {});
    SessaoPrograma().diretorioBanco = diretorio;
    InterfaceRoteirizada ui;
    ui.respostas.enqueue(true);
    return RestaurarCopiaSegurancaDe(copia) == ResultadoCopia::Concluida;
}

const OpcoesCopia EsperaCurta{300};
// For a restore beside a writer that never pauses: how long the file stays taken is up
// to the machine's load, and here only what the writer meets counts.
const OpcoesCopia EsperaLonga{120000};

} // namespace

class TesteCopiaConcorrencia : public QObject
{
    Q_OBJECT

private slots:
    void copiaDuranteInsercoesSemPausa()
    {
        InstalacaoTeste inst;
        criarNotas(200);
        QStringList copias;
        {
            Outro escritor("inserir", inst.banco() + "/" + Notas);
            InterfaceRoteirizada ui;
            for (int i = 0; i < 8; ++i) {
                copias << inst.raiz() + QStringLiteral("/c%1.bck").arg(i);
                QCOMPARE(FazerCopiaSegurancaEm(copias.last()), ResultadoCopia::Concluida);
                QTest::qWait(30);
            }
        }
        qlonglong anterior = 200;
        for (int i = 0; i < copias.size(); ++i) {
            QVERIFY(restaurarEm(copias[i], inst.raiz() + QStringLiteral("/r%1").arg(i)));
            QCOMPARE(integridade(), QStringLiteral("ok"));
            const qlonglong n = linhas();
            QVERIFY(n >= anterior);
            QCOMPARE(n % 20, 0);
            anterior = n;
        }
        QVERIFY2(anterior > 200, "the writer never committed during the backups");
    }

    void copiaDeArquivoTravado()
    {
        InstalacaoTeste inst;
        const QString destino = inst.raiz() + "/Norvelta.bck";
        GravarArquivo(destino, "copia anterior");
        Outro travador("exclusivo", inst.banco() + "/dbClientes.mdb");
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(FazerCopiaSegurancaEm(destino, EsperaCurta), ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens().last(), MsgBancoEmUso(QStringLiteral("dbClientes.mdb")));
        QCOMPARE(LerArquivo(destino), QByteArray("copia anterior"));
        QVERIFY(!QFileInfo::exists(inst.programa() + "/Backup"));
    }

    // Every file is locked before any is replaced: the locked one, those before and
    // those after it are untouched, and the user is told which file is in use.
    void restauracaoDeArquivoTravado()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        GravarArquivo(b + "/a.mdb", BancoTeste("a salvo"));
        GravarArquivo(b + "/z.mdb", BancoTeste("z salvo"));
        const QString copia = inst.raiz() + "/a.bck";
        {
            InterfaceRoteirizada ui;
            QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        }
        GravarArquivo(b + "/a.mdb", "a novo");
        GravarArquivo(b + "/z.mdb", "z novo");
        const QByteArray clientes = LerArquivo(b + "/dbClientes.mdb");
        {
            Outro leitor("compartilhado", b + "/dbClientes.mdb");
            InterfaceRoteirizada ui;
            ui.respostas.enqueue(true);
            QCOMPARE(RestaurarCopiaSegurancaDe(copia, EsperaCurta), ResultadoCopia::Falha);
            QCOMPARE(ui.mensagens().last(), MsgBancoEmUso(QStringLiteral("dbClientes.mdb")));
        }
        QCOMPARE(LerArquivo(b + "/a.mdb"), QByteArray("a novo"));
        QCOMPARE(LerArquivo(b + "/dbClientes.mdb"), clientes);
        QCOMPARE(LerArquivo(b + "/z.mdb"), QByteArray("z novo"));
        QCOMPARE(QDir(b).entryList(QDir::Files),
                 QStringList({"a.mdb", "config.nv", "dbClientes.mdb", "z.mdb"}));
    }

    // A database in log mode: the backup holds the rows still in the log; a restore
    // over it waits for (and refuses while) another connection holds the log, and once
    // the log is left by a crashed writer, a reader sees exactly the restored rows.
    void bancoEmModoWal()
    {
        InstalacaoTeste inst;
        const QString arquivo = inst.banco() + "/" + Notas;
        criarNotas(100);
        const QString antes = inst.raiz() + "/antes.bck";
        {
            InterfaceRoteirizada ui;
            QCOMPARE(FazerCopiaSegurancaEm(antes), ResultadoCopia::Concluida);
        }
        Outro wal("wal", arquivo);
        QVERIFY(QFileInfo(arquivo + "-wal").size() > 500 * 1500);
        const QString durante = inst.raiz() + "/durante.bck";
        {
            InterfaceRoteirizada ui;
            QCOMPARE(FazerCopiaSegurancaEm(durante), ResultadoCopia::Concluida);
        }
        const QByteArray registro = RegistrosDaCopia(durante).last().second;
        QCOMPARE(registro.at(18), char(1)); // never saved as a log-mode file
        QCOMPARE(registro.at(19), char(1));
        QVERIFY(restaurarEm(durante, inst.raiz() + "/r"));
        QCOMPARE(integridade(), QStringLiteral("ok"));
        QCOMPARE(linhas(), 600);
        QVERIFY(!QFileInfo::exists(inst.raiz() + "/r/" + Notas + "-wal"));

        SessaoPrograma().diretorioBanco = inst.banco();
        {
            InterfaceRoteirizada ui;
            ui.respostas.enqueue(true);
            QCOMPARE(RestaurarCopiaSegurancaDe(antes, EsperaCurta), ResultadoCopia::Falha);
            QCOMPARE(ui.mensagens().last(), MsgBancoEmUso(Notas));
        }
        wal.Matar();
        QVERIFY(QFileInfo(arquivo + "-wal").size() > 0);
        QVERIFY(restaurarEm(antes, inst.banco()));
        QVERIFY(!QFileInfo::exists(arquivo + "-wal"));
        QVERIFY(!QFileInfo::exists(arquivo + "-shm"));
        QCOMPARE(integridade(), QStringLiteral("ok"));
        QCOMPARE(linhas(), 100);
    }

    // A program writing all the time while restores replace its file: it waits and
    // goes on with the new file, never failing on a "readonly database".
    void escritorDuranteRestauracao()
    {
        InstalacaoTeste inst;
        criarNotas(50);
        const QString copia = inst.raiz() + "/a.bck";
        {
            InterfaceRoteirizada ui;
            QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        }
        // The writer waits for each restore however long the machine takes; it must
        // never fail on the file that replaced its own.
        QSettings(inst.programa() + "/norvelta.ini", QSettings::IniFormat)
            .setValue("Instalacao/EsperaBancoSegundos", 120);
        Outro escritor("escrever", inst.banco() + "/" + Notas, inst.programa());
        for (int i = 0; i < 6; ++i) {
            QTest::qWait(50);
            InterfaceRoteirizada ui;
            ui.respostas.enqueue(true);
            QCOMPARE(RestaurarCopiaSegurancaDe(copia, EsperaLonga), ResultadoCopia::Concluida);
            QCOMPARE(ui.mensagens().last(), MsgRestauracaoRealizada);
        }
        QTest::qWait(200);
        QVERIFY2(escritor.Vivo(), escritor.Erros().constData());
        QCOMPARE(integridade(), QStringLiteral("ok"));
    }

    // A writer killed in the middle of a transaction leaves a hot journal and a
    // half-written file: the backup saves the rolled-back state, and a restore over
    // it leaves exactly the saved file with no journal to be played into it.
    void escritorInterrompido()
    {
        InstalacaoTeste inst;
        const QString arquivo = inst.banco() + "/" + Notas;
        criarNotas(100);
        const QString antes = inst.raiz() + "/antes.bck";
        InterfaceRoteirizada ui;
        QCOMPARE(FazerCopiaSegurancaEm(antes), ResultadoCopia::Concluida);
        const QByteArray salvo = LerArquivo(arquivo);
        {
            Outro escritor("interromper", arquivo);
        }
        QVERIFY(QFileInfo(arquivo + "-journal").size() > 0);
        QVERIFY(LerArquivo(arquivo) != salvo);

        const QString durante = inst.raiz() + "/durante.bck";
        QCOMPARE(FazerCopiaSegurancaEm(durante), ResultadoCopia::Concluida);
        QVERIFY(restaurarEm(durante, inst.raiz() + "/r"));
        QCOMPARE(integridade(), QStringLiteral("ok"));
        QCOMPARE(linhas(), 100);

        {
            Outro escritor("interromper", arquivo);
        }
        QVERIFY(QFileInfo(arquivo + "-journal").size() > 0);
        QVERIFY(restaurarEm(antes, inst.banco()));
        QVERIFY(MesmasPaginas(LerArquivo(arquivo), salvo));
        QVERIFY(!QFileInfo::exists(arquivo + "-journal"));
        QCOMPARE(integridade(), QStringLiteral("ok"));
        QCOMPARE(linhas(), 100);
    }
};

int main(int argc, char** argv)
{
    const QByteArray papel = qgetenv("COPIA_FILHO");
    if (!papel.isEmpty())
        return filho(papel, qgetenv("COPIA_ARQUIVO"));
    QCoreApplication app(argc, argv);
    TesteCopiaConcorrencia teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "test_copia_concorrencia.moc"
