#pragma once
// Main window of the registry: the menus by the user's rights, the child windows.

#include "JanelaPrincipal.h"

#include <QStringList>

class QAction;
class QMenu;
class RegistroJanela;

class mfrmCliPrincipal : public JanelaPrincipal
{
    Q_OBJECT
public:
    explicit mfrmCliPrincipal(QWidget* parent = nullptr);
    ~mfrmCliPrincipal() override;

    // The start-up: launch check, company, user, title, rights, menus. False when the
    // start was refused (the message was shown); the caller ends the program.
    bool Iniciar(const QStringList& argumentos);

public slots:
    void novos_Click();
    void consultas_Click();
    void etiquetas_Click();
    void listagem_Click();
    void fechar_Click();

private:
    void criarMenus();
    void lerDireitos();

    QAction* m_novos = nullptr;
    QAction* m_consultas = nullptr;
    QMenu* m_relatorios = nullptr;
    RegistroJanela* m_registro = nullptr;
};
