// A failure that reaches the event loop is shown and the program goes on.

#include "SuporteJanelas.h"

#include "modAplicacao.h"
#include "modDados.h"
#include "modSistema.h"

#include <QPushButton>
#include <QtTest>

class TesteAplicacao : public QObject
{
    Q_OBJECT
private slots:
    void excecaoNoEventoViraMensagem();
};

void TesteAplicacao::excecaoNoEventoViraMensagem()
{
    InstalacaoTeste inst;
    InterfaceRoteirizadaComPonteiro ui;
    QPushButton botao;
    int cliques = 0;
    connect(&botao, &QPushButton::clicked, this, [&] {
        ++cliques;
        AbrirRegistros(QStringLiteral("Select * from TabelaQueNaoExiste"), BancoSistema);
    });
    botao.show();
    QTest::mouseClick(&botao, Qt::LeftButton);
    QCOMPARE(cliques, 1);
    QCOMPARE(ui.eventos.size(), 1);
    QCOMPARE(ui.eventos[0].icone, Icone::Erro);
    QVERIFY2(ui.eventos[0].texto.contains(QStringLiteral("TabelaQueNaoExiste")),
             qPrintable(ui.eventos[0].texto));
    QVERIFY(!QGuiApplication::overrideCursor()); // the hourglass is gone
    // The program goes on: the next click is handled as well.
    QTest::mouseClick(&botao, Qt::LeftButton);
    QCOMPARE(cliques, 2);
    QCOMPARE(ui.eventos.size(), 2);
}

int main(int argc, char** argv)
{
    AplicacaoNorvelta app(argc, argv);
    TesteAplicacao t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_aplicacao.moc"
