#pragma once
// Main window of the registry and the security module: MDI, fixed size and
// position (6800 x 9585 twips, centred), "logotipo.gif" as background, status bar
// with company [user], date and time kept current, "&Janelas" window list, and the
// start-up that both modules share.

#include "Sessao.h"
#include "modLancamento.h"

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QActionGroup;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class RegistroJanela;

// What a module's main window gives the shared start-up.
struct ModuloPrincipal {
    Programa programa = Programa::Norvelta; // whose launch tag the argument text ends with
    QString nome;                           // strModulo of its Modulos row: title and rights
    bool somenteAdministrador = false;      // the panel offers it to the administrator alone
};

class JanelaPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    // The window fills in `sessao` at its start-up and hands it to its children.
    explicit JanelaPrincipal(Sessao& sessao, QWidget* parent = nullptr);
    JanelaPrincipal(ModuloPrincipal modulo, Sessao& sessao, QWidget* parent = nullptr);
    ~JanelaPrincipal() override;

    // The start-up, in this order: the window hidden; the launch check (the session's
    // user), for an administrator-only module also that the user is 1; the database
    // directory; the company and the user's name in the status bar; the title from the
    // module's Modulos row and the window registered under it; the user's rights on
    // the module; then the module's own part (Habilitar). False when the start was
    // refused (the message was shown): the caller ends the program. A database
    // failure reaches the caller.
    bool Iniciar(const QStringList& argumentos);
    // The whole life of a module program: Iniciar with the program's arguments, then
    // the window shown and the event loop; 1 when the start was refused or failed.
    int Executar();

    QMdiArea* areaMdi() const { return m_mdi; }
    Sessao& sessao() const { return m_sessao; }
    // "Empresa [Usuario]" in the first panel of the status bar.
    void DefinirEmpresaUsuario(const QString& empresa, const QString& usuario);
    // Adds the "&Janelas" menu that lists the child windows.
    QMenu* CriarMenuJanelas();
    // Shows a child window maximised, once: an open one is only brought forward.
    QMdiSubWindow* MostrarFilha(QWidget* filha);
    // The open child of a given class, or nullptr.
    template <class T> T* Filha() const;

protected:
    QList<QWidget*> filhas() const;
    // The module's part of the start-up, last: what the user's rights enable and what
    // else the module reads to show itself.
    virtual void Habilitar(const DireitosModulo& direitos);

private:
    DireitosModulo lerDireitos() const;
    // "&Janelas": one entry per open child, the active one checked.
    void atualizarMenuJanelas();
    void agendarMenuJanelas();

    ModuloPrincipal m_modulo;
    Sessao& m_sessao;
    QImage m_logotipo; // "logotipo.gif", behind the children too
    QMdiArea* m_mdi;
    QLabel* m_lblEmpresa;
    QMenu* m_menuJanelas = nullptr;
    QActionGroup* m_grupoJanelas = nullptr;
    bool m_menuJanelasPendente = false;
    std::unique_ptr<RegistroJanela> m_registro;
};

template <class T> T* JanelaPrincipal::Filha() const
{
    for (QWidget* w : filhas())
        if (auto* t = qobject_cast<T*>(w))
            return t;
    return nullptr;
}

// How strongly the company picture shows through a child window's background.
inline constexpr double OpacidadeFundoFilha = 0.18;

// Pixels for a measure in twips (15 twips per pixel).
constexpr int Twips(int twips)
{
    return (twips + 7) / 15;
}
