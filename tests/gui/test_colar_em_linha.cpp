// Pasting into one-line boxes, by Ctrl+V, Shift+Insert, the box's menu and X11's middle
// button alike: line breaks become the box's separator, the box's filter judges every
// character, and boxes without a filter of their own get the same joining. Runs on a
// virtual X display of its own, where the primary selection exists.

#include "SuporteJanelas.h"
#include "modFuncoes.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Stays -1 until a server is started. pararXvfb checks for a positive value because kill with -1
// would signal every process the user may signal.
pid_t g_xvfb = -1;

// Starts Xvfb on a display it picks itself; empty when it cannot run.
QByteArray iniciarXvfb()
{
    // The server writes its display number into channel 1 and this process reads it from channel
    // 0.
    int canal[2];
    if (pipe(canal) != 0)
        return {};
    // Done before any QApplication exists, so the child copies no Qt state or connections.
    const pid_t pid = fork();
    if (pid == 0) {
        close(canal[0]);
        // The descriptor stays open across exec, so its number can be handed to -displayfd as
        // text.
        const std::string fd = std::to_string(canal[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        // Reached only when Xvfb could not be started. _exit leaves at once, without running the
        // parent's exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    // The parent has to drop its copy of the writing end. Otherwise, with the child gone, the read
    // below would never see the end of the pipe and would wait forever.
    close(canal[1]);
    if (pid < 0) {
        close(canal[0]);
        return {};
    }
    // Noted before the reading, so that pararXvfb collects the child even when no number ever
    // comes.
    g_xvfb = pid;
    QByteArray numero;
    char c = 0;
    // Waits until the server has announced its number. A child that ended early closes the pipe,
    // read returns 0 and numero stays empty.
    while (read(canal[0], &c, 1) == 1 && c != '\n')
        numero += c;
    close(canal[0]);
    bool ok = false;
    // Only a whole number counts: "99" becomes ":99", and an empty or garbled answer gives an
    // empty display name.
    numero.trimmed().toInt(&ok);
    return ok ? QByteArray(":") + numero.trimmed() : QByteArray();
}

void pararXvfb()
{
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        // Waits for the server to end, so that no zombie process is left.
        waitpid(g_xvfb, nullptr, 0);
    }
}

} // namespace

class TesteColarEmLinha : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void colar_data();
    void colar();
    void meioNaCaixaSomenteLeitura();
    void meioNoTextoDeVariasLinhas();
};

void TesteColarEmLinha::initTestCase()
{
    // When Xvfb did not start, main leaves the platform as it was. A skip here passes over all the
    // tests of the class, except where the platform already is an X one with a primary selection.
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        !QGuiApplication::clipboard()->supportsSelection())
        QSKIP("sem tela X virtual (Xvfb) não há seleção primária para colar com o botão do meio");
}

// The columns are the kind of box, the way of pasting, what is pasted and what the box must hold
// afterwards.
void TesteColarEmLinha::colar_data()
{
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("colado");
    QTest::addColumn<QString>("texto");
    QTest::newRow("texto, Ctrl+V") << "texto"
                                   << "teclas"
                                   << "Rua A\n123"
                                   << "Rua A 123";
    // The break and the blank after it make one space, not two, and the break at the end adds
    // nothing.
    QTest::newRow("texto, meio") << "texto"
                                 << "meio"
                                 << "Maria\r\n da Silva\n"
                                 << "Maria da Silva";
    // A tab is not a line break: it is dropped without leaving a space.
    QTest::newRow("texto, meio, apostrofo colado") << "texto"
                                                   << "meio"
                                                   << "Olho d'Água\t1"
                                                   << "Olho d'Água1";
    // The joining space has to pass the filter as well, and a box for numbers refuses it along
    // with the "a".
    QTest::newRow("numero, meio") << "numero"
                                  << "meio"
                                  << "12\n3a4"
                                  << "1234";
    // In this box the separator is ", ". The comma that ends the text goes away with the last
    // break.
    QTest::newRow("endereco, meio") << "txtEndereco"
                                    << "meio"
                                    << "Rua A, 5\r\nSala 4,\n"
                                    << "Rua A, 5, Sala 4";
    // The slashes are put in by the date filter, so pasted digits have to go through it as typed
    // ones do.
    QTest::newRow("data, meio") << "data"
                                << "meio"
                                << "25122005"
                                << "25/12/2005";
    // In a password a space would be a character nobody typed, so the break just disappears, while
    // the leading blank and the apostrophe stay.
    QTest::newRow("senha, meio") << "senha"
                                 << "meio"
                                 << " ab\ncd'"
                                 << " abcd'";
    QTest::newRow("sem filtro, Ctrl+V") << "livre"
                                        << "teclas"
                                        << "Rua A\n123"
                                        << "Rua A 123";
    QTest::newRow("sem filtro, Shift+Insert") << "livre"
                                              << "shift"
                                              << "/dados/\nnorvelta\n"
                                              << "/dados/ norvelta";
    QTest::newRow("sem filtro, menu") << "livre"
                                      << "menu"
                                      << "a\tb\nc"
                                      << "ab c";
    // An empty line between two others still gives a single space.
    QTest::newRow("sem filtro, meio") << "livre"
                                      << "meio"
                                      << "Rua B\n\nBloco C"
                                      << "Rua B Bloco C";
    // The object name alone picks the separator: this box has the name but no filter.
    QTest::newRow("endereco sem filtro, meio") << "livre txtEndereco"
                                               << "meio"
                                               << "Rua B\nBloco C"
                                               << "Rua B, Bloco C";
    // Without a line break the text is not touched, so outer and double blanks stay.
    QTest::newRow("uma linha fica como veio") << "livre"
                                              << "meio"
                                              << " Rua  A "
                                              << " Rua  A ";
}

void TesteColarEmLinha::colar()
{
    QFETCH(QString, caixa);
    QFETCH(QString, via);
    QFETCH(QString, colado);
    QFETCH(QString, texto);
    QLineEdit linha;
    if (caixa == QLatin1String("texto"))
        AplicarFiltroTecla(&linha, false);
    else if (caixa == QLatin1String("numero"))
        AplicarFiltroTecla(&linha, true);
    else if (caixa == QLatin1String("data"))
        AplicarFiltroData(&linha);
    else if (caixa == QLatin1String("senha"))
        AplicarFiltroSenha(&linha);
    // "txtEndereco" gets the name and the filter, "livre txtEndereco" only the name. A plain
    // "livre" gets neither and relies on what main installs in the application.
    if (caixa.endsWith(QLatin1String("txtEndereco"))) {
        linha.setObjectName(QStringLiteral("txtEndereco"));
        if (!caixa.startsWith(QLatin1String("livre")))
            AplicarFiltroTecla(&linha, false);
    }
    if (caixa == QLatin1String("senha"))
        linha.setEchoMode(QLineEdit::Password);
    linha.show();
    QVERIFY(QTest::qWaitForWindowExposed(&linha));
    QClipboard* area = QGuiApplication::clipboard();
    if (via == QLatin1String("meio")) {
        // What the clipboard holds is not what the middle button pastes.
        area->setText(QStringLiteral("outra"), QClipboard::Clipboard);
        area->setText(colado, QClipboard::Selection);
        QTRY_COMPARE(area->text(QClipboard::Selection), colado);
        // The click has to fall inside the box: 4 pixels from the left edge, at half its height.
        QTest::mouseClick(&linha, Qt::MiddleButton, {}, QPoint(4, linha.height() / 2));
    } else {
        area->setText(colado);
        QTRY_COMPARE(area->text(), colado);
        if (via == QLatin1String("teclas"))
            QTest::keyClick(&linha, Qt::Key_V, Qt::ControlModifier);
        else if (via == QLatin1String("shift"))
            QTest::keyClick(&linha, Qt::Key_Insert, Qt::ShiftModifier);
        else
            ColarPeloMenu(&linha);
    }
    QCOMPARE(linha.text(), texto);
}

void TesteColarEmLinha::meioNaCaixaSomenteLeitura()
{
    // Both kinds are tried because a box with a filter and one without may handle the middle
    // button by different ways.
    for (bool filtrada : {false, true}) {
        QLineEdit linha(QStringLiteral("fixo"));
        if (filtrada)
            AplicarFiltroTecla(&linha, false);
        linha.setReadOnly(true);
        linha.show();
        QVERIFY(QTest::qWaitForWindowExposed(&linha));
        // Two lines, so that the joining would have work to do if the paste got through.
        QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"), QClipboard::Selection);
        QTest::mouseClick(&linha, Qt::MiddleButton, {}, QPoint(4, linha.height() / 2));
        QCOMPARE(linha.text(), QStringLiteral("fixo"));
    }
}

void TesteColarEmLinha::meioNoTextoDeVariasLinhas()
{
    QPlainTextEdit notas;
    // The number is the box's limit in characters, where the calls for one-line boxes pass a bool.
    AplicarFiltroTecla(&notas, 12);
    notas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notas));
    // "\r\n" counts as one character and the control character \x01 as none: "a'b" is 3, the break
    // makes 4, and "c e mais" adds 8 to reach the limit of 12.
    QGuiApplication::clipboard()->setText(QStringLiteral("a'b\r\nc\x01 e mais texto"),
                                          QClipboard::Selection);
    // A text area receives its mouse events through the viewport, not through the widget itself.
    QTest::mouseClick(notas.viewport(), Qt::MiddleButton, {}, QPoint(4, 4));
    // Lines stay; the limit of the box holds for the middle button too.
    QCOMPARE(notas.toPlainText(), QStringLiteral("a'b\nc e mais"));
}

int main(int argc, char** argv)
{
    // The environment is read when the QApplication is built, so the locale, the display and the
    // platform have to be set before it.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    qputenv("LANG", "pt_BR.UTF-8");
    const QByteArray tela = iniciarXvfb();
    if (!tela.isEmpty()) {
        qputenv("DISPLAY", tela);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int r = 0;
    {
        // The inner block destroys the application before the server is stopped; an X client whose
        // server vanishes is ended by the broken connection, and the result in r would be lost.
        QApplication app(argc, argv);
        // Installed once for the whole application and before any box exists, which is how the
        // boxes without a filter get the joining.
        InstalarColagemEmLinha(app);
        TesteColarEmLinha t;
        r = QTest::qExec(&t, argc, argv);
    }
    pararXvfb();
    return r;
}

#include "test_colar_em_linha.moc"
