// Replays the CSV fuzzer's corpus (tests/data/corpus/csv) through the reader in every
// encoding and through a whole import: every input ends in records or in a message
// naming the file, and an import either writes what it counts or nothing at all.
#include "RegistrosTeste.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modSistema.h"
#include "troca/modImportarClientes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TesteTrocaCorpus : public QObject
{
    Q_OBJECT
private slots:
    void entrada_data()
    {
        QTest::addColumn<QString>("arquivo");
        const QDir corpus(DadosTeste("corpus/csv"));
        const QStringList nomes = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(nomes.size() >= 10, qPrintable("corpus missing: " + corpus.path()));
        for (const QString& n : nomes)
            QTest::newRow(qPrintable(n)) << corpus.filePath(n);
    }
    void entrada()
    {
        QFETCH(QString, arquivo);
        InstalacaoTeste inst;
        QTemporaryDir dir;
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
                QVERIFY(caracteres <= bytes);
            } catch (const ErroNorvelta& e) {
                QVERIFY2(e.mensagem().contains("entrada.csv"), qPrintable(e.mensagem()));
            }
        }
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
        QCOMPARE(ListarImportacoes().size(), importadas > 0 ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TesteTrocaCorpus)
#include "test_troca_corpus.moc"
