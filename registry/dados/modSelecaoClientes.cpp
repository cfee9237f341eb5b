/*
 * Turns the filters chosen in a window into parameterised SQL over Clientes: a full selection, a
 * count, and pages read from either end. The four builders start from condicoesSelecao, so for the
 * same filter and date they cover the same rows. It returns the bare condition text in sql and the
 * values in parametros, and each builder then wraps that text in its own statement. The order of
 * parametros must follow the order of the "?" marks in the finished text.
 */
#include "modSelecaoClientes.h"

#include "modTexto.h"

#include <QStringList>

// The match is exact, case included; an unknown text gives an empty type, for which
// condicoesSelecao adds no condition.
QString FiltroClientes::TipoDoTexto(const QString& textoCombo)
{
    if (textoCombo == QStringLiteral("Cliente"))
        return QStringLiteral("1");
    if (textoCombo == QStringLiteral("Fornecedor"))
        return QStringLiteral("2");
    if (textoCombo == QStringLiteral("Cliente/Fornecedor"))
        return QStringLiteral("3");
    return {};
}

FiltroClientes::Empresa FiltroClientes::EmpresaDoTexto(const QString& textoCombo)
{
    if (textoCombo == QStringLiteral("Física"))
        return Empresa::Fisica;
    if (textoCombo == QStringLiteral("Jurídica"))
        return Empresa::Juridica;
    return Empresa::Todas;
}

namespace
{

// "12.345.678/0001-95" becomes "12345678000195"; a typed "%" or "_" passes through and still works
// as a wildcard.
QString semPontuacaoDocumento(const QString& texto)
{
    QString limpo;
    limpo.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == u'.' || c == u'/' || c == u'-' || c.isSpace())
            continue;
        limpo.append(c);
    }
    return limpo;
}

// The folded text as a GLOB pattern: the typed "%" and "_" stay wildcards, the GLOB
// wildcards stand for themselves.
QString padraoGlob(const QString& dobrado)
{
    // For example "1%2_[" becomes "1*2?[[]": a GLOB wildcard inside brackets matches only itself.
    QString p;
    p.reserve(dobrado.size() + 8);
    for (const QChar c : dobrado) {
        if (c == u'%')
            p += u'*';
        else if (c == u'_')
            p += u'?';
        else if (c == u'*' || c == u'?' || c == u'[')
            p += u'[' + QString(c) + u']';
        else
            p += c;
    }
    return p;
}

} // namespace

namespace
{

// The conditions joined with "and", and their parameters.
SelecaoClientes condicoesSelecao(const FiltroClientes& filtro, const QDate& hoje)
{
    SelecaoClientes s;
    QStringList condicoes;

    // This condition is present for every filter, so the joined text is never empty and callers
    // can put "where" before it and " and " after it.
    condicoes << (filtro.ativos ? QStringLiteral("blnAtivo = 1") : QStringLiteral("blnAtivo = 0"));

    const QString tipo = filtro.tipo.trimmed();
    // The type is spliced into the SQL, so only these three literals may get through; any other
    // value leaves the type unfiltered.
    if (tipo == u"1" || tipo == u"2" || tipo == u"3")
        condicoes << QStringLiteral("strTipo = '%1'").arg(tipo);

    if (filtro.empresa == FiltroClientes::Empresa::Fisica)
        condicoes << QStringLiteral("blnEmpresa = 0");
    else if (filtro.empresa == FiltroClientes::Empresa::Juridica)
        condicoes << QStringLiteral("blnEmpresa = 1");

    // An empty text must add no condition at all: like "%%" is not true for a null column, so it
    // would drop the customers without a code. The column name is spliced in and has to be a
    // literal.
    auto contem = [&](const char* coluna, const QString& texto) {
        if (texto.isEmpty())
            return;
        condicoes << QStringLiteral("%1 like ?").arg(QLatin1String(coluna));
        s.parametros << QVariant(QStringLiteral("%") + texto + QStringLiteral("%"));
    };

    contem("strCodigo", filtro.codigo.trimmed());
    contem("strCnpjCpf", semPontuacaoDocumento(filtro.cnpjCpf));

    // The name is matched on its stored folded form with the engine's own GLOB, which is
    // case-sensitive and so exact on folded text: no function call per row. A row whose
    // folded name is missing (written by another tool on a read-only file) is still
    // matched on strNome by the case- and accent-blind like.
    const QString nome = filtro.nome.trimmed();
    if (!nome.isEmpty()) {
        // The typed length decides, not the folded one: "7" gives the patterns "7*" and "7%",
        // while "72" gives "*72*" and "%72%".
        const bool comeca = nome.size() == 1;
        const QString glob = padraoGlob(DobrarTexto(nome));
        condicoes << QStringLiteral(
            "(strNomeOrdem glob ? or (strNomeOrdem is null and strNome like ?))");
        s.parametros << QVariant((comeca ? QString() : QStringLiteral("*")) + glob +
                                 QStringLiteral("*"))
                     << QVariant((comeca ? QString() : QStringLiteral("%")) + nome +
                                 QStringLiteral("%"));
    }

    // The city likewise on its stored folded form; a row without it (written by another
    // tool) is matched on strCidade.
    const QString cidade = filtro.cidade.trimmed();
    // Unlike the name, a city of one character is still searched anywhere in the text.
    if (!cidade.isEmpty()) {
        condicoes << QStringLiteral(
            "(strCidadeBusca glob ? or (strCidadeBusca is null and strCidade like ?))");
        s.parametros << QVariant(QStringLiteral("*") + padraoGlob(DobrarTexto(cidade)) +
                                 QStringLiteral("*"))
                     << QVariant(QStringLiteral("%") + cidade + QStringLiteral("%"));
    }

    const QString estado = filtro.estado.trimmed();
    if (!estado.isEmpty()) {
        condicoes << QStringLiteral("strEstado = ?");
        s.parametros << QVariant(estado);
    }

    // In "1980-03-25" the two characters from position 6 are "03", so the month is bound padded to
    // two digits; a plain "3" would match nothing.
    if (filtro.soAniversariantes) {
        condicoes << QStringLiteral(
            "datNascimento is not null and substr(datNascimento, 6, 2) = ?");
        s.parametros << QVariant(QStringLiteral("%1").arg(hoje.month(), 2, 10, QLatin1Char('0')));
    }

    // The conditions containing "or" carry their own parentheses, without which this joining would
    // change their meaning.
    s.sql = condicoes.join(QStringLiteral(" and "));
    return s;
}

QString colunasOu(const QString& colunas)
{
    // The column list goes into the statement as it stands, so it must come from code and not from
    // typed text.
    return colunas.trimmed().isEmpty() ? QStringLiteral("*") : colunas;
}

} // namespace

SelecaoClientes MontarSelecaoClientes(const FiltroClientes& filtro, const QString& colunas,
                                      int limite, const QDate& hoje)
{
    SelecaoClientes s = condicoesSelecao(filtro, hoje);
    s.sql = QStringLiteral("select %1 from Clientes where %2 order by strNomeOrdem, strNome")
                .arg(colunasOu(colunas), s.sql);
    if (limite > 0)
        s.sql += QStringLiteral(" limit %1").arg(limite);
    return s;
}

SelecaoClientes MontarContagemClientes(const FiltroClientes& filtro, const QDate& hoje)
{
    SelecaoClientes s = condicoesSelecao(filtro, hoje);
    // No order or limit here: the count is of all the rows the filter takes, whatever the page
    // size.
    s.sql = QStringLiteral("select count(*) as n from Clientes where ") + s.sql;
    return s;
}

SelecaoClientes MontarPaginaClientes(const FiltroClientes& filtro, const QString& colunas,
                                     const QVariantList& depois, int inicio, int tamanho,
                                     const QDate& hoje)
{
    SelecaoClientes s = condicoesSelecao(filtro, hoje);
    QString where = s.sql;
    // Only a key of exactly three values is used; otherwise the page is placed by inicio. A null
    // folded name needs its own branch, because a comparison with null is never true and would end
    // the paging among those rows.
    if (depois.size() == 3) {
        // Rows without a folded name come first, as the order puts nulls first.
        if (depois[0].isNull()) {
            where += QStringLiteral(" and ((strNomeOrdem is null and (strNome, intID) > (?, ?)) "
                                    "or strNomeOrdem is not null)");
            s.parametros << depois[1] << depois[2];
        } else {
            where += QStringLiteral(" and (strNomeOrdem, strNome, intID) > (?, ?, ?)");
            // The key's condition stands last in the where text, so its values go after those of
            // the filter.
            s.parametros << depois[0] << depois[1] << depois[2];
        }
    }
    // intID makes the order total, so rows with equal names are neither repeated nor skipped
    // between pages. With a key the offset is 0, since the condition has already passed the
    // earlier rows. A size below 1 becomes 1, as SQLite takes a negative limit as none.
    s.sql = QStringLiteral("select %1, strNomeOrdem as chaveOrdem, strNome as chaveNome, intID as "
                           "chaveId from Clientes where %2 order by strNomeOrdem, strNome, intID "
                           "limit %3 offset %4")
                .arg(colunasOu(colunas), where)
                .arg(qMax(1, tamanho))
                .arg(depois.size() == 3 ? 0 : qMax(0, inicio));
    return s;
}

SelecaoClientes MontarPaginaClientesDoFim(const FiltroClientes& filtro, const QString& colunas,
                                          int antesDoFim, int tamanho, const QDate& hoje)
{
    SelecaoClientes s = condicoesSelecao(filtro, hoje);
    // All three columns are reversed together, which makes this the exact mirror of the forward
    // order. With 100 rows, antesDoFim 10 and tamanho 20 it returns rows 90 down to 71, so a
    // caller showing them in forward order has to turn them round.
    s.sql = QStringLiteral("select %1, strNomeOrdem as chaveOrdem, strNome as chaveNome, intID as "
                           "chaveId from Clientes where %2 order by strNomeOrdem desc, strNome "
                           "desc, intID desc limit %3 offset %4")
                .arg(colunasOu(colunas), s.sql)
                .arg(qMax(1, tamanho))
                .arg(qMax(0, antesDoFim));
    return s;
}
