// Catalogue, update scripts, file names from addresses and signatures, without a window.
#include "atualizacao/modAtualizacao.h"

#include "SuporteTestes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QtTest>

// Checks the parsing and signing functions behind the updater: catalogue lines, SQL update
// scripts, downloaded text, version numbers, file names, manifests and the configured public key.
// Qt Test runs the private slots as tests; a slot whose name ends in _data fills a table first,
// and its partner then runs once per row, fetching the columns by name and type. Refused input
// shows up as an empty optional, string or byte array, so the tests compare values and catch no
// exceptions. No state passes from one test to another, and signing keys are generated inside the
// tests that need them.
class TesteFormatoAtualizacao : public QObject
{
    Q_OBJECT

private slots:
    void catalogo_data();
    void catalogo();
    void catalogoSemAssinatura_data();
    void catalogoSemAssinatura();
    void textoBaixado_data();
    void textoBaixado();
    void versoes_data();
    void versoes();
    void script_data();
    void script();
    void nomeArquivo_data();
    void nomeArquivo();
    void enderecoScript();
    void assinatura();
    void chaveDaInstalacao_data();
    void chaveDaInstalacao();
    void corpusRepetido();
    void manifesto_data();
    void manifesto();
    void manifestoAssinado();
    void catalogoLimitado();
};

// Each expected string is one item in the form that catalogo() builds. The number after N is the
// position of the line after the signature line, and lines that give no item are still counted, so
// the keys can have gaps.
void TesteFormatoAtualizacao::catalogo_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QStringList>("esperado"); // key|name|version|program|database|S/N

    // The signature alone is a valid catalogue with no items, which is not the same result as a
    // refused one. No line break is needed after it when nothing follows.
    QTest::newRow("so a assinatura") << QByteArray("norvelta.file") << QStringList();
    QTest::newRow("linha final com quebra")
        << QByteArray("norvelta.file\r\nA\t102\thttp://h/a/A\thttp://h/a/dbA.mdb\tS\r\n")
        << QStringList{"N1|A|102|http://h/a/A|http://h/a/dbA.mdb|S"};
    // B has three fields where five are needed, so it gives no item but still uses up number 2.
    // That is why C is N3 and not N2.
    QTest::newRow("linhas 2 e 4 com uma curta no meio")
        << QByteArray("norvelta.file\r\nA\t101\tp\tb.mdb\tN\r\nB\t102\tp\r\nC\t103\tq\tc.mdb\tS")
        << QStringList{"N1|A|101|p|b.mdb|N", "N3|C|103|q|c.mdb|S"};
    QTest::newRow("linha vazia no meio") << QByteArray("norvelta.file\r\n\r\nA\t101\tp\tb.mdb\tN")
                                         << QStringList{"N2|A|101|p|b.mdb|N"};
    QTest::newRow("apostrofo no nome") << QByteArray("norvelta.file\r\nO'Neil\t100\tp\tb.mdb\tN")
                                       << QStringList{"N1|O'Neil|100|p|b.mdb|N"};
    QTest::newRow("campos a mais sao ignorados")
        << QByteArray("norvelta.file\r\nA\t101\tp\tb.mdb\tN\textra")
        << QStringList{"N1|A|101|p|b.mdb|N"};
    // Seven lines, one item. Names with a slash, a backslash, a colon or an asterisk, the name
    // "..", and the empty name are all dropped. Only Ok remains, and it keeps its own position,
    // N7.
    QTest::newRow("nomes que sairiam do diretorio")
        << QByteArray("norvelta.file\r\n../x\t1\tp\tb\tN\r\na\\b\t1\tp\tb\tN\r\nc:d\t1\tp\tb\tN\r\n"
                      "..\t1\tp\tb\tN\r\n\t1\tp\tb\tN\r\nA*\t1\tp\tb\tS\r\nOk\t1\tp\tb\tN")
        << QStringList{"N7|Ok|1|p|b|N"};
    // The flag is case sensitive. A lower-case s keeps the item but sets neither obrigatorio nor
    // opcional, so the last column comes out empty.
    QTest::newRow("quinto campo nem S nem N")
        << QByteArray("norvelta.file\r\nA\t101\tp\tb.mdb\ts") << QStringList{"N1|A|101|p|b.mdb|"};
    // The bytes ed, 93 and 94 are not valid UTF-8 here, so they must be read as Windows-1252: an
    // accented i and two curly quotes.
    QTest::newRow("Windows-1252")
        << QByteArray("norvelta.file\r\nEstat\xedstica \x93R\x94\t101\tp\tb.mdb\tN")
        << QStringList{QStringLiteral("N1|Estatística “R”|101|p|b.mdb|N")};
}

// Turns each item back into one line of text, so a single comparison covers the key, all the
// fields, the order and the number of items.
void TesteFormatoAtualizacao::catalogo()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(QStringList, esperado);
    const auto itens = LerCatalogo(conteudo);
    // This check must come before the loop, which dereferences the optional.
    QVERIFY(itens.has_value());
    QStringList obtido;
    for (const ItemCatalogo& i : *itens)
        obtido << QStringList{i.chave(),       i.modulo,
                              i.versao,        i.enderecoPrograma,
                              i.enderecoBanco, i.obrigatorio ? "S" : (i.opcional ? "N" : "")}
                      .join('|');
    QCOMPARE(obtido, esperado);
}

// The signature must match byte for byte and, when lines follow, be ended by CR LF. Another case,
// a bare LF or one trailing space makes the whole text no catalogue, so an HTML error page is
// never taken for an empty one.
void TesteFormatoAtualizacao::catalogoSemAssinatura_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::newRow("vazio") << QByteArray();
    QTest::newRow("pagina de erro") << QByteArray("<HTML><BODY>404</BODY></HTML>");
    QTest::newRow("maiusculas") << QByteArray("NORVELTA.FILE\r\nA\t1\tp\tb\tN");
    QTest::newRow("so LF") << QByteArray("norvelta.file\nA\t1\tp\tb\tN");
    QTest::newRow("espaco a mais") << QByteArray("norvelta.file \r\nA\t1\tp\tb\tN");
}

void TesteFormatoAtualizacao::catalogoSemAssinatura()
{
    QFETCH(QByteArray, conteudo);
    QVERIFY(!LerCatalogo(conteudo).has_value());
}

// Bytes that are valid UTF-8 are decoded as such, and others as Windows-1252. The same word is
// given in both encodings: c3 b3 and f3 both become an accented o.
void TesteFormatoAtualizacao::textoBaixado_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("texto");
    QTest::newRow("ascii") << QByteArray("Estoque") << QStringLiteral("Estoque");
    // The literal is split because d is a hex digit: written in one piece, the escape would
    // swallow it and no longer mean the byte b3.
    QTest::newRow("utf-8") << QByteArray("M\xc3\xb3"
                                         "dulo")
                           << QStringLiteral("Módulo");
    QTest::newRow("1252") << QByteArray("M\xf3"
                                        "dulo \x80")
                          << QStringLiteral("Módulo €");
    // The explicit length 3 keeps the bytes after the nul, which a plain C string would lose. The
    // decoded text must keep the nul as well.
    QTest::newRow("nulo no meio") << QByteArray("a\0b", 3)
                                  << QString(QStringLiteral("a") + QChar(0) + "b");
}

void TesteFormatoAtualizacao::textoBaixado()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, texto);
    QCOMPARE(TextoBaixado(bytes), texto);
}

// The shown version is the first character, a dot and the next two characters, whatever they are:
// "102" gives "1.02" and the empty field gives ".". The code column is worked out from that shown
// text, while the value column comes from the raw field.
void TesteFormatoAtualizacao::versoes_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("mostrada");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("valor");
    QTest::newRow("102") << "102"
                         << "1.02" << 102 << 102;
    QTest::newRow("100") << "100"
                         << "1.00" << 100 << 100;
    QTest::newRow("210") << "210"
                         << "2.10" << 210 << 210;
    QTest::newRow("letras") << "abc"
                            << "a.bc" << 0 << 0;
    QTest::newRow("vazio") << ""
                           << "." << 0 << 0;
    // Reading stops at the first character that is not a digit, so both "1.0x" and "10x" give 10.
    QTest::newRow("digitos e letras") << "10x"
                                      << "1.0x" << 10 << 10;
    // The two numbers part here. The shown text keeps three digits, so its code is 999, while the
    // whole field does not fit an int and is held at INT_MAX instead of wrapping round.
    QTest::newRow("enorme") << "99999999999999"
                            << "9.99" << 999 << INT_MAX;
}

void TesteFormatoAtualizacao::versoes()
{
    QFETCH(QString, campo);
    QFETCH(QString, mostrada);
    QFETCH(int, codigo);
    QFETCH(int, valor);
    QCOMPARE(VersaoCatalogo(campo), mostrada);
    QCOMPARE(CodigoVersao(mostrada), codigo);
    QCOMPARE(ValorInteiro(campo), valor);
}

// A script line starts with a three-digit version, followed at once by commands that each end in a
// semicolon. Only lines with a version above the installed one give commands, in file order and
// without the semicolon.
void TesteFormatoAtualizacao::script_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("instalada");
    QTest::addColumn<QStringList>("comandos");

    const QByteArray quatro = "100INSERT INTO T VALUES (100);\r\n"
                              "101INSERT INTO T VALUES (101);\r\n"
                              "102INSERT INTO T VALUES (102);INSERT INTO T VALUES (1022);\r\n"
                              "103INSERT INTO T VALUES (103);";
    QTest::newRow("acima de 101") << quatro << 101
                                  << QStringList{"INSERT INTO T VALUES (102)",
                                                 "INSERT INTO T VALUES (1022)",
                                                 "INSERT INTO T VALUES (103)"};
    QTest::newRow("modulo novo roda tudo")
        << quatro << 0
        << QStringList{"INSERT INTO T VALUES (100)", "INSERT INTO T VALUES (101)",
                       "INSERT INTO T VALUES (102)", "INSERT INTO T VALUES (1022)",
                       "INSERT INTO T VALUES (103)"};
    QTest::newRow("nada acima") << quatro << 103 << QStringList();
    // Text after the last semicolon is not a command, so a script cut off in the middle of a
    // statement does not run the broken end.
    QTest::newRow("sem ; final") << QByteArray("102UPDATE T SET a = 1; UPDATE T SET a = 2") << 101
                                 << QStringList{"UPDATE T SET a = 1"};
    QTest::newRow("sem numero, vazia e curta")
        << QByteArray("abcDROP TABLE T;\r\n\r\n1\r\n 5xDROP TABLE U;\r\n105SELECT 1;") << 0
        << QStringList{"SELECT 1"};
    // Pieces that are empty or hold only blanks are dropped, so doubled semicolons never yield an
    // empty command.
    QTest::newRow("pedacos vazios") << QByteArray("102;; ;A;") << 0 << QStringList{"A"};
    QTest::newRow("vazio") << QByteArray() << 0 << QStringList();
    QTest::newRow("pagina de erro") << QByteArray("<HTML>x;</HTML>") << 0 << QStringList();
}

void TesteFormatoAtualizacao::script()
{
    QFETCH(QByteArray, script);
    QFETCH(int, instalada);
    QFETCH(QStringList, comandos);
    QCOMPARE(ComandosScript(script, instalada), comandos);
}

// The name is what follows the last slash, or the whole text when there is no slash. An empty
// result means that no usable file name exists, and a caller has to check for it before building a
// path.
void TesteFormatoAtualizacao::nomeArquivo_data()
{
    QTest::addColumn<QString>("endereco");
    QTest::addColumn<QString>("nome");
    QTest::newRow("normal") << "http://h/norvelta/Clientes"
                            << "Clientes";
    QTest::newRow("painel") << "http://h/x/y/Painel.new"
                            << "Painel.new";
    QTest::newRow("barra final") << "http://h/norvelta/"
                                 << "";
    QTest::newRow("ponto ponto") << "http://h/norvelta/.."
                                 << "";
    // Three dots are refused too, not just the special directory name "..".
    QTest::newRow("tres pontos") << "http://h/norvelta/..."
                                 << "";
    // The last slash comes before the first "..", so the backslashes stay in the candidate name
    // and cause the refusal.
    QTest::newRow("contrabarra") << "http://h/norvelta/..\\..\\x"
                                 << "";
    QTest::newRow("dois pontos") << "http://h/norvelta/c:x"
                                 << "";
    QTest::newRow("controle") << QString("http://h/a\nb") << "";
    QTest::newRow("sem barra") << "Clientes"
                               << "Clientes";
}

void TesteFormatoAtualizacao::nomeArquivo()
{
    QFETCH(QString, endereco);
    QFETCH(QString, nome);
    QCOMPARE(NomeArquivoEndereco(endereco), nome);
}

// Every ".mdb" in the address becomes ".nbd", even inside a directory name, as the first case
// shows. The match is case sensitive, so ".MDB" leaves the address as it was.
void TesteFormatoAtualizacao::enderecoScript()
{
    QCOMPARE(EnderecoScript("http://h/x.mdb/dbA.mdb"), QString("http://h/x.nbd/dbA.nbd"));
    QCOMPARE(EnderecoScript("http://h/dbA.MDB"), QString("http://h/dbA.MDB"));
}

// A signature holds only for the exact content, the exact signature bytes and the matching public
// key. The checks change one of these at a time, and wrong lengths must give false or an empty
// result.
void TesteFormatoAtualizacao::assinatura()
{
    const ParChaves par = GerarParChaves();
    QCOMPARE(par.publica.size(), TamanhoChavePublica);
    QCOMPARE(par.secreta.size(), TamanhoChaveSecreta);
    // The literal is split so that the E of ELF, a hex digit, is not read as part of the escape.
    const QByteArray conteudo("\x7f"
                              "ELF programa");
    const QByteArray sig = Assinar(conteudo, par.secreta);
    QCOMPARE(sig.size(), TamanhoAssinatura);
    QVERIFY(AssinaturaValida(conteudo, sig, par.publica));

    QByteArray alterado = conteudo;
    // Index 5 is the p of "programa": one byte comes before ELF and a space after it.
    alterado[5] = 'X';
    QVERIFY(!AssinaturaValida(alterado, sig, par.publica));
    QVERIFY(!AssinaturaValida(conteudo + "x", sig, par.publica));
    QVERIFY(!AssinaturaValida(conteudo, sig.left(63), par.publica));
    // A line break after the signature, as a text tool might add, already makes it invalid; it is
    // not trimmed.
    QVERIFY(!AssinaturaValida(conteudo, sig + "\n", par.publica));
    QVERIFY(!AssinaturaValida(conteudo, QByteArray(), par.publica));
    QVERIFY(!AssinaturaValida(conteudo, sig, GerarParChaves().publica));
    QVERIFY(!AssinaturaValida(conteudo, sig, QByteArray()));
    // Signing with a cut secret key gives an empty array, so callers have to test the result
    // before they store or send it.
    QVERIFY(Assinar(conteudo, par.secreta.left(32)).isEmpty());
}

// The key is stored as hex text. 32 bytes make 64 digits, in either case; 62 digits make only 31
// bytes, and a single g spoils the whole value.
void TesteFormatoAtualizacao::chaveDaInstalacao_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("aceita");
    const QString hex = QString::fromLatin1(QByteArray(32, '\xab').toHex());
    QTest::newRow("vazia") << QString() << false;
    QTest::newRow("valida") << hex << true;
    QTest::newRow("maiusculas") << hex.toUpper() << true;
    QTest::newRow("curta") << hex.left(62) << false;
    QTest::newRow("nao hex") << QString(hex).replace(0, 1, "g") << false;
}

void TesteFormatoAtualizacao::chaveDaInstalacao()
{
    QFETCH(QString, valor);
    QFETCH(bool, aceita);
    InstalacaoTeste inst(false);
    {
        // The inner block ends the life of ini, and QSettings writes its pending changes when it
        // is destroyed. Without the block the key could be read before norvelta.ini holds the
        // value.
        QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/ChavePublicaAtualizacao", valor);
    }
    QCOMPARE(ChavePublicaAtualizacao().size(), aceita ? TamanhoChavePublica : 0);
}

// Feeds each corpus file to all the parsers, whatever it was meant for, and checks rules that must
// hold for any input instead of exact results.
void TesteFormatoAtualizacao::corpusRepetido()
{
    // Every input the fuzzer kept still parses without harm.
    const QString dir = DadosTeste("corpus/internet");
    QVERIFY2(QDir(dir).exists(), qPrintable(dir));
    int arquivos = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray dados = f.readAll();
        ++arquivos;
        // A refused file is fine here. If one is accepted, though, each module name in it must
        // pass the name check.
        if (const auto itens = LerCatalogo(dados))
            for (const ItemCatalogo& i : *itens)
                QVERIFY(NomeModuloValido(i.modulo));
        for (const LinhaScript& l : DividirScript(dados))
            for (const QString& c : l.comandos)
                QVERIFY(!c.isEmpty() && !c.contains(';'));
        // A manifest has exactly one valid spelling, so whatever is accepted must be written back
        // as the same bytes.
        if (const auto m = LerManifesto(dados))
            QCOMPARE(TextoManifesto(*m), dados);
        QVERIFY(!ManifestoAssinado(dados, QByteArray(TamanhoChavePublica, '\x42')));
    }
    // Guards against an existing but empty directory, with which the loop would check nothing and
    // the test would still pass.
    QVERIFY(arquivos > 0);
}

// Each refused row differs from the canonical text in one respect. QByteArray(certo) makes a copy
// because replace() works in place and certo is const.
void TesteFormatoAtualizacao::manifesto_data()
{
    QTest::addColumn<QByteArray>("texto");
    QTest::addColumn<bool>("aceito");
    const QByteArray h(64, 'a');
    const QByteArray certo = "NV-ASSINATURA-1\nmodulo=Clientes\nversao=102\ntipo=script\n"
                             "banco=dbClientes.mdb\nsha256=" +
                             h + "\n";
    QTest::newRow("canonico") << certo << true;
    QTest::newRow("sem quebra final") << certo.chopped(1) << false;
    QTest::newRow("CR LF") << QByteArray(certo).replace("\n", "\r\n") << false;
    QTest::newRow("versao com zero") << QByteArray(certo).replace("=102", "=0102") << false;
    QTest::newRow("versao negativa") << QByteArray(certo).replace("=102", "=-1") << false;
    QTest::newRow("tipo desconhecido") << QByteArray(certo).replace("=script", "=exe") << false;
    QTest::newRow("hex maiusculo") << QByteArray(certo).replace(h, h.toUpper()) << false;
    QTest::newRow("hex curto") << QByteArray(certo).replace(h, h.left(62)) << false;
    QTest::newRow("campos trocados")
        << QByteArray(certo).replace("modulo=Clientes\nversao=102", "versao=102\nmodulo=Clientes")
        << false;
    QTest::newRow("campo a mais") << certo + "extra=1\n" << false;
    QTest::newRow("outro cabecalho") << QByteArray(certo).replace("-1\n", "-2\n") << false;
    // The equals sign in the pattern limits the change to the modulo line; the banco line also
    // contains Clientes, but after "db".
    QTest::newRow("modulo vazio") << QByteArray(certo).replace("=Clientes", "=") << false;
    QTest::newRow("utf-8 invalido") << QByteArray(certo).replace("=Clientes", "=Cl\xe9") << false;
}

// The fields are compared only for accepted text. The hash has no check of its own, but writing
// the manifest back covers it.
void TesteFormatoAtualizacao::manifesto()
{
    QFETCH(QByteArray, texto);
    QFETCH(bool, aceito);
    const auto m = LerManifesto(texto);
    QCOMPARE(m.has_value(), aceito);
    if (m) {
        QCOMPARE(TextoManifesto(*m), texto);
        QCOMPARE(m->modulo, QString("Clientes"));
        QCOMPARE(m->versao, 102);
        QCOMPARE(m->tipo, TipoArquivo::Script);
        QCOMPARE(m->banco, QString("dbClientes.mdb"));
    }
}

// A signed manifest is its canonical text followed directly by the signature, hence the sum of the
// two sizes. It must match the expected manifest in every field, not just carry a good signature.
void TesteFormatoAtualizacao::manifestoAssinado()
{
    const ParChaves par = GerarParChaves();
    const Manifesto m{"Estoque", 101, TipoArquivo::Banco, "dbEstoque.mdb", QByteArray(32, '\1')};
    const QByteArray sig = AssinarManifesto(m, par.secreta);
    QCOMPARE(sig.size(), TextoManifesto(m).size() + TamanhoAssinatura);
    QVERIFY(AssinaturaConfere(sig, m, par.publica));
    // Changes one field per round while the signed bytes stay the same, so a field left out of the
    // comparison would make its round fail. A new field in Manifesto needs another case here and a
    // higher loop limit.
    for (int campo = 0; campo < 5; ++campo) {
        Manifesto outro = m;
        switch (campo) {
        case 0:
            outro.modulo = "estoque";
            break;
        case 1:
            outro.versao = 102;
            break;
        case 2:
            outro.tipo = TipoArquivo::Programa;
            break;
        case 3:
            outro.banco = "dbClientes.mdb";
            break;
        default:
            // The copy shares its bytes with m until this write, when QByteArray detaches, so m
            // keeps its own hash.
            outro.sha256[0] = '\2';
        }
        QVERIFY(!AssinaturaConfere(sig, outro, par.publica));
    }
    QVERIFY(!AssinaturaConfere(sig, m, GerarParChaves().publica));
    QByteArray trocado = sig;
    // The new version has the same length and the text stays well formed, so only the signature
    // can give the change away.
    trocado.replace("versao=101", "versao=109");
    QVERIFY(!ManifestoAssinado(trocado, par.publica));
    QVERIFY(!ManifestoAssinado(sig.right(TamanhoAssinatura), par.publica));
    // A field that would add a line of its own cannot be signed.
    Manifesto quebra = m;
    quebra.banco = "db.mdb\nversao=999";
    QVERIFY(AssinarManifesto(quebra, par.secreta).isEmpty());
}

// The limit counts the lines after the signature. Each row is added with its line break in front,
// so the text ends without one and holds exactly LimiteLinhasCatalogo lines.
void TesteFormatoAtualizacao::catalogoLimitado()
{
    QByteArray c = "norvelta.file";
    for (int i = 0; i < LimiteLinhasCatalogo; ++i)
        c += "\r\nM" + QByteArray::number(i) + "\t102\tM" + QByteArray::number(i) + "\tdbM.mdb\tN";
    QCOMPARE(LerCatalogoLimitado(c).estado, LeituraCatalogo::Estado::Ok);
    QCOMPARE(LerCatalogoLimitado(c).itens.size(), LimiteLinhasCatalogo);
    // A final line break adds one more line, an empty one, which counts towards the limit although
    // it would give no item.
    QCOMPARE(LerCatalogoLimitado(c + "\r\n").estado, LeituraCatalogo::Estado::GrandeDemais);
    QVERIFY(!LerCatalogo(c + "\r\n").has_value());
    QCOMPARE(LerCatalogoLimitado("outro").estado, LeituraCatalogo::Estado::NaoCatalogo);

    const auto l = LerCatalogoLimitado("norvelta.file\r\nNorvelta\t102\tNorvelta\tdb.mdb\tS\r\n"
                                       "Caixa\t12\tCaixa\tdbCaixa.mdb\tS\r\n"
                                       "Opcional\t102\tnorvelta.ini\tdb.mdb\tN\r\n"
                                       "Painel\t102\tPainel.new\tdbPainel.mdb\tS");
    // Only refused rows marked S are listed. Opcional is marked N and disappears without an entry,
    // which leaves Painel as the single item. The extra parentheses stop the macro from splitting
    // the list at its comma.
    QCOMPARE(l.recusados, (QStringList{"Norvelta", "Caixa"}));
    QCOMPARE(l.itens.size(), 1);
    QCOMPARE(l.itens[0].modulo, QString("Painel"));
}

// Creates a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TesteFormatoAtualizacao)
#include "test_atualizacao_formato.moc"
