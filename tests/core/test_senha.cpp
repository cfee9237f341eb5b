// The password rule and the version text.

#include "SuporteTestes.h"

#include "modSistema.h"

#include <QtTest>

// Checks how a typed password is compared with a stored value and how a version number becomes
// text. SenhaArmazenada() builds the value to store and ConferirSenha() judges typed text against
// it. The stored value may be null, plain text or a hash, and the table has rows for each kind.
// The tests share no state and can run in any order.
class TesteSenha : public QObject
{
    Q_OBJECT
private slots:
    void conferir_data();
    void conferir();
    void armazenada();
    void versao_data();
    void versao();
};

void TesteSenha::conferir_data()
{
    QTest::addColumn<QVariant>("armazenada");
    QTest::addColumn<QString>("digitada");
    QTest::addColumn<bool>("aceita");
    // One hash made from mixed case serves all the hash rows. Upper and lower case both match it,
    // accented letters included, but a missing accent does not.
    const QVariant hash = SenhaArmazenada(QStringLiteral("Ação123"));
    QTest::newRow("nulo e vazio") << QVariant() << "" << true;
    QTest::newRow("nulo e senha") << QVariant() << "x" << false;
    QTest::newRow("nulo e branco") << QVariant() << " " << false; // typed exactly as typed
    QTest::newRow("hash igual") << hash << "Ação123" << true;
    QTest::newRow("hash outra caixa") << hash << "AÇÃO123" << true;
    QTest::newRow("hash minusculas") << hash << "ação123" << true;
    QTest::newRow("hash sem acento") << hash << "acao123" << false;
    QTest::newRow("hash vazio") << hash << "" << false;
    QTest::newRow("claro outra caixa") << QVariant(QStringLiteral("ção")) << "ÇÃO" << true;
    QTest::newRow("claro errado") << QVariant(QStringLiteral("segredo")) << "segred" << false;
    // A stored empty text acts like null: an empty entry is accepted.
    QTest::newRow("claro vazio guardado") << QVariant(QString("")) << "" << true;
}

void TesteSenha::conferir()
{
    QFETCH(QVariant, armazenada);
    QFETCH(QString, digitada);
    QFETCH(bool, aceita);
    QCOMPARE(ConferirSenha(digitada, armazenada), aceita);
}

void TesteSenha::armazenada()
{
    QVERIFY(SenhaArmazenada(QString()).isNull());
    // Blanks alone are stored as no password, yet a typed blank does not match null, as the table
    // above shows.
    QVERIFY(SenhaArmazenada(QStringLiteral("   ")).isNull());
    const QVariant a = SenhaArmazenada(QStringLiteral("abc"));
    const QVariant b = SenhaArmazenada(QStringLiteral("abc"));
    QVERIFY(SenhaEmHash(a));
    QVERIFY(a.toString().startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(a.toString().size() > 20);
    QVERIFY(a != b); // salted
    QVERIFY(!a.toString().contains(QStringLiteral("ABC")));
    // The prefix alone does not count as a hash.
    QVERIFY(!SenhaEmHash(QVariant(QStringLiteral("$argon2id$"))));
    QVERIFY(!SenhaEmHash(QVariant(QStringLiteral("senha clara"))));
}

void TesteSenha::versao_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("texto");
    // The last two digits follow the dot and keep their zero: 101 splits into 1 and 01.
    QTest::newRow("101") << 101 << "1.01";
    QTest::newRow("120") << 120 << "1.20";
    QTest::newRow("210") << 210 << "2.10";
}

void TesteSenha::versao()
{
    QFETCH(int, numero);
    QFETCH(QString, texto);
    QCOMPARE(VersaoTexto(numero), texto);
}

QTEST_MAIN(TesteSenha)
#include "test_senha.moc"
