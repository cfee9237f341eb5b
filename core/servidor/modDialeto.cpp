/*
 * Rewrites SQL written for the directory engine into the server's form: it cuts a statement into
 * typed pieces, edits the ones that differ and joins them all again, so the rest comes back
 * character for character. ParaServidor numbers the placeholders first, then walks the pieces once
 * and rewrites collate, glob and like in place, finding the neighbours through proximo and
 * inicioDaColuna. AlteraTransacaoOuSessao uses the same cutter and so skips leading comments. The
 * lookups of schema and column names are separate from this, and nothing is kept between calls but
 * constant tables.
 */
#include "modDialeto.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <initializer_list>

namespace
{

// The kind decides what may be rewritten. Comments count as Espaco, so that searches for a
// neighbour step over them. Quoted names are Palavra like the bare ones but keep their quotes in
// texto, which is why a column quoted as "like" does not match the keyword.
struct Pedaco {
    enum Tipo { Palavra, Literal, Espaco, Marca, Outro } tipo;
    QString texto;
};

bool inicioNome(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool parteNome(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The opening "$$" or "$tag$" of dollar-quoted text at `i`, or empty. A "$" inside a
// name never gets here: names are read whole.
QString marcaCifrao(const QString& sql, qsizetype i)
{
    if (sql[i] != u'$')
        return QString();
    // In "$1" a digit follows, neither the start of a name nor a "$", so the result is empty; "$$"
    // gives "$$" and "$ab$x" gives "$ab$". parteNome accepts "$", so the loop has to stop at it by
    // itself.
    qsizetype j = i + 1;
    if (j < sql.size() && inicioNome(sql[j]))
        while (j < sql.size() && parteNome(sql[j]) && sql[j] != u'$')
            ++j;
    return j < sql.size() && sql[j] == u'$' ? sql.mid(i, j - i + 1) : QString();
}

// Splits a statement so that literals, quoted names and comments are never rewritten.
QList<Pedaco> picar(const QString& sql)
{
    // Joined in order, the pieces give back the whole input, because each branch moves i past
    // exactly what it appends. A literal, block comment or dollar-quoted text without its end runs
    // to the end of the statement.
    QList<Pedaco> r;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype inicio = i;
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar fecho = c == u'[' ? QChar(u']') : c;
            ++i;
            while (i < n) {
                if (sql[i] == fecho) {
                    // A doubled quote stands for itself inside the literal.
                    if (fecho != u']' && i + 1 < n && sql[i + 1] == fecho) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            r.append({c == u'\'' ? Pedaco::Literal : Pedaco::Palavra, sql.mid(inicio, i - inicio)});
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            r.append({Pedaco::Espaco, sql.mid(inicio, i - inicio)});
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype fim = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = fim < 0 ? n : fim + 2;
            r.append({Pedaco::Espaco, sql.mid(inicio, i - inicio)});
        } else if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            r.append({Pedaco::Espaco, sql.mid(inicio, i - inicio)});
        } else if (inicioNome(c)) {
            while (i < n && parteNome(sql[i]))
                ++i;
            r.append({Pedaco::Palavra, sql.mid(inicio, i - inicio)});
        } else if (c.isDigit()) {
            // Letters straight after the digits stay in the number, so the "e" of 1e5 does not
            // become a Palavra piece.
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'.'))
                ++i;
            r.append({Pedaco::Outro, sql.mid(inicio, i - inicio)});
        } else if (const QString marca = marcaCifrao(sql, i); !marca.isEmpty()) {
            // Dollar-quoted text is a literal to the server: "$$ ? $$" holds no placeholder.
            const qsizetype fim = sql.indexOf(marca, i + marca.size());
            i = fim < 0 ? n : fim + marca.size();
            r.append({Pedaco::Literal, sql.mid(inicio, i - inicio)});
        } else if (c == u'?') {
            ++i;
            r.append({Pedaco::Marca, QStringLiteral("?")});
        } else {
            ++i;
            r.append({Pedaco::Outro, QString(c)});
        }
    }
    return r;
}

bool eh(const Pedaco& p, const char* palavra)
{
    return p.tipo == Pedaco::Palavra &&
           p.texto.compare(QLatin1String(palavra), Qt::CaseInsensitive) == 0;
}

// Index of the next (or previous) piece that is not blank, or -1.
qsizetype proximo(const QList<Pedaco>& p, qsizetype i, int passo)
{
    for (i += passo; i >= 0 && i < p.size(); i += passo)
        if (p[i].tipo != Pedaco::Espaco)
            return i;
    return -1;
}

// A column name, possibly qualified ("Clientes.strNome"), ending at piece `fim`: the
// index of its first piece, or -1 when the piece before the keyword is no name.
qsizetype inicioDaColuna(const QList<Pedaco>& p, qsizetype fim)
{
    if (fim < 0 || p[fim].tipo != Pedaco::Palavra)
        return -1;
    qsizetype inicio = fim;
    // "Clientes.strNome" is three pieces: from fim = 2 one step of two gives 0. The neighbours are
    // compared directly, without proximo, so a qualified name is followed only while no blank
    // stands beside its dots.
    while (inicio >= 2 && p[inicio - 1].texto == u"." && p[inicio - 2].tipo == Pedaco::Palavra)
        inicio -= 2;
    return inicio;
}

QString juntar(const QList<Pedaco>& p, qsizetype de, qsizetype ate)
{
    QString r;
    for (qsizetype i = de; i <= ate; ++i)
        r += p[i].texto;
    return r;
}

} // namespace

namespace Dialeto
{

// A construct whose neighbours do not have the expected form is left as written, by a continue,
// and not reported: a glob against a literal, for instance, passes through unchanged.
Traducao ParaServidor(const QString& sql, const QString& esquema)
{
    QList<Pedaco> p = picar(sql);
    Traducao t;
    // Placeholders first, so that the pieces moved below already carry their numbers.
    for (Pedaco& x : p)
        if (x.tipo == Pedaco::Marca)
            x.texto = QStringLiteral("$") + QString::number(++t.parametros);

    for (qsizetype i = 0; i < p.size(); ++i) {
        if (eh(p[i], "collate")) {
            const qsizetype nome = proximo(p, i, 1);
            if (nome < 0 || !eh(p[nome], "PTBR"))
                continue;
            const qsizetype fim = proximo(p, i, -1);
            const qsizetype inicio = inicioDaColuna(p, fim);
            if (inicio < 0)
                continue;
            const QString coluna = juntar(p, inicio, fim);
            const qsizetype sentido = proximo(p, nome, 1);
            // The direction is copied to the first key because the one already in the statement
            // will follow the second: "strNome collate PTBR desc" becomes dobrar(strNome) collate
            // "C" desc, strNome collate "C" desc.
            const QString ordem =
                (sentido >= 0 && (eh(p[sentido], "desc") || eh(p[sentido], "asc")))
                    ? QStringLiteral(" ") + p[sentido].texto
                    : QString();
            const QString novo = QStringLiteral("dobrar(") + coluna +
                                 QStringLiteral(") collate \"C\"") + ordem + QStringLiteral(", ") +
                                 coluna + QStringLiteral(" collate \"C\"");
            p.remove(inicio, nome - inicio + 1);
            p.insert(inicio, {Pedaco::Outro, novo});
            // The pieces from inicio to nome are now a single one, so i goes back to it; going on
            // from the old index would skip pieces that moved down.
            i = inicio;
        } else if (eh(p[i], "glob")) {
            // GLOB of the folded name: "*" and "?" are wildcards and "[c]" a literal c (the
            // only classes the selection writes): the same pattern in LIKE, with "\" escapes.
            const qsizetype direita = proximo(p, i, 1);
            if (direita < 0 || p[direita].tipo != Pedaco::Marca)
                continue;
            QString e = p[direita].texto;
            auto trocar = [&e](const char* de, const char* para) {
                e = QStringLiteral("replace(") + e + QStringLiteral(", ") + QLatin1String(de) +
                    QStringLiteral(", ") + QLatin1String(para) + QStringLiteral(")");
            };
            // The order of these steps matters. The backslash is doubled first, or it would double
            // the escapes added for "%" and "_". The literals "[*]" and "[?]" wait as chr(1) and
            // chr(2) while the bare wildcards are exchanged, and return at the end. The pattern
            // a_b[*]c* goes through a\_b[*]c* and a\_b, chr(1), c% to a\_b*c%.
            trocar("'\\'", "'\\\\'");
            trocar("'%'", "'\\%'");
            trocar("'_'", "'\\_'");
            trocar("'[*]'", "chr(1)");
            trocar("'[?]'", "chr(2)");
            trocar("'[[]'", "'['");
            trocar("'*'", "'%'");
            trocar("'?'", "'_'");
            trocar("chr(1)", "'*'");
            trocar("chr(2)", "'?'");
            // The loop goes on behind this piece, so the like branch does not see it and does not
            // fold the column and the pattern.
            p[i].texto = QStringLiteral("like");
            p[direita].texto = e + QStringLiteral(" escape '\\'");
        } else if (eh(p[i], "like")) {
            const qsizetype direita = proximo(p, i, 1);
            qsizetype fim = proximo(p, i, -1);
            if (fim >= 0 && eh(p[fim], "not"))
                fim = proximo(p, fim, -1);
            const qsizetype inicio = inicioDaColuna(p, fim);
            if (inicio < 0 || direita < 0 ||
                (p[direita].tipo != Pedaco::Marca && p[direita].tipo != Pedaco::Literal))
                continue;
            p[direita].texto = QStringLiteral("dobrar(") + p[direita].texto + QStringLiteral(")");
            // The directory engine knows no escape character unless one is named.
            const qsizetype depois = proximo(p, direita, 1);
            if (depois < 0 || !eh(p[depois], "escape"))
                p[direita].texto += QStringLiteral(" escape ''");
            // Only the last piece changes, so a qualifier survives: "Clientes.strNome like ?"
            // reads Clientes.strNomeOrdem and keeps its table name. The stored column is already
            // folded and is not wrapped in dobrar.
            if (esquema == QStringLiteral("clientes") && eh(p[fim], "strNome")) {
                p[fim].texto = QStringLiteral("strNomeOrdem");
            } else if (esquema == QStringLiteral("clientes") && eh(p[fim], "strCidade")) {
                p[fim].texto = QStringLiteral("strCidadeBusca");
            } else {
                // Opening at the first piece and closing at the last encloses a qualified name
                // whole, as in dobrar(Clientes.strBairro); for a bare name both are the same
                // piece.
                p[inicio].texto.prepend(QStringLiteral("dobrar("));
                p[fim].texto += QStringLiteral(")");
            }
        }
    }
    // An empty statement gives an upper bound of -1, and juntar then returns an empty text.
    t.sql = juntar(p, 0, p.size() - 1);
    return t;
}

// Decides by the first one or two words, skipping blanks and comments before them and stopping at
// the first piece that is no word. The second word matters only for PREPARE and SET: "prepare
// transaction" is true, while "prepare p as ..." is false.
bool AlteraTransacaoOuSessao(const QString& sql)
{
    QStringList palavras;
    for (const Pedaco& x : picar(sql)) {
        if (x.tipo == Pedaco::Espaco)
            continue;
        if (x.tipo != Pedaco::Palavra)
            break;
        palavras << x.texto.toLower();
        if (palavras.size() == 2)
            break;
    }
    if (palavras.isEmpty())
        return false;
    static const QStringList fim{QStringLiteral("begin"),     QStringLiteral("start"),
                                 QStringLiteral("commit"),    QStringLiteral("end"),
                                 QStringLiteral("rollback"),  QStringLiteral("abort"),
                                 QStringLiteral("savepoint"), QStringLiteral("release"),
                                 QStringLiteral("reset"),     QStringLiteral("discard")};
    const QString primeira = palavras.first();
    // Empty when the statement has a single word; a lone "set" therefore counts as a plain SET.
    const QString segunda = palavras.value(1);
    if (fim.contains(primeira))
        return true;
    if (primeira == QStringLiteral("prepare"))
        return segunda == QStringLiteral("transaction");
    // SET LOCAL and SET TRANSACTION end with the transaction; a plain SET outlives it.
    if (primeira == QStringLiteral("set"))
        return segunda != QStringLiteral("local") && segunda != QStringLiteral("transaction");
    return false;
}

// The names are compared exactly, case included.
QString EsquemaDoBanco(const QString& banco)
{
    if (banco == QStringLiteral("config.nv"))
        return QStringLiteral("config");
    // The module list names the file as it lies in the directory.
    if (banco == QStringLiteral("dbClientes") || banco == QStringLiteral("dbClientes.mdb"))
        return QStringLiteral("clientes");
    return QString();
}

QString NomeColuna(const QString& nomeServidor, const QString& esquema)
{
    using Nomes = QHash<QString, QString>;
    auto montar = [](std::initializer_list<const char*> colunas) {
        Nomes h;
        for (const char* c : colunas)
            h.insert(QString::fromLatin1(c).toLower(), QString::fromLatin1(c));
        return h;
    };
    static const Nomes sistema = montar({"MultiUsuario",     "strEmpresa",
                                         "strCNPJCPF",       "intID",
                                         "strNome",          "strSenha",
                                         "blnAtivo",         "blnPainel",
                                         "strModulo",        "numVersao",
                                         "blnAcesso",        "intIDUsuario",
                                         "intIDModulo",      "blnNovo",
                                         "blnLer",           "blnAlterar",
                                         "Etq_MargLateral",  "Etq_DistHorizontal",
                                         "Etq_MargSuperior", "Etq_DistVertical",
                                         "Etq_Largura",      "Etq_Altura",
                                         "Etq_Linha"});
    static const Nomes clientes =
        montar({"intID",         "blnAtivo",   "strCodigo",  "blnEmpresa",   "strNome",
                "datNascimento", "strTipo",    "strCnpjCpf", "strIeRg",      "strDocs",
                "strEndereco",   "strBairro",  "strCidade",  "strEstado",    "strCep",
                "strTelefones",  "strContato", "strEmail",   "strSite",      "strBanco",
                "strAgencia",    "strConta",   "strExtras",  "strNomeOrdem", "strCidadeBusca"});
    // Any schema other than "clientes" is looked up in the system's list. The keys are lower case,
    // as the server returns them; a computed column or an alias is not in the list and keeps the
    // name the server gave it.
    const Nomes& nomes = esquema == QStringLiteral("clientes") ? clientes : sistema;
    return nomes.value(nomeServidor, nomeServidor);
}

} // namespace Dialeto
