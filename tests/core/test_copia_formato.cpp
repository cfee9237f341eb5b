// The backup file format without windows: trailer, compression, names, records.

#include "CopiaTeste.h"
#include "copia/FormatoCopia.h"

#include <QBuffer>
#include <QTest>
#include <zlib.h>

namespace
{

// Exercises the backup format in memory, from the outside in: the trailer and its compressed
// stream, then file names and record headers, then the reader that splits a body into records.
// Helpers such as ArquivoCopia and RegistroCopia build inputs apart from the functions under test,
// so a fault shared by writer and reader does not cancel out. Decoder, reader and compressor are
// also run with the data cut at different places, and the result must not depend on the cuts. No
// test touches a disk file.
QByteArray corpoDeExemplo()
{
    QByteArray dados;
    for (int i = 0; i < 5000; ++i)
        dados += "registro " + QByteArray::number(i) + ";";
    return RegistroCopia("dbClientes.mdb", dados) + RegistroCopia("vazio.mdb", {});
}

} // namespace

class TesteFormatoCopia : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the trailer layout byte by byte: five zeros, then the body length in decimal digits,
    // filled with zeros to twelve. For 123456 that is six digits and six zeros, 17 bytes in all.
    void trailerDeUmCorpoDe123456Bytes()
    {
        QByteArray corpo(123456, Qt::Uninitialized);
        for (int i = 0; i < corpo.size(); ++i)
            corpo[i] = char((i * 7919) % 251);
        const auto arquivo = CompactarDados(corpo, 9);
        QVERIFY(arquivo);
        QCOMPARE(arquivo->right(17),
                 QByteArray::fromHex("00 00 00 00 00 31 32 33 34 35 36 00 00 00 00 00 00"));

        // The stream before the trailer is one zlib stream of exactly the body.
        QByteArray volta(corpo.size(), Qt::Uninitialized);
        uLongf n = uLongf(volta.size());
        // The length passed leaves the trailer out, so Z_OK means that the stream is complete by
        // itself.
        QCOMPARE(uncompress(reinterpret_cast<Bytef*>(volta.data()), &n,
                            reinterpret_cast<const Bytef*>(arquivo->constData()),
                            uLong(arquivo->size() - 17)),
                 Z_OK);
        QCOMPARE(qsizetype(n), corpo.size());
        QCOMPARE(volta, corpo);
        QCOMPARE(DescompactarDados(*arquivo).value(), corpo);
    }

    // With no body there is no file at all, rather than a trailer announcing zero.
    void compactacaoRecusaCorpoVazio() { QVERIFY(!CompactarDados({}, 9)); }

    void arquivoDeOutroEscritorDescompacta()
    {
        const QByteArray corpo = corpoDeExemplo();
        // Level 0 stores the bytes without compressing them; the reader must accept it like the
        // others.
        for (int nivel : {0, 1, 6, 9})
            QCOMPARE(DescompactarDados(ArquivoCopia(corpo, nivel)).value(), corpo);
    }

    void arquivoInvalido_data()
    {
        QTest::addColumn<QByteArray>("arquivo");
        const QByteArray bom = ArquivoCopia(corpoDeExemplo());
        const QByteArray fluxo = bom.left(bom.size() - 17);
        const QByteArray digitos = QByteArray::number(corpoDeExemplo().size());

        QByteArray semZeros = bom;
        // Hits the third of the five leading zeros, leaving stream and digits intact.
        semZeros[semZeros.size() - 17 + 2] = 1;
        QByteArray danificado = bom;
        // Flips a single bit in the middle of the file, which the zlib stream or its checksum must
        // reveal.
        danificado[danificado.size() / 2] = char(danificado[danificado.size() / 2] ^ 0x10);

        QTest::newRow("dez bytes") << QByteArray("0123456789");
        QTest::newRow("trailer sem cinco zeros") << semZeros;
        QTest::newRow("byte danificado no fluxo") << danificado;
        QTest::newRow("trailer sem digitos") << fluxo + QByteArray(17, '\0');
        // Twelve digits fill the field and leave no room for the zero that must end them.
        QTest::newRow("digitos sem zero final") << fluxo + QByteArray(5, '\0') + "123456789012";
        QTest::newRow("digito invalido")
            << fluxo + QByteArray(5, '\0') + "12a4" + QByteArray(8, '\0');
        // Eleven digits and a closing zero are well formed, but the number is far above
        // 4294967295.
        QTest::newRow("mais que 32 bits") << fluxo + QByteArray(5, '\0') + "99999999999" + '\0';
        QTest::newRow("so o trailer") << bom.right(17);
        // A zlib stream ends in a four-byte checksum, so cutting five bytes also takes the last
        // byte of compressed data.
        QTest::newRow("fluxo truncado") << fluxo.left(fluxo.size() - 5) + bom.right(17);
        // Announcing the length minus 2 gives a buffer of the length minus 1, one byte short of
        // the body.
        QTest::newRow("corpo maior que o anunciado mais um")
            << fluxo + QByteArray(5, '\0') +
                   QByteArray::number(digitos.toLongLong() - 2).leftJustified(12, '\0');
        QTest::newRow("vazio") << QByteArray();
    }
    void arquivoInvalido()
    {
        QFETCH(QByteArray, arquivo);
        QVERIFY(!DescompactarDados(arquivo));
        // The sink accepts everything, so a false result can only come from the file itself.
        QVERIFY(!DescompactarDadosPara(arquivo, [](const char*, qint64) { return true; }));
    }

    // The buffer holds the announced length plus one byte; the result is what the
    // stream decoded to, shorter or one byte longer than announced.
    void tamanhoAnunciadoDiferente_data()
    {
        QTest::addColumn<qint64>("diferenca");
        // Announcing one byte less is the limit: the spare byte makes the body fit exactly.
        QTest::newRow("um a menos") << qint64(-1);
        QTest::newRow("mil a mais") << qint64(1000);
    }
    void tamanhoAnunciadoDiferente()
    {
        QFETCH(qint64, diferenca);
        QByteArray corpo = corpoDeExemplo();
        // Large enough to cross the pieces in which the body is handed on.
        for (int i = 0; i < 40000; ++i)
            corpo +=
                RegistroCopia("x" + QByteArray::number(i) + ".mdb", QByteArray::number(i * 31));
        // The 40000 added records take at least 210 bytes each, so the body is over 8 MB.
        const QByteArray bom = ArquivoCopia(corpo);
        const QByteArray arquivo =
            bom.left(bom.size() - 17) + QByteArray(5, '\0') +
            QByteArray::number(corpo.size() + diferenca).leftJustified(12, '\0');
        QCOMPARE(DescompactarDados(arquivo).value(), corpo);
        QByteArray emPartes;
        QVERIFY(DescompactarDadosPara(arquivo, [&emPartes](const char* d, qint64 n) {
            emPartes.append(d, qsizetype(n));
            return true;
        }));
        QCOMPARE(emPartes, corpo);
    }

    // A claim of two gigabytes in a tiny file reserves no more than the stream can give.
    void anuncioEnormeNaoReservaMemoria()
    {
        const QByteArray bom = ArquivoCopia("abc");
        // 2147483647 is the largest signed 32-bit value, so the announced length plus one no
        // longer fits that type. The stream itself still holds just three bytes.
        const QByteArray arquivo = bom.left(bom.size() - 17) + QByteArray(5, '\0') +
                                   QByteArray("2147483647").leftJustified(12, '\0');
        QCOMPARE(DescompactarDados(arquivo).value(), QByteArray("abc"));
    }

    void windows1252_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("dbClientes.mdb") << QByteArray("dbClientes.mdb");
        QTest::newRow("acento") << QStringLiteral("Relatório.mdb")
                                << QByteArray("Relat\xf3rio.mdb");
        // The euro sign and, below, the curly quotes lie between 0x80 and 0x9F, where Windows-1252
        // differs from Latin-1; accented letters alone would not tell the two apart.
        QTest::newRow("euro") << QStringLiteral("€ção.mdb") << QByteArray("\x80\xe7\xe3o.mdb");
        QTest::newRow("aspas") << QStringLiteral("“x”Ÿ.mdb") << QByteArray("\x93x\x94\x9f.mdb");
    }
    void windows1252()
    {
        QFETCH(QString, nome);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CodificarWindows1252(nome).value(), bytes);
        QCOMPARE(DecodificarWindows1252(bytes), nome);
    }

    void foraDoWindows1252()
    {
        QVERIFY(!CodificarWindows1252(QStringLiteral("名前.mdb")));
        // Encoding refuses U+0081 although decoding produces it, so the two functions are not
        // exact inverses for undefined bytes.
        QVERIFY(!CodificarWindows1252(QString(QChar(0x81))));
        QVERIFY(!CabecalhoRegistro(QStringLiteral("ação✓.mdb"), 1));
        // An undefined byte keeps its code point, which no plain file name holds.
        QCOMPARE(DecodificarWindows1252("\x81"), QString(QChar(0x81)));
        QVERIFY(!NomeArquivoSimples(DecodificarWindows1252("a\x81.mdb")));
    }

    void cabecalho()
    {
        // The name is padded with spaces to 200 bytes and the size with zeros to nine digits, 209
        // bytes in all.
        QCOMPARE(CabecalhoRegistro(QStringLiteral("a.mdb"), 123456).value(),
                 QByteArray("a.mdb").leftJustified(200, ' ') + "000123456");
        QCOMPARE(CabecalhoRegistro(QStringLiteral("a.mdb"), 0).value().right(9),
                 QByteArray("000000000"));
        // A name of 200 fills the field exactly; one more is refused, not cut, since a cut name
        // would restore as another file.
        QCOMPARE(CabecalhoRegistro(QString(200, u'x'), 1).value().size(), 209);
        QVERIFY(!CabecalhoRegistro(QString(201, u'x'), 1));
        // Ten digits do not fit the size field, whose largest value is 999999999.
        QVERIFY(!CabecalhoRegistro(QStringLiteral("a.mdb"), 1000000000));
        QVERIFY(!CabecalhoRegistro(QString(), 1));
    }

    void nomeSimples_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("simples");
        QTest::newRow("comum") << QStringLiteral("dbClientes.mdb") << true;
        // A leading dot is allowed, while the names made of nothing but dots further down are
        // refused.
        QTest::newRow("oculto") << QStringLiteral(".x.mdb") << true;
        QTest::newRow("acentos") << QStringLiteral("Relatório Ação.mdb") << true;
        QTest::newRow("vazio") << QString() << false;
        QTest::newRow("barra invertida") << QStringLiteral("..\\x.mdb") << false;
        QTest::newRow("barra") << QStringLiteral("x/y.mdb") << false;
        QTest::newRow("dois pontos") << QStringLiteral("c:x.mdb") << false;
        QTest::newRow("ponto") << QStringLiteral(".") << false;
        QTest::newRow("pontos") << QStringLiteral("....") << false;
        QTest::newRow("controle") << QStringLiteral("a\x01.mdb") << false;
        // QString keeps a zero character inside the text, whereas a C path would end there and
        // name a different file.
        QTest::newRow("nulo") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral(".mdb"))
                              << false;
    }
    void nomeSimples()
    {
        QFETCH(QString, nome);
        QFETCH(bool, simples);
        QCOMPARE(NomeArquivoSimples(nome), simples);
    }

    // Whatever the pieces the body arrives in, the records come out the same.
    void leitorSegueOsRegistros_data()
    {
        QTest::addColumn<int>("pedaco");
        // 208, 209 and 210 lie around the header length, and the last size hands over the whole
        // body at once.
        for (int p : {1, 7, 208, 209, 210, 1 << 20})
            QTest::newRow(qPrintable(QString::number(p))) << p;
    }
    void leitorSegueOsRegistros()
    {
        QFETCH(int, pedaco);
        // Covers three edges: spaces before a name are dropped, an empty record still counts, and
        // the closing 208 bytes, one short of a header, are ignored without being a defect.
        const QByteArray corpo = RegistroCopia("  um.mdb", "abc") + RegistroCopia("vazio.mdb", {}) +
                                 RegistroCopia("dois.mdb", QByteArray(5000, 'y')) +
                                 QByteArray(208, 'z');
        const LeituraCorpo l = LerCorpoEmPedacos(corpo, pedaco);
        QVERIFY(!l.defeito);
        QCOMPARE(l.registros.size(), 3);
        QCOMPARE(l.registros[0], qMakePair(QStringLiteral("um.mdb"), QByteArray("abc")));
        QCOMPARE(l.registros[1], qMakePair(QStringLiteral("vazio.mdb"), QByteArray()));
        QCOMPARE(l.registros[2], qMakePair(QStringLiteral("dois.mdb"), QByteArray(5000, 'y')));
    }

    // The streaming compressor writes the very bytes of compress2 at level 9, however
    // the body is handed to it.
    void compactacaoEmPartesIgualACompress2_data()
    {
        QTest::addColumn<int>("parte");
        // 4093 never lines up with powers of two, and 1 << 22 exceeds the body, which then goes in
        // one call.
        for (int p : {1, 4093, 65536, 1 << 22})
            QTest::newRow(qPrintable(QString::number(p))) << p;
    }
    void compactacaoEmPartesIgualACompress2()
    {
        QFETCH(int, parte);
        QByteArray corpo = corpoDeExemplo();
        // The multiplication wraps at 32 bits and yields scattered digits, so the body is not just
        // a run of easy repeats.
        for (int i = 0; corpo.size() < 3'000'000; ++i)
            corpo += QByteArray::number(i * 2654435761u) + char(i % 7);
        // One call per byte would be slow over three million bytes, so this case uses a shorter
        // body.
        if (parte == 1)
            corpo.truncate(200'000);
        // compressBound gives the largest size compress2 can need, so a failure there cannot be
        // for lack of room.
        QByteArray referencia(qsizetype(compressBound(uLong(corpo.size()))), Qt::Uninitialized);
        uLongf n = uLongf(referencia.size());
        QCOMPARE(compress2(reinterpret_cast<Bytef*>(referencia.data()), &n,
                           reinterpret_cast<const Bytef*>(corpo.constData()), uLong(corpo.size()),
                           9),
                 Z_OK);
        referencia.resize(qsizetype(n));
        QByteArray saida;
        CompactadorCopia c(9, [&saida](const char* d, qint64 k) {
            saida.append(d, qsizetype(k));
            return true;
        });
        for (qsizetype p = 0; p < corpo.size(); p += parte)
            QVERIFY(
                c.Escrever(corpo.constData() + p, std::min<qsizetype>(parte, corpo.size() - p)));
        // Must come before the comparisons: until the stream is closed, zlib may hold back output,
        // and the trailer needs the final length.
        QVERIFY(c.Concluir());
        QCOMPARE(saida.left(saida.size() - 17), referencia);
        QCOMPARE(saida, ArquivoCopia(corpo, 9));
    }

    void registroDefeituoso_data()
    {
        QTest::addColumn<QByteArray>("defeito");
        QByteArray letras = RegistroCopia("b.mdb", "123");
        // The size starts at offset 200, after the name. Nine characters replace nine, so only the
        // digits are wrong and the record keeps its length.
        letras.replace(200, 9, "0000000x3");
        QByteArray espaco = RegistroCopia("b.mdb", "123");
        // A lenient number conversion would read this as 3, and the next one as -3; only nine
        // plain digits may pass.
        espaco.replace(200, 9, "       3 ");
        QByteArray sinal = RegistroCopia("b.mdb", "123");
        sinal.replace(200, 9, "-00000003");
        QTest::newRow("letra no tamanho") << letras;
        QTest::newRow("espacos no tamanho") << espaco;
        QTest::newRow("sinal no tamanho") << sinal;
        // The header announces three bytes and only two follow.
        QTest::newRow("alem do fim") << RegistroCopia("b.mdb", "123").chopped(1);
        QTest::newRow("tamanho maximo")
            << QByteArray("b.mdb").leftJustified(200, ' ') + "999999999";
    }
    void registroDefeituoso()
    {
        QFETCH(QByteArray, defeito);
        // A good record goes first, to show that it is still delivered and that the defect is
        // reported under the second name.
        const QByteArray corpo = RegistroCopia("a.mdb", "ok") + defeito;
        for (int pedaco : {1, 100, 4096}) {
            const LeituraCorpo l = LerCorpoEmPedacos(corpo, pedaco);
            QVERIFY(l.defeito);
            QCOMPARE(l.defeituoso, QStringLiteral("b.mdb"));
            QCOMPARE(l.registros.size(), 1);
            QCOMPARE(l.registros[0].first, QStringLiteral("a.mdb"));
        }
    }
};

// No application object is created, as nothing here needs an event loop or the program's path.
QTEST_APPLESS_MAIN(TesteFormatoCopia)
#include "test_copia_formato.moc"
