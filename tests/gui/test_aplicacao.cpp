// A failure in a slot is shown as the message of its kind and the program goes on; what
// still reaches the event loop is shown by the application object.

#include "SuporteJanelas.h"

#include "modAplicacao.h"
#include "modDados.h"
#include "modErros.h"
#include "modSistema.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <stdexcept>

namespace
{

using Lancar = std::function<void()>;

// A window whose member slot throws what the test hands it.
class JanelaQueFalha : public QWidget
{
    Q_OBJECT
public:
    // May be empty, in which case executar only counts the call.
    Lancar lancar;
    int chamadas = 0;
    // -1 means that nothing was chosen yet, since list indexes start at 0.
    int ultimoIndice = -1;
    void executar()
    {
        // Counted before the throw, so that a call that fails is counted too.
        ++chamadas;
        if (lancar)
            lancar();
    }
    void escolher(int indice)
    {
        // Stored first because executar may throw, and the test still wants to see which index
        // arrived.
        ultimoIndice = indice;
        executar();
    }
};

// An object whose own event handler throws, reached by nothing but the event loop.
class ObjetoQueFalha : public QObject
{
public:
    bool event(QEvent* evento) override
    {
        // Only the User event throws; the others keep their normal handling, so the object can
        // live in the event loop.
        if (evento->type() == QEvent::User)
            throw ErroBanco(TipoErroBanco::Geral, QStringLiteral("Falha no evento."));
        return QObject::event(evento);
    }
};

} // namespace

// Lets the test table hold a Lancar in a column. The macro works only at global scope, which is
// why it stands outside the namespace.
Q_DECLARE_METATYPE(Lancar)

class TesteAplicacao : public QObject
{
    Q_OBJECT
private slots:
    void excecaoNoSlotViraMensagem_data();
    void excecaoNoSlotViraMensagem();
    void slotMembroEArgumentos();
    void temporizador();
    void executarProtegidoDizSeFalhou();
    void excecaoForaDosSlots();
};

// Each row fills one of the two text columns and leaves the other empty. The lambdas are only
// stored here; they run inside the click of the test below.
void TesteAplicacao::excecaoNoSlotViraMensagem_data()
{
    QTest::addColumn<Lancar>("lancar");
    QTest::addColumn<QString>("esperado"); // the whole message; empty: see `contem`
    QTest::addColumn<QString>("contem");

    // A real failed query. Part of its message comes from the database library, so only the table
    // name is looked for.
    QTest::newRow("banco de verdade") << Lancar([] {
        AbrirRegistros(QStringLiteral("Select * from TabelaQueNaoExiste"), BancoSistema);
    }) << QString() << QStringLiteral("TabelaQueNaoExiste");
    QTest::newRow("banco ocupado")
        << Lancar([] { throw ErroBanco(TipoErroBanco::Ocupado, TextoBancoOcupado); })
        << TextoBancoOcupado << QString();
    // The technical detail, when there is one, goes on a second line after a "\r\n".
    QTest::newRow("banco com detalhe") << Lancar([] {
        throw ErroBanco(TipoErroBanco::DiscoCheio, QStringLiteral("Disco cheio."),
                        QStringLiteral("database or disk is full"));
    }) << QStringLiteral("Disco cheio.\r\nDetalhe técnico: database or disk is full")
                                       << QString();
    QTest::newRow("configuração") << Lancar([] {
        throw ErroConfiguracao(QStringLiteral("Falta a chave \"Servidor\"."));
    }) << QStringLiteral("Falta a chave \"Servidor\".")
                                  << QString();
    QTest::newRow("relatório") << Lancar([] {
        throw ErroRelatorio(QStringLiteral("Relatório sem páginas."));
    }) << QStringLiteral("Relatório sem páginas.")
                               << QString();
    // Any std::exception outside the program's own kinds gets the "Erro inesperado" heading
    // followed by its what() text.
    QTest::newRow("inesperado da biblioteca")
        << Lancar([] { throw std::out_of_range("vector::at"); })
        << QStringLiteral("Erro inesperado:\r\nvector::at") << QString();
    // A thrown int carries no text to show, so the message ends at the heading.
    QTest::newRow("inesperado sem texto")
        << Lancar([] { throw 42; }) << QStringLiteral("Erro inesperado.") << QString();
}

void TesteAplicacao::excecaoNoSlotViraMensagem()
{
    QFETCH(Lancar, lancar);
    QFETCH(QString, esperado);
    QFETCH(QString, contem);

    // Comes before the click because the first row queries BancoSistema.
    InstalacaoTeste inst;
    InterfaceRoteirizadaComPonteiro ui;
    QPushButton botao;
    int cliques = 0;
    // An exception must not travel through Qt's signal code, so the wrapper has to catch it before
    // the slot returns to the button.
    connect(&botao, &QPushButton::clicked, this, protegido([&] {
        ++cliques;
        // The hourglass a body leaves on when it throws is given back.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // A local object, destroyed while the exception unwinds and thus before any handler runs.
        // The override cursor set above it has no such owner, and nothing in this body takes it
        // back.
        Ocupado ampulheta;
        lancar();
    }));
    botao.show();
    QTest::mouseClick(&botao, Qt::LeftButton);
    QCOMPARE(cliques, 1);
    QCOMPARE(ui.eventos.size(), 1);
    QCOMPARE(ui.eventos[0].tipo, EventoInterface::Mensagem);
    QCOMPARE(ui.eventos[0].icone, Icone::Erro);
    if (!esperado.isEmpty())
        QCOMPARE(ui.eventos[0].texto, esperado);
    else
        QVERIFY2(ui.eventos[0].texto.contains(contem), qPrintable(ui.eventos[0].texto));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(ui.ocupado, 0);
    // The program goes on: the next click is handled as well.
    QTest::mouseClick(&botao, Qt::LeftButton);
    // Two clicks and two equal messages show that the first failure neither cut the connection nor
    // left state behind that changes the second.
    QCOMPARE(cliques, 2);
    QCOMPARE(ui.eventos.size(), 2);
    QCOMPARE(ui.eventos[1].texto, ui.eventos[0].texto);
}

void TesteAplicacao::slotMembroEArgumentos()
{
    InterfaceRoteirizadaComPonteiro ui;
    JanelaQueFalha janela;
    QPushButton botao(&janela);
    QComboBox lista(&janela);
    lista.addItems({QStringLiteral("um"), QStringLiteral("dois")});
    // clicked carries a bool that executar does not take; the wrapper has to drop it.
    connect(&botao, &QPushButton::clicked, &janela, protegido(&janela, &JanelaQueFalha::executar));
    // Here the argument is needed: the index from activated has to pass through the wrapper to
    // escolher.
    connect(&lista, &QComboBox::activated, &janela, protegido(&janela, &JanelaQueFalha::escolher));
    int semArgumentos = 0;
    // A second listener on the same signal, connected after the one that throws. It runs only if
    // that failure was stopped inside its own slot.
    connect(&lista, &QComboBox::activated, &janela, protegido([&] { ++semArgumentos; }));
    janela.lancar = [] { throw ErroBanco(QStringLiteral("Gravação recusada.")); };

    botao.click();
    emit lista.activated(1);
    // One call came from the button and one from the list, by way of escolher. The second listener
    // does not throw, hence two messages and not three.
    QCOMPARE(janela.chamadas, 2);
    QCOMPARE(janela.ultimoIndice, 1);
    QCOMPARE(semArgumentos, 1);
    QCOMPARE(ui.mensagens(), QStringList({QStringLiteral("Gravação recusada."),
                                          QStringLiteral("Gravação recusada.")}));

    // Without a failure, nothing is shown.
    janela.lancar = nullptr;
    botao.click();
    QCOMPARE(janela.chamadas, 3);
    // Still the two messages from before; the third call went through without adding one.
    QCOMPARE(ui.eventos.size(), 2);
}

void TesteAplicacao::temporizador()
{
    InterfaceRoteirizadaComPonteiro ui;
    bool depois = false;
    // A timer's slot is called from the event loop, with no code of the test around it that could
    // catch the exception.
    QTimer::singleShot(0, this, protegido([] {
                           throw ErroBanco(TipoErroBanco::SemServidor,
                                           QStringLiteral("Servidor inacessível."));
                       }));
    // Due 5 ms after the failing one, so once depois is true the first timer has had its turn and
    // its message can be checked.
    QTimer::singleShot(5, this, [&] { depois = true; });
    QTRY_VERIFY(depois);
    QCOMPARE(ui.mensagens(), QStringList{QStringLiteral("Servidor inacessível.")});
}

void TesteAplicacao::executarProtegidoDizSeFalhou()
{
    InterfaceRoteirizadaComPonteiro ui;
    int passos = 0;
    // True means that the body ran to its end. The second call returns false and shows the message
    // too, so a caller only has to stop.
    QVERIFY(ExecutarProtegido([&] { ++passos; }));
    QVERIFY(!ExecutarProtegido([&] {
        ++passos;
        throw std::runtime_error("falhou");
    }));
    // Both bodies ran exactly once: a failure does not make it try again.
    QCOMPARE(passos, 2);
    QCOMPARE(ui.mensagens(), QStringList{QStringLiteral("Erro inesperado:\r\nfalhou")});
}

void TesteAplicacao::excecaoForaDosSlots()
{
    // The last resort: an event handler that guards nothing.
    InterfaceRoteirizadaComPonteiro ui;
    ObjetoQueFalha objeto;
    QEvent evento(QEvent::User);
    // sendEvent delivers through the application object's notify, which catches the exception and
    // reports the event as not handled. The event can live on the stack because sendEvent, unlike
    // postEvent, does not take ownership.
    QVERIFY(!QCoreApplication::sendEvent(&objeto, &evento));
    QCOMPARE(ui.mensagens(), QStringList{QStringLiteral("Falha no evento.")});
}

int main(int argc, char** argv)
{
    // The application class itself is under test, which is why this file has its own main: with a
    // plain QApplication the last test's exception would leave sendEvent.
    AplicacaoNorvelta app(argc, argv);
    TesteAplicacao t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_aplicacao.moc"
