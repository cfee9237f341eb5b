// config.nv keeps the SQLCipher 3 format on every library: the settings chosen for
// each version the library may answer, and the library of this machine.

#include "SuporteTestes.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QtTest>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <sqlite3.h>

class TesteCifra : public QObject
{
    Q_OBJECT
private slots:
    void ajustesPorVersao_data();
    void ajustesPorVersao();
    void bibliotecaDestaMaquina();
    void arquivoDeOutraVersao_data();
    void arquivoDeOutraVersao();
    void derivacao_data();
    void derivacao();
    void derivacaoInvalida();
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
    // Fails on a library without SQLCipher or of another major version, before any file is opened.
    const QString versao = VersaoCifra();
    QVERIFY2(versao.startsWith(QStringLiteral("3.")) || versao.startsWith(QStringLiteral("4.")),
             qPrintable(versao));
    // A file made here opens with the passphrase and the settings above, in pages of
    // 1024 bytes as SQLCipher 3 writes them.
    InstalacaoTeste inst;
    // Opened outside the application's own functions, so the file itself is tested.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(inst.banco() + "/config.nv").constData(), &db,
                             SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    QCOMPARE(ChavearConexao(db, SenhaBanco().toUtf8()), SQLITE_OK);
    // Opening and keying do not prove the passphrase; a wrong one only shows at the first read,
    // which this query forces.
    QCOMPARE(sqlite3_exec(db, "select count(*) from Usuarios", nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "PRAGMA cipher_page_size", -1, &st, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    // SQLCipher 4 defaults to 4096, so 1024 shows that the compatibility setting took effect.
    QCOMPARE(sqlite3_column_int(st, 0), 1024);
    // Finalized first, because sqlite3_close refuses a connection that still has a statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void TesteCifra::arquivoDeOutraVersao_data()
{
    // Made by "norvelta-admin criar-base" on each release, under the shipped password.
    QTest::addColumn<QString>("arquivo");
    QTest::newRow("gravado com SQLCipher 3.4 (Debian 12)") << "cifra/config-sqlcipher-3.4.nv";
    QTest::newRow("gravado com SQLCipher 4.6 (Debian 13)") << "cifra/config-sqlcipher-4.6.nv";
}

// Reads and updates the copied file through the application, then opens it again directly to look
// at its pages.
void TesteCifra::arquivoDeOutraVersao()
{
    // A directory shared by workstations of both releases: what either one wrote is read
    // and written here, and stays in the pages that both read.
    QFETCH(QString, arquivo);
    InstalacaoTeste inst(false);
    // Must come before the first query, which needs the password the sample files were made with.
    GravarConfigInstalacao(
        {{QStringLiteral("SenhaBanco"), QStringLiteral("qorbit7731vemplaxtun")}});
    const QString destino = inst.banco() + QStringLiteral("/config.nv");
    // QFile::copy does not overwrite, so the test directory must not hold a config.nv yet.
    QVERIFY(QFile::copy(DadosTeste(arquivo), destino));
    // The copy takes over the source's permissions, and a read-only sample would make the update
    // fail.
    QVERIFY(QFile(destino).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString sql = QStringLiteral("Select strEmpresa from Configuracao");
    QCOMPARE(AbrirRegistros(sql, BancoSistema).Campo(0).toString(),
             QStringLiteral("Nome da sua Empresa"));
    // Expects exactly one changed row; the accented text also checks that the encoding survives
    // the round trip.
    QCOMPARE(ExecutarComando(QStringLiteral("Update Configuracao set strEmpresa = ?"), BancoSistema,
                             {QStringLiteral("Empresa Ação Ltda")}),
             1);
    QCOMPARE(AbrirRegistros(sql, BancoSistema).Campo(0).toString(),
             QStringLiteral("Empresa Ação Ltda"));

    sqlite3* db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(destino).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    QCOMPARE(ChavearConexao(db, QByteArrayLiteral("qorbit7731vemplaxtun")), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "PRAGMA cipher_page_size", -1, &st, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(st, 0), 1024);
    sqlite3_finalize(st);
    QCOMPARE(sqlite3_exec(db, "PRAGMA integrity_check", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

void TesteCifra::derivacao_data()
{
    QTest::addColumn<QByteArray>("senha");
    QTest::addColumn<QByteArray>("sal");
    QTest::addColumn<int>("rodadas");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<QByteArray>("esperada"); // hex; empty: OpenSSL's one-shot as reference
    // RFC 6070
    QTest::newRow("rfc 1 rodada") << QByteArray("password") << QByteArray("salt") << 1 << 20
                                  << QByteArray("0c60c80f961f0e71f3a9b524af6012062fe037a6");
    QTest::newRow("rfc 4096 rodadas") << QByteArray("password") << QByteArray("salt") << 4096 << 20
                                      << QByteArray("4b007901b765489abead49d926f721d065a429c1");
    // SHA-1 yields 20 bytes a block, so 25 bytes need a second block, of which only 5 are used.
    QTest::newRow("rfc dois blocos")
        << QByteArray("passwordPASSWORDpassword")
        << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096 << 25
        << QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
    // The lengths 9 and 5 are given because the text would otherwise end at its inner null byte.
    QTest::newRow("rfc nulo no meio")
        << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096 << 16
        << QByteArray("56fa6aa75548099dcc37d7f03425e0c3");
    // The form of config.nv: 16-byte salt, 32 bytes, SQLCipher 3's rounds.
    const QByteArray sal = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    QTest::newRow("config.nv") << QByteArray("qorbit7731vemplaxtun") << sal << 64000 << 32
                               << QByteArray();
    QTest::newRow("senha vazia") << QByteArray() << sal << 1000 << 32 << QByteArray();
    // HMAC-SHA1 works on 64-byte blocks and hashes a longer key first; 100 bytes take that path.
    QTest::newRow("senha maior que o bloco")
        << QByteArray(100, 'k') << sal << 1000 << 32 << QByteArray();
    QTest::newRow("acentos") << QString::fromUtf8("senhaçãoé").toUtf8() << sal << 1000 << 32
                             << QByteArray();
    // 41 is 20 + 20 + 1: two full blocks and a single byte of the third.
    QTest::newRow("três blocos") << QByteArray("x") << sal << 10 << 41 << QByteArray();
}

void TesteCifra::derivacao()
{
    QFETCH(QByteArray, senha);
    QFETCH(QByteArray, sal);
    QFETCH(int, rodadas);
    QFETCH(int, tamanho);
    QFETCH(QByteArray, esperada);
    // Rows without a published result are compared with what OpenSSL derives from the same input,
    // so only agreement between the two is tested there.
    if (esperada.isEmpty()) {
        QByteArray ref(tamanho, Qt::Uninitialized);
        QVERIFY(PKCS5_PBKDF2_HMAC_SHA1(senha.constData(), int(senha.size()),
                                       reinterpret_cast<const unsigned char*>(sal.constData()),
                                       int(sal.size()), rodadas, tamanho,
                                       reinterpret_cast<unsigned char*>(ref.data())) == 1);
        esperada = ref.toHex();
    }
    // Compared as hex so that a failure prints readable values.
    QCOMPARE(DerivarChaveCifra(senha, sal, rodadas, tamanho).toHex(), esperada);
}

// Zero rounds or a zero length must give an empty key, which callers can tell from a derived one.
void TesteCifra::derivacaoInvalida()
{
    QVERIFY(DerivarChaveCifra("a", "b", 0, 32).isEmpty());
    QVERIFY(DerivarChaveCifra("a", "b", 10, 0).isEmpty());
}

// Creates a QCoreApplication only, so the test runs without a display. The moc file is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TesteCifra)
#include "test_cifra.moc"
