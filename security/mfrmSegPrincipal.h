#pragma once
// Main window of the security module: users, rights, system mode, database location.

#include "JanelaPrincipal.h"

#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;
class RegistroJanela;

// Company name shown in the status bar, read once at start.
extern QString NomeEmpresa;

class mfrmSegPrincipal : public JanelaPrincipal
{
    Q_OBJECT
public:
    explicit mfrmSegPrincipal(QWidget* parent = nullptr);
    ~mfrmSegPrincipal() override;

    // The start-up: launch check, company, user, title, mode marks. False when the
    // start was refused (the message was shown); the caller ends the program.
    bool Iniciar(const QStringList& argumentos);

public slots:
    void usuario_Click();
    void acessos_Click();
    void mono_Click();
    void multi_Click();
    void bancodados_Click();
    void fechar_Click();

private:
    void criarMenus();
    void definirModo(bool multiUsuario);
    void mostrarMarcas();

    QAction* m_mono = nullptr;
    QAction* m_multi = nullptr;
    bool m_multiUsuario = false;
    std::unique_ptr<RegistroJanela> m_registro;
};
