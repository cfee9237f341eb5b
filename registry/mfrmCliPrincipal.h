#pragma once
// Main window of the registry: the menus by the user's rights, the child windows.

#include "JanelaPrincipal.h"

class QAction;
class QMenu;

class mfrmCliPrincipal : public JanelaPrincipal
{
    Q_OBJECT
public:
    explicit mfrmCliPrincipal(QWidget* parent = nullptr);
    ~mfrmCliPrincipal() override;

public slots:
    void novos_Click();
    void consultas_Click();
    void etiquetas_Click();
    void listagem_Click();
    void fechar_Click();

protected:
    // The rights into DireitoNovo, DireitoLer, DireitoAlterar, and the menus they enable.
    void Habilitar(const DireitosModulo& direitos) override;

private:
    void criarMenus();

    QAction* m_novos = nullptr;
    QAction* m_consultas = nullptr;
    QMenu* m_relatorios = nullptr;
};
