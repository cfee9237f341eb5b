// The server dialect's translation read directly: which "?" are placeholders (never one
// inside a literal, a quoted name, a comment or dollar-quoted text), and what is left
// untouched around them.
#include "servidor/modDialeto.h"

#include <QtTest>

// Both tables go through Dialeto::ParaServidor. The first checks which marks are numbered and how
// many are counted, the second how LIKE and COLLATE are rewritten for a given schema.
class TesteDialeto : public QObject
{
    Q_OBJECT
private slots:
    void marcadores_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("traduzido");
        QTest::addColumn<int>("parametros");
        // The texts pass through fromUtf8 because the source is UTF-8; n is the number of
        // placeholders that must be counted, not of question marks in the text.
        const auto linha = [](const char* nome, const char* sql, const char* traduzido, int n) {
            QTest::newRow(nome) << QString::fromUtf8(sql) << QString::fromUtf8(traduzido) << n;
        };
        linha("simples", "select * from T where a = ? and b = ?",
              "select * from T where a = $1 and b = $2", 2);
        linha("colados", "insert into T values(?,?,?)", "insert into T values($1,$2,$3)", 3);
        linha("sem marcadores", "select 1", "select 1", 0);
        // A doubled quote stands for itself: the literal goes on past it.
        linha("aspas dobradas", "select 'it''s ?' , ?", "select 'it''s ?' , $1", 1);
        // After the a come three quotes: the first two are a doubled quote inside the literal and
        // the third closes it, so the next mark is outside and becomes $1.
        linha("aspas dobradas no fim", "select 'a''' , ?", "select 'a''' , $1", 1);
        linha("só aspas dobradas", "select '''' , ? , ''''", "select '''' , $1 , ''''", 1);
        linha("literal vazio", "where a = '' and b = ?", "where a = '' and b = $1", 1);
        // The literal holds a, two doubled quotes, the question mark and one more doubled quote
        // before it closes. Losing track of one pair would turn the inner mark into $1.
        linha("duas vezes dobradas", "select 'a''''?''' , ?", "select 'a''''?''' , $1", 1);
        // Neither engine reads a backslash as an escape.
        linha("barra invertida", "select 'a\\' , ?", "select 'a\\' , $1", 1);
        // An unclosed literal runs to the end of the text, which goes through unchanged and
        // without an error from the translation.
        linha("literal sem fim", "select 'a ? b", "select 'a ? b", 0);
        linha("nome entre aspas", "select \"a?b\" from T where c = ?",
              "select \"a?b\" from T where c = $1", 1);
        linha("nome com aspas dobradas", "select \"a\"\"?\" , ?", "select \"a\"\"?\" , $1", 1);
        linha("nome entre colchetes", "select [a?b] , ?", "select [a?b] , $1", 1);
        linha("nome entre crases", "select `a?b` , ?", "select `a?b` , $1", 1);
        // The newline ends the comment, so numbering resumes after it with $2; the mark inside the
        // comment does not use up a number.
        linha("comentário de linha", "select ? -- e ?\n, ?", "select $1 -- e ?\n, $2", 2);
        linha("comentário de linha no fim", "select ? -- e ?", "select $1 -- e ?", 1);
        linha("comentário de bloco", "select /* ? */ ?", "select /* ? */ $1", 1);
        linha("comentário de bloco sem fim", "select ? /* ?", "select $1 /* ?", 1);
        linha("menos não é comentário", "select a-? , -?", "select a-$1 , -$2", 2);
        linha("barra não é comentário", "select a/?", "select a/$1", 1);
        // The server reads dollar-quoted text as a literal.
        linha("cifrão", "select $$ it's ? $$ , ?", "select $$ it's ? $$ , $1", 1);
        // Only the same tag closes the text, so the inner $$ does not end what $t$ began.
        linha("cifrão com marca", "select $t$ ? $$ ? $t$ , ?", "select $t$ ? $$ ? $t$ , $1", 1);
        linha("cifrão sem fim", "select $a$ ?", "select $a$ ?", 0);
        // Inside an ordinary literal $$ opens nothing. If it did, the mark between the two
        // literals would be skipped.
        linha("cifrão dentro de literal", "select '$$' , ? , '$$'", "select '$$' , $1 , '$$'", 1);
        // A dollar sign that follows a letter belongs to the name and opens no quoted text.
        linha("cifrão em nome", "select a$b , ?", "select a$b , $1", 1);
    }
    void marcadores()
    {
        QFETCH(QString, sql);
        QFETCH(QString, traduzido);
        QFETCH(int, parametros);
        // The schema is fixed because no row of this table holds a LIKE or COLLATE, where it would
        // matter.
        const Dialeto::Traducao t = Dialeto::ParaServidor(sql, QStringLiteral("config"));
        QCOMPARE(t.sql, traduzido);
        QCOMPARE(t.parametros, parametros);
    }

    // The rewrites of LIKE and COLLATE touch names and placeholders, never the text of a
    // literal or a comment that happens to hold the same words.
    void reescritas_data()
    {
        QTest::addColumn<QString>("esquema");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("traduzido");
        // Both sides are folded by dobrar. The empty escape turns off the backslash that
        // PostgreSQL takes as the default in LIKE, since SQLite has no default escape.
        QTest::newRow("like com marcador")
            << "config"
            << "select * from Usuarios where strNome like ?"
            << "select * from Usuarios where dobrar(strNome) like dobrar($1) escape ''";
        // In the schema clientes the column strNomeOrdem stands in for the folded name, so only
        // the pattern goes through dobrar.
        QTest::newRow("like no nome dobrado")
            << "clientes"
            << "select intID from Clientes where strNome like ?"
            << "select intID from Clientes where strNomeOrdem like dobrar($1) escape ''";
        // A command that brings its own escape keeps it, and no second clause is added.
        QTest::newRow("like com escape") << "config"
                                         << "where strNome like ? escape '\\'"
                                         << "where dobrar(strNome) like dobrar($1) escape '\\'";
        // The qualifier goes inside dobrar with the column, and "not" stays between the two sides.
        QTest::newRow("not like qualificado")
            << "config"
            << "where Usuarios.strNome not like 'a''b%'"
            << "where dobrar(Usuarios.strNome) not like dobrar('a''b%') escape ''";
        QTest::newRow("like dentro de literal") << "config"
                                                << "select 'strNome like ?' , ?"
                                                << "select 'strNome like ?' , $1";
        // One sort term becomes two: the folded name, then the plain name to settle ties such as
        // names that differ only in case. The desc has to be repeated, as it applies to one term
        // alone.
        QTest::newRow("collate")
            << "clientes"
            << "select * from Clientes order by strNome collate PTBR desc"
            << "select * from Clientes order by dobrar(strNome) collate \"C\" desc, strNome "
               "collate \"C\" desc";
        QTest::newRow("collate dentro de comentário")
            << "clientes"
            << "select 1 -- order by strNome collate PTBR\n"
            << "select 1 -- order by strNome collate PTBR\n";
    }
    void reescritas()
    {
        QFETCH(QString, esquema);
        QFETCH(QString, sql);
        QFETCH(QString, traduzido);
        QCOMPARE(Dialeto::ParaServidor(sql, esquema).sql, traduzido);
    }
};

QTEST_MAIN(TesteDialeto)
#include "test_dialeto.moc"
