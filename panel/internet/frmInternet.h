#pragma once
// The update window: lists new and newer modules of the maker's server and installs
// the checked ones.
//
// The panel opens it for a module marked for download with
//     frmInternet::Abrir(this);
// which shows the window modally, loads the catalogue in it (cancellable with
// "Cancelar" or Esc) and returns when it closes. One update window at a time: a second
// call while one is open only brings it forward.

#include "BaixarArquivo.h"

#include <QDialog>
#include <functional>
#include <memory>

class QTreeWidgetItem;
class Sessao;
struct LeituraCatalogo;
namespace Ui
{
class frmInternet;
}

class frmInternet : public QDialog
{
    Q_OBJECT
public:
    // Item data of lstvwInternet, column 0: the key ("N1") and the tag (program address,
    // TAB, database address).
    static constexpr int PapelChave = Qt::UserRole;
    static constexpr int PapelEtiqueta = Qt::UserRole + 1;

    // The session's database directory must be writable for a module to be installed.
    explicit frmInternet(const Sessao& sessao, QWidget* parent = nullptr);
    ~frmInternet() override;

    // Creates the window, shows it modally, loads it and returns when it closes. The
    // parent's controls are disabled meanwhile.
    static void Abrir(const Sessao& sessao, QWidget* parent);
    // True while a window opened by Abrir is open.
    static bool Aberta();
    // Loading: the title, then the catalogue. The window is not shown yet.
    void Carregar();
    // Carregar, then the modal loop; returns the dialog's result.
    int Exibir();

    // Fetches the catalogue and fills the list.
    void AtualInternet();

    // How the panel ends after updating itself (the application's exit by default).
    static void DefinirEncerramento(std::function<void()> encerrar);

public slots:
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct ModuloMarcado;
    // What one run of cmdDownload installed.
    struct Baixa {
        QString atualizados; // each name followed by CR LF
        bool painelAtualizado = false;
    };

    void cmdDownload_Click();
    bool algumMarcado() const;
    // Whether the key and the directories allow an update; says why not.
    bool podeAtualizar();
    Baixa baixarMarcados();
    // False when the module was skipped or failed.
    bool baixarModulo(const ModuloMarcado& modulo);
    // The closing message; the window closes, and the panel ends after updating itself.
    void concluirBaixa(const Baixa& baixa);
    void cmdInfo_Click();
    void lstvwInternet_ItemCheck(QTreeWidgetItem* item, int coluna);
    void verificarAnuncio();
    void status(const QString& texto);
    void preencherLista(const LeituraCatalogo& leitura);

    std::unique_ptr<Ui::frmInternet> ui;
    bool m_ocupado = false;
    bool m_primeiraCarga = false;
    bool m_fecharAposCarga = false;
    Cancelamento m_cancelamento;
    QStringList m_falhas; // failure lines of the modules of this run of cmdDownload
    const Sessao& m_sessao;
};
