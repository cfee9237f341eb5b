/*
 * Fetches customers by identifier and writes a customer set as CSV bytes. ClientesPorId gives back
 * its rows in the order of the ids it received; CsvClientes takes a record set with the same
 * columns, formats each value by its column and passes the result through CampoCsv.
 * ColunasCsvClientes ties the two together: it is the Select list, the row layout and the header
 * line, so a change there changes all three at once.
 */
#include "modExportarCsv.h"

#include "dados/modExibicaoClientes.h"
#include "modSistema.h"

#include <QDate>
#include <QMap>

const QStringList ColunasCsvClientes{
    QStringLiteral("intID"),        QStringLiteral("blnAtivo"),    QStringLiteral("strCodigo"),
    QStringLiteral("blnEmpresa"),   QStringLiteral("strNome"),     QStringLiteral("datNascimento"),
    QStringLiteral("strTipo"),      QStringLiteral("strCnpjCpf"),  QStringLiteral("strIeRg"),
    QStringLiteral("strDocs"),      QStringLiteral("strEndereco"), QStringLiteral("strBairro"),
    QStringLiteral("strCidade"),    QStringLiteral("strEstado"),   QStringLiteral("strCep"),
    QStringLiteral("strTelefones"), QStringLiteral("strContato"),  QStringLiteral("strEmail"),
    QStringLiteral("strSite"),      QStringLiteral("strBanco"),    QStringLiteral("strAgencia"),
    QStringLiteral("strConta"),     QStringLiteral("strExtras")};

RecordSet ClientesPorId(const QList<int>& ids)
{
    if (ids.isEmpty())
        return RecordSet(ColunasCsvClientes, {});
    // Identifiers are the program's own numbers, never typed text.
    QStringList lista;
    for (int id : ids)
        lista << QString::number(id);
    const RecordSet lidos = AbrirRegistros(
        QStringLiteral("Select %1 from Clientes where intID in (%2)")
            .arg(ColunasCsvClientes.join(QStringLiteral(", ")), lista.join(QStringLiteral(", "))),
        BancoClientes);
    // SQL promises no order for an "in" list, so the rows are first keyed by intID. That column
    // must stay first in ColunasCsvClientes, because Campo(0) is read as the key.
    QMap<qlonglong, QVector<QVariant>> porId;
    for (RecordSet rs = lidos; !rs.Eof(); rs.MoveNext()) {
        QVector<QVariant> linha;
        for (int c = 0; c < ColunasCsvClientes.size(); ++c)
            linha << rs.Campo(c);
        porId.insert(rs.Campo(0).toLongLong(), linha);
    }
    QVector<QVector<QVariant>> linhas;
    // Ids 7, 3, 7 give three rows in that order; an id without a record is left out.
    for (int id : ids)
        if (porId.contains(id))
            linhas << porId.value(id);
    return RecordSet(ColunasCsvClientes, linhas);
}

QString CampoCsv(const QString& valor)
{
    QString v = valor;
    if (!v.isEmpty()) {
        // A spreadsheet takes text starting with one of these as a formula, so "=1+1" goes out as
        // "'=1+1". The prefix comes before the quoting below, which keeps the apostrophe inside
        // the quotes.
        const QChar c = v.at(0);
        if (c == u'=' || c == u'+' || c == u'-' || c == u'@' || c.unicode() < 32)
            v.prepend(u'\'');
    }
    // Quotes are doubled inside a quoted field: 5" x becomes "5"" x".
    if (v.contains(u';') || v.contains(u'"') || v.contains(u'\n') || v.contains(u'\r'))
        return u'"' + v.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return v;
}

QByteArray CsvClientes(const RecordSet& clientes)
{
    const QString quebra = QStringLiteral("\r\n");
    QString texto = ColunasCsvClientes.join(u';') + quebra;
    RecordSet rs = clientes;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList campos;
        for (const QString& coluna : ColunasCsvClientes) {
            const QVariant v = rs.Campo(coluna);
            QString t;
            // Tested first, or a null flag would count as 0 and come out as "N".
            if (v.isNull())
                t = QString();
            else if (coluna.startsWith(QLatin1String("bln")))
                t = v.toLongLong() != 0 ? QStringLiteral("S") : QStringLiteral("N");
            else if (coluna == QLatin1String("datNascimento")) {
                // Only the date part is parsed: "1980-05-07 00:00:00" gives "07/05/1980". Text
                // that is no ISO date goes out as stored.
                const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
                t = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : v.toString();
            } else if (coluna == QLatin1String("strCnpjCpf"))
                t = ExibirCnpjCpf(v.toString());
            else if (coluna == QLatin1String("strCep"))
                t = ExibirCep(v.toString());
            else if (coluna == QLatin1String("strIeRg"))
                t = ExibirIeRg(v.toString(),
                               rs.Campo(QStringLiteral("blnEmpresa")).toLongLong() != 0,
                               rs.Campo(QStringLiteral("strEstado")).toString());
            else
                t = v.toString();
            campos << CampoCsv(t);
        }
        texto += campos.join(u';') + quebra;
    }
    // The byte order mark tells spreadsheet programs that the text is UTF-8.
    return QByteArray("\xEF\xBB\xBF") + texto.toUtf8();
}
