// The MDI main window base: size, place, picture, status bar, child windows.
#include "JanelaPrincipal.h"
#include "SuporteJanelas.h"
#include "modConfig.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QtTest>

namespace
{

// A 1 x 1 red GIF.
const QByteArray GifVermelho = QByteArray::fromHex("474946383961010001008000"
                                                   "00ff0000000000"
                                                   "2c00000000010001000002024401003b");

class FilhaA : public QWidget
{
    Q_OBJECT
public:
    FilhaA() { setWindowTitle(QStringLiteral("Consultas")); }
};

class FilhaB : public QWidget
{
    Q_OBJECT
public:
    FilhaB() { setWindowTitle(QStringLiteral("Etiquetas")); }
};

class Janela : public JanelaPrincipal
{
public:
    using JanelaPrincipal::filhas;
};

} // namespace

class TesteJanelaPrincipal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tamanhoELugar();
    void fundo_data();
    void fundo();
    void barraDeStatus();
    void filhaUmaVez();
    void menuJanelas();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
};

void TesteJanelaPrincipal::init()
{
    m_inst = std::make_unique<InstalacaoTeste>(false);
}

void TesteJanelaPrincipal::cleanup()
{
    m_inst.reset();
}

void TesteJanelaPrincipal::tamanhoELugar()
{
    Janela j;
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    // 9585 twips wide and 6800 high, fixed.
    QCOMPARE(j.size(), QSize(639, 453));
    QCOMPARE(j.minimumSize(), j.maximumSize());
    const QRect tela = j.screen()->availableGeometry();
    const QPoint centro = tela.center();
    QVERIFY(qAbs(j.frameGeometry().center().x() - centro.x()) <= 2);
    QVERIFY(qAbs(j.frameGeometry().center().y() - centro.y()) <= 2);
    // Not movable: a move is undone.
    const QPoint lugar = j.pos();
    j.move(lugar + QPoint(40, 30));
    QTRY_COMPARE(j.pos(), lugar);
}

void TesteJanelaPrincipal::fundo_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<bool>("existe");
    QTest::newRow("imagem") << GifVermelho << true;
    QTest::newRow("ausente") << QByteArray() << false;
    QTest::newRow("ilegivel") << QByteArray("isto nao e uma imagem") << true;
    QTest::newRow("vazia") << QByteArray() << true;
}

void TesteJanelaPrincipal::fundo()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(bool, existe);
    QVERIFY(!QImage::fromData(GifVermelho).isNull());
    if (existe) {
        QFile f(DiretorioPrograma() + QStringLiteral("/logotipo.gif"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(arquivo);
    }
    Janela j;
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    const QImage tela = j.areaMdi()->viewport()->grab().toImage();
    const QPoint meio(tela.width() / 2, tela.height() / 2);
    const bool imagem = !QImage::fromData(arquivo).isNull();
    QCOMPARE(QColor(tela.pixel(meio)), imagem ? QColor(Qt::red) : QColor(Qt::white));
    QCOMPARE(QColor(tela.pixel(3, 3)), QColor(Qt::white));
    // Nothing else changes without a picture.
    QCOMPARE(j.size(), QSize(639, 453));
    QVERIFY(j.statusBar()->isVisible());
}

void TesteJanelaPrincipal::barraDeStatus()
{
    Janela j;
    j.DefinirEmpresaUsuario(QStringLiteral("Padaria Pão & Cia"), QStringLiteral("Administrador"));
    j.show();
    QCOMPARE(j.statusBar()->objectName(), QStringLiteral("SttBr"));
    auto* empresa = Controle<QLabel>(&j, QStringLiteral("SttBrEmpresa"));
    QCOMPARE(empresa->text(), QStringLiteral("Padaria Pão & Cia [Administrador]"));
    auto* data = Controle<QLabel>(&j, QStringLiteral("SttBrData"));
    auto* hora = Controle<QLabel>(&j, QStringLiteral("SttBrHora"));
    const QLocale local = QLocale::system();
    QCOMPARE(data->text(), local.toString(QDate::currentDate(), QLocale::ShortFormat));
    // The clock follows the time by itself.
    hora->setText(QString());
    QTRY_COMPARE_WITH_TIMEOUT(hora->text(),
                              local.toString(QTime::currentTime(), QLocale::ShortFormat), 3000);
}

void TesteJanelaPrincipal::filhaUmaVez()
{
    Janela j;
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    QVERIFY(!j.Filha<FilhaA>());
    auto* a = new FilhaA;
    QMdiSubWindow* sub = j.MostrarFilha(a);
    QVERIFY(sub);
    QVERIFY(sub->isMaximized());
    QCOMPARE(j.Filha<FilhaA>(), a);
    QVERIFY(!j.Filha<FilhaB>());
    auto* b = new FilhaB;
    j.MostrarFilha(b);
    QCOMPARE(j.areaMdi()->activeSubWindow()->widget(), b);
    // Showing an open child only brings it forward.
    QCOMPARE(j.MostrarFilha(j.Filha<FilhaA>()), sub);
    QCOMPARE(j.areaMdi()->subWindowList().size(), 2);
    QCOMPARE(j.areaMdi()->activeSubWindow(), sub);
    QVERIFY(sub->isMaximized());
    QCOMPARE(j.filhas().size(), 2);
    // A closed child is gone.
    QPointer<FilhaA> guarda(a);
    sub->close();
    QTRY_VERIFY(!guarda);
    QVERIFY(!j.Filha<FilhaA>());
    QCOMPARE(j.areaMdi()->subWindowList().size(), 1);
    QVERIFY(!j.MostrarFilha(nullptr));
}

void TesteJanelaPrincipal::menuJanelas()
{
    Janela j;
    QMenu* menu = j.CriarMenuJanelas();
    QCOMPARE(menu->title(), QStringLiteral("&Janelas"));
    QCOMPARE(menu->objectName(), QStringLiteral("janelas"));
    QVERIFY(j.menuBar()->actions().contains(menu->menuAction()));
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    emit menu->aboutToShow();
    QVERIFY(menu->actions().isEmpty());

    QMdiSubWindow* subA = j.MostrarFilha(new FilhaA);
    j.MostrarFilha(new FilhaB);
    emit menu->aboutToShow();
    const QList<QAction*> entradas = menu->actions();
    QCOMPARE(entradas.size(), 2);
    QVERIFY(entradas[0]->text().endsWith(QStringLiteral("Consultas")));
    QVERIFY(entradas[1]->text().endsWith(QStringLiteral("Etiquetas")));
    QVERIFY(!entradas[0]->isChecked());
    QVERIFY(entradas[1]->isChecked());
    entradas[0]->trigger();
    QCOMPARE(j.areaMdi()->activeSubWindow(), subA);
    // A title change of a child shows in the list.
    subA->widget()->setWindowTitle(QStringLiteral("Consultas 2"));
    emit menu->aboutToShow();
    QVERIFY(menu->actions()[0]->text().endsWith(QStringLiteral("Consultas 2")));
    QVERIFY(menu->actions()[0]->isChecked());
}

QTEST_MAIN(TesteJanelaPrincipal)
#include "test_janela_principal.moc"
