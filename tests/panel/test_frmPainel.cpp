/*
 * Drives the graphical panel through its labels and checks what the user would see and start. Each
 * test prepares an installation, puts the user into the shared SessaoPrograma() and only then
 * builds frmPainel, because the icon states, logo and banner are read from the new window as it
 * stands. Programs, addresses, messages and file dialogs are caught by InterfaceRoteirizada, whose
 * event list the tests compare and clear between steps. The About and update windows do open and
 * are closed by a helper armed before the click.
 */
#include "RegistrosTeste.h"
#include "SuporteJanelas.h"

#include "IconePainel.h"
#include "JanelaPrincipal.h"
#include "copia/modCopiaSeguranca.h"
#include "frmPainel.h"
#include "frmSobre.h"
#include "internet/frmInternet.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modPainel.h"
#include "modSistema.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTimer>

namespace
{

// "e" enabled, "g" greyed, "d" download mark: the state of one icon in a few letters.
QString estado(QLabel* imagem)
{
    // The letters are always added in the order e, g, d, and the result is compared as text, so
    // expected values must keep that order. "egd" is an enabled icon, greyed and marked; a lone
    // "g" is greyed and disabled.
    QString s;
    if (imagem->isEnabled())
        s += u'e';
    if (IconePainel::De(imagem)->Acinzentado())
        s += u'g';
    if (IconePainel::De(imagem)->MarcadoDownload())
        s += u'd';
    return s;
}

// Gives the one banner shown, or null both when none is and when more than one is, so a caller's
// null check covers the two failures.
QLabel* bannerVisivel(QWidget* janela)
{
    QLabel* visivel = nullptr;
    for (const char* nome : {"imgBannerFabricante", "imgBannerLoja", "imgBannerPortal"}) {
        auto* b = Controle<QLabel>(janela, QString::fromLatin1(nome));
        // isVisibleTo tells whether the label would show once its window does, so this also works
        // on a panel that was never shown.
        if (b->isVisibleTo(janela)) {
            if (visivel)
                return nullptr;
            visivel = b;
        }
    }
    return visivel;
}

// Unlike the icons' usual tooltips, this one has no blanks around it.
const QString TooltipDownload = QStringLiteral("Clique aqui para fazer o Download desse Módulo!");

} // namespace

class TestePainel : public QObject
{
    Q_OBJECT
private slots:
    void icones_data();
    void icones();
    void tooltips();
    void cliquesDoAdministrador();
    void cliqueComMarcaAbreAtualizacao_data();
    void cliqueComMarcaAbreAtualizacao();
    void logotipo();
    void banner();
    void teclado();
};

void TestePainel::icones_data()
{
    QTest::addColumn<int>("usuario");
    QTest::addColumn<bool>("comClientes");
    QTest::addColumn<bool>("comSeguranca");
    QTest::addColumn<QString>("direitos");     // "N" Novo only, "L" Ler only, "O" other module only
    QTest::addColumn<QStringList>("esperado"); // registry, security, backup, restore

    QTest::newRow("administrador, tudo presente")
        << 1 << true << true << QString() << QStringList{"e", "e", "e", "e"};
    // A module missing for the administrator leaves its icon greyed and marked but still enabled,
    // since the click on it must open the update window.
    QTest::newRow("administrador sem Seguranca")
        << 1 << true << false << QString() << QStringList{"e", "egd", "e", "e"};
    QTest::newRow("administrador sem Clientes")
        << 1 << false << true << QString() << QStringList{"egd", "e", "e", "e"};
    // For user 5 security, backup and restore are off in every row, whatever the rights; only the
    // registry icon changes with them.
    QTest::newRow("usuario com direito de ler")
        << 5 << true << true << QStringLiteral("L") << QStringList{"e", "g", "g", "g"};
    QTest::newRow("usuario so com Novo")
        << 5 << true << true << QStringLiteral("N") << QStringList{"e", "g", "g", "g"};
    // A right on some other module does not count: the registry icon ends as "g", the same as with
    // no right at all.
    QTest::newRow("usuario sem linha de Clientes")
        << 5 << true << true << QStringLiteral("O") << QStringList{"g", "g", "g", "g"};
    QTest::newRow("usuario sem nenhum direito")
        << 5 << true << true << QString() << QStringList{"g", "g", "g", "g"};
    // The right keeps the icon enabled and the missing program greys it, but there is no "d": the
    // download is offered to the administrator only.
    QTest::newRow("usuario com direito, sem Clientes")
        << 5 << false << true << QStringLiteral("L") << QStringList{"eg", "g", "g", "g"};
}

void TestePainel::icones()
{
    QFETCH(int, usuario);
    QFETCH(bool, comClientes);
    QFETCH(bool, comSeguranca);
    QFETCH(QString, direitos);
    QFETCH(QStringList, esperado);

    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    PrepararPainel(inst, usuario, comClientes, comSeguranca, direitos);
    SessaoPrograma().idUsuario = usuario;

    frmPainel janela(SessaoPrograma());
    const QStringList estados{estado(Controle<QLabel>(&janela, "imgClienteFornecedor")),
                              estado(Controle<QLabel>(&janela, "imgSeguranca")),
                              estado(Controle<QLabel>(&janela, "imgBackup")),
                              estado(Controle<QLabel>(&janela, "imgRestore"))};
    QCOMPARE(estados, esperado);
    // The download flags follow from the same expected strings: "egd" asks for true, while "eg"
    // asks for false although that program is missing as well.
    QCOMPARE(janela.DownloadClientes(), esperado.at(0).contains(u'd'));
    QCOMPARE(janela.DownloadSeguranca(), esperado.at(1).contains(u'd'));
    QCOMPARE(Controle<QLabel>(&janela, "imgClienteFornecedor")->toolTip(),
             esperado.at(0).contains(u'd') ? TooltipDownload
                                           : QStringLiteral(" Cliente(s) / Fornecedore(s) "));
    QCOMPARE(Controle<QLabel>(&janela, "imgSeguranca")->toolTip(),
             esperado.at(1).contains(u'd') ? TooltipDownload
                                           : QStringLiteral(" Segurança do Norvelta "));
    // The other icons stay as they are for everybody.
    for (const char* nome : {"imgSobre", "imgPainel", "imgSair", "imgFabricante"})
        QCOMPARE(estado(Controle<QLabel>(&janela, QString::fromLatin1(nome))), QStringLiteral("e"));
    // Building the panel must be silent: a missing module or right shows on the icons and raises
    // no message.
    QVERIFY(ui.eventos.isEmpty());
}

void TestePainel::tooltips()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    SessaoPrograma().idUsuario = 1;
    frmPainel janela(SessaoPrograma());
    // The registry and security icons are left out because their tooltips depend on the download
    // mark; icones() checks them row by row. The blanks are part of the texts, the two after
    // "Painel em Texto" included.
    const QList<QPair<const char*, QString>> esperados{
        {"imgBackup", QStringLiteral(" Cópia de Segurança dos Dados ")},
        {"imgRestore", QStringLiteral(" Restauração de Dados da Cópia de Segurança ")},
        {"imgSobre", QStringLiteral(" Informações sobre o Norvelta ")},
        {"imgPainel", QStringLiteral(" Painel em Texto  ")},
        {"imgSair", QStringLiteral(" Sair do Painel ")},
        {"imgFabricante", QStringLiteral(" Abrir a página na internet da Norvelta Software ")},
        {"imgBannerLoja", QString()},
        {"imgLogoTipo", QString()},
    };
    for (const auto& [nome, texto] : esperados)
        QCOMPARE(Controle<QLabel>(&janela, QString::fromLatin1(nome))->toolTip(), texto);
    // The icons show the panel's own pointer.
    QCOMPARE(Controle<QLabel>(&janela, "imgSobre")->cursor().shape(), Qt::BitmapCursor);
}

void TestePainel::cliquesDoAdministrador()
{
    InstalacaoTeste inst;
    inst.instalarPrograma(QStringLiteral("Clientes"));
    inst.instalarPrograma(QStringLiteral("Seguranca"));
    // The credential has to exist before VerificarEntrada below, which stands for the panel's own
    // start.
    CredenciarUsuario(1, Programa::Painel);
    InterfaceRoteirizada ui;
    // Only a panel whose own start verified vouches for the modules it starts.
    QVERIFY(VerificarEntrada(Programa::Painel, {MontarArgumento(1, Programa::Painel)},
                             SessaoPrograma()));
    frmPainel janela(SessaoPrograma());
    janela.show();

    QTest::mouseClick(Controle<QLabel>(&janela, "imgClienteFornecedor"), Qt::LeftButton);
    QTest::mouseClick(Controle<QLabel>(&janela, "imgSeguranca"), Qt::LeftButton);
    const auto programas = ui.programas();
    QCOMPARE(programas.size(), 2);
    QCOMPARE(programas.at(0).texto, CaminhoPrograma(Programa::Clientes));
    // The argument is made for the module being started, not for the panel: same user 1, another
    // program.
    QCOMPARE(programas.at(0).argumentos, QStringList{MontarArgumento(1, Programa::Clientes)});
    QCOMPARE(programas.at(1).texto, CaminhoPrograma(Programa::Seguranca));
    QCOMPARE(programas.at(1).argumentos, QStringList{MontarArgumento(1, Programa::Seguranca)});
    // The credential travels in the child's environment, not among its arguments, and must hold
    // for this user and this module.
    QVERIFY(VerificarCredencial(programas.at(1).ambiente.value(VariavelCredencial), 1,
                                Programa::Seguranca));

    // Backup and restore: their dialogs (cancelled) come through the seam.
    ui.limpar();
    QTest::mouseClick(Controle<QLabel>(&janela, "imgBackup"), Qt::LeftButton);
    QTest::mouseClick(Controle<QLabel>(&janela, "imgRestore"), Qt::LeftButton);
    // The number of events is left open. Only the ends are fixed: the save dialog of the backup
    // comes first and the open dialog of the restore last.
    QVERIFY(ui.eventos.size() >= 2);
    QCOMPARE(ui.eventos.at(0).tipo, EventoInterface::DialogoSalvar);
    QCOMPARE(ui.eventos.at(0).texto, TituloSalvarCopia);
    QCOMPARE(ui.eventos.last().tipo, EventoInterface::DialogoAbrir);
    QCOMPARE(ui.eventos.last().texto, TituloAbrirCopia);

    // The maker's logo and the shown banner open their sites.
    ui.limpar();
    QTest::mouseClick(Controle<QLabel>(&janela, "imgFabricante"), Qt::LeftButton);
    QLabel* banner = bannerVisivel(&janela);
    QVERIFY(banner);
    QTest::mouseClick(banner, Qt::LeftButton);
    QCOMPARE(ui.eventos.size(), 2);
    QCOMPARE(ui.eventos.at(0).texto,
             QStringLiteral("https://www.norvelta.example/?utm_source=norvelta"));
    // Any of the three banners may be the one shown, so the expected key is taken from its name:
    // with imgBannerLoja the address must be the configured SiteLoja followed by
    // "/?utm_source=norvelta".
    const QString chave = banner->objectName() == QStringLiteral("imgBannerFabricante")
                              ? QStringLiteral("SiteFabricante")
                          : banner->objectName() == QStringLiteral("imgBannerLoja")
                              ? QStringLiteral("SiteLoja")
                              : QStringLiteral("SitePortal");
    QCOMPARE(ui.eventos.at(1).texto,
             ConfigInstalacao(chave) + QStringLiteral("/?utm_source=norvelta"));

    // About: modal, closed by the test.
    bool sobreVisto = false;
    // Armed before the click, because with a modal window the click does not return until that
    // window is closed.
    FecharQuandoAparecer<frmSobre>(&sobreVisto);
    QTest::mouseClick(Controle<QLabel>(&janela, "imgSobre"), Qt::LeftButton);
    QVERIFY(sobreVisto);

    // A right-button click or a disabled icon does nothing.
    ui.limpar();
    // This icon is enabled and has just started a program with the left button, so the empty list
    // is due to the button alone.
    QTest::mouseClick(Controle<QLabel>(&janela, "imgClienteFornecedor"), Qt::RightButton);
    QVERIFY(ui.eventos.isEmpty());
    // The tests share one process, so the credential is reset before the next one runs.
    DefinirCredencial(QString());
}

void TestePainel::teclado()
{
    InstalacaoTeste inst;
    inst.instalarPrograma(QStringLiteral("Clientes"));
    CredenciarUsuario(5, Programa::Painel);
    // Right "L" with both modules present gives the states "e", "g", "g", "g" of icones_data(),
    // which leaves the registry icon and the four fixed ones to walk through.
    PrepararPainel(inst, 5, true, true, QStringLiteral("L"));
    InterfaceRoteirizada ui;
    QVERIFY(VerificarEntrada(Programa::Painel, {MontarArgumento(5, Programa::Painel)},
                             SessaoPrograma()));
    frmPainel janela(SessaoPrograma());
    QVERIFY(Ativar(&janela));
    // Tab walks the enabled icons only: security, backup and restore are off for this user.
    auto* clientes = Controle<QLabel>(&janela, "imgClienteFornecedor");
    clientes->setFocus();
    // Focus may arrive only after the event loop has run, so the check is repeated until it does
    // or the time runs out.
    QTRY_COMPARE(QApplication::focusWidget(), clientes);
    QStringList ordem;
    for (int i = 0; i < 4; ++i) {
        // Each Tab goes to whatever has the focus at that moment, so the walk continues from where
        // the last key left it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ordem << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(ordem, (QStringList{"imgSobre", "imgPainel", "imgSair", "imgFabricante"}));

    // Enter and Space start what a click starts.
    QTest::keyClick(clientes, Qt::Key_Return);
    // The keys are sent straight to the registry icon, although the focus has moved on to
    // imgFabricante by now. One start per key makes the two programs expected below.
    QTest::keyClick(clientes, Qt::Key_Space);
    QCOMPARE(ui.programas().size(), 2);
    QCOMPARE(ui.programas().at(0).argumentos, QStringList{MontarArgumento(5, Programa::Clientes)});
    ui.limpar();
    // Key_Enter with the keypad modifier is the numeric keypad's key, which Qt tells apart from
    // the Key_Return used above.
    QTest::keyClick(Controle<QLabel>(&janela, "imgFabricante"), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(ui.eventos.size(), 1);
    QCOMPARE(ui.eventos.at(0).tipo, EventoInterface::Endereco);
    // A disabled icon does nothing with the keyboard either.
    ui.limpar();
    QTest::keyClick(Controle<QLabel>(&janela, "imgBackup"), Qt::Key_Return);
    QVERIFY(ui.eventos.isEmpty());
    DefinirCredencial(QString());
}

void TestePainel::cliqueComMarcaAbreAtualizacao_data()
{
    QTest::addColumn<QString>("presente"); // the module whose program is there
    QTest::addColumn<QString>("icone");    // the icon of the missing one
    QTest::newRow("sem Seguranca") << "Clientes"
                                   << "imgSeguranca";
    QTest::newRow("sem Clientes") << "Seguranca"
                                  << "imgClienteFornecedor";
}

void TestePainel::cliqueComMarcaAbreAtualizacao()
{
    QFETCH(QString, presente);
    QFETCH(QString, icone);
    InstalacaoTeste inst;
    // The update window must find no server: a refused connection on loopback.
    {
        // The block ends the life of the QSettings, whose destructor writes pending changes, so
        // the address is in the file before the panel and the update window are created.
        QSettings ini(inst.programa() + QStringLiteral("/norvelta.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Instalacao/EnderecoAtualizacao"),
                     QStringLiteral("http://127.0.0.1:1/norvelta/"));
    }
    inst.instalarPrograma(presente);
    InterfaceRoteirizada ui;
    SessaoPrograma().idUsuario = 1;
    frmPainel janela(SessaoPrograma());
    janela.show();
    // The flag checked is that of the absent module: with "Clientes" present it is
    // DownloadSeguranca() that must be true.
    QVERIFY(presente == QStringLiteral("Clientes") ? janela.DownloadSeguranca()
                                                   : janela.DownloadClientes());
    bool atualizacaoVista = false;
    FecharQuandoAparecer<frmInternet>(&atualizacaoVista);
    QTest::mouseClick(Controle<QLabel>(&janela, icone), Qt::LeftButton);
    QVERIFY(atualizacaoVista);
    // The click on a marked icon opens the update window instead of the program, so no start may
    // be recorded.
    QVERIFY(ui.programas().isEmpty());
}

// Three states of the file are tried in turn: absent, a good picture and a broken one. Each gets a
// new panel, built after the file has changed.
void TestePainel::logotipo()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    SessaoPrograma().idUsuario = 1;
    const QString destino = inst.programa() + QStringLiteral("/logotipo.gif");
    {
        frmPainel janela(SessaoPrograma());
        QVERIFY(Controle<QLabel>(&janela, "imgLogoTipo")->pixmap().isNull());
    }
    // QFile::copy does not overwrite, so this also relies on the installation having no logo of
    // its own yet.
    QVERIFY(QFile::copy(qEnvironmentVariable("NORVELTA_SOURCE_DIR") +
                            QStringLiteral("/panel/imagens/logotipo.gif"),
                        destino));
    {
        frmPainel janela(SessaoPrograma());
        const QPixmap logo = Controle<QLabel>(&janela, "imgLogoTipo")->pixmap();
        QCOMPARE(logo.size(), QSize(160, 80));
    }
    QFile::remove(destino);
    {
        // The file is closed at the end of the block, so the text is on disk before the next panel
        // looks for it.
        QFile f(destino);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content begins with a real GIF signature but holds no picture. The panel must end
        // with no logo, as if the file were absent, and without a message.
        f.write("GIF89a isto nao e uma figura");
    }
    {
        frmPainel janela(SessaoPrograma());
        QVERIFY(Controle<QLabel>(&janela, "imgLogoTipo")->pixmap().isNull());
        QVERIFY(ui.eventos.isEmpty());
    }
}

void TestePainel::banner()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    SessaoPrograma().idUsuario = 1;
    frmPainel janela(SessaoPrograma());
    // The window is never shown here; the null check below fails if no banner, or more than one,
    // is set to be visible.
    QLabel* banner = bannerVisivel(&janela);
    QVERIFY(banner);
    QCOMPARE(banner->y(), Twips(5550));
    QCOMPARE(banner->frameShape(), QFrame::Box);
}

QTEST_MAIN(TestePainel)
#include "test_frmPainel.moc"
