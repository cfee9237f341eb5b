// Saved column mappings: saved and read back, replaced by name, found again by a file's
// headings; a damaged file or entry gives a message and loses nothing sound; the admin
// tool's --salvar-mapa and --mapa, with --campo above the mapping.
#include "SuporteTestes.h"
#include "modErros.h"
#include "troca/modMapasImportacao.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Six headings: three tied to fields, "Apelido" left out, and "Cidade" and "UF" neither tied nor
// left out. Only the name varies between calls, so mapa("x") can serve as the expected content of
// a mapping saved under another name.
MapaImportacao mapa(const QString& nome)
{
    MapaImportacao m;
    m.nome = nome;
    m.campos = {{"strNome", "Razão"}, {"strEndereco", "Morada"}, {"#numero", "Nº"}};
    m.ignoradas = {"Apelido"};
    m.cabecalho = {"Razão", "Morada", "Nº", "Apelido", "Cidade", "UF"};
    return m;
}

// A damaged entry before a sound one.
QByteArray entrada(const QByteArray& corpo)
{
    // corpo is pasted in as raw JSON: one or more whole entries, with no comma at the end, since
    // the comma after them is added here. The sound entry "Bom" has neither left-out columns nor
    // headings, so the reader has to accept an entry without them.
    return R"({"versao":1,"mapas":[)" + corpo +
           R"(,{"nome":"Bom","campos":[{"campo":"strNome","coluna":"Nome"}]}]})";
}

} // namespace

// Each test starts from its own installation, acts through the mapping functions or the admin
// tool, and then reads the store again to see what was really kept. The refusal tests write the
// file directly, since the point is content that a save would not produce.
class TesteTrocaMapas : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and before each data row, so mappings saved by
    // one do not show in the next. The exact list sizes checked below depend on it.
    void init() { m_inst = std::make_unique<InstalacaoTeste>(); }
    void cleanup() { m_inst.reset(); }

    void salvarELer()
    {
        // Before the first save the list is simply empty; no exception is raised.
        QVERIFY(LerMapasImportacao().isEmpty());
        SalvarMapaImportacao(mapa("Contador"));
        SalvarMapaImportacao(mapa("Loja"));
        QList<MapaImportacao> lidos = LerMapasImportacao();
        QCOMPARE(lidos.size(), 2);
        // The latest save comes first: "Loja" was saved second and sits at 0, which puts
        // "Contador" at 1 for the checks below.
        QCOMPARE(lidos[0].nome, QString("Loja"));
        QCOMPARE(lidos[1].campos, mapa("x").campos);
        QCOMPARE(lidos[1].ignoradas, mapa("x").ignoradas);
        QCOMPARE(lidos[1].cabecalho, mapa("x").cabecalho);

        // The same name in other letters replaces it, and comes first.
        MapaImportacao outro = mapa("  CONTADOR ");
        // Different fields show that the content was replaced, not just moved to the top. The
        // left-out list has to be emptied as well: "Apelido" is now tied to strNome, and an entry
        // that both ties and leaves out a column is refused on reading.
        outro.campos = {{"strNome", "Apelido"}};
        outro.ignoradas.clear();
        SalvarMapaImportacao(outro);
        lidos = LerMapasImportacao();
        QCOMPARE(lidos.size(), 2);
        // The blanks around the name are gone, but its new capitals are kept. The lookup in small
        // letters on the next line finds it all the same.
        QCOMPARE(lidos[0].nome, QString("CONTADOR"));
        QCOMPARE(MapaImportacaoChamado("contador").campos, outro.campos);
        QFile arquivo(ArquivoMapasImportacao());
        QVERIFY(arquivo.exists());

        // Applied to the options of an import.
        OpcoesImportacao o;
        // In the options, campos is keyed by field and holds the column heading, so "#numero"
        // gives "Nº".
        AplicarMapa(mapa("x"), o);
        QCOMPARE(o.campos.value("#numero"), QString("Nº"));
        QCOMPARE(o.ignoradas, QStringList{"Apelido"});
    }

    void peloCabecalho()
    {
        const QList<MapaImportacao> mapas{mapa("A")};
        // Order and surrounding blanks aside, the same headings.
        QVERIFY(MapaDoCabecalho(mapas, {"UF", " Cidade", "Apelido", "Nº", "Morada", "Razão"}));
        // "UF" is missing here, a heading the mapping neither ties nor leaves out. It still breaks
        // the match, so the whole set of headings counts, not just the mapped ones.
        QVERIFY(!MapaDoCabecalho(mapas, {"Razão", "Morada", "Nº", "Apelido", "Cidade"}));
        QVERIFY(
            !MapaDoCabecalho(mapas, {"Razão", "Morada", "Nº", "Apelido", "Cidade", "UF", "CEP"}));
        // With no mappings to search, the answer is no match, not an error.
        QVERIFY(!MapaDoCabecalho({}, {"Nome"}));
    }

    void mapaRecusado_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        // True when the whole file must be refused with an exception; false when just the first
        // entry is bad and its message goes to the list of problems. mensagem is searched for
        // inside the full text, so a fragment is enough.
        QTest::addColumn<bool>("arquivoInteiro");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("não é JSON") << QByteArray("{\"versao\":1,\"mapas\":[") << true
                                    << "danificado (não é um arquivo de mapeamentos)";
        QTest::newRow("versão") << QByteArray(R"({"versao":9,"mapas":[]})") << true
                                << "versão desconhecida";
        // One byte past the limit, and nothing but blanks. That is not JSON either, so getting the
        // size message requires the size to be checked before the text is parsed.
        QTest::newRow("grande demais")
            << QByteArray(MaximoArquivoMapas + 1, ' ') << true << "grande demais";
        QTest::newRow("campo desconhecido")
            << entrada(R"({"nome":"X","campos":[{"campo":"strSenha","coluna":"A"}]})") << false
            << "O mapeamento \"X\" tem um campo desconhecido: \"strSenha\".";
        QTest::newRow("intID") << entrada(
                                      R"({"nome":"X","campos":[{"campo":"intID","coluna":"A"}]})")
                               << false << "campo desconhecido: \"intID\"";
        QTest::newRow("campo duas vezes")
            << entrada(R"({"nome":"X","campos":[{"campo":"strNome","coluna":"A"},)"
                       R"({"campo":"strNome","coluna":"B"}]})")
            << false << "escolhe o campo \"strNome\" duas vezes";
        QTest::newRow("coluna para dois campos")
            << entrada(R"({"nome":"X","campos":[{"campo":"strNome","coluna":"A"},)"
                       R"({"campo":"strContato","coluna":"A"}]})")
            << false << "liga a coluna \"A\" a dois campos";
        QTest::newRow("ligada e ignorada")
            << entrada(R"({"nome":"X","campos":[{"campo":"strNome","coluna":"A"}],)"
                       R"("ignoradas":["A"]})")
            << false << "liga e deixa de fora a coluna \"A\"";
        // One character past the limit. The text says 60 outright, so a change of MaximoNomeMapa
        // needs this row changed too, along with the 61 in linhaDeComando.
        QTest::newRow("nome longo demais")
            << entrada(R"({"nome":")" + QByteArray(MaximoNomeMapa + 1, 'n') +
                       R"(","campos":[{"campo":"strNome","coluna":"A"}]})")
            << false << "até 60 caracteres";
        QTest::newRow("título longo demais")
            << entrada(R"({"nome":"X","campos":[{"campo":"strNome","coluna":")" +
                       QByteArray(MaximoTituloMapa + 1, 't') + R"("}]})")
            << false << "longo demais";
        // There is no name to quote in the message, nor to ask for later; mapaRecusado skips its
        // lookup by name for this row.
        QTest::newRow("sem nome") << entrada(R"({"campos":[]})") << false
                                  << "um mapeamento sem nome";
        // A number and a list where texts belong. The name itself can still be read, so the
        // message quotes it.
        QTest::newRow("valores que não são texto")
            << entrada(R"({"nome":"X","campos":[{"campo":1,"coluna":["A"]}]})") << false
            << "O mapeamento \"X\" está danificado.";
    }
    void mapaRecusado()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(bool, arquivoInteiro);
        QFETCH(QString, mensagem);
        // Nothing has been saved yet in this installation, so the folder may not exist when the
        // file is written directly.
        QDir().mkpath(QFileInfo(ArquivoMapasImportacao()).absolutePath());
        GravarArquivo(ArquivoMapasImportacao(), conteudo);
        QStringList problemas;
        try {
            const QList<MapaImportacao> lidos = LerMapasImportacao(&problemas);
            QVERIFY2(!arquivoInteiro, "lido");
            // The sound one beside it stays usable.
            QCOMPARE(lidos.size(), 1);
            // entrada puts the damaged entry first, so finding "Bom" shows that reading went on
            // past it.
            QCOMPARE(lidos[0].nome, QString("Bom"));
            QCOMPARE(problemas.size(), 1);
            QVERIFY2(problemas[0].contains(mensagem), qPrintable(problemas[0]));
        } catch (const ErroNorvelta& e) {
            // An exception is right just for the rows that refuse the whole file, and its text
            // must name the file as well as the reason. For a row with one damaged entry, landing
            // here is a failure.
            QVERIFY2(arquivoInteiro && e.mensagem().contains(mensagem) &&
                         e.mensagem().contains("mapas-importacao.json"),
                     qPrintable(e.mensagem()));
        }
        if (arquivoInteiro) {
            // Nothing is written over a file that cannot be read.
            QVERIFY_THROWS_EXCEPTION(ErroNorvelta, SalvarMapaImportacao(mapa("Novo")));
            // The failed save must leave the content byte for byte as it was, so that it can still
            // be repaired by hand.
            QCOMPARE(LerArquivo(ArquivoMapasImportacao()), conteudo);
            return;
        }
        // Asked for by name, the damaged one says why; saving another keeps it as it is.
        if (!mensagem.contains("sem nome"))
            try {
                // Cut at the quotes, the content gives versao as piece 1, mapas as 3, nome as 5
                // and the name's value as 7, "X" in most rows. This works while "nome" is the
                // first key of the damaged entry.
                MapaImportacaoChamado(QString(conteudo).section('"', 7, 7));
                QFAIL("usado");
            } catch (const ErroNorvelta& e) {
                QVERIFY2(e.mensagem().contains(mensagem), qPrintable(e.mensagem()));
            }
        SalvarMapaImportacao(mapa("Novo"));
        problemas.clear();
        // "Novo" and "Bom" are the two sound ones. The one problem still reported shows that the
        // save wrote the damaged entry back instead of dropping it.
        QCOMPARE(LerMapasImportacao(&problemas).size(), 2);
        QCOMPARE(problemas.size(), 1);
    }

    // Many damaged entries: a few told, the rest counted, the sound one kept.
    void muitosDanificados()
    {
        QByteArray corpo;
        // An entry with no fields counts as damaged. All thousand share the name "X", and each is
        // counted on its own.
        for (int i = 0; i < 1000; ++i)
            corpo += R"({"nome":"X","campos":[]},)";
        QDir().mkpath(QFileInfo(ArquivoMapasImportacao()).absolutePath());
        // The loop leaves a comma after the last entry and entrada adds another, so one is cut off
        // to keep the JSON valid.
        GravarArquivo(ArquivoMapasImportacao(), entrada(corpo.chopped(1)));
        QStringList problemas;
        QCOMPARE(LerMapasImportacao(&problemas).size(), 1);
        // Five entries are described and a sixth line sums up the others: 1000 - 5 = 995.
        QCOMPARE(problemas.size(), 6);
        QCOMPARE(problemas.last(), QString("Mais 995 mapeamento(s) danificado(s)."));
    }

    // The limits of a name, at the edge and one past it.
    void nomeNoLimite()
    {
        // "é" is one character but two bytes in UTF-8, so this name passes only if the limit
        // counts characters.
        SalvarMapaImportacao(mapa(QString(MaximoNomeMapa, u'é')));
        QVERIFY_THROWS_EXCEPTION(ErroNorvelta,
                                 SalvarMapaImportacao(mapa(QString(MaximoNomeMapa + 1, u'é'))));
        // A name of blanks alone is as good as none, and one with a line break is refused too. The
        // count below then finds just the name at the limit: the refused saves stored nothing.
        QVERIFY_THROWS_EXCEPTION(ErroNorvelta, SalvarMapaImportacao(mapa("  ")));
        QVERIFY_THROWS_EXCEPTION(ErroNorvelta, SalvarMapaImportacao(mapa("a\nb")));
        QCOMPARE(LerMapasImportacao().size(), 1);
    }

    void linhaDeComando()
    {
        // The tool on this installation, reading its settings as its user does.
        QTemporaryDir dir;
        const QProcessEnvironment env = m_inst->ambiente();
        const QString banco = m_inst->banco();
        // The list is taken by value, so adding --programa does not touch the caller's. Passing
        // the installation and its environment in one place keeps each run of the tool on the
        // test's own data.
        const auto admin = [&](QStringList argumentos) {
            argumentos << "--programa" << m_inst->programa();
            return ExecutarAdmin(argumentos, env);
        };
        ExecucaoAdmin e;
        const QString csv = dir.filePath("c.csv");
        GravarArquivo(csv, "Razão;Morada;Cidade;UF;Apelido\r\n"
                           "Ana Lima;Rua A;Santos;SP;Aninha\r\n");

        // No heading says "Nome": refused until mapped.
        e = admin({"importar", banco, csv, "--simular"});
        QCOMPARE(e.codigo, 1);
        // The mapping is saved even though --simular keeps the import itself from being carried
        // out.
        e = admin({"importar", banco, csv, "--simular", "--campo", "strNome=Razão", "--campo",
                   "strEndereco=Morada", "--salvar-mapa", "Contador"});
        QVERIFY2(e.codigo == 0 && e.saida.contains("mapa salvo Contador"), qPrintable(e.tudo()));
        // Read in the test's own process, so the tool must have written to the same settings that
        // the test reads.
        const MapaImportacao salvo = MapaImportacaoChamado("contador");
        // No option mentioned this column; being in the file without a field was enough for it to
        // be saved as left out.
        QVERIFY(salvo.ignoradas.contains("Apelido"));

        // No --simular this time: the row is really imported, with the fields coming from the
        // saved mapping alone.
        e = admin({"importar", banco, csv, "--mapa", "contador"});
        QVERIFY2(e.codigo == 0 && e.saida.contains("importadas 1\n") &&
                     e.saida.contains("campo strEndereco=Morada\n"),
                 qPrintable(e.tudo()));
        // --campo moves a column to another field over the mapping's choice.
        e = admin({"importar", banco, csv, "--simular", "--mapa", "Contador", "--campo",
                   "strNome=Apelido", "--duplicados", "pular"});
        // "Apelido" was left out by the mapping and now feeds strNome. "Razão" loses its field and
        // must not turn up under another one.
        QVERIFY2(e.saida.contains("campo strNome=Apelido\n") && !e.saida.contains("=Razão"),
                 qPrintable(e.tudo()));

        e = admin({"importar", banco, csv, "--mapa", "Outro"});
        QVERIFY2(e.codigo == 1 && e.erro.contains("Mapeamento não encontrado: \"Outro\"."),
                 qPrintable(e.tudo()));
        // A name that breaks the limit ends the tool with code 2, while an unknown mapping or
        // field ends it with 1. Scripts can tell the two apart.
        e = admin({"importar", banco, csv, "--salvar-mapa", QString(61, u'x')});
        QVERIFY2(e.codigo == 2 && e.erro.contains("até 60 caracteres"), qPrintable(e.tudo()));
        e = admin({"importar", banco, csv, "--simular", "--campo", "intID=Razão"});
        QVERIFY2(e.codigo == 1 && e.erro.contains("Campo desconhecido: \"intID\""),
                 qPrintable(e.tudo()));
    }

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
};

QTEST_GUILESS_MAIN(TesteTrocaMapas)
#include "test_troca_mapas.moc"
