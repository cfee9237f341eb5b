// BaixarArquivo against a real HTTP server on 127.0.0.1.
#include "internet/BaixarArquivo.h"

#include "ServidorHttpTeste.h"
#include "SuporteJanelas.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QtTest>

// Checks the download functions against an HTTP server started inside the test program. For each
// test init builds a temporary installation and a fresh server; the test then serves a body in
// some mode, downloads it, and compares the bytes or the result code. Limits are written to the
// installation's norvelta.ini before the download that must obey them, while deadlines go through
// DefinirPrazosDownload and are put back by cleanup. For the endless body, a server in its own
// thread is paired with a slow destination, so that the amount sent measures how far the client
// reads ahead.
class TesteBaixarArquivo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void respostaInteira_data();
    void respostaInteira();
    void paginaDeErroVoltaComoConteudo();
    void enderecoComEspaco();
    void falhasDeConexao_data();
    void falhasDeConexao();
    void enderecosQueNaoSaoHttp_data();
    void enderecosQueNaoSaoHttp();
    void limite_data();
    void limite();
    void limiteDaInstalacao_data();
    void limiteDaInstalacao();
    void semProxyNemCache();
    void janelaContinuaRespondendo();
    void servidorLento_data();
    void servidorLento();
    void corpoSemFimNaoCresceNaMemoria();
    void corpoSemFimCortadoNoLimite();
    void cancelar();

private:
    // Declared before the server, so that the server goes first on destruction too, in the same
    // order cleanup uses.
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<ServidorHttpTeste> m_srv;
};

void TesteBaixarArquivo::init()
{
    m_inst = std::make_unique<InstalacaoTeste>(false);
    m_srv = std::make_unique<ServidorHttpTeste>();
    // When this check fails, Qt Test does not run the test function, so no test goes on without a
    // listening server.
    QVERIFY(m_srv->ativo());
}

void TesteBaixarArquivo::cleanup()
{
    // The deadlines are set through a free function and outlive a test object. They are put back
    // here, not at the end of servidorLento, because a failed check returns from the test early
    // while cleanup still runs.
    DefinirPrazosDownload({});
    m_srv.reset();
    m_inst.reset();
}

static QByteArray TodosOsBytes(int tamanho)
{
    QByteArray b(tamanho, Qt::Uninitialized);
    // Since 7 is odd, each run of 256 positions holds every byte value once, and i / 256 shifts
    // the next run by one: position 0 gives 0, position 1 gives 7, position 256 gives 1793 & 0xff
    // = 1. A lost or swapped block therefore shows up in the comparison.
    for (int i = 0; i < tamanho; ++i)
        b[i] = char((i * 7 + i / 256) & 0xff);
    return b;
}

void TesteBaixarArquivo::respostaInteira_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<int>("modo");
    QTest::newRow("catalogo curto") << QByteArray("norvelta.file\r\nA\t101\tp\tb.mdb\tS") << 0;
    QTest::newRow("vazio") << QByteArray() << 0;
    // The length is given because the text has null bytes: without it the array would end at the
    // first one and be empty.
    QTest::newRow("bytes nulos") << QByteArray("\0\x01\0\xff", 4) << 0;
    QTest::newRow("um mega binario") << TodosOsBytes(1 << 20) << 0;
    QTest::newRow("sem Content-Length")
        << TodosOsBytes(70000) << int(ServidorHttpTeste::Modo::SemTamanho);
}

void TesteBaixarArquivo::respostaInteira()
{
    QFETCH(QByteArray, corpo);
    QFETCH(int, modo);
    m_srv->servir("arquivo", corpo, 200, ServidorHttpTeste::Modo(modo));
    const QByteArray obtido = BaixarArquivo(m_srv->endereco("arquivo"));
    QCOMPARE(obtido.size(), corpo.size());
    QVERIFY(obtido == corpo);
    // This also tells the empty body from a failure, which gives an empty result as well: the
    // agent is there only if the request arrived. value(0) yields an empty string when no request
    // came, so the check fails instead of reading out of range.
    QCOMPARE(m_srv->agentes.value(0), QString("vb wininet"));
}

void TesteBaixarArquivo::paginaDeErroVoltaComoConteudo()
{
    // The status is not looked at: callers test the first character for "<".
    const QByteArray obtido = BaixarArquivo(m_srv->endereco("naoexiste"));
    QVERIFY(obtido.startsWith("<HTML>"));
    m_srv->servir("falha", "<html>erro interno</html>", 500);
    QCOMPARE(BaixarArquivo(m_srv->endereco("falha")), QByteArray("<html>erro interno</html>"));
}

void TesteBaixarArquivo::enderecoComEspaco()
{
    // Registered under the encoded name and asked for with a plain space: the content comes back
    // when the space travels as %20.
    m_srv->servir("Meu%20Modulo", "conteudo");
    QCOMPARE(BaixarArquivo(m_srv->endereco("Meu Modulo")), QByteArray("conteudo"));
}

void TesteBaixarArquivo::falhasDeConexao_data()
{
    QTest::addColumn<int>("modo");
    QTest::newRow("desliga sem responder") << int(ServidorHttpTeste::Modo::Desligar);
    QTest::newRow("corpo pela metade") << int(ServidorHttpTeste::Modo::Incompleto);
    // A negative mode is no server mode: it makes the test use an address where nobody listens.
    QTest::newRow("sem servidor") << -1;
}

void TesteBaixarArquivo::falhasDeConexao()
{
    QFETCH(int, modo);
    QString endereco;
    if (modo < 0) {
        endereco = ServidorHttpTeste::EnderecoSemServidor() + "arquivo";
    } else {
        m_srv->servir("arquivo", TodosOsBytes(5000), 200, ServidorHttpTeste::Modo(modo));
        endereco = m_srv->endereco("arquivo");
    }
    // An empty array is how a failure is reported. In the half-body row some bytes did arrive, and
    // they must be dropped, not returned as if complete.
    QVERIFY(BaixarArquivo(endereco).isEmpty());
}

void TesteBaixarArquivo::enderecosQueNaoSaoHttp_data()
{
    QTest::addColumn<QString>("endereco");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("caminho") << "/etc/passwd";
    // Decoded, this address would give the catalogue's own signature, so a client that accepted
    // the scheme would return something that looks like a valid start.
    QTest::newRow("data") << "data:text/plain,norvelta.file";
    QTest::newRow("qrc") << "qrc:/x";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x";
    QTest::newRow("vazio") << "";
    QTest::newRow("sem host") << "http:///x";
}

void TesteBaixarArquivo::enderecosQueNaoSaoHttp()
{
    QFETCH(QString, endereco);
    QVERIFY(BaixarArquivo(endereco).isEmpty());
}

void TesteBaixarArquivo::limite_data()
{
    // Not a byte count: 1 stands for a body of exactly the limit and 2 for one byte more, that is
    // 1048576 and 1048577 bytes with the 1 MB limit set below.
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<int>("modo");
    QTest::addColumn<bool>("aceito");
    const int normal = int(ServidorHttpTeste::Modo::Normal);
    const int semTamanho = int(ServidorHttpTeste::Modo::SemTamanho);
    QTest::newRow("no limite") << 1 << normal << true;
    QTest::newRow("acima, anunciado") << 2 << normal << false;
    QTest::newRow("acima, sem tamanho anunciado") << 2 << semTamanho << false;
    QTest::newRow("no limite, sem tamanho") << 1 << semTamanho << true;
}

void TesteBaixarArquivo::limite()
{
    QFETCH(int, tamanho);
    QFETCH(int, modo);
    QFETCH(bool, aceito);
    {
        // The inner block matters: QSettings writes its pending changes when destroyed, so the
        // file holds the limit before the download reads it.
        QSettings ini(m_inst->programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/LimiteDownloadMB", 1);
    }
    const QByteArray corpo = TodosOsBytes((1 << 20) + (tamanho > 1 ? 1 : 0));
    m_srv->servir("grande", corpo, 200, ServidorHttpTeste::Modo(modo));
    const QByteArray obtido = BaixarArquivo(m_srv->endereco("grande"));
    // A body over the limit gives nothing at all, not its first megabyte.
    QCOMPARE(obtido.size(), aceito ? corpo.size() : 0);
}

void TesteBaixarArquivo::limiteDaInstalacao_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("entregue") << QString() << qint64(256) * 1024 * 1024;
    QTest::newRow("dez") << "10" << qint64(10) * 1024 * 1024;
    QTest::newRow("zero") << "0" << qint64(256) * 1024 * 1024;
    QTest::newRow("texto") << "muito" << qint64(256) * 1024 * 1024;
    QTest::newRow("negativo") << "-5" << qint64(256) * 1024 * 1024;
    // The largest value accepted. 2048 MB is 2147483648 bytes, one more than a 32-bit int holds,
    // hence the qint64 products. One step further, 2049, is not clamped to the maximum but falls
    // back to 256 MB, like text, zero and negatives.
    QTest::newRow("maximo") << "2048" << qint64(2048) * 1024 * 1024;
    QTest::newRow("acima do maximo") << "2049" << qint64(256) * 1024 * 1024;
    QTest::newRow("um milhao") << "1048576" << qint64(256) * 1024 * 1024;
}

void TesteBaixarArquivo::limiteDaInstalacao()
{
    QFETCH(QString, valor);
    QFETCH(qint64, bytes);
    // A null string means the setting is left as the installation came; the other rows write their
    // text, even when it is no number.
    if (!valor.isNull()) {
        QSettings ini(m_inst->programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/LimiteDownloadMB", valor);
    }
    QCOMPARE(LimiteDownload(), bytes);
}

void TesteBaixarArquivo::semProxyNemCache()
{
    // A proxy in the environment is not used: the connection is direct.
    const QString semServidor = ServidorHttpTeste::EnderecoSemServidor();
    // Points the proxy at a port without a server, so a client that honoured the variable would
    // fail the very first download.
    qputenv("http_proxy", semServidor.left(semServidor.size() - 9).toLatin1());
    m_srv->servir("a", "primeiro");
    QCOMPARE(BaixarArquivo(m_srv->endereco("a")), QByteArray("primeiro"));
    m_srv->servir("a", "segundo");
    QCOMPARE(BaixarArquivo(m_srv->endereco("a")), QByteArray("segundo"));
    qunsetenv("http_proxy");
    // Two requests must have reached the server: the second answer was fetched again, not taken
    // from a cache.
    QCOMPARE(m_srv->pedidos("a"), 2);
}

void TesteBaixarArquivo::janelaContinuaRespondendo()
{
    m_srv->servir("a", TodosOsBytes(300000));
    bool disparou = false;
    // A zero timer fires only when an event loop runs. Nothing here runs one except the download
    // itself, so the flag proves that it processes events while it waits.
    QTimer::singleShot(0, [&] { disparou = true; });
    QVERIFY(!BaixarArquivo(m_srv->endereco("a")).isEmpty());
    QVERIFY(disparou);
}

void TesteBaixarArquivo::servidorLento_data()
{
    // The bounds are shortened so that the test takes well under a second each.
    QTest::addColumn<int>("intervaloMs");
    QTest::addColumn<int>("totalMs");
    QTest::addColumn<int>("minimo");
    // The total of 60 s is out of reach here, so the rate must end it: at one byte every 100 ms
    // some three bytes come in 300 ms, against a minimum of 50. The other row has a minimum of 1
    // and is ended by its 400 ms total instead.
    QTest::newRow("um byte de vez em quando, abaixo da taxa") << 100 << 60000 << 50;
    QTest::newRow("taxa suficiente, mas passa do prazo total") << 1 << 400 << 1;
}

void TesteBaixarArquivo::servidorLento()
{
    QFETCH(int, intervaloMs);
    QFETCH(int, totalMs);
    QFETCH(int, minimo);
    DefinirPrazosDownload({totalMs, 300, minimo});
    m_srv->intervaloLentoMs = intervaloMs;
    m_srv->servir("lento", TodosOsBytes(100000), 200, ServidorHttpTeste::Modo::Lento);
    QByteArray destino;
    QBuffer buffer(&destino);
    buffer.open(QIODevice::WriteOnly);
    QElapsedTimer relogio;
    relogio.start();
    // BaixarPara names the reason; BaixarArquivo, checked below with the same server, turns it
    // into an empty result.
    QCOMPARE(BaixarPara(m_srv->endereco("lento"), buffer), ResultadoBaixa::Lenta);
    QVERIFY2(relogio.elapsed() < 10000, "the bounds did not stop the download");
    QVERIFY(BaixarArquivo(m_srv->endereco("lento")).isEmpty());
}

void TesteBaixarArquivo::corpoSemFimNaoCresceNaMemoria()
{
    {
        QSettings ini(m_inst->programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/LimiteDownloadMB", 2);
    }
    m_srv->servir("sem-fim", "", 200, ServidorHttpTeste::Modo::Infinito);
    QTemporaryFile destino;
    QVERIFY(destino.open());
    QCOMPARE(BaixarPara(m_srv->endereco("sem-fim"), destino), ResultadoBaixa::GrandeDemais);
    // Written as it came, up to the limit, never held whole.
    QVERIFY(destino.size() <= 2 << 20);
    // The server is in this same thread and the body has no end, so this bounds what was sent
    // before the client hung up: less than 64 MB for a limit of 2 MB.
    QVERIFY(m_srv->enviadosInfinito < 64 << 20);
}

namespace
{

// The update server in a thread of its own, sending as fast as the socket takes it: the
// client's pace alone decides how much comes through.
class ServidorEmThread : public QThread
{
public:
    ServidorEmThread()
    {
        start();
        // Waits until run has published the address; after the constructor, endereco can be read
        // without a null check.
        while (m_endereco.loadAcquire() == nullptr)
            QThread::msleep(1);
    }
    ~ServidorEmThread() override
    {
        quit();
        wait();
    }
    QString endereco() const { return *m_endereco.loadAcquire(); }
    qint64 enviados() const { return m_enviados.loadAcquire(); }

protected:
    void run() override
    {
        // Server and timer are created inside run so that they belong to this thread and its event
        // loop serves them.
        ServidorHttpTeste servidor;
        servidor.blocoInfinito = 1 << 20;
        servidor.servir("sem-fim", "", 200, ServidorHttpTeste::Modo::Infinito);
        QTimer contagem;
        // The server's counter is touched only in this thread; the timer copies it every
        // millisecond into an atomic that the test's thread may read.
        QObject::connect(&contagem, &QTimer::timeout,
                         [&] { m_enviados.storeRelease(servidor.enviadosInfinito); });
        contagem.start(1);
        m_texto = servidor.endereco("sem-fim");
        // The text is complete before its pointer is released, so whoever sees the pointer sees
        // the whole address.
        m_endereco.storeRelease(&m_texto);
        exec();
        m_enviados.storeRelease(servidor.enviadosInfinito);
    }

private:
    QString m_texto;
    QAtomicPointer<QString> m_endereco;
    QAtomicInteger<qint64> m_enviados;
};

// A destination as slow as a busy disk: about 16 MB/s. Counts what reaches it.
class DiscoLento : public QIODevice
{
public:
    DiscoLento() { open(QIODevice::WriteOnly); }
    qint64 gravados = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 tamanho) override
    {
        // Sixteen bytes per microsecond: a block of 16384 bytes sleeps 1024 microseconds, and the
        // 8 MB limit takes about half a second.
        QThread::usleep(static_cast<unsigned long>(tamanho / 16));
        gravados += tamanho;
        return tamanho;
    }
};

} // namespace

void TesteBaixarArquivo::corpoSemFimCortadoNoLimite()
{
    constexpr qint64 limite = 8 << 20;
    {
        QSettings ini(m_inst->programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/LimiteDownloadMB", 8);
    }
    ServidorEmThread servidor;
    DiscoLento destino;
    QCOMPARE(BaixarPara(servidor.endereco(), destino), ResultadoBaixa::GrandeDemais);
    QVERIFY2(destino.gravados <= limite, qPrintable(QString::number(destino.gravados)));
    // What the server could send beyond it: the client's read buffer, the sockets' own
    // buffers of the system and the server's queue (1 MB plus one step), not more.
    QTest::qWait(200);
    const qint64 enviados = servidor.enviados();
    // With the 8 MB limit the server may have sent 24 MB at most. The wait before it lets the
    // server's thread bring its counter up to date.
    QVERIFY2(enviados <= limite + (16 << 20), qPrintable(QString::number(enviados >> 20) + " MB"));
}

void TesteBaixarArquivo::cancelar()
{
    m_srv->intervaloLentoMs = 50;
    m_srv->servir("lento", TodosOsBytes(1000), 200, ServidorHttpTeste::Modo::Lento);
    Cancelamento c;
    // At 50 ms a step the 1000 bytes would take far longer than 200 ms, so the request to stop
    // falls in the middle of the transfer.
    QTimer::singleShot(200, [&] { c.cancelar(); });
    QByteArray destino;
    QBuffer buffer(&destino);
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(BaixarPara(m_srv->endereco("lento"), buffer, -1, &c), ResultadoBaixa::Cancelada);
    // Once asked, the next download does not even start.
    QCOMPARE(BaixarPara(m_srv->endereco("lento"), buffer, -1, &c), ResultadoBaixa::Cancelada);
}

QTEST_GUILESS_MAIN(TesteBaixarArquivo)
#include "test_internet_baixar.moc"
