#pragma once
// Main window of the registry and the security module: MDI, fixed size and
// position (6800 x 9585 twips, centred), "logotipo.gif" as background, status bar
// with company [user], date and time kept current, "&Janelas" window list.

#include <QMainWindow>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

class JanelaPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit JanelaPrincipal(QWidget* parent = nullptr);

    QMdiArea* areaMdi() const { return m_mdi; }
    // "NomeEmpresa [Usuario]" in the first panel of the status bar.
    void DefinirEmpresaUsuario(const QString& empresa, const QString& usuario);
    // Adds the "&Janelas" menu that lists the child windows.
    QMenu* CriarMenuJanelas();
    // Shows a child window maximised, once: an open one is only brought forward.
    QMdiSubWindow* MostrarFilha(QWidget* filha);
    // The open child of a given class, or nullptr.
    template <class T> T* Filha() const;

protected:
    QList<QWidget*> filhas() const;

private:
    QMdiArea* m_mdi;
    QLabel* m_lblEmpresa;
};

template <class T> T* JanelaPrincipal::Filha() const
{
    for (QWidget* w : filhas())
        if (auto* t = qobject_cast<T*>(w))
            return t;
    return nullptr;
}

// Pixels for a measure in twips (15 twips per pixel).
constexpr int Twips(int twips)
{
    return (twips + 7) / 15;
}
