#pragma once
// The login window: chooses the user, checks the password and starts the panel.

#include <QWidget>
#include <memory>

namespace Ui
{
class frmLogin;
}
class QComboBox;
class QLineEdit;
class QPushButton;

class frmLogin : public QWidget
{
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    // Start-up before the window shows. True when the window must be shown; false
    // when the program ends at once (panel started, mono-user mode with an argument
    // text, or the database-location dialog closed without a working directory).
    bool Carregar(const QString& argumentoTexto);
    // True once the panel has been started.
    bool PainelIniciado() const { return m_painelIniciado; }

    QComboBox* cmbUsuario() const;
    QLineEdit* txtSenha() const;
    QPushButton* cmdEntrar() const;

public slots:
    void cmdEntrar_Click();

private:
    bool lerConfiguracao(bool& multiUsuario);
    bool entrar();

    std::unique_ptr<Ui::frmLogin> ui;
    bool m_painelIniciado = false;
};
