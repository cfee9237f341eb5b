#pragma once
// Main window of the registry: the menus by the user's rights, the child windows.

#include "JanelaPrincipal.h"

class QAction;
class QMenu;
class frmClientes;
struct DadosCliente;

class mfrmCliPrincipal : public JanelaPrincipal
{
    Q_OBJECT
public:
    explicit mfrmCliPrincipal(Sessao& sessao, QWidget* parent = nullptr);
    ~mfrmCliPrincipal() override;

    // Closes the open record window (what was typed is dropped) and opens a fresh one:
    // mode 0 a new record, any other the record intID. What it saves or deletes reaches
    // the open query window.
    frmClientes* AbrirCadastro(unsigned char bytTipo, int intID);

signals:
    // Relayed from the record windows to whichever query window is open then.
    void clienteGravado(int intID, const DadosCliente& dados);
    void clienteExcluido(int intID);
    // An import wrote rows or an undo deleted them: the query window searches again.
    void cadastrosImportados();

public slots:
    void novos_Click();
    void consultas_Click();
    void etiquetas_Click();
    void listagem_Click();
    void importar_Click();
    void desfazerImportacao_Click();
    void fechar_Click();

protected:
    // The menus the rights enable.
    void Habilitar(const DireitosModulo& direitos) override;

private:
    void criarMenus();
    // The database work of the start-up the first window can show without.
    void prepararBase();

    QAction* m_novos = nullptr;
    QAction* m_consultas = nullptr;
    QMenu* m_relatorios = nullptr;
    QMenu* m_importacao = nullptr;
    QAction* m_importar = nullptr;
    QAction* m_desfazerImportacao = nullptr;
    bool m_basePendente = false;
};

// The registry main window's AbrirCadastro.
inline frmClientes* AbrirCadastroCliente(mfrmCliPrincipal* principal, unsigned char bytTipo,
                                         int intID)
{
    return principal->AbrirCadastro(bytTipo, intID);
}
