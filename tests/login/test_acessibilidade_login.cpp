// The login as a screen reader and a dark desktop see it.

#include "ArvoreAcessivel.h"
#include "SuporteJanelas.h"

#include "frmLogin.h"
#include "modAplicacao.h"

#include <QAccessible>
#include <QApplication>
#include <QtTest>

class TesteAcessibilidadeLogin : public QObject
{
    Q_OBJECT
private slots:
    void controlesNomeados();
    void textosLegiveis_data();
    void textosLegiveis();
    void mnemonicos();
};

void TesteAcessibilidadeLogin::controlesNomeados()
{
    // The order of the locals counts: C++ destroys them in reverse, so the window goes first and
    // the installation last.
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    janela.show();
    // Checked while the window is shown, with no user chosen and no password typed.
    NENHUM(ControlesSemNome(&janela));
    QCOMPARE(ControlesFocaveis(&janela), 3);
    QCOMPARE(InterfaceDe(&janela, "cmbUsuario")->text(QAccessible::Name), QString("Usuário"));
    QCOMPARE(InterfaceDe(&janela, "txtSenha")->text(QAccessible::Name), QString("Senha"));
    QCOMPARE(InterfaceDe(&janela, "txtSenha")->text(QAccessible::Description),
             QString("Senha do usuário"));
    // A window, not a filler, for the screen reader.
    QCOMPARE(QAccessible::queryAccessibleInterface(&janela)->role(), QAccessible::Window);
}

void TesteAcessibilidadeLogin::textosLegiveis_data()
{
    QTest::addColumn<bool>("escura");
    QTest::newRow("clara") << false;
    QTest::newRow("escura") << true;
}

void TesteAcessibilidadeLogin::textosLegiveis()
{
    QFETCH(bool, escura);
    const QPalette antes = QApplication::palette();
    // The palette belongs to the whole application, and a failed check returns early. The guard
    // puts the old one back on either path, so the dark row cannot colour later tests.
    auto volta = qScopeGuard([&] { QApplication::setPalette(antes); });
    if (escura)
        QApplication::setPalette(PaletaEscura());
    // The window is created after the palette is set, so it takes its colours from that palette
    // from the start.
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    NENHUM(TextosIlegiveis(&janela));
}

void TesteAcessibilidadeLogin::mnemonicos()
{
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    janela.show();
    QVERIFY(Ativar(&janela));
    QStringList rotulos = MnemonicosDosRotulos(&janela);
    // Sorting makes the comparison independent of the order in which the labels are found.
    rotulos.sort();
    // Each label has its own letter, S and U, so neither shortcut is ambiguous between the two.
    QCOMPARE(rotulos, QStringList({"lblSenha: S", "lblUsuario: U"}));
    NENHUM(ProblemasMnemonicos(&janela));
    // The caption read stays the label's own.
    QCOMPARE(InterfaceDe(&janela, "txtSenha")->text(QAccessible::Name), QString("Senha"));
}

NORVELTA_MAIN_PTBR(TesteAcessibilidadeLogin)
#include "test_acessibilidade_login.moc"
