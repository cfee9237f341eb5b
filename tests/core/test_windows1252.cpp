// The one Windows-1252 conversion: backup record names, launch tags and downloaded
// text all go through it, so every byte must come out as the code page defines it.

#include "modLancamento.h"
#include "modTexto.h"

#include <QtTest>

namespace
{

// The code page's own table for 0x80..0x9F; 0 marks the five bytes it leaves undefined.
constexpr char16_t Faixa80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool Indefinido(int byte)
{
    return byte >= 0x80 && byte < 0xA0 && Faixa80[byte - 0x80] == 0;
}

char16_t Esperado(int byte)
{
    if (byte >= 0x80 && byte < 0xA0 && !Indefinido(byte))
        return Faixa80[byte - 0x80];
    return char16_t(byte); // Latin-1, and the undefined bytes keep their number
}

} // namespace

class TesteWindows1252 : public QObject
{
    Q_OBJECT
private slots:
    void todosOsBytes();
    void foraDaPagina_data();
    void foraDaPagina();
    void textoMisto();
    void tagsDeLancamento();
};

void TesteWindows1252::todosOsBytes()
{
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(char(b));
    const QString texto = DecodificarWindows1252(todos);
    QCOMPARE(texto.size(), 256);
    QByteArray definidos;
    for (int b = 0; b < 256; ++b) {
        QCOMPARE(texto.at(b).unicode(), Esperado(b));
        const QByteArray um(1, char(b));
        const auto volta = CodificarWindows1252(DecodificarWindows1252(um));
        if (Indefinido(b)) {
            // Read as its control character, but never written back as a name byte.
            QVERIFY2(!volta, qPrintable(QString::number(b, 16)));
        } else {
            QVERIFY2(volta, qPrintable(QString::number(b, 16)));
            QCOMPARE(*volta, um);
            definidos.append(char(b));
        }
    }
    QCOMPARE(definidos.size(), 251);
    QCOMPARE(CodificarWindows1252(DecodificarWindows1252(definidos)).value(), definidos);
}

void TesteWindows1252::foraDaPagina_data()
{
    QTest::addColumn<QString>("texto");
    QTest::newRow("ideograma") << QStringLiteral("名前.mdb");
    QTest::newRow("visto") << QStringLiteral("ação✓.mdb");
    QTest::newRow("U+0080") << QString(QChar(0x80));
    QTest::newRow("U+0081") << QStringLiteral("a") + QChar(0x81);
    QTest::newRow("U+009D") << QString(QChar(0x9D));
    QTest::newRow("U+009F") << QString(QChar(0x9F));
    QTest::newRow("U+0100") << QString(QChar(0x100));
    QTest::newRow("substituto") << QString(QChar(0xFFFD));
    QTest::newRow("fora do BMP") << QString::fromUtf8("x\xF0\x9F\x98\x80");
    QTest::newRow("alto sozinho no fim") << QStringLiteral("a") + QChar(0xD83D);
    QTest::newRow("alto sozinho") << QChar(0xD83D) + QStringLiteral("a");
    QTest::newRow("baixo sozinho") << QStringLiteral("a") + QChar(0xDE00);
}

void TesteWindows1252::foraDaPagina()
{
    QFETCH(QString, texto);
    QVERIFY(!CodificarWindows1252(texto));
}

void TesteWindows1252::textoMisto()
{
    QCOMPARE(CodificarWindows1252(QString()).value(), QByteArray());
    QCOMPARE(DecodificarWindows1252(QByteArray()), QString());
    const QString texto = QStringLiteral("Relatório € “Ação” Ÿ\tfim");
    const QByteArray bytes("Relat\xF3rio \x80 \x93\x41\xE7\xE3o\x94 \x9F\tfim");
    QCOMPARE(CodificarWindows1252(texto).value(), bytes);
    QCOMPARE(DecodificarWindows1252(bytes), texto);
    // A zero byte is a character like any other.
    QCOMPARE(DecodificarWindows1252(QByteArray("a\0b", 3)),
             QString(QStringLiteral("a") + QChar(0) + QChar(u'b')));
}

void TesteWindows1252::tagsDeLancamento()
{
    // The other programs compare these characters exactly.
    QCOMPARE(TagPrograma(Programa::Painel), QStringLiteral("ƒ±Ø"));
    QCOMPARE(TagPrograma(Programa::Clientes), QStringLiteral("™®ç"));
    QCOMPARE(TagPrograma(Programa::Seguranca), QStringLiteral("‡§ø"));
}

QTEST_GUILESS_MAIN(TesteWindows1252)
#include "test_windows1252.moc"
