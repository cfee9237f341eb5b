// config.nv keeps the SQLCipher 3 format on every library: the settings chosen for
// each version the library may answer, and the library of this machine.

#include "SuporteTestes.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QtTest>

#include <sqlite3.h>

class TesteCifra : public QObject
{
    Q_OBJECT
private slots:
    void ajustesPorVersao_data();
    void ajustesPorVersao();
    void bibliotecaDestaMaquina();
};

void TesteCifra::ajustesPorVersao_data()
{
    const QStringList compat3{QStringLiteral("PRAGMA cipher_compatibility = 3")};
    QTest::addColumn<QString>("versao");
    QTest::addColumn<QStringList>("ajustes");
    QTest::newRow("Debian 12") << "3.4.1" << QStringList();
    QTest::newRow("3.4.2") << "3.4.2" << QStringList();
    QTest::newRow("4.0.0") << "4.0.0" << compat3;
    QTest::newRow("Debian 13") << "4.6.1 community" << compat3;
    QTest::newRow("comercial") << "4.5.7 commercial" << compat3;
    QTest::newRow("5.x") << "5.0.0 community" << compat3;
    QTest::newRow("dois dígitos") << "10.1.0" << compat3;
    QTest::newRow("sem SQLCipher") << "" << QStringList();
    QTest::newRow("texto sem versão") << "community" << QStringList();
    QTest::newRow("só o número") << "4" << QStringList();
}

void TesteCifra::ajustesPorVersao()
{
    QFETCH(QString, versao);
    QFETCH(QStringList, ajustes);
    QCOMPARE(AjustesCompatibilidadeCifra(versao), ajustes);
}

void TesteCifra::bibliotecaDestaMaquina()
{
    const QString versao = VersaoCifra();
    QVERIFY2(versao.startsWith(QStringLiteral("3.")) || versao.startsWith(QStringLiteral("4.")),
             qPrintable(versao));
    // A file made here opens with the passphrase and the settings above, in pages of
    // 1024 bytes as SQLCipher 3 writes them.
    InstalacaoTeste inst;
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(inst.banco() + "/config.nv").constData(), &db,
                             SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    QCOMPARE(ChavearConexao(db, SenhaBanco().toUtf8()), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "select count(*) from Usuarios", nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "PRAGMA cipher_page_size", -1, &st, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(st, 0), 1024);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

QTEST_GUILESS_MAIN(TesteCifra)
#include "test_cifra.moc"
