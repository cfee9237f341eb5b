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

    // Numbers by value and before texts; texts without regard to case and accents.
    bool operator<(const QTableWidgetItem& outro) const override
    {
        const QString a = text();
        const QString b = outro.text();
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

} // namespace

GradeNorvelta::GradeNorvelta(QWidget* parent) : QTableWidget(parent)
{
    setHorizontalHeader(new CabecalhoGrade(Qt::Horizontal, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();

    QHeaderView* cabecalho = horizontalHeader();
    QFont negrito = cabecalho->font();
    negrito.setBold(true);
    cabecalho->setFont(negrito);
    // The pointing hand marks the headings as clickable.
    cabecalho->setCursor(Qt::PointingHandCursor);
    cabecalho->setSectionsClickable(true);
    setSortingEnabled(true);
    cabecalho->setSortIndicator(-1, Qt::AscendingOrder);
    // A heading click flips the order of Qt's header; these grids always sort
    // ascending. Mended after the sort, since the header's listeners may run in any order.
    connect(model(), &QAbstractItemModel::layoutChanged, this, [this, cabecalho] {
        if (isSortingEnabled() && cabecalho->sortIndicatorSection() >= 0 &&
            cabecalho->sortIndicatorOrder() != Qt::AscendingOrder)
            cabecalho->setSortIndicator(cabecalho->sortIndicatorSection(), Qt::AscendingOrder);
    });
    // After a sort the selection spans the whole current row.
    connect(cabecalho, &QHeaderView::sectionClicked, this, [this] {
        if (isSortingEnabled() && currentRow() >= 0)
            selectRow(currentRow());
    });
}

QTableWidgetItem* GradeNorvelta::Item(const QString& texto)
{
    return new ItemGrade(texto);
}
