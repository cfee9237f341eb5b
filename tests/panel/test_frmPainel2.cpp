/*
 * Exercises the menu window frmPainel2 through its actions and labels, looked up by name, and
 * checks captions, enabled entries, launches and placement. The tests share one pattern: build the
 * installation, then the scripted interface that records launches, dialogs and opened addresses,
 * set idUsuario in the shared session, and only then construct the window from it. The effects of
 * a click are read back from that record. The session outlives a test, so each test sets its user
 * again.
 */
#include "RegistrosTeste.h"
#include "SuporteJanelas.h"

#include "JanelaPrincipal.h"
#include "copia/modCopiaSeguranca.h"
#include "frmPainel.h"
#include "frmPainel2.h"
#include "frmSobre.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modPainel.h"
#include "modSistema.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

namespace
{

QAction* entrada(frmPainel2& janela, const char* nome)
{
    return Controle<QAction>(&janela, QString::fromLatin1(nome));
}

} // namespace

class TestePainel2 : public QObject
{
    Q_OBJECT
private slots:
    void menus();
    void entradas_data();
    void entradas();
    void cliques();
    void movePrimeiraAtivacao();
    void banner();
};

void TestePainel2::menus()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    SessaoPrograma().idUsuario = 1;
    frmPainel2 janela(SessaoPrograma());
    QStringList barra;
    for (QAction* a : janela.menuBar()->actions())
        barra << a->text();
    // Comparing the whole list fixes the number and order of the top entries too; the ampersands
    // mark keyboard mnemonics and belong to the compared text.
    QCOMPARE(barra,
             (QStringList{"&Clientes", "&Utilitários", "Painel &Gráfico", "&Sobre", "Sai&r"}));
    QCOMPARE(entrada(janela, "copia")->text(), QStringLiteral("&Cópia de Segurança"));
    QCOMPARE(entrada(janela, "restauracao")->text(),
             QStringLiteral("&Restauração de Cópia de Segurança"));
    QCOMPARE(entrada(janela, "seguranca")->text(), QStringLiteral("&Segurança do Norvelta"));
    QCOMPARE(Controle<QWidget>(&janela, "fraPainel")->palette().color(QPalette::Window),
             QColor(Qt::white));
}

// User 1 has the administrator rows, user 5 depends on rights. The Clientes entry then needs both
// the program and some right on it: "L" or "N" alone gives "1000", while "O", or "L" without
// Clientes, gives "0000". The other three entries stay off for user 5 even with Seguranca present.
void TestePainel2::entradas_data()
{
    QTest::addColumn<int>("usuario");
    QTest::addColumn<bool>("comClientes");
    QTest::addColumn<bool>("comSeguranca");
    QTest::addColumn<QString>("direitos");    // "N" Novo only, "L" Ler only, "O" other module only
    QTest::addColumn<QString>("habilitadas"); // clientes, copia, restauracao, seguranca as 1/0

    QTest::newRow("administrador, tudo presente") << 1 << true << true << QString() << "1111";
    QTest::newRow("administrador sem Seguranca") << 1 << true << false << QString() << "1110";
    QTest::newRow("administrador sem Clientes") << 1 << false << true << QString() << "0111";
    QTest::newRow("usuario com direito") << 5 << true << true << "L"
                                         << "1000";
    QTest::newRow("usuario so com Novo") << 5 << true << true << "N"
                                         << "1000";
    QTest::newRow("usuario sem linha de Clientes") << 5 << true << true << "O"
                                                   << "0000";
    QTest::newRow("usuario com direito, sem Clientes") << 5 << false << true << "L"
                                                       << "0000";
}

void TestePainel2::entradas()
{
    QFETCH(int, usuario);
    QFETCH(bool, comClientes);
    QFETCH(bool, comSeguranca);
    QFETCH(QString, direitos);
    QFETCH(QString, habilitadas);

    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    PrepararPainel(inst, usuario, comClientes, comSeguranca, direitos);
    SessaoPrograma().idUsuario = usuario;
    frmPainel2 janela(SessaoPrograma());
    // One digit per entry, in the loop's order, which must match the order of the column: "1110"
    // means that only seguranca is disabled.
    QString estado;
    for (const char* nome : {"clientes", "copia", "restauracao", "seguranca"})
        estado += entrada(janela, nome)->isEnabled() ? u'1' : u'0';
    QCOMPARE(estado, habilitadas);
    for (const char* nome : {"grafico", "sobre", "sair"})
        QVERIFY(entrada(janela, nome)->isEnabled());
}

void TestePainel2::cliques()
{
    InstalacaoTeste inst;
    CredenciarUsuario(1, Programa::Painel);
    InterfaceRoteirizada ui;
    SessaoPrograma().idUsuario = 1;
    {
        // A graphical panel loaded before the modules were installed marks them for
        // download; those marks must not reach the text panel.
        frmPainel grafico(SessaoPrograma());
        // Guards the premise: without both marks set here, the launches below would prove nothing
        // about leftover marks. The scope also ends before the programs are installed, so the
        // graphical panel is gone when the text panel is built.
        QVERIFY(grafico.DownloadClientes() && grafico.DownloadSeguranca());
    }
    inst.instalarPrograma(QStringLiteral("Clientes"));
    inst.instalarPrograma(QStringLiteral("Seguranca"));
    frmPainel2 janela(SessaoPrograma());
    janela.show();
    entrada(janela, "clientes")->trigger();
    entrada(janela, "seguranca")->trigger();
    const auto programas = ui.programas();
    QCOMPARE(programas.size(), 2);
    QCOMPARE(programas.at(0).texto, CaminhoPrograma(Programa::Clientes));
    QCOMPARE(programas.at(0).argumentos, QStringList{MontarArgumento(1, Programa::Clientes)});
    QCOMPARE(programas.at(1).texto, CaminhoPrograma(Programa::Seguranca));

    // With the record emptied, first() belongs to the copy and last() to the restore.
    ui.limpar();
    entrada(janela, "copia")->trigger();
    entrada(janela, "restauracao")->trigger();
    QCOMPARE(ui.eventos.first().texto, TituloSalvarCopia);
    QCOMPARE(ui.eventos.last().texto, TituloAbrirCopia);

    ui.limpar();
    QTest::mouseClick(Controle<QLabel>(&janela, "imgFabricante"), Qt::LeftButton);
    QCOMPARE(ui.eventos.size(), 1);
    QCOMPARE(ui.eventos.first().texto,
             QStringLiteral("https://www.norvelta.example/?utm_source=norvelta"));

    bool sobreVisto = false;
    // Must be armed before trigger(): the flag is checked as soon as that call returns.
    FecharQuandoAparecer<frmSobre>(&sobreVisto);
    entrada(janela, "sobre")->trigger();
    QVERIFY(sobreVisto);

    // A program that cannot be started is told, not silently dropped.
    ui.limpar();
    ui.programaIniciaComSucesso = false;
    entrada(janela, "clientes")->trigger();
    QCOMPARE(ui.mensagens().size(), 1);
    QVERIFY(ui.mensagens().first().contains(CaminhoPrograma(Programa::Clientes)));
    QCOMPARE(ui.eventos.last().icone, Icone::Erro);
    DefinirCredencial(QString());
}

// Starting at y = 500, both checks expect 500 - Twips(2300); moving on each activation would give
// 500 - 2 * Twips(2300) the second time.
void TestePainel2::movePrimeiraAtivacao()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    SessaoPrograma().idUsuario = 1;
    frmPainel2 janela(SessaoPrograma());
    const QPoint inicio = janela.pos();
    QEvent ativar(QEvent::WindowActivate);
    QApplication::sendEvent(&janela, &ativar);
    QCOMPARE(janela.pos(), inicio - QPoint(0, Twips(2300)));
    QApplication::sendEvent(&janela, &ativar);
    QCOMPARE(janela.pos(), inicio - QPoint(0, Twips(2300)));
}

void TestePainel2::banner()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    SessaoPrograma().idUsuario = 1;
    frmPainel2 janela(SessaoPrograma());
    int visiveis = 0;
    for (const char* nome : {"imgBannerFabricante", "imgBannerLoja", "imgBannerPortal"}) {
        auto* b = Controle<QLabel>(&janela, QString::fromLatin1(nome));
        // The window is never shown, so isVisible() would be false for each banner; isVisibleTo()
        // tells whether it would appear along with its parent. Which banner is chosen stays open,
        // as long as it is exactly one.
        if (b->isVisibleTo(&janela)) {
            ++visiveis;
            QCOMPARE(b->y(), Twips(1320));
        }
    }
    QCOMPARE(visiveis, 1);
}

QTEST_MAIN(TestePainel2)
#include "test_frmPainel2.moc"
