#pragma once

#include <QWidget>

// Customer listing: filters and the listing report.
class frmCliListagem : public QWidget
{
    Q_OBJECT
public:
    explicit frmCliListagem(QWidget* parent = nullptr);
    ~frmCliListagem() override;
};
