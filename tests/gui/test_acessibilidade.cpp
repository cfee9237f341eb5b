// The report preview from the keyboard and for a screen reader: it takes the focus when
// it opens, its page has a name, printing and "Salvar PDF" are reached by Tab and by
// Ctrl+P / Ctrl+S, the text of the page in view is read; and the contrast rule that the windows'
// colours are held to.

#include "ArvoreAcessivel.h"
#include "SuporteJanelas.h"

#include "Acessibilidade.h"
#include "relatorio/DesenhoRelatorio.h"
#include "relatorio/VisualizacaoRelatorio.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

namespace
{

// Makes a one-column report of numbered names, from "Nome 0" up, so that a test can tell from the
// text alone which page it is reading. The tests ask for 40 records when they need several pages
// and for 3 when the number of pages does not matter.
std::shared_ptr<Relatorio> listagem(int registros)
{
    auto r = std::make_shared<Relatorio>();
    r->titulo = QStringLiteral("Listagem de Clientes");
    r->largura = 10000;
    r->fonteSubstituta = QStringLiteral("DejaVu Sans");
    // The height of one record's band decides how many pages come out: 40 bands of 3000 stack up
    // to 120000 units. A much lower band could put all the names on one page and break the tests
    // that turn to the last one.
    r->detalhe.altura = 3000;
    // The field finds its value by column name, so "strNome" here and in the RecordSet below have
    // to stay the same.
    r->detalhe.itens << ItemRelatorio::Campo(QStringLiteral("nome"), QStringLiteral("strNome"), 200,
                                             100, 4000, 225);
    QVector<QVector<QVariant>> linhas;
    for (int i = 0; i < registros; ++i)
        linhas.append({QStringLiteral("Nome %1").arg(i)});
    r->DefinirDados(RecordSet({QStringLiteral("strNome")}, linhas));
    return r;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row.
class TesteAcessibilidade : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and each row, also when a failed check returned early. The viewers are
    // made with new and no test deletes them, so windows left open are dealt with here, before the
    // next test looks at the focus.
    void cleanup() { FecharJanelas(); }

    void contraste_data();
    void contraste();
    void visualizacaoTomaOFocoEDizAPagina();
    void mnemonicos_data();
    void mnemonicos();
    void mnemonicosLongeDosMenus();
    void textoDaPagina_data();
    void textoDaPagina();
    void visualizacaoLeOTextoDaPagina();
    void visualizacaoPeloTeclado_data();
    void visualizacaoPeloTeclado();
};

void TesteAcessibilidade::contraste_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("razao");
    // The ratio is (lighter + 0.05) / (darker + 0.05) on luminances from 0 to 1, so the ends of
    // the scale are 1.05 / 0.05 = 21 and, for equal colours, 1.
    QTest::newRow("preto e branco") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("iguais") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
    // The grey of the reference tables, just at the bar of 4.5.
    QTest::newRow("cinza no branco") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    // The pale yellow has a luminance near 0.966, which gives 1.05 / 1.016, about 1.034: within
    // the 0.01 that the check allows around 1.04.
    QTest::newRow("branco no amarelo") << QColor(Qt::white) << QColor(0xFF, 0xFF, 0xC0) << 1.04;
}

void TesteAcessibilidade::contraste()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, razao);
    QVERIFY(qAbs(RazaoContraste(a, b) - razao) < 0.01);
    // The order of the two colours must not matter: the function itself has to find which one is
    // lighter.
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
    // The focus starts in a box of the owner window, so finding it on the page later proves that
    // opening the preview moved it.
    caixa->setFocus();
    auto* v = new VisualizacaoRelatorio(listagem(40), &dono);
    v->Mostrar();
    // The focus arrives through the event loop, hence the retrying check. The cast gives both
    // sides the one type that the comparison needs.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v->Vista()));
    const int paginas = v->Paginas();
    // With a single page, going to the last one would change nothing and the second name check
    // would prove nothing.
    QVERIFY(paginas > 1);
    // This asks the accessibility interface, the way a screen reader does; the check after the
    // page change reads the widget's own property.
    QCOMPARE(QAccessible::queryAccessibleInterface(v->Vista())->text(QAccessible::Name),
             QStringLiteral("Página 1 de %1, Listagem de Clientes").arg(paginas));
    // IrPara counts pages from zero and the spoken name from one, so paginas - 1 has to be read as
    // "Página N de N". Both %1 marks below are filled by the one arg call.
    v->Vista()->IrPara(paginas - 1);
    QTRY_COMPARE(v->Vista()->accessibleName(),
                 QStringLiteral("Página %1 de %1, Listagem de Clientes").arg(paginas));
    NENHUM(ControlesSemNome(v));
}

void TesteAcessibilidade::mnemonicos_data()
{
    QTest::addColumn<QStringList>("rotulos");
    QTest::addColumn<QString>("tomadas"); // by the window's button and the caller
    QTest::addColumn<QStringList>("depois");
    QTest::newRow("primeira letra") << QStringList{"Nome:"} << "" << QStringList{"&Nome:"};
    // Both words starting with D are ruled out, and the start of a later word is preferred to a
    // letter inside the first: "n" of "nascimento" wins over "a" of "Data".
    QTest::newRow("inicio de palavra antes")
        << QStringList{"Data de nascimento"} << "D" << QStringList{"Data de &nascimento"};
    // The only word start is taken, so the search goes on inside the word and stops at "o".
    QTest::newRow("qualquer letra por fim") << QStringList{"Nome"} << "N" << QStringList{"N&ome"};
    // C is taken and "ó" is passed over, which leaves "d". "Éó" has nothing but accented letters
    // and stays unmarked.
    QTest::newRow("acentos nao servem")
        << QStringList{"Código", "Éó"} << "C" << QStringList{"Có&digo", "Éó"};
    // Labels are served in order and each choice is taken for those after it: Cidade gets C, CEP
    // falls to E, and Cnpj, whose C is gone, to N.
    QTest::newRow("um depois do outro")
        << QStringList{"Cidade", "CEP", "Cnpj"} << "" << QStringList{"&Cidade", "C&EP", "C&npj"};
    // A doubled ampersand is how a label shows a plain "&", so it neither counts as a mnemonic nor
    // gets disturbed. With T taken, the next word start is C.
    QTest::newRow("e comercial") << QStringList{"Tipo && Classe"} << "T"
                                 << QStringList{"Tipo && &Classe"};
    // An existing mark is kept and its letter counts as taken, so "Segredo" cannot have S and gets
    // E.
    QTest::newRow("o que ja tem fica")
        << QStringList{"&Senha", "Segredo"} << "" << QStringList{"&Senha", "S&egredo"};
    // A belongs to the button and B to the caller. The label goes without a mnemonic rather than
    // share one.
    QTest::newRow("sem letra livre") << QStringList{"Ab"} << "AB" << QStringList{"Ab"};
}

void TesteAcessibilidade::mnemonicos()
{
    QFETCH(QStringList, rotulos);
    QFETCH(QString, tomadas);
    QFETCH(QStringList, depois);
    QWidget janela;
    auto* layout = new QVBoxLayout(&janela);
    // The first letter of tomadas becomes the button's mnemonic and the rest goes to
    // DarMnemonicos: "AB" gives a button "&Aok" and the reserved letter "B". When tomadas is empty
    // the button stays out of the window, so its letter is not taken.
    auto* botao = new QPushButton(QStringLiteral("&") + tomadas.left(1) + QStringLiteral("ok"));
    if (!tomadas.isEmpty())
        layout->addWidget(botao);
    QList<QLabel*> lista;
    for (const QString& r : std::as_const(rotulos)) {
        auto* rotulo = new QLabel(r);
        auto* campo = new QLineEdit;
        // The buddy is the field that a label's mnemonic jumps to. It has to be set before
        // DarMnemonicos runs, since a label without one is left alone.
        rotulo->setBuddy(campo);
        layout->addWidget(rotulo);
        layout->addWidget(campo);
        lista << rotulo;
    }
    // Neither a label without a field nor one whose field takes no focus gets one.
    auto* solto = new QLabel(QStringLiteral("Zebra"));
    auto* fixo = new QLabel(QStringLiteral("Kilo"));
    auto* semFoco = new QLineEdit;
    semFoco->setFocusPolicy(Qt::NoFocus);
    fixo->setBuddy(semFoco);
    layout->addWidget(solto);
    layout->addWidget(fixo);
    layout->addWidget(semFoco);
    // Called once all the widgets are in the layout, so that the button's letter and the labels
    // can be found among the window's children.
    DarMnemonicos(&janela, tomadas.mid(1));
    janela.show();
    QVERIFY(Ativar(&janela));
    QStringList textos;
    for (QLabel* r : std::as_const(lista))
        textos << r->text();
    QCOMPARE(textos, depois);
    QCOMPARE(solto->text(), QStringLiteral("Zebra"));
    QCOMPARE(fixo->text(), QStringLiteral("Kilo"));
    NENHUM(ProblemasMnemonicos(&janela));
}

void TesteAcessibilidade::mnemonicosLongeDosMenus()
{
    // A window put inside a main window after the call keeps off the menu's letter.
    QMainWindow principal;
    principal.menuBar()->addMenu(QStringLiteral("&Arquivo"));
    auto* janela = new QWidget;
    auto* layout = new QVBoxLayout(janela);
    // The label begins with the menu's letter, so a choice that ignored the menu would give
    // "&Arquivo:" and clash with it.
    auto* rotulo = new QLabel(QStringLiteral("Arquivo:"));
    auto* campo = new QLineEdit;
    rotulo->setBuddy(campo);
    layout->addWidget(rotulo);
    layout->addWidget(campo);
    // At this moment the widget has no main window and no menu is in reach. The expected
    // "A&rquivo:" therefore depends on what happens after setCentralWidget, not on this call
    // alone.
    DarMnemonicos(janela);
    principal.setCentralWidget(janela);
    principal.show();
    QVERIFY(Ativar(&principal));
    QCOMPARE(rotulo->text(), QStringLiteral("A&rquivo:"));
    NENHUM(ProblemasMnemonicos(janela));
}

// Items as placed: "texto@esquerda,topo,largura,altura", "-" for a rule.
void TesteAcessibilidade::textoDaPagina_data()
{
    QTest::addColumn<QStringList>("itens");
    QTest::addColumn<QString>("lido");
    // The items are given right to left. They share the top 100, so the left edge decides: 100
    // comes before 5000, and a space joins them.
    QTest::newRow("linha da esquerda para a direita")
        << QStringList{"Cidade@5000,100,2000,200", "Nome@100,100,4000,200"} << "Nome Cidade";
    QTest::newRow("de cima para baixo")
        << QStringList{"Rodapé@100,9000,2000,200", "Título@100,100,4000,400"}
        << QString::fromUtf8("Título\nRodapé");
    // A taller item beside the first keeps the row; one whose middle is below it does not.
    QTest::newRow("meio ao lado do primeiro")
        << QStringList{"A@100,100,1000,200", "B@2000,150,1000,200", "C@4000,250,1000,200"}
        << "A B\nC";
    // A reaches from 100 to 300. The middle of B is 200 + 100 = 300, still on that edge, so B
    // stays in the row; the middle of C is 301, so C starts a new one.
    QTest::newRow("o limite exato da linha")
        << QStringList{"A@100,100,1000,200", "B@2000,200,1000,200", "C@4000,201,1000,200"}
        << "A B\nC";
    // The rule, the empty text and the text of blanks leave no trace, neither a blank line above
    // "Nome" nor spaces beside it.
    QTest::newRow("fios e vazios ficam de fora")
        << QStringList{"-@100,50,9000,20", "@100,100,1000,200", "  @2000,100,1000,200",
                       "Nome@100,400,1000,200"}
        << "Nome";
    // Both "\r\n" and a lone "\r" inside one item are read as a single "\n".
    QTest::newRow("quebras do texto")
        << QStringList{"Rua A\r\nSala 4\rBloco B@100,100,4000,600"} << "Rua A\nSala 4\nBloco B";
    QTest::newRow("pagina vazia") << QStringList{} << "";
}

void TesteAcessibilidade::textoDaPagina()
{
    QFETCH(QStringList, itens);
    QFETCH(QString, lido);
    // Kept apart so the pointers of the placed items stay valid.
    QList<ItemRelatorio> modelos;
    // Each placed item keeps a pointer into this list. Without the reserve, an append that grew
    // the list would move its elements and leave the earlier pointers dangling.
    modelos.reserve(itens.size());
    PaginaRelatorio pagina;
    for (const QString& i : std::as_const(itens)) {
        // The last "@" is the divider, so the text itself may contain one: "Nome@100,400,1000,200"
        // splits into "Nome" and four numbers.
        const qsizetype arroba = i.lastIndexOf(u'@');
        const QString texto = i.left(arroba);
        const QStringList n = i.mid(arroba + 1).split(u',');
        const QRect r(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
        modelos.append(
            texto == QLatin1String("-")
                ? ItemRelatorio::Linha(QStringLiteral("fio"), r.x(), r.y(), r.width(), r.height())
                : ItemRelatorio::Rotulo(QStringLiteral("r"), texto, r.x(), r.y(), r.width(),
                                        r.height()));
        ItemColocado c;
        c.item = &modelos.last();
        c.retangulo = r;
        // The "-" is only this table's mark for a rule, so it must not reach the page as text.
        c.texto = texto == QLatin1String("-") ? QString() : texto;
        pagina.itens.append(c);
    }
    QCOMPARE(TextoDaPagina(pagina), lido);
}

void TesteAcessibilidade::visualizacaoLeOTextoDaPagina()
{
    InterfaceRoteirizada ui;
    auto* v = new VisualizacaoRelatorio(listagem(40));
    v->Mostrar();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    QAccessibleInterface* pagina = QAccessible::queryAccessibleInterface(v->Vista());
    QVERIFY(pagina);
    QCOMPARE(pagina->role(), QAccessible::EditableText);
    QVERIFY(pagina->state().readOnly);
    QVERIFY(pagina->state().focusable);
    // This pointer is used again after the page changes, so the interface has to answer from the
    // page in view and not from a copy taken now.
    QAccessibleTextInterface* texto = pagina->textInterface();
    QVERIFY(texto);
    const QString primeira = texto->text(0, texto->characterCount());
    QVERIFY2(primeira.startsWith(QStringLiteral("Nome 0\nNome 1\n")), qPrintable(primeira));
    // The reader walks it by lines.
    int inicio = -1, fim = -1;
    // A line includes its break: "Nome 0\n" is 7 characters, so fim is 7, the offset where "Nome
    // 1" starts and where the cursor goes next.
    QCOMPARE(texto->textAtOffset(0, QAccessible::LineBoundary, &inicio, &fim),
             QStringLiteral("Nome 0\n"));
    texto->setCursorPosition(fim);
    QCOMPARE(texto->cursorPosition(), 7);

    // Another page: its own text, read from its top.
    const int paginas = v->Paginas();
    v->Vista()->IrPara(paginas - 1);
    // The space after the number keeps page 1 from matching a name such as "Página 10 de".
    QTRY_VERIFY(v->Vista()->accessibleName().startsWith(QStringLiteral("Página %1 ").arg(paginas)));
    const QString ultima = texto->text(0, texto->characterCount());
    QVERIFY2(ultima.endsWith(QStringLiteral("Nome 39")), qPrintable(ultima));
    QVERIFY(!ultima.contains(QStringLiteral("Nome 0\n")));
    // The cursor stood at 7 on the first page; turning the page has to put it back at the start.
    QCOMPARE(texto->cursorPosition(), 0);
    // The drawing and the reading show the same page.
    QCOMPARE(ultima, TextoDaPagina(v->paginacao().paginas.last()));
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
    // Without an active window focusWidget() is null and the Tab presses below would have no
    // target.
    QVERIFY(QTest::qWaitForWindowActive(v));
    QAction* acao = pdf ? v->acaoSalvarPdf() : v->acaoImprimir();
    // Only whether the key reaches the action: what it does has tests of its own.
    QObject::disconnect(acao, &QAction::triggered, nullptr, nullptr);
    // Made after the disconnect, which drops all receivers of the signal and would silence the spy
    // as well.
    QSignalSpy acionada(acao, &QAction::triggered);

    QWidget* botao = v->findChild<QToolBar*>()->widgetForAction(acao);
    QVERIFY(botao);
    bool alcancado = false;
    // Each Tab goes to the widget that has the focus at that moment. The limit of 30 ends the walk
    // when the focus chain never reaches the button.
    for (int i = 0; i < 30 && !alcancado; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        alcancado = QApplication::focusWidget() == botao;
    }
    QVERIFY2(alcancado, "o botão não se alcança com Tab");
    QTest::keyClick(botao, Qt::Key_Space);
    QCOMPARE(acionada.count(), 1);

    // Back to the page, because the shortcut has to work from where the reader is and not only
    // from the toolbar. The count runs on from the Space press, so 2 means that the shortcut fired
    // exactly once.
    v->Vista()->setFocus();
    QTest::keyClick(v->Vista(), pdf ? Qt::Key_S : Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(acionada.count(), 2);
}

NORVELTA_MAIN_PTBR(TesteAcessibilidade)
#include "test_acessibilidade.moc"
