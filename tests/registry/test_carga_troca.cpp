// The spreadsheet, zip and Access libraries stay out of the registry's process until an
// export or import needs them: linked as the registry is, none is mapped at the start,
// and each one is after the first call that uses it (and works). Without the spreadsheet
// library an XLSX export says so in Portuguese and writes nothing; CSV still works.
#include "RegistrosTeste.h"
#include "SuporteTestes.h"
#include "modSistema.h"
#include "troca/modExportarClientes.h"
#include "troca/modLerAccess.h"
#include "troca/modLerPlanilha.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// True when a file whose name begins with `prefixo` is mapped into this process.
bool mapeada(const QByteArray& prefixo)
{
    QFile f(QStringLiteral("/proc/self/maps"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const qsizetype barra = linha.lastIndexOf('/');
        if (barra >= 0 && linha.mid(barra + 1).startsWith(prefixo))
            return true;
    }
    return false;
}

// The file behind the installed library whose soname begins with `prefixo`.
QString arquivoBiblioteca(const QString& prefixo)
{
    QProcess ldconfig;
    ldconfig.start(QStringLiteral("/sbin/ldconfig"), {QStringLiteral("-p")});
    if (!ldconfig.waitForFinished())
        return {};
    for (const QByteArray& linha : ldconfig.readAllStandardOutput().split('\n')) {
        const QString l = QString::fromLocal8Bit(linha).trimmed();
        if (l.startsWith(prefixo))
            return QFileInfo(l.section(QStringLiteral(" => "), 1)).canonicalFilePath();
    }
    return {};
}

constexpr char VariavelFilho[] = "NORVELTA_TESTE_SEM_XLSX";

} // namespace

class TesteCargaTroca : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<InstalacaoTeste>();
        InserirClienteTeste(ClienteTeste("Ana").cnpjCpf("11144477735"));
    }
    void cleanupTestCase() { m_inst.reset(); }
    void nadaNoInicio_data();
    void nadaNoInicio();
    void cadaUmaNoPrimeiroUso_data();
    void cadaUmaNoPrimeiroUso();
    void xlsxSemBiblioteca();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    QTemporaryDir m_dir;
};

void TesteCargaTroca::nadaNoInicio_data()
{
    QTest::addColumn<QByteArray>("biblioteca");
    for (const char* b : {"libxlsxwriter.so", "libminizip.so", "libzip.so", "libmdb.so"})
        QTest::newRow(b) << QByteArray(b);
}

void TesteCargaTroca::nadaNoInicio()
{
    QFETCH(QByteArray, biblioteca);
    QVERIFY2(!mapeada(biblioteca), biblioteca.constData());
}

// In order: each row's library is not there before its call and is after it.
void TesteCargaTroca::cadaUmaNoPrimeiroUso_data()
{
    QTest::addColumn<QByteArray>("biblioteca");
    QTest::addColumn<QString>("uso");
    QTest::newRow("exportar xlsx") << QByteArray("libxlsxwriter.so") << "exportar";
    QTest::newRow("importar xlsx") << QByteArray("libzip.so") << "planilha";
    QTest::newRow("importar access") << QByteArray("libmdb.so") << "access";
}

void TesteCargaTroca::cadaUmaNoPrimeiroUso()
{
    QFETCH(QByteArray, biblioteca);
    QFETCH(QString, uso);
    QVERIFY(!mapeada(biblioteca));
    const QString xlsx = m_dir.filePath("c.xlsx");
    if (uso == "exportar") {
        QCOMPARE(ExportarClientes(FiltroClientes{}, xlsx, FormatoExportacao::Xlsx).linhas, 1);
    } else if (uso == "planilha") {
        FontePlanilha fonte(xlsx);
        QCOMPARE(fonte.Cabecalho(), TitulosExportacao());
        const std::optional<QStringList> linha = fonte.Proximo();
        QVERIFY(linha && linha->contains("Ana"));
    } else {
        const QString nwind =
            QDir(QStringLiteral(NORVELTA_FIXTURES_ACCESS)).filePath(QStringLiteral("nwind.mdb"));
        if (!QFile::exists(nwind))
            QSKIP(qPrintable(QStringLiteral("Banco Access de teste ausente: %1").arg(nwind)));
        QVERIFY(FonteAccess::TabelasDe(nwind).contains("Customers"));
    }
    QVERIFY2(mapeada(biblioteca), biblioteca.constData());
}

// Runs this test again where the library's file reads as empty (a private mount
// namespace), as on a station where its package was removed.
void TesteCargaTroca::xlsxSemBiblioteca()
{
    if (!qEnvironmentVariableIsSet(VariavelFilho)) {
        const QString biblioteca = arquivoBiblioteca(QStringLiteral("libxlsxwriter.so."));
        QVERIFY(!biblioteca.isEmpty());
        // A machine (a container, a chroot) may refuse a private namespace at all.
        QProcess prova;
        prova.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral("mount"), QStringLiteral("--bind"),
                     QStringLiteral("/dev/null"), biblioteca});
        if (!prova.waitForFinished(60000) || prova.exitStatus() != QProcess::NormalExit ||
            prova.exitCode() != 0)
            QSKIP("sem espaço de montagem próprio (unshare) nesta máquina");
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(VariavelFilho, QStringLiteral("1"));
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount --bind /dev/null \"$1\" || exit 77; exec \"$2\" "
                                    "xlsxSemBiblioteca"),
                     QStringLiteral("sh"), biblioteca, QCoreApplication::applicationFilePath()});
        QVERIFY(filho.waitForFinished(60000));
        const QByteArray saida = filho.readAll();
        if (filho.exitCode() == 77 || (filho.exitCode() != 0 && saida.isEmpty()))
            QSKIP("sem espaço de montagem próprio (unshare) nesta máquina");
        QVERIFY2(filho.exitCode() == 0, saida.constData());
        return;
    }
    QVERIFY(!mapeada("libxlsxwriter.so"));
    const QString xlsx = m_dir.filePath("sem.xlsx");
    try {
        ExportarClientes(FiltroClientes{}, xlsx, FormatoExportacao::Xlsx);
        QFAIL("exportou sem a biblioteca");
    } catch (const ErroNorvelta& e) {
        QVERIFY2(e.mensagem().startsWith(QStringLiteral("A biblioteca libxlsxwriter.so.")),
                 qPrintable(e.mensagem()));
        QVERIFY2(e.mensagem().contains(QStringLiteral("gravar planilhas XLSX, não está "
                                                      "instalada")),
                 qPrintable(e.mensagem()));
    }
    QVERIFY(!QFile::exists(xlsx));
    // The second attempt tells the same, without loading again.
    QVERIFY_THROWS_EXCEPTION(ErroNorvelta,
                             ExportarClientes(FiltroClientes{}, xlsx, FormatoExportacao::Xlsx));
    const QString csv = m_dir.filePath("c.csv");
    QCOMPARE(ExportarClientes(FiltroClientes{}, csv, FormatoExportacao::Csv).linhas, 1);
}

QTEST_GUILESS_MAIN(TesteCargaTroca)
#include "test_carga_troca.moc"
