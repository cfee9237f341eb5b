#pragma once

#include <QWidget>

// Address labels: sheet measures, filters and the label report.
class frmCliEtiquetas : public QWidget
{
    Q_OBJECT
public:
    explicit frmCliEtiquetas(QWidget* parent = nullptr);
    ~frmCliEtiquetas() override;
};
