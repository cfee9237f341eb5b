#pragma once
// User maintenance: list, create, rename, change the password, deactivate.

#include <QVariantList>
#include <QWidget>
#include <memory>

namespace Ui
{
class frmSegUsuario;
}

class frmSegUsuario : public QWidget
{
    Q_OBJECT
public:
    explicit frmSegUsuario(QWidget* parent = nullptr);
    ~frmSegUsuario() override;

    // Rebuilds the grid from the database.
    void CarregarUsuarios();

public slots:
    void grdUsuarios_Click(int linha, int coluna);
    void cmdNovo_Click();
    void cmdCancelar_Click();
    void cmdSalvar_Click();

private:
    void prepararGrade();
    bool alterar(const QString& id, const QString& nome, bool ativo, bool semSenha,
                 const QString& senha);
    std::unique_ptr<Ui::frmSegUsuario> ui;
    // strNome, blnAtivo and strSenha of the user shown, as the engine returned them: a
    // change is written only while the row still holds them.
    QVariantList m_lido;
};
