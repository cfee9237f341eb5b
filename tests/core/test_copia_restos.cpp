// A restored database never meets the journal, log or log index of the file it
// replaced: the next reader would play them into it.

#include "CopiaTeste.h"
#include "SuporteTestes.h"
#include "copia/modCopiaSeguranca.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Side files are planted next to the target first, then one restore runs and the whole folder is
// listed, so a leftover under any name shows.
class TesteCopiaRestos : public QObject
{
    Q_OBJECT

private slots:
    // The first three rows plant one suffix each, so a failure tells which one survived. In
    // "antes", "nenhum" deletes the target and "outro" overwrites it with text.
    void restauracaoSemArquivosLaterais_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QStringList>("restos");
        const QStringList todos{"-journal", "-wal", "-shm"};
        QTest::newRow("banco com diário") << "banco" << QStringList{"-journal"};
        QTest::newRow("banco com log") << "banco" << QStringList{"-wal"};
        QTest::newRow("banco com índice do log") << "banco" << QStringList{"-shm"};
        QTest::newRow("banco com os três") << "banco" << todos;
        QTest::newRow("sem banco, os três deixados") << "nenhum" << todos;
        QTest::newRow("arquivo que não é banco") << "outro" << todos;
    }
    void restauracaoSemArquivosLaterais()
    {
        QFETCH(QString, antes);
        QFETCH(QStringList, restos);
        InstalacaoTeste inst;
        const QString alvo = inst.banco() + "/dbClientes.mdb";
        // "banco" matches neither branch and keeps the database that the installation came with.
        if (antes == QLatin1String("nenhum"))
            QVERIFY(QFile::remove(alvo));
        else if (antes == QLatin1String("outro"))
            GravarArquivo(alvo, "não é um banco");
        for (const QString& r : std::as_const(restos))
            GravarArquivo(alvo + r, QByteArray(4096, '\0'));
        // Those of a database the backup does not hold are not its business.
        GravarArquivo(inst.banco() + "/Notas.mdb", "notas");
        GravarArquivo(inst.banco() + "/Notas.mdb-wal", QByteArray(4096, '\0'));

        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia,
                      ArquivoCopia(RegistroCopia("dbClientes.mdb", BancoTeste("restaurado"))));
        InterfaceRoteirizada ui;
        // The yes must be queued before the call, which asks for confirmation while it runs.
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(ui.mensagens().value(ui.mensagens().size() - 1), MsgRestauracaoRealizada);
        QCOMPARE(LerArquivo(alvo), BancoTeste("restaurado"));
        for (const char* r : {"-journal", "-wal", "-shm"})
            QVERIFY2(!QFileInfo::exists(alvo + r), r);
        QStringList ficaram = QDir(inst.banco()).entryList(QDir::Files | QDir::Hidden);
        // A QDir sorts without regard to case by default. This sort compares code units, so
        // "Notas.mdb" comes before "config.nv", as the expected list has it.
        ficaram.sort();
        QCOMPARE(ficaram,
                 QStringList({"Notas.mdb", "Notas.mdb-wal", "config.nv", "dbClientes.mdb"}));
    }
};

QTEST_MAIN(TesteCopiaRestos)
#include "test_copia_restos.moc"
