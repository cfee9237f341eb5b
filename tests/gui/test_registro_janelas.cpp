// Window registry across real processes: forward, close when asked, close by force,
// no window found, two windows with one title, stale sockets.
#include "RegistroJanelas.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <QWidget>
#include <QtTest>

namespace
{

// The fixed part has a leading space, a ">" and accented letters, so the registry has to cope with
// such a title unchanged. The UUID keeps windows of other tests, or of a parallel run, from
// answering.
QString TituloUnico()
{
    return QStringLiteral(" Teste > Norvelta - versão 1.01 ") +
           QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// One helper program with a registered window.
class Ajudante
{
public:
    // Starts the program at once and does not wait for it, so a test calls Esperar("pronto")
    // before relying on its window. The helper must lie beside the test binary. Its error output
    // is forwarded, which leaves standard output for the report alone.
    explicit Ajudante(const QString& titulo, const QStringList& opcoes = {})
    {
        m_processo.setProgram(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/janela_teste"));
        m_processo.setArguments(QStringList{titulo} + opcoes);
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start();
    }
    ~Ajudante()
    {
        // A failed QVERIFY returns from the test early, perhaps with the helper still running.
        // Ending it here keeps its window out of later tests.
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished(3000);
        }
    }
    // Waits for a line of the helper's report.
    bool Esperar(const QByteArray& linha, int ms = 5000)
    {
        // Output gathers in m_saida, so a line that came during an earlier wait still counts.
        // Matching includes the newline, which keeps a half-received line from passing. The 50 ms
        // slices let this process handle its own events in between.
        QDeadlineTimer prazo(ms);
        while (!m_saida.contains(linha + '\n') && !prazo.hasExpired()) {
            m_processo.waitForReadyRead(50);
            m_saida += m_processo.readAllStandardOutput();
            QCoreApplication::processEvents();
        }
        return m_saida.contains(linha + '\n');
    }
    bool Terminou(int ms)
    {
        QDeadlineTimer prazo(ms);
        while (m_processo.state() != QProcess::NotRunning && !prazo.hasExpired()) {
            m_processo.waitForFinished(20);
            QCoreApplication::processEvents();
        }
        // Picks up what was printed just before the exit, so saida() can be checked after this
        // returns.
        m_saida += m_processo.readAllStandardOutput();
        return m_processo.state() == QProcess::NotRunning;
    }
    QProcess& processo() { return m_processo; }
    QByteArray saida() const { return m_saida; }

private:
    QProcess m_processo;
    QByteArray m_saida;
};

// Lists every norvelta-* entry, whatever its title, so callers compare counts taken before and
// after a step. QDir::System is needed because Unix sockets are not regular files.
QStringList SoquetesDoTitulo()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).entryList({QStringLiteral("norvelta-*")}, QDir::System | QDir::Files);
}

} // namespace

// Each test takes a fresh title, and those that need another process start Ajudante with it. What
// the registry did is then read from the helper's report, its exit status and the socket files.
class TesteRegistroJanelas : public QObject
{
    Q_OBJECT
private slots:
    void nenhumaJanela();
    void mesmoProcesso();
    void trazerParaFrente();
    void fecharQuandoPedido();
    void fecharAForca();
    void duasJanelasComUmTitulo();
    void outroTituloNaoResponde();
    void soqueteObsoleto();
};

void TesteRegistroJanelas::nenhumaJanela()
{
    const QString titulo = TituloUnico();
    QVERIFY(!TrazerJanelaParaFrente(titulo));
    QVERIFY(!JanelaAberta(titulo));
    // With no window to close the goal is already met, so the answer is true, not a failure.
    QVERIFY(FecharProgramaDaJanela(titulo, 200));
}

void TesteRegistroJanelas::mesmoProcesso()
{
    const QString titulo = TituloUnico();
    QWidget a;
    QWidget b;
    auto* ra = new RegistroJanela(&a, titulo);
    // No pointer is kept: the registration becomes a child of its widget, which is how findChild
    // reaches it below.
    new RegistroJanela(&b, titulo);
    QCOMPARE(ra->titulo(), titulo);
    a.showMinimized();
    QVERIFY(JanelaAberta(titulo));
    QVERIFY(TrazerJanelaParaFrente(titulo));
    // Checked with no event loop in between, so a window of the same process must be restored
    // before the call returns.
    QVERIFY(!a.isMinimized());
    // This program's own windows are never closed or ended through the registry.
    QVERIFY(FecharProgramaDaJanela(titulo, 100));
    QVERIFY(a.isVisible());
    // A title stays open as long as one of its registrations lives: b still answers here and stops
    // once its own is deleted.
    delete ra;
    QVERIFY(JanelaAberta(titulo));
    delete b.findChild<RegistroJanela*>();
    QVERIFY(!JanelaAberta(titulo));
}

void TesteRegistroJanelas::trazerParaFrente()
{
    const QString titulo = TituloUnico();
    // Starting minimized makes the restore a real change of state, which the helper's "normal"
    // line confirms.
    Ajudante ajudante(titulo, {QStringLiteral("--minimizada")});
    QVERIFY(ajudante.Esperar("pronto"));
    QVERIFY(JanelaAberta(titulo));
    QVERIFY(TrazerJanelaParaFrente(titulo));
    QVERIFY2(ajudante.Esperar("normal"), ajudante.saida().constData());
    QCOMPARE(ajudante.processo().state(), QProcess::Running);
}

void TesteRegistroJanelas::fecharQuandoPedido()
{
    const QString titulo = TituloUnico();
    Ajudante ajudante(titulo);
    QVERIFY(ajudante.Esperar("pronto"));
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(FecharProgramaDaJanela(titulo, 5000));
    // Well under the 5000 ms limit: the call must return when the window has gone, not sleep the
    // limit out.
    QVERIFY(relogio.elapsed() < 4000);
    QVERIFY(ajudante.Terminou(3000));
    // A normal exit with code 0 shows that the helper ended by itself and was not killed.
    QCOMPARE(ajudante.processo().exitStatus(), QProcess::NormalExit);
    QCOMPARE(ajudante.processo().exitCode(), 0);
    QVERIFY(ajudante.saida().contains("fechada"));
    QVERIFY(!JanelaAberta(titulo));
}

void TesteRegistroJanelas::fecharAForca()
{
    const QString titulo = TituloUnico();
    Ajudante ajudante(titulo, {QStringLiteral("--ignorar-fechar")});
    QVERIFY(ajudante.Esperar("pronto"));
    // Taken once the helper is ready, so its own socket is in the count; hence one less is
    // expected at the end.
    const int antes = int(SoquetesDoTitulo().size());
    QVERIFY(FecharProgramaDaJanela(titulo, 600));
    QVERIFY(ajudante.Terminou(3000));
    // The refusal in the report proves that the helper was asked before force was used. CrashExit
    // is what QProcess gives for a process ended by a signal.
    QVERIFY(ajudante.saida().contains("recusou"));
    QCOMPARE(ajudante.processo().exitStatus(), QProcess::CrashExit);
    QVERIFY(!JanelaAberta(titulo));
    // The ended program's socket file is gone with it.
    QCOMPARE(int(SoquetesDoTitulo().size()), antes - 1);
}

void TesteRegistroJanelas::duasJanelasComUmTitulo()
{
    const QString titulo = TituloUnico();
    Ajudante um(titulo);
    // One window agrees to close and the other refuses, so a single call has to ask both and force
    // just the second.
    Ajudante dois(titulo, {QStringLiteral("--ignorar-fechar")});
    QVERIFY(um.Esperar("pronto"));
    QVERIFY(dois.Esperar("pronto"));
    QVERIFY(JanelaAberta(titulo));
    QVERIFY(TrazerJanelaParaFrente(titulo));
    QVERIFY(FecharProgramaDaJanela(titulo, 800));
    QVERIFY(um.Terminou(3000));
    QVERIFY(dois.Terminou(3000));
    QCOMPARE(um.processo().exitStatus(), QProcess::NormalExit);
    QCOMPARE(dois.processo().exitStatus(), QProcess::CrashExit);
    QVERIFY(!JanelaAberta(titulo));
}

void TesteRegistroJanelas::outroTituloNaoResponde()
{
    const QString titulo = TituloUnico();
    Ajudante ajudante(titulo);
    QVERIFY(ajudante.Esperar("pronto"));
    // Titles match exactly: an added letter, a missing leading space or another case finds
    // nothing. The close then returns true as for an unknown title, and the helper must keep
    // running.
    QVERIFY(!JanelaAberta(titulo + QStringLiteral("x")));
    QVERIFY(!TrazerJanelaParaFrente(titulo.trimmed()));
    QVERIFY(FecharProgramaDaJanela(titulo.toUpper(), 200));
    QCOMPARE(ajudante.processo().state(), QProcess::Running);
    QVERIFY(JanelaAberta(titulo));
}

void TesteRegistroJanelas::soqueteObsoleto()
{
    const QString titulo = TituloUnico();
    // Taken before the helper starts, so its socket makes this count plus one.
    const int antes = int(SoquetesDoTitulo().size());
    {
        Ajudante ajudante(titulo);
        QVERIFY(ajudante.Esperar("pronto"));
        QCOMPARE(int(SoquetesDoTitulo().size()), antes + 1);
        // Ended without a chance to clean up.
        ajudante.processo().kill();
        QVERIFY(ajudante.Terminou(3000));
    }
    // The killed helper left its socket file behind. The two queries that follow must report no
    // window and, by the time they are done, have removed that file.
    QCOMPARE(int(SoquetesDoTitulo().size()), antes + 1);
    QVERIFY(!JanelaAberta(titulo));
    QVERIFY(!TrazerJanelaParaFrente(titulo));
    QCOMPARE(int(SoquetesDoTitulo().size()), antes);
}

QTEST_MAIN(TesteRegistroJanelas)
#include "test_registro_janelas.moc"
