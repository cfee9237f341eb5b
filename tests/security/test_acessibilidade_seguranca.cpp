// The security windows as a screen reader, a keyboard user and a dark desktop meet
// them: every control named, a right switched and a user opened without a mouse, Tab
// out of the grids, the texts readable.

#include "ArvoreAcessivel.h"
#include "RegistrosTeste.h"
#include "SuporteJanelas.h"

#include "frmSegAcessos.h"
#include "frmSegUsuario.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <memory>

// Each test opens one or both windows through abrir and drives them by key events or examines
// their controls. The user "Ana", created anew before each test, is the one whose rights are
// switched and whose record is opened.
class TesteAcessibilidadeSeguranca : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlesNomeados();
    void textosLegiveis_data();
    void textosLegiveis();
    void direitoPeloTeclado_data();
    void direitoPeloTeclado();
    void usuarioPeloTeclado_data();
    void usuarioPeloTeclado();
    void tabSaiDasGrades();
    void mnemonicos();

private:
    std::unique_ptr<QWidget> abrir(bool acessos);
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
    int m_ana = 0;
};

void TesteAcessibilidadeSeguranca::init()
{
    // The installation comes first, as the user is inserted into its data. The id is kept so that
    // the tests can find Ana without relying on her position in a list.
    m_inst = std::make_unique<InstalacaoTeste>();
    m_ui = std::make_unique<InterfaceRoteirizada>();
    m_ana = InserirUsuarioTeste(QStringLiteral("Ana"));
}

void TesteAcessibilidadeSeguranca::cleanup()
{
    m_ui.reset();
    m_inst.reset();
}

// The caller owns the window. Held in a local, it is gone before cleanup takes the installation
// away from under it.
std::unique_ptr<QWidget> TesteAcessibilidadeSeguranca::abrir(bool acessos)
{
    std::unique_ptr<QWidget> j;
    if (acessos)
        j = std::make_unique<frmSegAcessos>();
    else
        j = std::make_unique<frmSegUsuario>();
    j->show();
    Ativar(j.get());
    return j;
}

void TesteAcessibilidadeSeguranca::controlesNomeados()
{
    for (bool acessos : {true, false}) {
        auto j = abrir(acessos);
        NENHUM(ControlesSemNome(j.get()));
        // The exact counts also keep the check above from passing because no control was found. A
        // control added to either window needs its number changed here.
        QCOMPARE(ControlesFocaveis(j.get()), acessos ? 4 : 8);
    }
}

void TesteAcessibilidadeSeguranca::textosLegiveis_data()
{
    QTest::addColumn<bool>("acessos");
    QTest::addColumn<bool>("escura");
    QTest::newRow("acessos, clara") << true << false;
    QTest::newRow("acessos, escura") << true << true;
    QTest::newRow("usuários, clara") << false << false;
    QTest::newRow("usuários, escura") << false << true;
}

void TesteAcessibilidadeSeguranca::textosLegiveis()
{
    QFETCH(bool, acessos);
    QFETCH(bool, escura);
    const QPalette antes = QApplication::palette();
    // The palette belongs to the whole application, so it is put back even when a check leaves the
    // function early. Being declared before the window, the guard runs after the window is
    // destroyed.
    auto volta = qScopeGuard([&] { QApplication::setPalette(antes); });
    // Set before the window is opened, so that it is built with the dark colours from the start.
    if (escura)
        QApplication::setPalette(PaletaEscura());
    auto j = abrir(acessos);
    QVERIFY(QTest::qWaitForWindowExposed(j.get()));
    NENHUM(TextosIlegiveis(j.get()));
}

void TesteAcessibilidadeSeguranca::direitoPeloTeclado_data()
{
    QTest::addColumn<int>("tecla");
    QTest::newRow("espaço") << int(Qt::Key_Space);
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("F2") << int(Qt::Key_F2);
}

void TesteAcessibilidadeSeguranca::direitoPeloTeclado()
{
    QFETCH(int, tecla);
    auto j = abrir(true);
    auto* lista = Controle<QComboBox>(j.get(), "cmbUsuario");
    const int i = lista->findData(m_ana);
    QVERIFY(i >= 0);
    lista->setCurrentIndex(i);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user. It is emitted by hand so that the window reacts as if Ana had been picked, moving the
    // focus to the grid.
    emit lista->activated(i);
    auto* g = Controle<QTableWidget>(j.get(), "grdAcessos");
    QVERIFY(g->hasFocus());
    // The current cell shows apart from the rest of its row.
    QCOMPARE(g->selectionBehavior(), QAbstractItemView::SelectItems);
    const int ler = 3, alterar = 4;
    g->setCurrentCell(0, alterar);
    const QString antes = g->item(0, alterar)->text();
    // One press must change the right and a second must bring it back, so the test works whatever
    // the starting value.
    QTest::keyClick(g, Qt::Key(tecla));
    QVERIFY(g->item(0, alterar)->text() != antes);
    // The right to change brings the right to read with it. This applies when the press has
    // switched it on; switching it off says nothing about reading.
    if (g->item(0, alterar)->text() == QStringLiteral("S"))
        QCOMPARE(g->item(0, ler)->text(), QStringLiteral("S"));
    QTest::keyClick(g, Qt::Key(tecla));
    QCOMPARE(g->item(0, alterar)->text(), antes);
    // The module's name is no right: the key leaves it as it is.
    g->setCurrentCell(0, 1);
    const QString modulo = g->item(0, 1)->text();
    QTest::keyClick(g, Qt::Key(tecla));
    QCOMPARE(g->item(0, 1)->text(), modulo);
}

void TesteAcessibilidadeSeguranca::usuarioPeloTeclado_data()
{
    QTest::addColumn<int>("tecla");
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("espaço") << int(Qt::Key_Space);
}

void TesteAcessibilidadeSeguranca::usuarioPeloTeclado()
{
    QFETCH(int, tecla);
    auto j = abrir(false);
    auto* g = Controle<QTableWidget>(j.get(), "grdUsuarios");
    // Stays at -1 if no row carries Ana's id, which column 0 holds.
    int linha = -1;
    for (int l = 0; l < g->rowCount(); ++l)
        if (g->item(l, 0)->text().toInt() == m_ana)
            linha = l;
    QVERIFY(linha >= 0);
    g->setFocus();
    g->setCurrentCell(linha, 1);
    // Moving to the row does not open the user by itself, so the enabled details further down can
    // be credited to the key.
    QVERIFY(!Controle<QGroupBox>(j.get(), "fraDetalhe")->isEnabled());
    QTest::keyClick(g, Qt::Key(tecla));
    QVERIFY(Controle<QGroupBox>(j.get(), "fraDetalhe")->isEnabled());
    QCOMPARE(Controle<QLineEdit>(j.get(), "txtNome")->text(), QStringLiteral("Ana"));
}

void TesteAcessibilidadeSeguranca::tabSaiDasGrades()
{
    auto usuarios = abrir(false);
    auto* g = Controle<QTableWidget>(usuarios.get(), "grdUsuarios");
    g->setFocus();
    // From the first cell there is a next one to move to, which is what Tab does in a Qt table by
    // default, so a grid that still held on to Tab would be caught here.
    g->setCurrentCell(0, 0);
    QTest::keyClick(g, Qt::Key_Tab);
    QVERIFY(!g->hasFocus());
    // Focus must land on something, and inside the same window: leaving the grid for nowhere would
    // strand a keyboard user just as badly.
    QVERIFY(QApplication::focusWidget());
    QVERIFY(usuarios->isAncestorOf(QApplication::focusWidget()));
}

void TesteAcessibilidadeSeguranca::mnemonicos()
{
    for (bool acessos : {true, false}) {
        auto j = abrir(acessos);
        // With no mnemonics at all, the search for problems would find none and pass, so there
        // must be some first.
        QVERIFY(!MnemonicosDosRotulos(j.get()).isEmpty());
        NENHUM(ProblemasMnemonicos(j.get()));
    }
}

NORVELTA_MAIN_PTBR(TesteAcessibilidadeSeguranca)
#include "test_acessibilidade_seguranca.moc"
