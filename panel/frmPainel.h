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
class Sessao;

class frmPainel : public QWidget
{
    Q_OBJECT
public:
    // Loads the window for the session's user: pictures, greyed icons, download marks, banner.
    explicit frmPainel(Sessao& sessao, QWidget* parent = nullptr);
    ~frmPainel() override;

    // Sets the title and registers the window under it.
    void DefinirTitulo(const QString& titulo);
    // The modules marked for download when the window loaded: their icon opens the
    // update window instead of the program.
    bool DownloadClientes() const { return m_downloadClientes; }
    bool DownloadSeguranca() const { return m_downloadSeguranca; }

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void prepararIcones();
    void aplicarDireitos();
    void ligarCliques();
    void trocarPainel();

    std::unique_ptr<Ui::frmPainel> ui;
    Sessao& m_sessao;
    std::unique_ptr<RegistroJanela> m_registro;
    bool m_downloadClientes = false;
    bool m_downloadSeguranca = false;
};
