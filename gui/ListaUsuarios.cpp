/*
 * Tells apart combo box entries with equal names in two passes, counting the texts before
 * rewriting them.
 */
#include "ListaUsuarios.h"

#include <QComboBox>
#include <QHash>

void DistinguirHomonimos(QComboBox* lista)
{
    if (!lista)
        return;
    // Case and outer spaces are ignored, so "ANA " and "Ana" count as one name twice.
    auto chave = [lista](int i) { return lista->itemText(i).trimmed().toCaseFolded(); };
    QHash<QString, int> vezes;
    for (int i = 0; i < lista->count(); ++i)
        ++vezes[chave(i)];
    for (int i = 0; i < lista->count(); ++i) {
        const QVariant codigo = lista->itemData(i);
        if (vezes.value(chave(i)) < 2 || !codigo.isValid())
            continue;
        lista->setItemText(i, lista->itemText(i) + QStringLiteral(" (%1)").arg(codigo.toLongLong(),
                                                                               3, 10, QChar(u'0')));
    }
}
