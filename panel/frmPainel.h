#pragma once
// The graphical panel: a picture with clickable icons.

#include <QWidget>
#include <memory>

namespace Ui
{
class frmPainel;
}
class QLabel;
class RegistroJanela;

class frmPainel : public QWidget
{
    Q_OBJECT
public:
    // Loads the window for IdUsuario: pictures, greyed icons, download marks, banner.
    explicit frmPainel(QWidget* parent = nullptr);
    ~frmPainel() override;

    // Sets the title and registers the window under it.
    void DefinirTitulo(const QString& titulo);

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void prepararIcones();
    void aplicarDireitos();
    void ligarCliques();
    void trocarPainel();

    std::unique_ptr<Ui::frmPainel> ui;
    std::unique_ptr<RegistroJanela> m_registro;
};
