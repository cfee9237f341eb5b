#include "modFuncoes.h"

#include <QLocale>
#include <QWidget>

void DarFoco(QWidget* controle)
{
    if (controle && controle->isVisible() && controle->isEnabled())
        controle->setFocus(Qt::OtherFocusReason);
}

QChar SeparadorDecimal()
{
    // The second character of one half in the user's regional settings.
    const QString meio = QLocale::system().toString(0.5, 'f', 1);
    return meio.size() >= 2 ? meio.at(1) : QChar(u'.');
}
