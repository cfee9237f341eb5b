// The start of a program that holds the key: no core file, no reading of its memory or
// environment by another process of the same user. Checked on a real second process.
#include "modCripto.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// As root every process could read any other: the programs and the reader run without
// capabilities, as an ordinary user's processes do.
QStringList SemPrivilegios()
{
    if (::geteuid() != 0)
        return {};
    return {QStringLiteral("--bounding-set=-all"), QStringLiteral("--inh-caps=-all")};
}

class Processo
{
public:
    explicit Processo(bool protegido)
    {
        QStringList args = SemPrivilegios();
        const QString programa =
            args.isEmpty() ? QCoreApplication::applicationFilePath() : QStringLiteral("setpriv");
        if (!args.isEmpty())
            args << QCoreApplication::applicationFilePath();
        args << QStringLiteral("--processo")
             << (protegido ? QStringLiteral("protegido") : QStringLiteral("comum"));
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("NORVELTA_SEGREDO_TESTE"), QStringLiteral("segredo"));
        m_p.setProcessEnvironment(ambiente);
        m_p.start(programa, args);
        m_p.waitForStarted(5000);
        while (!m_saida.contains('\n') && m_p.waitForReadyRead(5000))
            m_saida += m_p.readAllStandardOutput();
    }
    ~Processo()
    {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(5000))
            m_p.kill();
        m_p.waitForFinished(5000);
    }
    // What the process reported of itself: "dumpable core-soft core-hard".
    QByteArray relato() const { return m_saida.trimmed(); }
    qint64 pid() const { return m_p.processId(); }

private:
    QProcess m_p;
    QByteArray m_saida;
};

// What another process of the same user reads of /proc/PID/<arquivo>.
QByteArray LerDeFora(qint64 pid, const QString& arquivo)
{
    QStringList args = SemPrivilegios();
    const QString programa = args.isEmpty() ? QStringLiteral("cat") : QStringLiteral("setpriv");
    if (!args.isEmpty())
        args << QStringLiteral("cat");
    args << QStringLiteral("/proc/%1/%2").arg(pid).arg(arquivo);
    QProcess leitor;
    leitor.start(programa, args);
    leitor.waitForFinished(5000);
    return leitor.exitCode() == 0 ? leitor.readAllStandardOutput() : QByteArray();
}

} // namespace

class TesteProtecao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void processo_data();
    void processo();
};

void TesteProtecao::initTestCase()
{
    if (!SemPrivilegios().isEmpty() && QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("setpriv ausente: como root, sem ele um processo lê qualquer outro");
}

void TesteProtecao::processo_data()
{
    QTest::addColumn<bool>("protegido");
    // The unprotected process shows that the reading from outside works at all.
    QTest::newRow("sem protecao") << false;
    QTest::newRow("protegido") << true;
}

void TesteProtecao::processo()
{
    QFETCH(bool, protegido);
    Processo p(protegido);
    QVERIFY(p.pid() > 0);
    QCOMPARE(p.relato(), protegido ? QByteArray("0 0 0") : QByteArray("1"));
    const QByteArray ambiente = LerDeFora(p.pid(), QStringLiteral("environ"));
    QCOMPARE(ambiente.contains("NORVELTA_SEGREDO_TESTE=segredo"), !protegido);
    // The memory map, which the memory itself is read by, only through the same check.
    QCOMPARE(LerDeFora(p.pid(), QStringLiteral("maps")).isEmpty(), protegido);
    const QByteArray limites = LerDeFora(p.pid(), QStringLiteral("limits"));
    if (protegido)
        QVERIFY2(limites.contains(QByteArray("Max core file size        0                    0 ")),
                 limites.constData());
}

int main(int argc, char** argv)
{
    // The second process: protects itself or not, says what it is, waits for its end.
    if (argc == 3 && QByteArray(argv[1]) == "--processo") {
        const bool protegido = QByteArray(argv[2]) == "protegido";
        if (protegido && !ProtegerProcesso())
            return 3;
        const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        if (protegido)
            std::printf("%d %llu %llu\n", dumpable, static_cast<unsigned long long>(core.rlim_cur),
                        static_cast<unsigned long long>(core.rlim_max));
        else
            std::printf("%d\n", dumpable);
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    TesteProtecao teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "test_protecao.moc"
