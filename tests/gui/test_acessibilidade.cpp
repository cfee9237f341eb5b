// The report preview from the keyboard and for a screen reader: it takes the focus when
// it opens, its page has a name, printing and "Salvar PDF" are reached by Tab and by
// Ctrl+P / Ctrl+S; and the contrast rule that the windows' colours are held to.

#include "ArvoreAcessivel.h"
#include "SuporteJanelas.h"

#include "Acessibilidade.h"
#include "relatorio/VisualizacaoRelatorio.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

namespace
{

std::shared_ptr<Relatorio> listagem(int registros)
{
    auto r = std::make_shared<Relatorio>();
    r->titulo = QStringLiteral("Listagem de Clientes");
    r->largura = 10000;
    r->fonteSubstituta = QStringLiteral("DejaVu Sans");
    r->detalhe.altura = 3000;
    r->detalhe.itens << ItemRelatorio::Campo(QStringLiteral("nome"), QStringLiteral("strNome"), 200,
                                             100, 4000, 225);
    QVector<QVector<QVariant>> linhas;
    for (int i = 0; i < registros; ++i)
        linhas.append({QStringLiteral("Nome %1").arg(i)});
    r->DefinirDados(RecordSet({QStringLiteral("strNome")}, linhas));
    return r;
}

} // namespace

class TesteAcessibilidade : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { FecharJanelas(); }

    void contraste_data();
    void contraste();
    void visualizacaoTomaOFocoEDizAPagina();
    void visualizacaoPeloTeclado_data();
    void visualizacaoPeloTeclado();
};

void TesteAcessibilidade::contraste_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("razao");
    QTest::newRow("preto e branco") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("iguais") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
    // The grey of the reference tables, just at the bar of 4.5.
    QTest::newRow("cinza no branco") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("branco no amarelo") << QColor(Qt::white) << QColor(0xFF, 0xFF, 0xC0) << 1.04;
}

void TesteAcessibilidade::contraste()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, razao);
    QVERIFY(qAbs(RazaoContraste(a, b) - razao) < 0.01);
    QVERIFY(qAbs(RazaoContraste(b, a) - razao) < 0.01);
    // The text chosen for a background always clears the bar.
    QVERIFY(RazaoContraste(CorTextoSobre(b), b) >= 4.5);
}

void TesteAcessibilidade::visualizacaoTomaOFocoEDizAPagina()
{
    InterfaceRoteirizada ui;
    QWidget dono;
    auto* caixa = new QLineEdit(&dono);
    dono.show();
    Ativar(&dono);
    caixa->setFocus();
    auto* v = new VisualizacaoRelatorio(listagem(40), &dono);
    v->Mostrar();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v->Vista()));
    const int paginas = v->Paginas();
    QVERIFY(paginas > 1);
    QCOMPARE(QAccessible::queryAccessibleInterface(v->Vista())->text(QAccessible::Name),
             QStringLiteral("Página 1 de %1, Listagem de Clientes").arg(paginas));
    v->Vista()->IrPara(paginas - 1);
    QTRY_COMPARE(v->Vista()->accessibleName(),
                 QStringLiteral("Página %1 de %1, Listagem de Clientes").arg(paginas));
    NENHUM(ControlesSemNome(v));
}

void TesteAcessibilidade::visualizacaoPeloTeclado_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::newRow("imprimir") << false;
    QTest::newRow("salvar pdf") << true;
}

void TesteAcessibilidade::visualizacaoPeloTeclado()
{
    QFETCH(bool, pdf);
    InterfaceRoteirizada ui;
    auto* v = new VisualizacaoRelatorio(listagem(3));
    v->Mostrar();
    QVERIFY(QTest::qWaitForWindowActive(v));
    QAction* acao = pdf ? v->acaoSalvarPdf() : v->acaoImprimir();
    // Only whether the key reaches the action: what it does has tests of its own.
    QObject::disconnect(acao, &QAction::triggered, nullptr, nullptr);
    QSignalSpy acionada(acao, &QAction::triggered);

    QWidget* botao = v->findChild<QToolBar*>()->widgetForAction(acao);
    QVERIFY(botao);
    bool alcancado = false;
    for (int i = 0; i < 30 && !alcancado; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        alcancado = QApplication::focusWidget() == botao;
    }
    QVERIFY2(alcancado, "o botão não se alcança com Tab");
    QTest::keyClick(botao, Qt::Key_Space);
    QCOMPARE(acionada.count(), 1);

    v->Vista()->setFocus();
    QTest::keyClick(v->Vista(), pdf ? Qt::Key_S : Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(acionada.count(), 2);
}

NORVELTA_MAIN_PTBR(TesteAcessibilidade)
#include "test_acessibilidade.moc"
