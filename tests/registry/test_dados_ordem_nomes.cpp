// The folded names are completed before a search orders by them, whoever wrote the rows
// without them and however soon after the last search.
#include "RegistrosTeste.h"
#include "SuporteTestes.h"

#include "dados/modTabelaClientes.h"
#include "modDados.h"
#include "modSistema.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

namespace
{

int semOrdem()
{
    return AbrirRegistros(QStringLiteral("select count(*) as n from Clientes where strNomeOrdem "
                                         "is null"),
                          BancoClientes)
        .Campo(QStringLiteral("n"))
        .toInt();
}

// Another program's connection to the file.
class Outra
{
public:
    explicit Outra(const QString& caminho)
    {
        sqlite3_open_v2(QFile::encodeName(caminho).constData(), &m_db, SQLITE_OPEN_READWRITE,
                        nullptr);
    }
    ~Outra() { sqlite3_close(m_db); }
    int exec(const QString& sql)
    {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

class TesteOrdemNomes : public QObject
{
    Q_OBJECT

private slots:
    void completadaAposCadaEscrita_data();
    void completadaAposCadaEscrita();
    void outroArquivoNoLugar();
};

void TesteOrdemNomes::completadaAposCadaEscrita_data()
{
    QTest::addColumn<QString>("quem");
    QTest::addColumn<bool>("log");
    QTest::newRow("este programa") << "camada" << false;
    QTest::newRow("outro programa") << "outra" << false;
    QTest::newRow("outro programa, modo log") << "outra" << true;
}

void TesteOrdemNomes::completadaAposCadaEscrita()
{
    QFETCH(QString, quem);
    QFETCH(bool, log);
    InstalacaoTeste inst;
    InserirClientesTeste({ClienteTeste("Bruno"), ClienteTeste("Álvaro"), ClienteTeste("carla")});
    CompletarOrdemNomes();
    QCOMPARE(semOrdem(), 0);
    Outra outra(CaminhoBanco(BancoClientes));
    if (log)
        QCOMPARE(outra.exec("pragma journal_mode = wal"), SQLITE_OK);
    // Back to back, the same rows each time: the file keeps its size and, within the
    // kernel's tick, the time of its last write.
    for (int i = 0; i < 5; ++i) {
        const QString sql = QStringLiteral("update Clientes set strNomeOrdem = null where "
                                           "intID = %1")
                                .arg(1 + i % 3);
        if (quem == "camada")
            QCOMPARE(ExecutarComando(sql, BancoClientes), 1);
        else
            QCOMPARE(outra.exec(sql), SQLITE_OK);
        QCOMPARE(semOrdem(), 1);
        CompletarOrdemNomes();
        QCOMPARE(semOrdem(), 0);
        // Nothing written since: the rows stay as they are.
        CompletarOrdemNomes();
        QCOMPARE(semOrdem(), 0);
    }
    const RecordSet rs = AbrirRegistros(
        QStringLiteral("select strNomeOrdem from Clientes order by strNomeOrdem"), BancoClientes);
    QStringList ordem;
    for (RecordSet r = rs; !r.Eof(); r.MoveNext())
        ordem << r.Campo(0).toString();
    QCOMPARE(ordem, QStringList({"alvaro", "bruno", "carla"}));
}

void TesteOrdemNomes::outroArquivoNoLugar()
{
    // A copy put back in place (a restore) is another file, even one of the same bytes.
    InstalacaoTeste inst;
    InserirClientesTeste({ClienteTeste("Bruno"), ClienteTeste("Ana")});
    CompletarOrdemNomes();
    ExecutarComando(QStringLiteral("update Clientes set strNomeOrdem = null where intID = 1"),
                    BancoClientes);
    const QString caminho = CaminhoBanco(BancoClientes);
    QVERIFY(QFile::copy(caminho, caminho + ".antes"));
    CompletarOrdemNomes();
    CompletarOrdemNomes();
    QCOMPARE(semOrdem(), 0);
    QVERIFY(QFile::remove(caminho));
    QVERIFY(QFile::rename(caminho + ".antes", caminho));
    QCOMPARE(semOrdem(), 1);
    CompletarOrdemNomes();
    QCOMPARE(semOrdem(), 0);
}

QTEST_GUILESS_MAIN(TesteOrdemNomes)
#include "test_dados_ordem_nomes.moc"
