#pragma once
// What tests of windows add to SuporteTestes.h: control lookup by objectName that fails
// loudly, the real busy pointer, and ways to make windows active, close and go away.

#include "SuporteTestes.h"

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

// The child of `raiz` named `nome` and of type T; fails the test when missing.
template <class T> T* Controle(QObject* raiz, const QString& nome)
{
    T* c = raiz ? raiz->findChild<T*>(nome) : nullptr;
    if (!c) {
        QTest::qFail(qPrintable(QStringLiteral("controle ausente: ") + nome), __FILE__, __LINE__);
        throw std::runtime_error(("controle ausente: " + nome).toStdString());
    }
    return c;
}

// The scripted seam that also shows the real busy pointer, so that a test can see on
// QGuiApplication::overrideCursor() that a window gives it back.
class InterfaceRoteirizadaComPonteiro : public InterfaceRoteirizada
{
public:
    void LigarOcupado() override;
    void DesligarOcupado() override;
};

// Makes the window active so that focus moves as a user sees it.
bool Ativar(QWidget* janela);

// Runs the widget's context menu (as the menu key does) and chooses its paste entry.
void ColarPeloMenu(QWidget* receptor);

// Deletes every top-level window still open, between test functions.
void FecharJanelas();

// How many top-level windows of type T are on the screen.
template <class T> int JanelasVisiveis()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<T*>(w) && w->isVisible())
            ++n;
    return n;
}

// Lets a window closed with WA_DeleteOnClose go away.
void ProcessarExclusoes();

// Closes (rejects) the first visible top-level window of type T once it shows up, for
// modal windows that the test cannot reach otherwise; `visto` tells that it did.
template <class T> void FecharQuandoAparecer(bool* visto, int tentativas = 500)
{
    QTimer::singleShot(10, [visto, tentativas] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                *visto = true;
                t->reject();
                return;
            }
        if (tentativas > 0)
            FecharQuandoAparecer<T>(visto, tentativas - 1);
    });
}

// Runs the tests under Brazilian regional settings (decimal comma, dd/MM/yyyy).
#define NORVELTA_MAIN_PTBR(Classe)                                                                 \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        qputenv("LC_ALL", "pt_BR.UTF-8");                                                          \
        qputenv("LANG", "pt_BR.UTF-8");                                                            \
        QApplication app(argc, argv);                                                              \
        Classe t;                                                                                  \
        return QTest::qExec(&t, argc, argv);                                                       \
    }

// While it lives, any modal dialog that opens is rejected and remembered, so a test in
// which no dialog may appear says so instead of hanging on one.
class VigiaDialogos
{
public:
    VigiaDialogos()
    {
        QObject::connect(&m_relogio, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                m_visto = true;
                d->reject();
            }
        });
        m_relogio.start(50);
    }
    bool ViuDialogo() const { return m_visto; }

private:
    QTimer m_relogio;
    bool m_visto = false;
};
