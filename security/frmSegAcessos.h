#pragma once
// Access rights editor: per user and module, the rights Novo, Ler and Alterar.

#include <QWidget>
#include <memory>
#include <optional>

namespace Ui
{
class frmSegAcessos;
}

class frmSegAcessos : public QWidget
{
    Q_OBJECT
public:
    explicit frmSegAcessos(QWidget* parent = nullptr);
    ~frmSegAcessos() override;

    // Active users but the administrator, by name; none chosen afterwards.
    void CarregarListaUsuarios();
    // The grid of a user's rights; with no user, the headings only.
    void CarregarAcessos(std::optional<int> idUsuario);

public slots:
    void cmbUsuario_Click(int indice);
    void grdAcessos_Click(int linha, int coluna);
    void cmdSalvar_Click();
    void cmdCancelar_Click();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void prepararGrade();
    void terminarEdicao();
    bool conferirAlheios(int idUsuario);
    std::unique_ptr<Ui::frmSegAcessos> ui;
    // The user's rights as stored when the grid was filled: a save that finds others
    // tells so instead of overwriting them.
    QString m_lidos;
};
