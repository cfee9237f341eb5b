#pragma once
// Main window of the security module: users, rights, system mode, database location.

#include "JanelaPrincipal.h"

class QAction;

class mfrmSegPrincipal : public JanelaPrincipal
{
    Q_OBJECT
public:
    explicit mfrmSegPrincipal(Sessao& sessao, QWidget* parent = nullptr);
    ~mfrmSegPrincipal() override;

public slots:
    void usuario_Click();
    void acessos_Click();
    void mono_Click();
    void multi_Click();
    void bancodados_Click();
    void fechar_Click();

protected:
    // The mode marks, from the system's mode as stored; the module reads no rights.
    void Habilitar(const DireitosModulo& direitos) override;

private:
    void criarMenus();
    void definirModo(bool multiUsuario);
    void mostrarMarcas();

    QAction* m_mono = nullptr;
    QAction* m_multi = nullptr;
    bool m_multiUsuario = false;
};
