// Replays the CSV fuzzer's corpus (tests/data/corpus/csv) through the reader in every
// encoding, and the spreadsheet fuzzer's (tests/data/corpus/planilha) as XLSX and as
// ODS, each through a whole import too: every input ends in records or in a message
// naming the file, and an import either writes what it counts or nothing at all.
#include "RegistrosTeste.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modSistema.h"
#include "troca/modImportarClientes.h"
#include "troca/modLerPlanilha.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Gives every corpus file first to the reader alone and then to ImportarClientes, in an
// installation of its own, so the rows counted afterwards come from that one import. No expected
// content is stated; the checks are properties that must hold whatever the input, such as limits
// on size, growing line numbers and a count in the database equal to the count returned. An
// ErroNorvelta is an accepted end if its message passes the check, and the methods here catch no
// other type.
class TesteTrocaCorpus : public QObject
{
    Q_OBJECT
private slots:
    void entrada_data()
    {
        QTest::addColumn<QString>("arquivo");
        const QDir corpus(DadosTeste("corpus/csv"));
        const QStringList nomes = corpus.entryList(QDir::Files, QDir::Name);
        // The minimum of ten keeps an empty or misplaced folder from passing as a run with nothing
        // to do.
        QVERIFY2(nomes.size() >= 10, qPrintable("corpus missing: " + corpus.path()));
        for (const QString& n : nomes)
            QTest::newRow(qPrintable(n)) << corpus.filePath(n);
    }
    void entrada()
    {
        QFETCH(QString, arquivo);
        InstalacaoTeste inst;
        QTemporaryDir dir;
        // The copy has a fixed name, so the message can be checked for it whatever the corpus file
        // is called.
        const QString copia = dir.filePath("entrada.csv");
        QVERIFY(QFile::copy(arquivo, copia));
        const qint64 bytes = QFileInfo(copia).size();
        for (auto c :
             {CodificacaoCsv::Automatica, CodificacaoCsv::Utf8, CodificacaoCsv::Windows1252}) {
            try {
                LeitorCsv leitor(copia, c);
                qint64 caracteres = 0, linha = 0;
                while (const auto r = leitor.Proximo()) {
                    QVERIFY(!r->isEmpty());
                    QVERIFY(leitor.Linha() > linha);
                    linha = leitor.Linha();
                    for (const QString& campo : *r)
                        caracteres += campo.size();
                }
                // A character takes at least one byte in these encodings ("ã" is two in UTF-8 and
                // one in Windows-1252), so more characters than bytes would mean text read twice.
                QVERIFY(caracteres <= bytes);
            } catch (const ErroNorvelta& e) {
                QVERIFY2(e.mensagem().contains("entrada.csv"), qPrintable(e.mensagem()));
            }
        }
        // Stays 0 when the import throws, and the comparison below then requires an empty table.
        qint64 importadas = 0;
        try {
            FonteCsv fonte(copia);
            importadas = ImportarClientes(fonte, {}, true).importadas;
        } catch (const ErroNorvelta& e) {
            QVERIFY(!e.mensagem().isEmpty());
        }
        QCOMPARE(
            AbrirRegistros("select count(*) from Clientes", BancoClientes).Campo(0).toLongLong(),
            importadas);
        // An import that wrote no row must not appear in the list of imports either.
        QCOMPARE(ListarImportacoes().size(), importadas > 0 ? 1 : 0);
    }

    void planilha_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("nome");
        const QDir corpus(DadosTeste("corpus/planilha"));
        const QStringList nomes = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(nomes.size() >= 10, qPrintable("corpus missing: " + corpus.path()));
        for (const QString& n : nomes)
            for (const char* tipo : {"entrada.xlsx", "entrada.ods"})
                QTest::newRow(qPrintable(n + u' ' + QLatin1String(tipo)))
                    << corpus.filePath(n) << QString::fromLatin1(tipo);
    }
    void planilha()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, nome);
        InstalacaoTeste inst;
        QTemporaryDir dir;
        const QString copia = dir.filePath(nome);
        QVERIFY(QFile::copy(arquivo, copia));
        QStringList folhas;
        try {
            FontePlanilha fonte(copia);
            folhas = fonte.Folhas();
            QVERIFY(fonte.Cabecalho().size() <= MaximoColunasPlanilha);
            while (const auto r = fonte.Proximo())
                QVERIFY(r->size() <= MaximoColunasPlanilha);
        } catch (const ErroNorvelta& e) {
            QVERIFY2(e.mensagem().contains(nome), qPrintable(e.mensagem()));
        }
        qint64 importadas = 0;
        try {
            // The last sheet is imported, while the pass above read the one opened by default. If
            // that pass failed, folhas is empty, and value(-1) gives a null name instead of
            // reading out of range.
            FontePlanilha fonte(copia, folhas.value(folhas.size() - 1));
            importadas = ImportarClientes(fonte, {}, true).importadas;
        } catch (const ErroNorvelta& e) {
            QVERIFY2(e.mensagem().contains(nome), qPrintable(e.mensagem()));
        }
        QCOMPARE(
            AbrirRegistros("select count(*) from Clientes", BancoClientes).Campo(0).toLongLong(),
            importadas);
    }
};

QTEST_GUILESS_MAIN(TesteTrocaCorpus)
#include "test_troca_corpus.moc"
