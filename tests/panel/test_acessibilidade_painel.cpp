// The panels as a screen reader sees them: each picture a button with its caption,
// which the reader can press.

#include "ArvoreAcessivel.h"
#include "RegistrosTeste.h"
#include "SuporteJanelas.h"

#include "IconePainel.h"
#include "frmPainel.h"
#include "frmPainel2.h"
#include "frmSobre.h"
#include "internet/frmInternet.h"
#include "modAplicacao.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

class TesteAcessibilidadePainel : public QObject
{
    Q_OBJECT
private slots:
    void iconesSaoBotoesComLegenda_data();
    void iconesSaoBotoesComLegenda();
    void controlesNomeados();
    void iconePressionadoPeloLeitor();
    void atualizacaoLegivel_data();
    void atualizacaoLegivel();
};

// The expected texts are the tooltips without their outer blanks: " Sair do Painel " is read as
// "Sair do Painel". A caption, where there is one, becomes the name and the tooltip text goes to
// the description.
void TesteAcessibilidadePainel::iconesSaoBotoesComLegenda_data()
{
    QTest::addColumn<QString>("icone");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("descricao");
    QTest::newRow("clientes") << "imgClienteFornecedor"
                              << "Clientes"
                              << "Cliente(s) / Fornecedore(s)";
    QTest::newRow("cópia") << "imgBackup"
                           << "Cópia"
                           << "Cópia de Segurança dos Dados";
    QTest::newRow("sair") << "imgSair"
                          << "Sair"
                          << "Sair do Painel";
    // The logo's name is the tooltip text itself, so the description is expected empty and the
    // same words do not appear in both.
    QTest::newRow("fabricante") << "imgFabricante"
                                << "Abrir a página na internet da Norvelta Software" << QString();
}

void TesteAcessibilidadePainel::iconesSaoBotoesComLegenda()
{
    QFETCH(QString, icone);
    QFETCH(QString, nome);
    QFETCH(QString, descricao);
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    // User 1 with both modules present is the case in which no icon is greyed or marked for
    // download. The session's user is set before the window is built.
    PrepararPainel(inst, 1, true, true, QString());
    SessaoPrograma().idUsuario = 1;
    frmPainel janela(SessaoPrograma());
    QAccessibleInterface* i = InterfaceDe(&janela, icone);
    QVERIFY(i);
    QCOMPARE(i->role(), QAccessible::Button);
    QCOMPARE(i->text(QAccessible::Name), nome);
    QCOMPARE(i->text(QAccessible::Description), descricao);
    // QVERIFY leaves the test on failure, so the next line never goes through a null action
    // interface.
    QVERIFY(i->actionInterface());
    // The whole list is compared: pressing must be the one action offered, and an extra one would
    // fail too.
    QCOMPARE(i->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
}

void TesteAcessibilidadePainel::controlesNomeados()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    PrepararPainel(inst, 1, true, true, QString());
    SessaoPrograma().idUsuario = 1;
    {
        frmPainel janela(SessaoPrograma());
        janela.show();
        NENHUM(ControlesSemNome(&janela));
        // Seven functions, the maker's logo and the banner shown.
        QCOMPARE(ControlesFocaveis(&janela), 9);
        QCOMPARE(QAccessible::queryAccessibleInterface(&janela)->role(), QAccessible::Window);
    }
    {
        // Each window lives in its own block and is destroyed before the next one is built, so the
        // checks never see two of them at once.
        frmPainel2 janela(SessaoPrograma());
        janela.show();
        NENHUM(ControlesSemNome(&janela));
    }
    {
        frmSobre janela;
        janela.show();
        NENHUM(ControlesSemNome(&janela));
    }
}

void TesteAcessibilidadePainel::iconePressionadoPeloLeitor()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    PrepararPainel(inst, 1, true, true, QString());
    SessaoPrograma().idUsuario = 1;
    frmPainel janela(SessaoPrograma());
    auto* sobre = Controle<QLabel>(&janela, "imgSobre");
    // Only whether the press arrives: the About window has tests of its own.
    QObject::disconnect(IconePainel::De(sobre), &IconePainel::clicado, nullptr, nullptr);
    // The spy has to come after the disconnect: with a null receiver that call drops every
    // connection of the signal, the spy's included.
    QSignalSpy clicado(IconePainel::De(sobre), &IconePainel::clicado);
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(sobre);
    i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Exactly one signal per press; two would start the icon's function twice.
    QCOMPARE(clicado.count(), 1);
}

void TesteAcessibilidadePainel::atualizacaoLegivel_data()
{
    QTest::addColumn<bool>("escura");
    QTest::newRow("clara") << false;
    QTest::newRow("escura") << true;
}

void TesteAcessibilidadePainel::atualizacaoLegivel()
{
    // The red and dark blue texts of the update window on a dark desktop too.
    QFETCH(bool, escura);
    const QPalette antes = QApplication::palette();
    // The guard gives the old palette back even when a check returns early, so the next row starts
    // from the same colours. Being declared before the window, it runs after the window is
    // destroyed.
    auto volta = qScopeGuard([&] { QApplication::setPalette(antes); });
    // The palette is changed before the window is built, so whatever colours the constructor picks
    // are already chosen against the dark one.
    if (escura)
        QApplication::setPalette(PaletaEscura());
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    frmInternet janela(SessaoPrograma());
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    NENHUM(TextosIlegiveis(&janela));
}

NORVELTA_MAIN_PTBR(TesteAcessibilidadePainel)
#include "test_acessibilidade_painel.moc"
