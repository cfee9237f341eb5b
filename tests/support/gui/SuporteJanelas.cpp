#include "SuporteJanelas.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QTimer>

void InterfaceRoteirizadaComPonteiro::LigarOcupado()
{
    InterfaceRoteirizada::LigarOcupado();
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void InterfaceRoteirizadaComPonteiro::DesligarOcupado()
{
    InterfaceRoteirizada::DesligarOcupado();
    QApplication::restoreOverrideCursor();
}

void ColarPeloMenu(QWidget* receptor)
{
    bool escolhido = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // The paste entry carries the paste shortcut in its caption.
        const QString atalho = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* a : menu->actions())
            if (a->text().endsWith(u'\t' + atalho)) {
                escolhido = true;
                a->trigger();
            }
        menu->close();
    });
    QContextMenuEvent evento(QContextMenuEvent::Keyboard, QPoint(2, 2),
                             receptor->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(receptor, &evento);
    QVERIFY(escolhido);
}

bool Ativar(QWidget* janela)
{
    janela->show();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QApplication::setActiveWindow(janela->window());
#else
    // Qt 6.5 gave up the application-wide setter for the window's own request.
    janela->window()->activateWindow();
#endif
    return QTest::qWaitForWindowActive(janela->window());
}

void FecharJanelas()
{
    // Deleting one window may delete others: hold them by guarded pointers. Only windows
    // without a parent: a popup (a combo box's list, a menu) belongs to its widget, which
    // keeps a plain pointer to it.
    QList<QPointer<QWidget>> abertas;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parent())
            abertas << w;
    for (const QPointer<QWidget>& w : abertas)
        delete w.data();
}

void ProcessarExclusoes()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
