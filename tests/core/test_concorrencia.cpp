// Eight processes insert into one customer database at the same time.

#include "SuporteTestes.h"

#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

namespace
{
constexpr int Processos = 8;
constexpr int InsercoesPorProcesso = 300;
// Eight writers on a busy machine can keep one waiting longer than the five seconds a
// user is asked to wait; what this test checks is that every row arrives once.
constexpr int EsperaEscritoresSegundos = 120;

// Child mode: insert rows through ExecutarComando, one connection each.
int escritor(const QString& programa, const QString& banco, int numero)
{
    DefinirDiretorioPrograma(programa);
    SessaoPrograma().diretorioBanco = banco;
    for (int i = 0; i < InsercoesPorProcesso; ++i) {
        ExecutarComando(QStringLiteral("Insert into Clientes (blnAtivo, blnEmpresa, strCodigo, "
                                       "strNome, strTipo, strCnpjCpf, strEndereco, strCidade, "
                                       "strEstado) values (1, 0, ?, ?, '1', '', 'Rua', 'Lins', "
                                       "'SP')"),
                        BancoClientes,
                        {QStringLiteral("%1-%2").arg(numero).arg(i), QStringLiteral("Escritor")});
        // Readers run in between, as the windows do.
        if (i % 25 == 0)
            AbrirRegistros(QStringLiteral("Select count(*) from Clientes"), BancoClientes);
    }
    return 0;
}
} // namespace

class TesteConcorrencia : public QObject
{
    Q_OBJECT
private slots:
    void oitoEscritoresSimultaneos();
};

void TesteConcorrencia::oitoEscritoresSimultaneos()
{
    InstalacaoTeste inst;
    QSettings(inst.programa() + QStringLiteral("/norvelta.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("Instalacao/EsperaBancoSegundos"), EsperaEscritoresSegundos);
    QList<QProcess*> filhos;
    // On a failure the others end before their database directory goes.
    const auto encerrar = qScopeGuard([&] {
        for (QProcess* p : std::as_const(filhos))
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    });
    for (int n = 0; n < Processos; ++n) {
        auto* p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--escritor"), inst.programa(), inst.banco(), QString::number(n)});
        filhos << p;
    }
    for (QProcess* p : filhos) {
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    RecordSet rs = AbrirRegistros(QStringLiteral("Select count(*) as n, count(distinct strCodigo) "
                                                 "as d from Clientes"),
                                  BancoClientes);
    QCOMPARE(rs.Campo("n").toInt(), Processos * InsercoesPorProcesso);
    QCOMPARE(rs.Campo("d").toInt(), Processos * InsercoesPorProcesso);
    QCOMPARE(
        AbrirRegistros(QStringLiteral("PRAGMA integrity_check"), BancoClientes).Campo(0).toString(),
        QStringLiteral("ok"));
}

int main(int argc, char** argv)
{
    // Five counts the program name, the flag, two directories and the writer's number. This comes
    // before qExec, which would try to read them as its own options.
    if (argc == 5 && QByteArray(argv[1]) == "--escritor") {
        QCoreApplication app(argc, argv);
        try {
            return escritor(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QByteArray(argv[4]).toInt());
        } catch (const std::exception& e) {
            fprintf(stderr, "escritor: %s\n", e.what());
            return 1;
        }
    }
    QCoreApplication app(argc, argv);
    TesteConcorrencia t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_concorrencia.moc"
