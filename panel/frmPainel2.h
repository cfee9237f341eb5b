#pragma once
// The text panel: a small window with a menu bar.

#include <QMainWindow>
#include <memory>

namespace Ui
{
class frmPainel2;
}
class QAction;
class QLabel;
class RegistroJanela;
class Sessao;

class frmPainel2 : public QMainWindow
{
    Q_OBJECT
public:
    // Loads the window for the session's user: enabled entries, logo, banner.
    explicit frmPainel2(Sessao& sessao, QWidget* parent = nullptr);
    ~frmPainel2() override;

    // Sets the title and registers the window under it.
    void DefinirTitulo(const QString& titulo);

protected:
    bool event(QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    void aplicarDireitos();
    void ligarMenus();
    void trocarPainel();

    std::unique_ptr<Ui::frmPainel2> ui;
    Sessao& m_sessao;
    std::unique_ptr<RegistroJanela> m_registro;
    bool m_movida = false;
};
