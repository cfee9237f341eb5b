#include "GradeNorvelta.h"

#include "modTexto.h"

#include <QHeaderView>
#include <QLocale>
#include <QStyleOptionHeader>

namespace
{

// Numbers as the users write them: "12", "007", "-3", "1,75" or "1.75".
bool numero(const QString& texto, double& valor)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    valor = QLocale::system().toDouble(t, &ok);
    if (!ok)
        valor = QLocale::c().toDouble(t, &ok);
    return ok;
}

class ItemGrade : public QTableWidgetItem
{
public:
    explicit ItemGrade(const QString& texto) : QTableWidgetItem(texto) {}
    QTableWidgetItem* clone() const override { return new ItemGrade(*this); }
    bool operator<(const QTableWidgetItem& outro) const override
    {
        return GradeNorvelta::Menor(text(), outro.text());
    }
};

// Headings without the sort arrow: the columns have the widths their windows give
// them, and an arrow would take its room from the heading text ("ód" for "Cód.").
class CabecalhoGrade : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* opcao, int secao) const override
    {
        QHeaderView::initStyleOptionForIndex(opcao, secao);
        opcao->sortIndicator = QStyleOptionHeader::None;
    }
};

// The look and the heading behaviour both grids share.
void prepararGrade(QTableView* grade)
{
    grade->setHorizontalHeader(new CabecalhoGrade(Qt::Horizontal, grade));
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->verticalHeader()->hide();

    QHeaderView* cabecalho = grade->horizontalHeader();
    QFont negrito = cabecalho->font();
    negrito.setBold(true);
    cabecalho->setFont(negrito);
    // The pointing hand marks the headings as clickable.
    cabecalho->setCursor(Qt::PointingHandCursor);
    cabecalho->setSectionsClickable(true);
    grade->setSortingEnabled(true);
    cabecalho->setSortIndicator(-1, Qt::AscendingOrder);
    // After a sort the selection spans the whole current row.
    QObject::connect(cabecalho, &QHeaderView::sectionClicked, grade, [grade] {
        const int linha = grade->currentIndex().row();
        if (grade->isSortingEnabled() && linha >= 0)
            grade->selectRow(linha);
    });
}

// A heading click flips the order of Qt's header; these grids always sort ascending.
// Mended after the sort, since the header's listeners may run in any order.
void manterAscendente(QTableView* grade, QAbstractItemModel* modelo)
{
    if (!modelo)
        return;
    QObject::connect(modelo, &QAbstractItemModel::layoutChanged, grade, [grade] {
        QHeaderView* cabecalho = grade->horizontalHeader();
        if (grade->isSortingEnabled() && cabecalho->sortIndicatorSection() >= 0 &&
            cabecalho->sortIndicatorOrder() != Qt::AscendingOrder)
            cabecalho->setSortIndicator(cabecalho->sortIndicatorSection(), Qt::AscendingOrder);
    });
}

} // namespace

GradeNorvelta::GradeNorvelta(QWidget* parent) : QTableWidget(parent)
{
    prepararGrade(this);
    manterAscendente(this, model());
}

QTableWidgetItem* GradeNorvelta::Item(const QString& texto)
{
    return new ItemGrade(texto);
}

bool GradeNorvelta::Menor(const QString& a, const QString& b)
{
    double va = 0;
    double vb = 0;
    const bool na = numero(a, va);
    const bool nb = numero(b, vb);
    if (na && nb)
        return va < vb;
    if (na != nb)
        return na;
    const QString fa = DobrarTexto(a);
    const QString fb = DobrarTexto(b);
    if (fa != fb)
        return fa < fb;
    return a < b;
}

GradeRegistros::GradeRegistros(QWidget* parent) : QTableView(parent)
{
    prepararGrade(this);
}

void GradeRegistros::setModel(QAbstractItemModel* modelo)
{
    if (model())
        disconnect(model(), &QAbstractItemModel::layoutChanged, this, nullptr);
    QTableView::setModel(modelo);
    manterAscendente(this, modelo);
}
