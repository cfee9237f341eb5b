#pragma once
// The database-location dialog.

#include <QDialog>

class QLineEdit;
class QPushButton;
class Sessao;

class frmDataBase : public QDialog
{
    Q_OBJECT
public:
    // A tested directory becomes the session's and the user's setting; a failed test
    // leaves the session on the directory of the setting.
    explicit frmDataBase(Sessao& sessao, QWidget* parent = nullptr);

    QLineEdit* txtBanco() const { return m_txtBanco; }
    QPushButton* cmdConexao() const { return m_cmdConexao; }

public slots:
    void cmdConexao_Click();

private:
    Sessao& m_sessao;
    QLineEdit* m_txtBanco;
    QPushButton* m_cmdConexao;
};
