// Backup and restore behind a database another program holds: the wait is bounded by
// EsperaBancoSegundos in all, the user is told which file is in use, and nothing is
// changed. One backup or restore at a time per installation, refused at once.
// The test program starts itself as the other run (ESPERA_FILHO names it).

#include "CopiaTeste.h"
#include "SuporteTestes.h"
#include "TravaTeste.h"
#include "copia/AreaPrivada.h"
#include "copia/TravaInstalacao.h"
#include "copia/modCopiaSeguranca.h"
#include "modConfig.h"
#include "modDados.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <cstdio>

namespace
{

void definirEspera(const InstalacaoTeste& inst, int segundos)
{
    QSettings ini(inst.programa() + QStringLiteral("/norvelta.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Instalacao/EsperaBancoSegundos"), segundos);
}

// --- the other run ------------------------------------------------------------------

// A backup or restore of the installation named in the environment, waiting long for
// the file that the test keeps locked; its last message goes to standard output.
int filho(const QByteArray& tipo)
{
    DefinirDiretorioPrograma(qEnvironmentVariable("ESPERA_PROGRAMA"));
    SessaoPrograma().diretorioBanco = qEnvironmentVariable("ESPERA_BANCO");
    const QString arquivo = qEnvironmentVariable("ESPERA_ARQUIVO");
    InterfaceRoteirizada ui;
    ui.respostas.enqueue(true);
    std::fputs("iniciado\n", stdout);
    std::fflush(stdout);
    const OpcoesCopia longa{60000};
    const ResultadoCopia r = tipo == "copia" ? FazerCopiaSegurancaEm(arquivo, longa)
                                             : RestaurarCopiaSegurancaDe(arquivo, longa);
    std::fputs(qPrintable(ui.mensagens().value(ui.mensagens().size() - 1)), stdout);
    return r == ResultadoCopia::Concluida ? 0 : 1;
}

class OutraExecucao
{
public:
    OutraExecucao(const InstalacaoTeste& inst, const QString& tipo, const QString& arquivo)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ESPERA_FILHO", tipo);
        env.insert("ESPERA_PROGRAMA", inst.programa());
        env.insert("ESPERA_BANCO", inst.banco());
        env.insert("ESPERA_ARQUIVO", arquivo);
        m_p.setProcessEnvironment(env);
        m_p.start(QCoreApplication::applicationFilePath(), {});
        m_p.waitForStarted();
    }
    ~OutraExecucao()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished();
        }
    }
    QProcess& processo() { return m_p; }

private:
    QProcess m_p;
};

const QString Clientes = QStringLiteral("dbClientes.mdb");

class Repostado : public QObject
{
public:
    explicit Repostado(const InterfaceRoteirizada& ui) : m_ui(ui) {}
    int entregues = 0;
    int comAmpulheta = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++entregues;
        if (m_ui.ocupado > 0)
            ++comAmpulheta;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }

private:
    const InterfaceRoteirizada& m_ui;
};

// A backup of the installation as it stands, for the restores.
QString copiaFeita(const InstalacaoTeste& inst)
{
    const QString copia = inst.raiz() + QStringLiteral("/feita.bck");
    InterfaceRoteirizada ui;
    if (FazerCopiaSegurancaEm(copia) != ResultadoCopia::Concluida)
        return {};
    return copia;
}

} // namespace

class TesteCopiaEspera : public QObject
{
    Q_OBJECT

private slots:
    // dbClientes.mdb held by another program: the run gives up once the installation's
    // wait is spent, painting meanwhile, and names the file in use.
    void arquivoEmUso_data()
    {
        QTest::addColumn<bool>("restaurar");
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("segundos");
        QTest::newRow("cópia, leitura impedida") << false << int(TravaExterna::Exclusiva) << 1;
        QTest::newRow("cópia, 2 s") << false << int(TravaExterna::Exclusiva) << 2;
        QTest::newRow("restauração, leitura impedida") << true << int(TravaExterna::Exclusiva) << 1;
        QTest::newRow("restauração, escrita em curso") << true << int(TravaExterna::Escrita) << 1;
    }
    void arquivoEmUso()
    {
        QFETCH(bool, restaurar);
        QFETCH(int, modo);
        QFETCH(int, segundos);
        InstalacaoTeste inst;
        const QString b = inst.banco();
        // The files before and after the one in use stay as they are too.
        GravarArquivo(b + "/a.mdb", BancoTeste("a salvo"));
        GravarArquivo(b + "/z.mdb", BancoTeste("z salvo"));
        const QString copia = copiaFeita(inst);
        QVERIFY(!copia.isEmpty());
        GravarArquivo(b + "/a.mdb", BancoTeste("a novo"));
        GravarArquivo(b + "/z.mdb", BancoTeste("z novo"));
        const QString destino = inst.raiz() + "/Norvelta.bck";
        GravarArquivo(destino, "copia anterior");
        definirEspera(inst, segundos);

        TravaExterna trava(b + "/" + Clientes, TravaExterna::Modo(modo));
        QVERIFY(trava.Ativa());
        const auto antes = FotografiaDiretorio(b);
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        ui.respostas.enqueue(true);
        // A window's repaint is a posted event: this one posts itself again when delivered.
        Repostado voltas(ui);
        QCoreApplication::postEvent(&voltas, new QEvent(QEvent::User));
        QElapsedTimer tempo;
        tempo.start();
        const ResultadoCopia r =
            restaurar ? RestaurarCopiaSegurancaDe(copia) : FazerCopiaSegurancaEm(destino);
        const qint64 ms = tempo.elapsed();
        QCOMPARE(r, ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens().last(), MsgBancoEmUso(Clientes));
        QCOMPARE(ui.eventos.last().icone, Icone::Erro);
        QCOMPARE(ui.ocupado, 0);
        // It did wait, for about the setting and not for each file or retry.
        QVERIFY2(ms >= segundos * 1000 - 100, qPrintable(QString::number(ms)));
        QVERIFY2(ms < segundos * 1000 + 4000, qPrintable(QString::number(ms)));
        // The main thread's posted events went on meanwhile, under the busy pointer.
        QVERIFY2(voltas.comAmpulheta >= segundos * 5,
                 qPrintable(QString::number(voltas.comAmpulheta)));
        QCOMPARE(FotografiaDiretorio(b), antes);
        QCOMPARE(LerArquivo(destino), QByteArray("copia anterior"));
        QCOMPARE(FotografiaDiretorio(inst.raiz()).keys(),
                 QStringList({"Norvelta.bck", "banco", "feita.bck", "programa", "usuario"}));
    }

    // While one run waits for a file, a second backup or restore of the same
    // installation is told at once what is going on, and changes nothing.
    void segundaExecucao_data()
    {
        QTest::addColumn<QString>("primeira");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("cópia durante cópia") << "copia"
                                             << "copia" << MsgCopiaEmAndamento;
        QTest::newRow("restauração durante cópia") << "copia"
                                                   << "restauracao" << MsgCopiaEmAndamento;
        QTest::newRow("cópia durante restauração") << "restauracao"
                                                   << "copia" << MsgRestauracaoEmAndamento;
        QTest::newRow("restauração durante restauração")
            << "restauracao"
            << "restauracao" << MsgRestauracaoEmAndamento;
        QTest::newRow("norvelta-admin copia durante cópia") << "copia"
                                                            << "admin copia" << MsgCopiaEmAndamento;
        QTest::newRow("norvelta-admin restaurar durante restauração")
            << "restauracao"
            << "admin restaurar" << MsgRestauracaoEmAndamento;
    }
    void segundaExecucao()
    {
        QFETCH(QString, primeira);
        QFETCH(QString, segunda);
        QFETCH(QString, mensagem);
        InstalacaoTeste inst;
        const QString b = inst.banco();
        const QString copia = copiaFeita(inst);
        QVERIFY(!copia.isEmpty());
        const QString destino = inst.raiz() + "/segunda.bck";

        auto trava = std::make_unique<TravaExterna>(b + "/" + Clientes, TravaExterna::Exclusiva);
        QVERIFY(trava->Ativa());
        OutraExecucao outra(inst, primeira,
                            primeira == "copia" ? inst.raiz() + "/primeira.bck" : copia);
        // The other run holds the installation once its file is marked; what it writes in
        // its own working folder meanwhile is no change to the directory.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(b + "/" + ArquivoTravaCopia).size() == 1, 20000);
        const auto bancos = [&b] {
            auto r = FotografiaDiretorio(b);
            r.removeIf([](auto par) { return par.key().startsWith(PrefixoAreaPrivada); });
            return r;
        };
        const auto antes = bancos();

        QElapsedTimer tempo;
        tempo.start();
        if (segunda.startsWith("admin ")) {
            const bool copiar = segunda == "admin copia";
            const ExecucaoAdmin e =
                ExecutarAdmin(copiar ? QStringList{"copia", b, destino, "--sim"}
                                     : QStringList{"restaurar", copia, b, "--sim"});
            QCOMPARE(e.codigo, 1);
            QVERIFY2(e.erro.contains(mensagem), qPrintable(e.erro));
        } else {
            InterfaceRoteirizada ui;
            ui.respostas.enqueue(true);
            const ResultadoCopia r = segunda == "copia" ? FazerCopiaSegurancaEm(destino)
                                                        : RestaurarCopiaSegurancaDe(copia);
            QCOMPARE(r, ResultadoCopia::Falha);
            QCOMPARE(ui.mensagens().last(), mensagem);
            QCOMPARE(ui.ocupado, 0);
        }
        QVERIFY2(tempo.elapsed() < 3000, qPrintable(QString::number(tempo.elapsed())));
        QVERIFY(!QFileInfo::exists(destino));
        QCOMPARE(bancos(), antes);

        // Once the file is free the first run ends well, and gives the installation back.
        trava.reset();
        QVERIFY(outra.processo().waitForFinished(30000));
        QCOMPARE(outra.processo().exitCode(), 0);
        QVERIFY(!QFileInfo::exists(b + "/" + ArquivoTravaCopia));
        InterfaceRoteirizada ui;
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Concluida);
    }

    // A run killed while it holds the installation leaves its lock file; the kernel
    // dropped the lock, so the next run goes ahead and removes the file.
    void execucaoMorta()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        auto trava = std::make_unique<TravaExterna>(b + "/" + Clientes, TravaExterna::Exclusiva);
        QVERIFY(trava->Ativa());
        {
            OutraExecucao outra(inst, "copia", inst.raiz() + "/primeira.bck");
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(b + "/" + ArquivoTravaCopia), 20000);
        }
        QVERIFY(QFileInfo::exists(b + "/" + ArquivoTravaCopia));
        trava.reset();
        InterfaceRoteirizada ui;
        QCOMPARE(FazerCopiaSegurancaEm(inst.raiz() + "/depois.bck"), ResultadoCopia::Concluida);
        QVERIFY(!QFileInfo::exists(b + "/" + ArquivoTravaCopia));
        QCOMPARE(NomesDaCopia(RegistrosDaCopia(inst.raiz() + "/depois.bck")),
                 QStringList({Clientes}));
    }

    // Two runs in one process (two descriptors) exclude each other too; a link planted
    // at the lock file's name is never followed.
    void travaDaInstalacao()
    {
        QTemporaryDir dir;
        TravaInstalacao a, b;
        QCOMPARE(a.Travar(dir.path(), TravaInstalacao::Tipo::Restauracao),
                 TravaInstalacao::Resultado::Obtida);
        QCOMPARE(b.Travar(dir.path(), TravaInstalacao::Tipo::Copia),
                 TravaInstalacao::Resultado::EmAndamento);
        QCOMPARE(b.Outro(), TravaInstalacao::Tipo::Restauracao);
        a.Liberar();
        QCOMPARE(b.Travar(dir.path(), TravaInstalacao::Tipo::Copia),
                 TravaInstalacao::Resultado::Obtida);
        b.Liberar();
        QVERIFY(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());

        const QString alvo = dir.filePath("alvo");
        GravarArquivo(alvo, "intacto");
        QVERIFY(QFile::link(alvo, dir.filePath(ArquivoTravaCopia)));
        QCOMPARE(a.Travar(dir.path(), TravaInstalacao::Tipo::Copia),
                 TravaInstalacao::Resultado::Obtida);
        QCOMPARE(b.Travar(dir.path(), TravaInstalacao::Tipo::Copia),
                 TravaInstalacao::Resultado::EmAndamento);
        a.Liberar();
        QCOMPARE(LerArquivo(alvo), QByteArray("intacto"));
        QVERIFY(QFileInfo(dir.filePath(ArquivoTravaCopia)).isSymLink());
    }
};

int main(int argc, char** argv)
{
    const QByteArray tipo = qgetenv("ESPERA_FILHO");
    QCoreApplication app(argc, argv);
    if (!tipo.isEmpty())
        return filho(tipo);
    TesteCopiaEspera teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "test_copia_espera.moc"
