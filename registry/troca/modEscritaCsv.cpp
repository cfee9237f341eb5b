/*
 * Builds a CSV field in two steps, the apostrophe before the quoting, so that it lands inside the
 * quotes: =1;2 becomes "'=1;2".
 */
#include "modEscritaCsv.h"

QString CampoCsv(const QString& valor)
{
    QString v = valor;
    if (!v.isEmpty()) {
        const QChar c = v.at(0);
        if (c == u'=' || c == u'+' || c == u'-' || c == u'@' || c.unicode() < 32)
            v.prepend(u'\'');
    }
    if (v.contains(u';') || v.contains(u'"') || v.contains(u'\n') || v.contains(u'\r'))
        return u'"' + v.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return v;
}
