// The directory engine's connection kept between calls: a file replaced or re-keyed
// under it is opened afresh, other connections' writes are seen, nothing stays locked,
// and a call made inside another gets a connection of its own.

#include "CopiaTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"
#include "copia/modCopiaSeguranca.h"
#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace
{

const QString Notas = QStringLiteral("Notas.mdb");

QString caminhoNotas()
{
    return CaminhoBanco(Notas);
}

void criarNotas()
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(caminhoNotas()).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    ExecutarComando("CREATE TABLE t (n INTEGER)", Notas);
}

QList<int> numeros(const QString& banco = Notas)
{
    QList<int> r;
    for (RecordSet rs = AbrirRegistros("SELECT n FROM t ORDER BY n", banco); !rs.Eof();
         rs.MoveNext())
        r << rs.Campo(0).toInt();
    return r;
}

// Another connection of this process, as another program would hold one.
class Outra
{
public:
    explicit Outra(const QString& caminho, const QByteArray& senha = {})
    {
        sqlite3_open_v2(QFile::encodeName(caminho).constData(), &m_db, SQLITE_OPEN_READWRITE,
                        nullptr);
        if (!senha.isEmpty())
            ChavearConexao(m_db, senha);
    }
    ~Outra() { sqlite3_close(m_db); }
    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    QString valor(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        QString r;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return r;
    }
    sqlite3* db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

ino_t inode(const QString& caminho)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

class TesteConexaoGuardada : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (MotorServidor())
            QSKIP("só no modo diretório");
    }

    // A restore renames a new file in while this thread keeps a connection to the old
    // one: the next search reads the restored rows.
    void restauracaoVistaNaChamadaSeguinte()
    {
        InstalacaoTeste inst;
        criarNotas();
        ExecutarComando("INSERT INTO t VALUES (1)", Notas);
        const QString copia = inst.raiz() + "/c.bck";
        {
            InterfaceRoteirizada ui;
            QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        }
        ExecutarComando("INSERT INTO t VALUES (2)", Notas);
        QCOMPARE(numeros(), (QList<int>{1, 2}));
        QCOMPARE(numeros(), (QList<int>{1, 2})); // the kept connection answers
        const ino_t antes = inode(caminhoNotas());
        {
            InterfaceRoteirizada ui;
            ui.respostas.enqueue(true);
            QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        }
        QVERIFY(inode(caminhoNotas()) != antes);
        QCOMPARE(numeros(), QList<int>{1});
        // And written to: the rows land in the restored file, not in the one let go.
        ExecutarComando("INSERT INTO t VALUES (3)", Notas);
        Outra outra(caminhoNotas());
        QCOMPARE(outra.valor("SELECT group_concat(n) FROM t"), QString("1,3"));
    }

    // The password tool writes a re-keyed copy and renames it in, or a file is re-keyed
    // where it is; in both the setting names the new password.
    void arquivoComOutraChave_data()
    {
        QTest::addColumn<bool>("noLugar");
        QTest::newRow("cópia renomeada") << false;
        QTest::newRow("no mesmo arquivo") << true;
    }
    void arquivoComOutraChave()
    {
        QFETCH(bool, noLugar);
        InstalacaoTeste inst;
        const QString empresa = "Select strEmpresa from Configuracao";
        QCOMPARE(AbrirRegistros(empresa, BancoSistema).Campo(0).toString(),
                 QString("Nome da sua Empresa"));
        const QString config = CaminhoBanco(BancoSistema);
        const QString alvo = noLugar ? config : config + ".novo";
        if (!noLugar)
            QVERIFY(QFile::copy(config, alvo));
        const QByteArray nova = "outra-senha-de-teste";
        {
            Outra db(alvo, SenhaBanco().toUtf8());
            QCOMPARE(db.exec("UPDATE Configuracao SET strEmpresa = 'Chave Nova'"), SQLITE_OK);
            QCOMPARE(sqlite3_rekey(db.db(), nova.constData(), int(nova.size())), SQLITE_OK);
        }
        if (!noLugar)
            QVERIFY(::rename(QFile::encodeName(alvo).constData(),
                             QFile::encodeName(config).constData()) == 0);
        {
            QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
            ini.setValue("Instalacao/SenhaBanco", QString::fromUtf8(nova));
        }
        QCOMPARE(AbrirRegistros(empresa, BancoSistema).Campo(0).toString(), QString("Chave Nova"));
        ExecutarComando("UPDATE Configuracao SET strEmpresa = 'Depois'", BancoSistema);
        Outra db(config, nova);
        QCOMPARE(db.valor("Select strEmpresa from Configuracao"), QString("Depois"));
    }

    // The setting changed to a wrong password: the file no longer opens, as it would
    // not for a program started now; put back, it opens again.
    void senhaTrocadaNaConfiguracao()
    {
        InstalacaoTeste inst;
        const QString empresa = "Select strEmpresa from Configuracao";
        QCOMPARE(AbrirRegistros(empresa, BancoSistema).RecordCount(), 1);
        const QString senha = SenhaBanco();
        QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/SenhaBanco", "outra-senha-qualquer");
        ini.sync();
        try {
            AbrirRegistros(empresa, BancoSistema);
            QFAIL("a senha errada abriu o banco");
        } catch (const ErroBanco& e) {
            QCOMPARE(e.tipo(), TipoErroBanco::ChaveErrada);
        }
        ini.setValue("Instalacao/SenhaBanco", senha);
        ini.sync();
        QCOMPARE(AbrirRegistros(empresa, BancoSistema).RecordCount(), 1);
    }

    // Between calls no lock is held: another program takes the file at once, even for
    // leaving log mode, which needs every other connection gone.
    void nadaTravadoEntreChamadas_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::newRow("diário") << false;
        QTest::newRow("log (wal)") << true;
    }
    void nadaTravadoEntreChamadas()
    {
        QFETCH(bool, wal);
        InstalacaoTeste inst;
        criarNotas();
        if (wal) {
            Outra db(caminhoNotas());
            QCOMPARE(db.valor("PRAGMA journal_mode = WAL"), QString("wal"));
        }
        ExecutarComando("INSERT INTO t VALUES (1)", Notas);
        QCOMPARE(numeros(), QList<int>{1});
        QCOMPARE(numeros(), QList<int>{1});
        Outra outra(caminhoNotas());
        if (wal)
            QCOMPARE(outra.valor("PRAGMA journal_mode = DELETE"), QString("delete"));
        QCOMPARE(outra.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        QCOMPARE(outra.exec("INSERT INTO t VALUES (2)"), SQLITE_OK);
        QCOMPARE(outra.exec("COMMIT"), SQLITE_OK);
        QVERIFY(!QFile::exists(caminhoNotas() + "-wal"));
        QCOMPARE(numeros(), (QList<int>{1, 2}));
    }

    // Rows and columns another connection commits between two calls are seen, and a
    // file damaged around the engine reads as damaged, as a fresh connection reads it.
    void mudancasDeOutrosVistas()
    {
        InstalacaoTeste inst;
        criarNotas();
        ExecutarComando("INSERT INTO t VALUES (1)", Notas);
        QCOMPARE(numeros(), QList<int>{1});
        {
            Outra outra(caminhoNotas());
            QCOMPARE(outra.exec("ALTER TABLE t ADD COLUMN s TEXT"), SQLITE_OK);
            QCOMPARE(outra.exec("INSERT INTO t VALUES (2, 'dois')"), SQLITE_OK);
        }
        QCOMPARE(AbrirRegistros("SELECT s FROM t WHERE n = 2", Notas).Campo(0).toString(),
                 QString("dois"));
        QList<Comando> muitas;
        for (int i = 0; i < 200; ++i)
            muitas << Comando{"INSERT INTO t VALUES (?, ?)", {i + 10, QString(300, u'x')}};
        ExecutarTransacao(muitas, Notas);
        const int pagina =
            AbrirRegistros("SELECT rootpage FROM sqlite_master WHERE name = 't'", Notas)
                .Campo(0)
                .toInt();
        const int tamanho = AbrirRegistros("PRAGMA page_size", Notas).Campo(0).toInt();
        QCOMPARE(numeros().size(), 202);
        QFile f(caminhoNotas());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(qint64(pagina - 1) * tamanho));
        f.write(QByteArray(tamanho, '\xff'));
        f.close();
        try {
            numeros();
            QFAIL("o arquivo danificado foi lido");
        } catch (const ErroBanco& e) {
            QCOMPARE(e.tipo(), TipoErroBanco::Corrompido);
        }
    }

    // The same read again, with other values or none: each call binds its own.
    void mesmaLeituraOutrosValores()
    {
        InstalacaoTeste inst;
        criarNotas();
        ExecutarTransacao({{"INSERT INTO t VALUES (1)", {}}, {"INSERT INTO t VALUES (2)", {}}},
                          Notas);
        const QString sql = "SELECT count(*) FROM t WHERE n > ? OR ? IS NULL";
        auto contar = [&](const QVariant& v) {
            return AbrirRegistros(sql, Notas, {v, v}).Campo(0).toInt();
        };
        QCOMPARE(contar(1), 1);
        QCOMPARE(contar(0), 2);
        QCOMPARE(contar(QVariant()), 2);
        QCOMPARE(contar(5), 0);
        QVERIFY_THROWS_EXCEPTION(ErroBanco, AbrirRegistros(sql, Notas, {1}));
        QCOMPARE(contar(1), 1);
    }

    // A call made while another one runs (a window painted during a batch) reads
    // through its own connection: it sees what is committed, not the batch's rows.
    void chamadaDentroDeOutra()
    {
        InstalacaoTeste inst;
        criarNotas();
        ExecutarComando("INSERT INTO t VALUES (1)", Notas);
        QCOMPARE(numeros(), QList<int>{1});
        QList<int> vistos;
        QVERIFY(ExecutarEmLote(Notas, [&](LoteTransacao& lote) {
            lote.Executar("INSERT INTO t VALUES (2)");
            vistos = numeros();
            return true;
        }));
        QCOMPARE(vistos, QList<int>{1});
        QCOMPARE(numeros(), (QList<int>{1, 2}));
    }

    // Each thread keeps its own: a worker reading while the main thread writes.
    void duasThreads()
    {
        InstalacaoTeste inst;
        criarNotas();
        std::atomic<int> falhas{0};
        std::atomic<bool> parar{false};
        std::thread leitor([&] {
            while (!parar) {
                try {
                    numeros();
                } catch (const ErroBanco&) {
                    ++falhas;
                }
            }
        });
        for (int i = 0; i < 100; ++i)
            ExecutarComando("INSERT INTO t VALUES (?)", Notas, {i});
        parar = true;
        leitor.join();
        QCOMPARE(falhas.load(), 0);
        QCOMPARE(numeros().size(), 100);
    }
};

QTEST_GUILESS_MAIN(TesteConexaoGuardada)
#include "test_dados_conexao_guardada.moc"
