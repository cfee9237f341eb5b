#pragma once
// The grid shared by the query and security windows: bold heading row, whole-row
// selection, numeric-aware sort by a heading click, pointing hand over the headings.

#include <QTableWidget>

class GradeNorvelta : public QTableWidget
{
    Q_OBJECT
public:
    explicit GradeNorvelta(QWidget* parent = nullptr);
    // Item whose sort compares numbers by value when both texts are numbers.
    static QTableWidgetItem* Item(const QString& texto);
};
