// Replays the fuzzer's corpus (tests/data/corpus/copia) through the restore's
// reading and through a whole restore: every input ends with a message, writes only
// plain file names inside the database directory, and nothing outside it.

#include "CopiaTeste.h"
#include "SuporteTestes.h"
#include "copia/FormatoCopia.h"
#include "copia/modCopiaSeguranca.h"
#include "modDados.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <zlib.h>

namespace
{

// zlib's uncompress into a buffer of the announced length plus one byte.
std::optional<QByteArray> referencia(const QByteArray& entrada)
{
    // A negative length stands for a trailer that cannot be used, and the answer is then the same
    // as for a damaged stream.
    const qint64 esperado = TamanhoNoTrailer(entrada);
    if (esperado < 0)
        return std::nullopt;
    // The spare byte lets a body one byte longer than announced decode; anything longer makes
    // uncompress fail for lack of room.
    QByteArray saida(qsizetype(esperado + 1), Qt::Uninitialized);
    uLongf n = uLongf(saida.size());
    if (uncompress(reinterpret_cast<Bytef*>(saida.data()), &n,
                   reinterpret_cast<const Bytef*>(entrada.constData()),
                   uLong(entrada.size() - 17)) != Z_OK)
        return std::nullopt;
    // uncompress has set n to the real length, which may be below the announced one.
    saida.resize(qsizetype(n));
    return saida;
}

// Lists hidden entries too, as paths relative to raiz, and sorts them because the iterator
// promises no order and the caller compares whole lists.
QStringList tudoSob(const QString& raiz)
{
    QStringList r;
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(raiz).relativeFilePath(it.next());
    r.sort();
    return r;
}

} // namespace

// One test row per corpus file. Each input first goes through the decoder and the record reader in
// memory, then through a real restore in a new installation.
class TesteCopiaCorpus : public QObject
{
    Q_OBJECT

private slots:
    void entrada_data()
    {
        QTest::addColumn<QString>("arquivo");
        const QDir corpus(DadosTeste("corpus/copia"));
        const QStringList nomes = corpus.entryList(QDir::Files, QDir::Name);
        // An empty or missing directory would give no rows and test nothing, hence the minimum.
        QVERIFY2(nomes.size() >= 10, qPrintable("corpus missing: " + corpus.path()));
        for (const QString& n : nomes)
            QTest::newRow(qPrintable(n)) << corpus.filePath(n);
    }
    void entrada()
    {
        QFETCH(QString, arquivo);
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray entrada = f.readAll();

        // The reading alone, over the expanded body and over the bare input.
        QList<QByteArray> corpos{entrada};
        const auto corpo = DescompactarDados(entrada);
        // Compares optionals, so both decoders must refuse the same inputs as well as agree on the
        // bytes.
        QCOMPARE(corpo, referencia(entrada));
        if (corpo) {
            QVERIFY(corpo->size() <= TamanhoNoTrailer(entrada) + 1);
            corpos << *corpo;
        }
        for (const QByteArray& corpo : corpos) {
            // 209 is the length of a record header, 200 for the name and 9 for the size; a piece
            // of 1 splits every field.
            for (int pedaco : {1, 209, 65536}) {
                const LeituraCorpo l = LerCorpoEmPedacos(corpo, pedaco);
                qint64 lidos = 0;
                for (const auto& r : l.registros)
                    lidos += TamanhoCabecalhoRegistro + r.second.size();
                // Headers and data together cannot exceed the body, so no record may hold bytes
                // that were not there.
                QVERIFY(lidos <= corpo.size());
                QCOMPARE(l.registros, LerCorpoEmPedacos(corpo, 7).registros);
            }
        }

        // The whole restore of the input as a backup file.
        InstalacaoTeste inst;
        const QStringList antesBanco = QDir(inst.banco()).entryList(QDir::Files);
        const QString copia = inst.raiz() + "/entrada.bck";
        QVERIFY(QFile::copy(arquivo, copia));
        // Taken after the copy, so that entrada.bck belongs to the expected list.
        QStringList fora = tudoSob(inst.raiz());
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        const ResultadoCopia r = RestaurarCopiaSegurancaDe(copia);
        QVERIFY(!ui.mensagens().isEmpty());
        if (r == ResultadoCopia::Concluida)
            QCOMPARE(ui.mensagens().last(), MsgRestauracaoRealizada);
        for (const QString& n :
             QDir(inst.banco()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QVERIFY2(NomeArquivoSimples(n), qPrintable(n));
            QVERIFY2(QFileInfo(inst.banco() + "/" + n).isFile(), qPrintable(n));
            if (!antesBanco.contains(n))
                fora << "banco/" + n;
        }
        // New files in the database directory were appended at the end, so the list is sorted
        // again. Equality then shows that nothing else appeared or vanished under the root.
        fora.sort();
        QCOMPARE(tudoSob(inst.raiz()), fora);
    }
};

QTEST_MAIN(TesteCopiaCorpus)
#include "test_copia_corpus.moc"
