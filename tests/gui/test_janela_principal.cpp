// The MDI main window base: size, place, picture, status bar, child windows, and the
// start-up shared by the modules.
#include "Aparencia.h"
#include "JanelaPrincipal.h"
#include "RegistroJanelas.h"
#include "SuporteJanelas.h"
#include "SuporteTestes.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"

#include <QActionGroup>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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

// The tests look a child up by its class, as in Filha<FilhaA>(), and the title set here is the
// text the window menu shows after its number, as in "&1 Consultas". The two child classes
// therefore differ in both.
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

// The base with no module given, for the tests that do not start a program. The using line lets
// filhaUmaVez() call filhas() from outside the class.
class Janela : public JanelaPrincipal
{
public:
    Janela() : JanelaPrincipal(SessaoPrograma()) {}
    using JanelaPrincipal::filhas;
};

// A module's main window that records what its part of the start-up was given.
class JanelaModulo : public JanelaPrincipal
{
public:
    explicit JanelaModulo(ModuloPrincipal modulo)
        : JanelaPrincipal(std::move(modulo), SessaoPrograma())
    {
    }
    // Habilitar() appends one entry per call, so the size tells how often Iniciar() handed out
    // rights: 1 after an accepted start, 0 after a refused one.
    QList<DireitosModulo> habilitacoes;

protected:
    void Habilitar(const DireitosModulo& direitos) override { habilitacoes << direitos; }
};

} // namespace

// QtTest runs init() before and cleanup() after each test and each data row, so no row works with
// the installation or the credential of the one before. A slot ending in _data fills the table
// that the slot of the same name reads with QFETCH.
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
    void fundoDasFilhas_data();
    void fundoDasFilhas();
    void menuJanelas();
    void menuJanelasAbre_data();
    void menuJanelasAbre();
    void menuJanelasAbertoMuitasVezes();
    void inicio_data();
    void inicio();
    void inicioSemEmpresaNemUsuario();

private:
    // A database directory the start-up finds through the per-user setting, and a
    // credential of `usuario` in the environment.
    void prepararInicio(int usuario, Programa alvo = Programa::Clientes);
    // Owns the installation in force. It is held by pointer so that prepararInicio() can destroy
    // the one made by init() before building its own.
    std::unique_ptr<InstalacaoTeste> m_inst;
};

void TesteJanelaPrincipal::init()
{
    // Serves the tests that open windows without a start-up; inicio() and
    // inicioSemEmpresaNemUsuario() have it replaced by prepararInicio().
    m_inst = std::make_unique<InstalacaoTeste>(false);
}

void TesteJanelaPrincipal::cleanup()
{
    // The environment belongs to the whole process and outlives the installation, so a credential
    // left here would still be found by the next row. This runs after a failed test too.
    qunsetenv(qPrintable(VariavelCredencial));
    m_inst.reset();
}

void TesteJanelaPrincipal::prepararInicio(int usuario, Programa alvo)
{
    // Assignment alone would build the second installation first and destroy the first one after
    // it, so both would be alive for a moment and the old destructor would run last.
    m_inst.reset(); // one installation at a time: each one replaces the settings store
    m_inst = std::make_unique<InstalacaoTeste>();
    // Written after the new installation exists, because a value set earlier would go into the
    // settings store that it replaces.
    ConfigUsuario()->setValue(QStringLiteral("Config/DataBase"), m_inst->banco());
    ExecutarComando(QStringLiteral("Insert into Usuarios (intID, strNome, blnAtivo) values (5, "
                                   "'Beatriz', 1)"),
                    BancoSistema);
    // User 5 gets a rights row for module 2 alone, with novo 0, ler 1 and alterar 1. In inicio()
    // this gives {false, true, true} for Clientes and, with no row to find, {false, false, false}
    // for Seguranca.
    ExecutarComando(QStringLiteral("Insert into Acessos (intIDUsuario, intIDModulo, blnNovo, "
                                   "blnLer, blnAlterar) values (5, 2, 0, 1, 1)"),
                    BancoSistema);
    // The credential is issued for one pair of user and program, and the tests pass the same pair
    // to MontarArgumento() for Iniciar(). Changing one side alone breaks the match.
    qputenv(qPrintable(VariavelCredencial), EmitirCredencial(usuario, alvo).toUtf8());
}

void TesteJanelaPrincipal::tamanhoELugar()
{
    Janela j;
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    // 9585 twips wide and 6800 high, fixed.
    QCOMPARE(j.size(), QSize(639, 453));
    // At 96 dpi a pixel is 15 twips: 9585 / 15 = 639, and 6800 / 15 = 453.3, cut to 453. Equal
    // minimum and maximum sizes are what stops the user from resizing the window.
    QCOMPARE(j.minimumSize(), j.maximumSize());
    const QRect tela = j.screen()->availableGeometry();
    const QPoint centro = tela.center();
    // The centre is that of the frame, title bar included, not of the client area. Two pixels of
    // tolerance take up the halves lost when sizes are odd.
    QVERIFY(qAbs(j.frameGeometry().center().x() - centro.x()) <= 2);
    QVERIFY(qAbs(j.frameGeometry().center().y() - centro.y()) <= 2);
    // Not movable: a move is undone.
    const QPoint lugar = j.pos();
    j.move(lugar + QPoint(40, 30));
    // The undo may come after move() has returned, so events are run until the position is back or
    // the time is up.
    QTRY_COMPARE(j.pos(), lugar);
}

void TesteJanelaPrincipal::fundo_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<bool>("existe");
    // Three of the rows end in a white background for different reasons: no file at all, a file
    // that is not a picture, and a file of no bytes. The expected colour is no column; fundo()
    // derives it from the bytes.
    QTest::newRow("imagem") << GifVermelho << true;
    QTest::newRow("ausente") << QByteArray() << false;
    QTest::newRow("ilegivel") << QByteArray("isto nao e uma imagem") << true;
    QTest::newRow("vazia") << QByteArray() << true;
}

void TesteJanelaPrincipal::fundo()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(bool, existe);
    // Guards the test data itself. If the GIF could not be decoded here, `imagem` below would be
    // false in the first row too, and the test would accept a white centre without a picture ever
    // having been drawn.
    QVERIFY(!QImage::fromData(GifVermelho).isNull());
    if (existe) {
        // The file object ends with this block, which flushes and closes it before the window is
        // built; the window then finds the whole content on disk.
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
    // With a picture of 1 x 1, red in the middle and white at (3, 3) show that it is centred,
    // neither tiled nor stretched over the whole area.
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
    // The label was just blanked, so the time can come back only through the window's own refresh.
    // The macro evaluates the expected text again at each try, so a minute that turns during the
    // wait does no harm.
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
    // MostrarFilha() wraps the widget in a sub-window and returns it. That pointer is compared
    // further down to show that a second call for the same child gives back the same sub-window.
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
    // The QPointer becomes null when the child is destroyed, which proves that closing deletes it
    // and does not merely hide it. Deletion may wait for the event loop, hence the retry. From
    // here on `a` and `sub` must not be used.
    QTRY_VERIFY(!guarda);
    QVERIFY(!j.Filha<FilhaA>());
    QCOMPARE(j.areaMdi()->subWindowList().size(), 1);
    QVERIFY(!j.MostrarFilha(nullptr));
}

void TesteJanelaPrincipal::fundoDasFilhas_data()
{
    QTest::addColumn<bool>("comImagem");
    QTest::addColumn<QRect>("controle"); // its place above and left of the lower right corner
    // For the points 1, 60x30 and 95x45 pixels in from the corner: "s" the picture shows
    // there, "n" the child's own colour, "-" not looked at (a control lies there).
    QTest::addColumn<QString>("figura");
    // The control's x and y count leftwards and upwards from the picture's corner. QRect(100, 50,
    // 8, 4) puts it on the top left of the 100 x 50 picture, so the point at 95 x 45, just below
    // the control, shows plain colour once the picture shrinks, while 60 x 30 still shows it.
    // QRect(30, 20, 30, 20) covers the corner itself, and no picture is drawn.
    QTest::newRow("imagem") << true << QRect() << "sss";
    QTest::newRow("sem imagem") << false << QRect() << "nnn";
    // A control at the top left of the picture: the picture becomes smaller.
    QTest::newRow("controle no alto da figura") << true << QRect(100, 50, 8, 4) << "ssn";
    // A control in the corner: no place is left for it.
    QTest::newRow("controle no canto") << true << QRect(30, 20, 30, 20) << "-nn";
}

void TesteJanelaPrincipal::fundoDasFilhas()
{
    QFETCH(bool, comImagem);
    QFETCH(QRect, controle);
    QFETCH(QString, figura);
    if (comImagem) {
        // At full size 100 x 50 pixels contain all three points looked at, the farthest being 95 x
        // 45 from the corner.
        QImage vermelha(100, 50, QImage::Format_RGB32);
        vermelha.fill(Qt::red);
        // Read by its content, whatever its name says.
        QVERIFY(vermelha.save(DiretorioPrograma() + QStringLiteral("/logotipo.gif"), "PNG"));
    }
    Janela j;
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    auto* filha = new FilhaA;
    AplicarFundo(filha, CorFundoJanela);
    j.MostrarFilha(filha);
    // The corner below is computed from the child's size, so the child must have its final size
    // first. More than 200 x 100 leaves room for the picture and its 12 pixel margin.
    QTRY_VERIFY(filha->isVisible() && filha->width() > 200 && filha->height() > 100);
    // The picture sits in the lower right corner, 12 pixels in.
    const QPoint canto(filha->width() - 12, filha->height() - 12);
    if (!controle.isNull()) {
        // The control is added after AplicarFundo() and after the child is shown, so the room for
        // the picture cannot be worked out once and for all when the background is applied.
        auto* caixa = new QLineEdit(filha);
        caixa->setGeometry(QRect(canto - controle.topLeft(), controle.size()));
        caixa->show();
    }
    const QImage tela = filha->grab().toImage();
    // The picture shows faded through the child's own colour, which stays around it.
    QCOMPARE(tela.pixelColor(2, 2), CorFundoJanela);
    const QList<QPoint> pontos{canto - QPoint(1, 1), canto - QPoint(60, 30),
                               canto - QPoint(95, 45)};
    for (int i = 0; i < pontos.size(); ++i) {
        const QColor cor = tela.pixelColor(pontos[i]);
        const QString onde = QStringLiteral("ponto %1: %2").arg(i).arg(cor.name());
        if (figura[i] == u's') {
            // Blending red over the child's colour raises red and lowers green. Pure red has green
            // 0, so a green still above 0x80 means that the child's colour prevails.
            QVERIFY2(cor.red() > CorFundoJanela.red() && cor.green() < CorFundoJanela.green(),
                     qPrintable(onde));
            QVERIFY2(cor.green() > 0x80, qPrintable(onde)); // faded, not the picture itself
        } else if (figura[i] == u'n') {
            QVERIFY2(cor == CorFundoJanela, qPrintable(onde));
        }
    }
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
    QVERIFY(menu->actions().isEmpty());

    // Filled as the children open, before the menu is ever opened.
    QMdiSubWindow* subA = j.MostrarFilha(new FilhaA);
    QMdiSubWindow* subB = j.MostrarFilha(new FilhaB);
    // The actions are made anew when the menu is filled again, so these pointers hold only until
    // then. After the trigger the test asks the menu for its actions again.
    QList<QAction*> entradas = menu->actions();
    QCOMPARE(entradas.size(), 2);
    QCOMPARE(entradas[0]->text(), QStringLiteral("&1 Consultas"));
    QCOMPARE(entradas[1]->text(), QStringLiteral("&2 Etiquetas"));
    QVERIFY(!entradas[0]->isChecked());
    QVERIFY(entradas[1]->isChecked());
    entradas[0]->trigger();
    QCOMPARE(j.areaMdi()->activeSubWindow(), subA);
    QTRY_VERIFY(menu->actions().size() == 2 && menu->actions()[0]->isChecked());
    QVERIFY(!menu->actions()[1]->isChecked());
    // A title change of a child shows in the list.
    subA->widget()->setWindowTitle(QStringLiteral("Consultas 2"));
    QTRY_COMPARE(menu->actions()[0]->text(), QStringLiteral("&1 Consultas 2"));
    QVERIFY(menu->actions()[0]->isChecked());
    // A closed child leaves it.
    subB->close();
    QTRY_COMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&1 Consultas 2"));
    subA->close();
    QTRY_VERIFY(menu->actions().isEmpty());
}

void TesteJanelaPrincipal::menuJanelasAbre_data()
{
    QTest::addColumn<bool>("teclado");
    QTest::newRow("clique") << false;
    QTest::newRow("Alt+J") << true;
}

void TesteJanelaPrincipal::menuJanelasAbre()
{
    QFETCH(bool, teclado);
    Janela j;
    QMenu* menu = j.CriarMenuJanelas();
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    j.activateWindow();
    // Alt+J comes from the mnemonic in "&Janelas" and works only in the active window; being
    // exposed is not enough for the keyboard row.
    QVERIFY(QTest::qWaitForWindowActive(&j));
    j.MostrarFilha(new FilhaA);
    QVERIFY(!menu->isVisible());
    // The first opening already drops the list down.
    if (teclado) {
        QTest::keyClick(&j, Qt::Key_J, Qt::AltModifier);
    } else {
        QMenuBar* barra = j.menuBar();
        QTest::mouseClick(barra, Qt::LeftButton, {},
                          barra->actionGeometry(menu->menuAction()).center());
    }
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 1);
    QVERIFY(menu->actions()[0]->isChecked());
    // An open popup keeps mouse and keyboard to itself, so it is put away before the window is
    // destroyed and the next row begins.
    menu->hide();
}

void TesteJanelaPrincipal::menuJanelasAbertoMuitasVezes()
{
    Janela j;
    QMenu* menu = j.CriarMenuJanelas();
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    j.MostrarFilha(new FilhaA);
    j.MostrarFilha(new FilhaB);
    // Taken with both children open and the menu already filled, so the entries are part of the
    // count. The same number after 100 openings means that old actions and groups were deleted.
    const int filhosAntes = int(menu->children().size());
    for (int i = 0; i < 100; ++i) {
        // popup() returns at once, unlike exec(), so the loop can hide the menu itself. Each round
        // still goes through the menu's about-to-show step.
        menu->popup(j.geometry().center());
        menu->hide();
    }
    QVERIFY(menu->actions().size() == 2);
    QCOMPARE(menu->findChildren<QActionGroup*>().size(), 1);
    QCOMPARE(menu->findChildren<QActionGroup*>().first()->actions().size(), 2);
    // The entries are made anew at each opening, none kept from the others.
    QCOMPARE(int(menu->children().size()), filhosAntes);
    // Still one checked entry: the group keeps them exclusive.
    menu->actions()[0]->trigger();
    QVERIFY(menu->actions()[0]->isChecked());
    QVERIFY(!menu->actions()[1]->isChecked());
}

void TesteJanelaPrincipal::inicio_data()
{
    QTest::addColumn<int>("programa");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("somenteAdministrador");
    QTest::addColumn<int>("usuario");
    QTest::addColumn<bool>("aceito");
    QTest::addColumn<QString>("empresaUsuario");
    QTest::addColumn<QList<bool>>("direitos"); // novo, ler, alterar
    const int clientes = int(Programa::Clientes);
    const int seguranca = int(Programa::Seguranca);
    const QString empresa = QStringLiteral("Nome da sua Empresa");
    QTest::newRow("administrador") << clientes << "Clientes" << false << 1 << true
                                   << empresa + " [Administrador]" << QList{true, true, true};
    QTest::newRow("usuário pelos seus direitos")
        << clientes << "Clientes" << false << 5 << true << empresa + " [Beatriz]"
        << QList{false, true, true};
    QTest::newRow("usuário sem linha do módulo")
        << seguranca << "Seguranca" << false << 5 << true << empresa + " [Beatriz]"
        << QList{false, false, false};
    // In the refused rows the last two columns are placeholders: inicio() returns before it reads
    // them. The last row is refused although user 1 is the administrator and the credential
    // matches, so the program itself decides there.
    QTest::newRow("só do administrador, usuário comum")
        << seguranca << "Seguranca" << true << 5 << false << QString() << QList<bool>{};
    QTest::newRow("só do administrador") << seguranca << "Seguranca" << true << 1 << true
                                         << empresa + " [Administrador]" << QList{true, true, true};
    QTest::newRow("sem programa") << int(Programa::Norvelta) << "Clientes" << false << 1 << false
                                  << QString() << QList<bool>{};
}

void TesteJanelaPrincipal::inicio()
{
    QFETCH(int, programa);
    QFETCH(QString, nome);
    QFETCH(bool, somenteAdministrador);
    QFETCH(int, usuario);
    QFETCH(bool, aceito);
    QFETCH(QString, empresaUsuario);
    QFETCH(QList<bool>, direitos);
    prepararInicio(usuario, Programa(programa));
    InterfaceRoteirizada iu;
    const QString titulo = TituloModulo(nome);
    // Checked beforehand, since a window already carrying this title would make the later check
    // succeed for the wrong reason.
    QVERIFY(!JanelaAberta(titulo));

    JanelaModulo j({Programa(programa), nome, somenteAdministrador});
    // Shown first so that the check after Iniciar() proves it hides the window; one that was never
    // shown would pass anyway. An accepted window is still found by its title while hidden.
    j.show();
    QCOMPARE(j.Iniciar({MontarArgumento(usuario, Programa(programa))}), aceito);
    QVERIFY(!j.isVisible());
    if (!aceito) {
        QCOMPARE(iu.mensagens(), QStringList{EntradaRecusada});
        QCOMPARE(iu.eventos.first().icone, Icone::Erro);
        QVERIFY(j.habilitacoes.isEmpty());
        QVERIFY(!JanelaAberta(titulo));
        return;
    }
    QVERIFY(iu.eventos.isEmpty());
    QCOMPARE(SessaoPrograma().idUsuario, usuario);
    QCOMPARE(j.windowTitle(), titulo);
    // The panel and the update find the module's window by that title.
    QVERIFY(JanelaAberta(titulo));
    QCOMPARE(Controle<QLabel>(&j, QStringLiteral("SttBrEmpresa"))->text(), empresaUsuario);
    QCOMPARE(j.habilitacoes.size(), 1);
    const DireitosModulo d = j.habilitacoes.first();
    QCOMPARE((QList<bool>{d.novo, d.ler, d.alterar}), direitos);
}

void TesteJanelaPrincipal::inicioSemEmpresaNemUsuario()
{
    // Rows removed behind the suite's back leave the texts empty instead of failing.
    prepararInicio(5);
    ExecutarComando(QStringLiteral("Delete from Configuracao"), BancoSistema);
    ExecutarComando(QStringLiteral("Delete from Usuarios where intID = 5"), BancoSistema);
    InterfaceRoteirizada iu;
    // A stale name is planted so that the start-up has to overwrite it with an empty one; leaving
    // the session untouched would fail the comparison below.
    SessaoPrograma().nomeEmpresa = QStringLiteral("anterior");
    JanelaModulo j({Programa::Clientes, QStringLiteral("Clientes")});
    QVERIFY(j.Iniciar({MontarArgumento(5, Programa::Clientes)}));
    QVERIFY(iu.eventos.isEmpty());
    QCOMPARE(SessaoPrograma().nomeEmpresa, QString());
    QCOMPARE(Controle<QLabel>(&j, QStringLiteral("SttBrEmpresa"))->text(), QStringLiteral(" []"));
    // Written out in full, while inicio() takes its title from TituloModulo(). A change in the
    // form of the title passes unnoticed there and shows up here.
    QCOMPARE(j.windowTitle(), QStringLiteral(" Clientes > Norvelta - versão 1.01"));
    QCOMPARE(j.habilitacoes.size(), 1);
}

QTEST_MAIN(TesteJanelaPrincipal)
#include "test_janela_principal.moc"
