#pragma once
// The login window: chooses the user, checks the password and starts the panel.

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui
{
class frmLogin;
}
class QComboBox;
class QLineEdit;
class QPushButton;
class Sessao;

// Seconds to wait after the given number of wrong passwords in a row for one user:
// none for the first three, then one more for each further one, at most 30.
int EsperaAposFalhas(int falhas);

class frmLogin : public QWidget
{
    Q_OBJECT
public:
    // The window finds the database directory for `sessao` (the setting, or the dialog).
    explicit frmLogin(Sessao& sessao, QWidget* parent = nullptr);
    ~frmLogin() override;

    // Start-up before the window shows. True when the window must be shown; false
    // when the program ends at once (panel started, mono-user mode with an argument
    // text, or the database-location dialog closed without a working directory).
    bool Carregar(const QString& argumentoTexto);
    // True once the panel has been started.
    bool PainelIniciado() const { return m_painelIniciado; }

    // How the window waits after repeated wrong passwords (milliseconds); the busy
    // pointer is already on. The default keeps the window painted and ignores input.
    void DefinirEspera(std::function<void(int)> esperar) { m_esperar = std::move(esperar); }

    QComboBox* cmbUsuario() const;
    QLineEdit* txtSenha() const;
    QPushButton* cmdEntrar() const;

public slots:
    void cmdEntrar_Click();

private:
    bool lerConfiguracao(bool& multiUsuario);
    bool entrar();
    void carregarUsuarios();
    bool senhaAceita(int id, bool& ativo);
    void esperarAposFalha(int id);

    std::unique_ptr<Ui::frmLogin> ui;
    Sessao& m_sessao;
    bool m_painelIniciado = false;
    bool m_multiUsuario = false;
    // Wrong passwords in a row per user, for this run of the program.
    QHash<int, int> m_falhas;
    std::function<void(int)> m_esperar;
};
