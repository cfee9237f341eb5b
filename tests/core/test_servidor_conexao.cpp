// Calls on a server that stops answering, restarts, ends a session or is starting up,
// on the test's own cluster: every call returns within its bound with the user's text,
// and a session the server ended is replaced without the caller seeing it.
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modBaseServidor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

namespace
{

// The postmaster and every process it started.
QList<long> processosDoServidor(long pm)
{
    QList<long> pids{pm};
    for (const QString& nome : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const long pid = nome.toLong(&ok);
        if (!ok)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, the last ')' ends it.
        const QByteArray stat = f.readAll();
        const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (campos.size() > 1 && campos[1].toLong() == pm)
            pids << pid;
    }
    return pids;
}

void sinalizar(const QList<long>& pids, int sinal)
{
    for (long pid : pids)
        kill(pid_t(pid), sinal);
}

// The whole server stops answering, as a machine that hangs: its sockets stay open.
class Congelamento
{
public:
    explicit Congelamento(long pm) : m_pids(processosDoServidor(pm)) { sinalizar(m_pids, SIGSTOP); }
    ~Congelamento() { descongelar(); }
    void descongelar()
    {
        if (!m_ativo.exchange(false))
            return;
        sinalizar(m_pids, SIGCONT);
    }
    int processos() const { return int(m_pids.size()); }

private:
    QList<long> m_pids;
    std::atomic<bool> m_ativo{true};
};

// Counts how often the event loop runs: each posted event it is handed posts the next.
class Eco : public QObject
{
public:
    int vezes = 0;
    bool ativo = true;
    void iniciar() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (ativo) {
            ++vezes;
            iniciar();
        }
        return true;
    }
};

int contarCodigo(const QString& codigo)
{
    return AbrirRegistros(QStringLiteral("select count(*) as n from Clientes where strCodigo = ?"),
                          BancoClientes, {codigo})
        .Campo(QStringLiteral("n"))
        .toInt();
}

} // namespace

class TesteServidorConexao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void servidorCongelado_data();
    void servidorCongelado();
    void sessaoEncerradaSubstituida_data();
    void sessaoEncerradaSubstituida();
    void servidorIniciando_data();
    void servidorIniciando();

private:
    void esperar(int segundos);
    std::unique_ptr<InstalacaoTeste> m_inst;
    QString m_base;
};

void TesteServidorConexao::initTestCase()
{
    // A cut or silent link over TCP is what keepalives and tcp_user_timeout are for.
    ServidorPostgresTeste::EscutarTcp();
}

void TesteServidorConexao::init()
{
    m_inst = std::make_unique<InstalacaoTeste>(false);
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    m_base = pg.novaBase();
    const ServidorBanco s{pg.conexao(m_base), pg.senha()};
    CriarBaseServidor(s);
    DefinirServidor(s);
}

void TesteServidorConexao::cleanup()
{
    Servidor::FecharConexoes();
    DefinirServidor(std::nullopt);
    m_inst.reset();
}

void TesteServidorConexao::esperar(int segundos)
{
    QSettings ini(m_inst->programa() + QStringLiteral("/norvelta.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Instalacao/EsperaBancoSegundos"), segundos);
    ini.sync();
}

void TesteServidorConexao::servidorCongelado_data()
{
    QTest::addColumn<QString>("chamada");
    QTest::addColumn<bool>("conexaoAberta");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("trecho");
    // Nothing of a read or of a transaction whose commit was never sent can be on the
    // server; a single write, once sent, may have been committed by it.
    const QString semConexao = QStringLiteral("Não foi possível conectar");
    const QString talvez = QStringLiteral("pode ter sido gravado; confira antes de repetir");
    for (const bool tcp : {false, true}) {
        const char* via = tcp ? " (TCP)" : "";
        QTest::addRow("leitura%s", via) << "leitura" << true << tcp << semConexao;
        QTest::addRow("transação%s", via) << "transacao" << true << tcp << semConexao;
        QTest::addRow("comando%s", via) << "comando" << true << tcp << talvez;
        QTest::addRow("conexão nova%s", via) << "leitura" << false << tcp << semConexao;
    }
}

void TesteServidorConexao::servidorCongelado()
{
    QFETCH(QString, chamada);
    QFETCH(bool, conexaoAberta);
    QFETCH(bool, tcp);
    QFETCH(QString, trecho);
    constexpr int Espera = 2;
    esperar(Espera);
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    if (tcp) {
        Servidor::FecharConexoes();
        DefinirServidor(ServidorBanco{pg.conexaoTcp(m_base), pg.senha()});
    }
    InserirClienteTeste(ClienteTeste("Antes do congelamento").codigo("A1"));
    if (tcp)
        QCOMPARE(
            AbrirRegistros(QStringLiteral("select host(inet_client_addr()) as a"), BancoClientes)
                .Campo(QStringLiteral("a"))
                .toString(),
            QStringLiteral("127.0.0.1"));
    if (!conexaoAberta)
        Servidor::FecharConexoes();

    Congelamento gelo(pg.pidServidor());
    QVERIFY(gelo.processos() > 1);
    // Should the call never return, the server thaws after a while and the bound fails.
    std::atomic<bool> respondeu{false};
    std::thread vigia([&gelo, &respondeu] {
        for (int i = 0; i < 300 && !respondeu; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gelo.descongelar();
    });
    const auto fim = qScopeGuard([&] {
        respondeu = true;
        vigia.join();
    });
    Eco eco;
    eco.iniciar();

    QElapsedTimer relogio;
    relogio.start();
    try {
        if (chamada == QStringLiteral("leitura"))
            contarCodigo(QStringLiteral("A1"));
        else if (chamada == QStringLiteral("comando"))
            InserirClienteTeste(ClienteTeste("Durante o congelamento").codigo("C1"));
        else
            InserirClientesTeste({ClienteTeste("Durante o congelamento").codigo("T1")});
        QFAIL("a call on a frozen server reported success");
    } catch (const ErroBanco& e) {
        const qint64 ms = relogio.elapsed();
        eco.ativo = false;
        QCOMPARE(e.tipo(), TipoErroBanco::SemServidor);
        QVERIFY2(e.texto().contains(trecho), qPrintable(e.texto()));
        // The engine's words stay in the detail.
        QVERIFY2(!e.texto().contains(QLatin1String("server")), qPrintable(e.texto()));
        // The wait plus a few seconds, far from the thaw.
        QVERIFY2(ms < (Espera + 6) * 1000, qPrintable(QString::number(ms)));
        // The event loop ran while the call waited.
        QVERIFY2(eco.vezes >= 10, qPrintable(QString::number(eco.vezes)));
    }
    gelo.descongelar();
    // Once the server answers again the next call works on a new connection.
    QCOMPARE(contarCodigo(QStringLiteral("A1")), 1);
}

void TesteServidorConexao::sessaoEncerradaSubstituida_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<QString>("chamada");
    for (const char* como : {"reinício", "sessão encerrada"})
        for (const char* chamada : {"leitura", "comando", "transacao"})
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2").arg(QString::fromUtf8(como), QString::fromUtf8(chamada))))
                << QString::fromUtf8(como) << QString::fromUtf8(chamada);
}

void TesteServidorConexao::sessaoEncerradaSubstituida()
{
    QFETCH(QString, como);
    QFETCH(QString, chamada);
    esperar(2);
    InserirClienteTeste(ClienteTeste("Antes").codigo("A1"));
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    if (como == QStringLiteral("reinício")) {
        QVERIFY(pg.pgCtl({QStringLiteral("restart"), QStringLiteral("-m"), QStringLiteral("fast"),
                          QStringLiteral("-w")}));
    } else {
        pg.executarAdmin(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                        "WHERE application_name = 'norvelta'"));
        // The end of the session reaches the idle connection.
        QTest::qWait(200);
    }
    // The user's next call goes through as if nothing had happened, and writes once.
    if (chamada == QStringLiteral("leitura")) {
        QCOMPARE(contarCodigo(QStringLiteral("A1")), 1);
    } else if (chamada == QStringLiteral("comando")) {
        InserirClienteTeste(ClienteTeste("Depois").codigo("D1"));
        QCOMPARE(contarCodigo(QStringLiteral("D1")), 1);
    } else {
        InserirClientesTeste({ClienteTeste("Depois").codigo("D1")});
        QCOMPARE(contarCodigo(QStringLiteral("D1")), 1);
    }
}

void TesteServidorConexao::servidorIniciando_data()
{
    QTest::addColumn<int>("espera");
    QTest::addColumn<int>("prontoEmMs");
    QTest::addColumn<bool>("conecta");
    QTest::newRow("pronto dentro da espera") << 10 << 1500 << true;
    QTest::newRow("pronto depois da espera") << 1 << 4000 << false;
}

// A server that takes no sessions yet answers 57P03: a standby with hot_standby off
// until it is promoted.
void TesteServidorConexao::servidorIniciando()
{
    QFETCH(int, espera);
    QFETCH(int, prontoEmMs);
    QFETCH(bool, conecta);
    esperar(espera);
    InserirClienteTeste(ClienteTeste("Antes").codigo("A1"));
    Servidor::FecharConexoes();
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    QVERIFY(pg.pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast"),
                      QStringLiteral("-w")}));
    const auto ligado = qScopeGuard([&] {
        // Whatever happened, the cluster is left running for the other tests.
        pg.pgCtl({QStringLiteral("promote"), QStringLiteral("-w")});
        pg.pgCtl({QStringLiteral("start"), QStringLiteral("-w")});
    });
    {
        QFile conf(pg.diretorioDados() + QStringLiteral("/postgresql.conf"));
        QVERIFY(conf.open(QIODevice::Append));
        conf.write("hot_standby = off\n");
        QFile sinal(pg.diretorioDados() + QStringLiteral("/standby.signal"));
        QVERIFY(sinal.open(QIODevice::WriteOnly));
    }
    QVERIFY(pg.pgCtl({QStringLiteral("start"), QStringLiteral("-W")}));
    std::thread promocao([&pg, prontoEmMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(prontoEmMs));
        pg.pgCtl({QStringLiteral("promote"), QStringLiteral("-w")});
    });
    const auto fim = qScopeGuard([&] { promocao.join(); });
    // Give the postmaster time to be there, refusing sessions.
    QTest::qWait(500);
    try {
        QCOMPARE(contarCodigo(QStringLiteral("A1")), 1);
        QVERIFY2(conecta, "connected to a server still starting up");
    } catch (const ErroBanco& e) {
        QVERIFY2(!conecta, qPrintable(e.texto() + u'\n' + e.detalhe()));
        QCOMPARE(e.tipo(), TipoErroBanco::SemServidor);
        QVERIFY2(e.texto().contains(QStringLiteral("Não foi possível conectar")),
                 qPrintable(e.texto()));
        QVERIFY2(e.detalhe().contains(QLatin1String("57P03")), qPrintable(e.detalhe()));
    }
}

QTEST_MAIN(TesteServidorConexao)
#include "test_servidor_conexao.moc"
