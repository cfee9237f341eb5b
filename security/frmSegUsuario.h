#pragma once
// User maintenance: list, create, rename, change the password, deactivate.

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
    std::unique_ptr<Ui::frmSegUsuario> ui;
};
