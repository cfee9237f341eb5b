/*
 * Declares a QDialog that exposes its text box and button as plain pointers, so outside code can
 * read or drive them.
 */
#pragma once
// The database-location dialog.

#include <QDialog>

class QLineEdit;
class QPushButton;

class frmDataBase : public QDialog
{
    Q_OBJECT
public:
    explicit frmDataBase(QWidget* parent = nullptr);

    QLineEdit* txtBanco() const { return m_txtBanco; }
    QPushButton* cmdConexao() const { return m_cmdConexao; }

public slots:
    void cmdConexao_Click();

private:
    QLineEdit* m_txtBanco;
    QPushButton* m_cmdConexao;
};
