// The shared grid: ascending numeric-aware sort by a heading click, whole rows.
#include "GradeNorvelta.h"

#include <QApplication>
#include <QHeaderView>
#include <QtTest>

namespace
{

// Every entry of linhas must hold at least two strings, as both columns are read by index. The
// grid ends with no sort column, so the rows keep the given order until a heading is clicked.
void Preencher(GradeNorvelta& g, const QList<QStringList>& linhas)
{
    // Kept so that a grid whose sorting was off, as in semOrdenacao, gets it back off rather than
    // on.
    const bool ordenava = g.isSortingEnabled();
    // With sorting on, writing a cell of the sort column can move its row at once, and the next
    // setItem for r would then land in another record.
    g.setSortingEnabled(false);
    g.clear();
    g.setColumnCount(2);
    g.setRowCount(int(linhas.size()));
    for (int r = 0; r < linhas.size(); ++r)
        for (int c = 0; c < 2; ++c)
            g.setItem(r, c, GradeNorvelta::Item(linhas[r][c]));
    // Turning sorting on sorts at once by the section the indicator names. Section -1 clears an
    // earlier click, so a refill is not reordered by it.
    g.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    g.setSortingEnabled(ordenava);
}

QStringList Coluna(const GradeNorvelta& g, int c)
{
    QStringList r;
    for (int i = 0; i < g.rowCount(); ++i)
        r << g.item(i, c)->text();
    return r;
}

// The click goes to the header's viewport, which is the widget that receives the mouse, at 4
// pixels inside the section and half its height. The grid must already be shown, or the section
// has no settled position.
void ClicarCabecalho(GradeNorvelta& g, int coluna)
{
    QHeaderView* h = g.horizontalHeader();
    const QPoint p(h->sectionViewportPosition(coluna) + 4, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

} // namespace

class TesteGrade : public QObject
{
    Q_OBJECT
private slots:
    void ordenarPorCabecalho_data();
    void ordenarPorCabecalho();
    void sempreAscendente();
    void semOrdenacao();
    void aparencia();
    void cabecalhoSemSeta();
};

void TesteGrade::ordenarPorCabecalho_data()
{
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QStringList>("ordenados");
    // "007" counts as 7 and so falls between -3 and 9. Compared as text, "10" and "100" would come
    // before "9".
    QTest::newRow("numeros por valor")
        << QStringList{"10", "9", "100", "007", "-3"} << QStringList{"-3", "007", "9", "10", "100"};
    // The comma is read as the decimal sign only under the locale that main sets before anything
    // else.
    QTest::newRow("decimais do sistema")
        << QStringList{"10", "1,75", "2,5"} << QStringList{"1,75", "2,5", "10"};
    // With case and accent set aside, "éden" and "Élcio" both start with e, and d before l
    // decides. By character code both would follow "Zeca".
    QTest::newRow("textos sem caixa e acento")
        << QStringList{"Zeca", "éden", "bruno", "Ana", "Élcio"}
        << QStringList{"Ana", "bruno", "éden", "Élcio", "Zeca"};
    // The day decides here: 01/01/2010 comes first although 1999 is the older year.
    QTest::newRow("datas como texto") << QStringList{"25/12/2005", "01/01/2010", "15/06/1999"}
                                      << QStringList{"01/01/2010", "15/06/1999", "25/12/2005"};
    // An empty cell counts as text, so it follows 10 and precedes "a".
    QTest::newRow("numeros antes de textos")
        << QStringList{"b", "2", "", "a", "10"} << QStringList{"2", "10", "", "a", "b"};
}

void TesteGrade::ordenarPorCabecalho()
{
    QFETCH(QStringList, valores);
    QFETCH(QStringList, ordenados);
    GradeNorvelta g;
    QList<QStringList> linhas;
    // The second column repeats the value behind "id-", so a row whose cells were torn apart by
    // the sort shows up as a mismatch.
    for (const QString& v : valores)
        linhas << QStringList{v, QStringLiteral("id-") + v};
    Preencher(g, linhas);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // Row 1 is made current before the sort so that it has to travel: in the first data row it
    // holds "9", which ends at index 2.
    g.setCurrentCell(1, 1);
    const QString idAtual = g.item(1, 1)->text();
    ClicarCabecalho(g, 0);
    QCOMPARE(Coluna(g, 0), ordenados);
    // Whole rows move.
    for (int r = 0; r < g.rowCount(); ++r)
        QCOMPARE(g.item(r, 1)->text(), QStringLiteral("id-") + g.item(r, 0)->text());
    // The current row keeps its record and is selected over its full width.
    QCOMPARE(g.item(g.currentRow(), 1)->text(), idAtual);
    // selectedRows lists only rows selected in every column, so a single selected cell would give
    // 0 here.
    QCOMPARE(g.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(g.selectionModel()->selectedRows().first().row(), g.currentRow());
}

void TesteGrade::sempreAscendente()
{
    GradeNorvelta g;
    Preencher(g, {{"3", "c"}, {"1", "a"}, {"2", "b"}});
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    const QStringList asc{"1", "2", "3"};
    // Qt's usual header flips to descending on the second click; three clicks in a row show that
    // the order stays ascending.
    for (int vez = 0; vez < 3; ++vez) {
        ClicarCabecalho(g, 0);
        QCOMPARE(Coluna(g, 0), asc);
    }
    ClicarCabecalho(g, 1);
    QCOMPARE(Coluna(g, 1), (QStringList{"a", "b", "c"}));
    // Windows switch sorting off while they fill the grid and back on afterwards.
    Preencher(g, {{"3", "c"}, {"1", "a"}, {"2", "b"}});
    // The refill must show the rows as given, although column 1 was the sorted one just before.
    QCOMPARE(Coluna(g, 0), (QStringList{"3", "1", "2"}));
    for (int vez = 0; vez < 3; ++vez) {
        ClicarCabecalho(g, 0);
        QCOMPARE(Coluna(g, 0), asc);
        QCOMPARE(g.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    }
}

// Sorting is switched off before the fill, and Preencher restores that state, so the click must
// leave 3, 1, 2 as they were.
void TesteGrade::semOrdenacao()
{
    GradeNorvelta g;
    g.setSortingEnabled(false);
    Preencher(g, {{"3", "c"}, {"1", "a"}, {"2", "b"}});
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    ClicarCabecalho(g, 0);
    QCOMPARE(Coluna(g, 0), (QStringList{"3", "1", "2"}));
}

void TesteGrade::aparencia()
{
    GradeNorvelta g;
    QVERIFY(g.horizontalHeader()->font().bold());
    QCOMPARE(g.horizontalHeader()->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(g.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(g.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!g.verticalHeader()->isVisible() || g.verticalHeader()->isHidden());
}

void TesteGrade::cabecalhoSemSeta()
{
    // A narrow heading, as "Cód." in its 500-twip column: sorting by it must leave
    // its text where it was, with nothing drawn over it.
    GradeNorvelta g;
    Preencher(g, {{"2", "b"}, {"1", "a"}});
    g.setHorizontalHeaderLabels({QStringLiteral("Cód."), QStringLiteral(" Nome")});
    // 500 twips at 15 to the pixel give 33.3, hence 33.
    g.setColumnWidth(0, 33);
    g.setColumnWidth(1, 120);
    g.resize(200, 120);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QHeaderView* h = g.horizontalHeader();
    auto secao = [h](int c) {
        return h->grab(QRect(h->sectionViewportPosition(c), 0, h->sectionSize(c), h->height()))
            .toImage();
    };
    // Taken once the window is exposed, so that both images come from the same layout and only the
    // sort lies between them. The order is checked before the second image, which proves that the
    // click did sort.
    const QImage antes = secao(0);
    ClicarCabecalho(g, 0);
    QCOMPARE(Coluna(g, 0), (QStringList{"1", "2"}));
    QCOMPARE(secao(0), antes);
}

int main(int argc, char** argv)
{
    // Decimal numbers are written the Brazilian way.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    // The environment has to be set before this point, because the application takes its locale
    // from it on start-up.
    QApplication app(argc, argv);
    TesteGrade t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_grade_norvelta.moc"
