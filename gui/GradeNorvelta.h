#pragma once
// The grids shared by the query and security windows: bold heading row, whole-row
// selection, numeric-aware ascending sort by a heading click, pointing hand over the
// headings. GradeNorvelta holds an item per cell; GradeRegistros shows a model of the
// caller's, for grids filled from a whole result at once.

#include <QTableView>
#include <QTableWidget>

class GradeNorvelta : public QTableWidget
{
    Q_OBJECT
public:
    explicit GradeNorvelta(QWidget* parent = nullptr);
    // Item whose sort compares numbers by value when both texts are numbers.
    static QTableWidgetItem* Item(const QString& texto);
    // The order of that sort: numbers by value and before texts, texts without regard
    // to case and accents.
    static bool Menor(const QString& a, const QString& b);
};

class GradeRegistros : public QTableView
{
    Q_OBJECT
public:
    explicit GradeRegistros(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* modelo) override;
    // Row of the current cell, -1 when there is none.
    int LinhaAtual() const { return currentIndex().row(); }
};
