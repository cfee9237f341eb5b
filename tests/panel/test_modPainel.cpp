/*
 * Drives the panel program from start to exit and checks which window opens, how the two windows
 * replace each other and how often each banner is drawn. Most tests build an InstalacaoEmUso and
 * an InterfaceRoteirizada, issue a credential, call IniciarPainel, then look at JanelaPainel(),
 * the database and the events recorded in ui. The credential, the session and the current panel
 * window outlive a single test function, so cleanup() closes the window and clears the credential
 * between runs.
 */
#include "SuporteJanelas.h"

#include "IconePainel.h"
#include "RegistroJanelas.h"
#include "frmPainel.h"
#include "frmPainel2.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modPainel.h"
#include "modSistema.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace
{

// Reads the stored value back from the database, so a test can tell that a click saved the
// preference and did not merely swap windows.
QVariant preferencia(int id)
{
    const RecordSet r = AbrirRegistros(
        QStringLiteral("Select blnPainel from Usuarios where intID = ") + QString::number(id),
        BancoSistema);
    return r.Campo(QStringLiteral("blnPainel"));
}

// The credential has to be issued first, for the same user and program as the argument;
// entradaRecusada shows that a missing one, or one for another user, makes IniciarPainel return
// false.
bool iniciarComo(int id)
{
    CredenciarUsuario(id, Programa::Painel);
    return IniciarPainel(SessaoPrograma(), {MontarArgumento(id, Programa::Painel)});
}

void fecharTudo()
{
    if (QWidget* w = JanelaPainel())
        w->close();
    // Deferred deletions normally wait for an event loop; sending them here destroys closed
    // windows before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DefinirCredencial(QString());
}

} // namespace

class TesteModPainel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row, even when a failed QVERIFY
    // returned early.
    void cleanup() { fecharTudo(); }
    void entradaRecusada_data();
    void entradaRecusada();
    void preferenciaEscolheJanela_data();
    void preferenciaEscolheJanela();
    void trocarEVoltar();
    void sair();
    void fecharPelaCaixaNaoIniciaNada();
    void proporcaoDosBanners();
};

void TesteModPainel::entradaRecusada_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("credencialDe"); // "", "outro", "forjada"
    // User 1 gets a valid credential in this row and the next, so only the arguments can cause the
    // refusal.
    QTest::newRow("sem argumentos") << QStringList{} << QString();
    QTest::newRow("tag de outro programa")
        << QStringList{MontarArgumento(1, Programa::Clientes)} << QString();
    QTest::newRow("sem credencial")
        << QStringList{MontarArgumento(1, Programa::Painel)} << QStringLiteral("nenhuma");
    QTest::newRow("credencial de outro usuario")
        << QStringList{MontarArgumento(1, Programa::Painel)} << QStringLiteral("outro");
}

void TesteModPainel::entradaRecusada()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, credencialDe);
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    // An empty value issues the credential matching user 1. A value that is neither empty nor
    // "outro", such as "nenhuma", issues none.
    if (credencialDe == QStringLiteral("outro"))
        CredenciarUsuario(2, Programa::Painel);
    else if (credencialDe.isEmpty())
        CredenciarUsuario(1, Programa::Painel);
    QVERIFY(!IniciarPainel(SessaoPrograma(), argumentos));
    QCOMPARE(ui.mensagens(), QStringList{EntradaRecusada});
    QCOMPARE(ui.eventos.first().icone, Icone::Erro);
    QVERIFY(!JanelaPainel());
}

void TesteModPainel::preferenciaEscolheJanela_data()
{
    QTest::addColumn<QVariant>("blnPainel");
    QTest::addColumn<bool>("grafico");
    QTest::newRow("verdadeiro") << QVariant(true) << true;
    QTest::newRow("falso") << QVariant(false) << false;
    // A null preference must open the text window, just like false.
    QTest::newRow("nulo") << QVariant() << false;
}

void TesteModPainel::preferenciaEscolheJanela()
{
    QFETCH(QVariant, blnPainel);
    QFETCH(bool, grafico);
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    ExecutarComando(
        QStringLiteral(
            "Insert into Usuarios (intID, strNome, blnAtivo, blnPainel) values (5, 'Ana', 1, ?)"),
        BancoSistema, {blnPainel});
    QVERIFY(iniciarComo(5));
    QCOMPARE(SessaoPrograma().idUsuario, 5);
    QWidget* janela = JanelaPainel();
    QVERIFY(janela);
    QVERIFY(janela->isVisible());
    // The two casts are checked as a pair, so the window must be of exactly the expected class.
    QCOMPARE(qobject_cast<frmPainel*>(janela) != nullptr, grafico);
    QCOMPARE(qobject_cast<frmPainel2*>(janela) != nullptr, !grafico);
    QCOMPARE(janela->windowTitle(), QStringLiteral(" Painel > Norvelta - versão 1.01"));
    // Registered under its title, so the modules' "&Fechar" finds it.
    QVERIFY(JanelaAberta(janela->windowTitle()));
    QVERIFY(ui.eventos.isEmpty());
}

void TesteModPainel::trocarEVoltar()
{
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    // The title shows the stored number divided by one hundred: 120 must appear as 1.20.
    ExecutarComando(QStringLiteral("Update Modulos set numVersao = 120 where strModulo = 'Painel'"),
                    BancoSistema);
    QVERIFY(iniciarComo(1));
    QPointer<QWidget> grafico = JanelaPainel();
    QVERIFY(qobject_cast<frmPainel*>(grafico));
    QCOMPARE(grafico->windowTitle(), QStringLiteral(" Painel > Norvelta - versão 1.20"));

    QTest::mouseClick(Controle<QLabel>(grafico, "imgPainel"), Qt::LeftButton);
    QCOMPARE(preferencia(1).toInt(), 0);
    auto* texto = qobject_cast<frmPainel2*>(JanelaPainel());
    QVERIFY(texto);
    QVERIFY(texto->isVisible());
    QCOMPARE(texto->windowTitle(), QStringLiteral(" Painel > Norvelta - versão 1.20"));
    // QPointer turns null once the widget is destroyed. QTRY_VERIFY keeps running the event loop,
    // because the old window may outlive the click that replaced it.
    QTRY_VERIFY(!grafico);

    QPointer<QWidget> antigo = texto;
    Controle<QAction>(texto, "grafico")->trigger();
    QCOMPARE(preferencia(1).toInt(), 1);
    auto* novo = qobject_cast<frmPainel*>(JanelaPainel());
    QVERIFY(novo);
    QVERIFY(novo->isVisible());
    QTRY_VERIFY(!antigo);
    QCOMPARE(SessaoPrograma().idUsuario, 1);
    QVERIFY(ui.eventos.isEmpty());
}

void TesteModPainel::sair()
{
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    QVERIFY(iniciarComo(1));
    QPointer<QWidget> grafico = JanelaPainel();
    QTest::mouseClick(Controle<QLabel>(grafico, "imgSair"), Qt::LeftButton);
    QCOMPARE(ui.programas().size(), 1);
    QCOMPARE(ui.programas().first().texto, CaminhoPrograma(Programa::Norvelta));
    QCOMPARE(ui.programas().first().argumentos, QStringList{QStringLiteral("-system")});
    QVERIFY(!JanelaPainel());
    QTRY_VERIFY(!grafico);

    // The same from the text panel.
    ui.limpar();
    // Must come before the restart, since the preference decides which window opens.
    ExecutarComando(QStringLiteral("Update Usuarios set blnPainel = 0 where intID = 1"),
                    BancoSistema);
    // Omits the argument list and must still succeed, unlike the explicit empty list in
    // entradaRecusada.
    QVERIFY(IniciarPainel(SessaoPrograma()));
    QPointer<QWidget> texto = JanelaPainel();
    QVERIFY(qobject_cast<frmPainel2*>(texto));
    Controle<QAction>(texto, "sair")->trigger();
    QCOMPARE(ui.programas().size(), 1);
    QCOMPARE(ui.programas().first().argumentos, QStringList{QStringLiteral("-system")});
    QTRY_VERIFY(!texto);
}

void TesteModPainel::fecharPelaCaixaNaoIniciaNada()
{
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    QVERIFY(iniciarComo(1));
    // Closing the window directly must record no event, whereas imgSair and the "sair" action each
    // start Norvelta.
    QVERIFY(JanelaPainel()->close());
    QVERIFY(!JanelaPainel());
    QVERIFY(ui.eventos.isEmpty());
}

void TesteModPainel::proporcaoDosBanners()
{
    // The draw's mapping gives exactly 3 : 5 : 2 over the ten values.
    int porValor[3] = {0, 0, 0};
    for (int n = 0; n < 10; ++n)
        ++porValor[BannerDoSorteio(n)];
    QCOMPARE(porValor[0], 3);
    QCOMPARE(porValor[1], 5);
    QCOMPARE(porValor[2], 2);

    // The draw itself: 0 to 9, each about a tenth. The bound is many standard
    // deviations wide (sd ~ 42 for 2000 expected), so it cannot fail by chance.
    int contagem[10] = {};
    for (int i = 0; i < 20000; ++i) {
        const int n = SortearBanner();
        // A failed QVERIFY returns at once, so an out-of-range n never indexes contagem.
        QVERIFY(n >= 0 && n <= 9);
        ++contagem[n];
    }
    for (int c : contagem)
        QVERIFY2(c > 1600 && c < 2400, qPrintable(QString::number(c)));

    // Over many loads of the window: every banner appears, near its share (7 sd).
    InstalacaoEmUso inst;
    InterfaceRoteirizada ui;
    // The window is built directly here, without IniciarPainel, so the test sets the session's
    // user itself.
    SessaoPrograma().idUsuario = 1;
    const int cargas = 300;
    int vistos[3] = {0, 0, 0};
    const char* nomes[3] = {"imgBannerFabricante", "imgBannerLoja", "imgBannerPortal"};
    for (int i = 0; i < cargas; ++i) {
        frmPainel2 janela(SessaoPrograma());
        int visiveis = 0;
        // The window is never shown, so isVisible() would be false for every label; isVisibleTo
        // tells whether the label would appear along with its window.
        for (int b = 0; b < 3; ++b)
            if (Controle<QLabel>(&janela, QString::fromLatin1(nomes[b]))->isVisibleTo(&janela)) {
                ++vistos[b];
                ++visiveis;
            }
        QCOMPARE(visiveis, 1);
    }
    const double partes[3] = {0.3, 0.5, 0.2};
    for (int b = 0; b < 3; ++b) {
        const double esperado = cargas * partes[b];
        // Binomial standard deviation. For the first banner 90 are expected and the deviation is
        // about 7.9, so 35 to 145 pass; for the third, 60 and 6.9 allow 12 to 108. Zero is outside
        // all three ranges, so a banner that never appears fails.
        const double desvio = std::sqrt(cargas * partes[b] * (1 - partes[b]));
        QVERIFY2(
            std::abs(vistos[b] - esperado) < 7 * desvio,
            qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(nomes[b])).arg(vistos[b])));
    }
}

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TesteModPainel)
#include "test_modPainel.moc"
