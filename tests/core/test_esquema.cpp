// The databases that a fresh directory and a fresh server database hold, table by
// table, column by column, index by index, and their delivered rows, against the
// record in tests/data/esquema: a change of the schema is a change of that record.
// NORVELTA_GRAVAR_ESQUEMA=1 writes the record instead of comparing.

#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"

#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modBaseServidor.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <libpq-fe.h>

namespace
{

// Spaces and line breaks inside a statement say nothing about the database.
QString simples(QString sql)
{
    // Static, so the expression is compiled once and not for each value.
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    return sql.replace(brancos, QStringLiteral(" ")).trimmed();
}

// Turns each row into one line of values joined by " | ". NULL is written out as a word so that it
// differs from an empty text in the record.
QStringList consultaLocal(const QString& sql, const QString& banco)
{
    QStringList r;
    for (RecordSet rs = AbrirRegistros(sql, banco); !rs.Eof(); rs.MoveNext()) {
        QStringList campos;
        for (int i = 0; i < rs.Colunas().size(); ++i) {
            const QVariant v = rs.Campo(i);
            campos << (v.isNull() ? QStringLiteral("NULL") : simples(v.toString()));
        }
        r << campos.join(QStringLiteral(" | "));
    }
    return r;
}

QStringList descreverLocal(const QString& banco)
{
    QStringList r;
    // sqlite_master keeps the text of each create statement, so a changed constraint or index
    // shows up here. Sorting by name makes the order independent of the order of creation.
    r << consultaLocal("select type, name, tbl_name, sql from sqlite_master order by name", banco);
    const QStringList tabelas =
        consultaLocal("select name from sqlite_master where type = 'table' order by name", banco);
    for (const QString& t : tabelas) {
        r << "table " + t;
        // table_info gives one row per column of the table. Its values are written as they come,
        // so a column without a default shows an empty field here and not the word NULL.
        for (RecordSet rs = AbrirRegistros("PRAGMA table_info(\"" + t + "\")", banco); !rs.Eof();
             rs.MoveNext()) {
            QStringList c;
            for (int i = 0; i < rs.Colunas().size(); ++i)
                c << rs.Campo(i).toString();
            r << "  " + c.join(" | ");
        }
        // sqlite_sequence is SQLite's own table of the last AUTOINCREMENT ids. It is read with an
        // order by name, since its rows follow the order in which the tables were first filled.
        if (t != "sqlite_sequence") {
            for (const QString& linha : consultaLocal("select * from \"" + t + "\"", banco))
                r << "  row " + linha;
        } else {
            r << consultaLocal("select name, seq from sqlite_sequence order by name", banco);
        }
    }
    return r;
}

// Server counterpart of consultaLocal, with the same line format. A refused query returns the
// server's message as its line, so the comparison with the record shows the reason.
QStringList consultaServidor(PGconn* c, const char* sql)
{
    QStringList r;
    PGresult* res = PQexec(c, sql);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        r << QString::fromUtf8(PQresultErrorMessage(res));
        PQclear(res);
        return r;
    }
    for (int i = 0; i < PQntuples(res); ++i) {
        QStringList campos;
        // PQgetvalue gives an empty string for NULL too, so PQgetisnull has to be asked first.
        for (int j = 0; j < PQnfields(res); ++j)
            campos << (PQgetisnull(res, i, j) ? QStringLiteral("NULL")
                                              : simples(QString::fromUtf8(PQgetvalue(res, i, j))));
        r << campos.join(QStringLiteral(" | "));
    }
    PQclear(res);
    return r;
}

// Reads the catalogues over a direct libpq connection, so what it finds does not depend on the
// program's own layer for the server.
QStringList descreverServidor(const ServidorBanco& s)
{
    PGconn* c = PQconnectdb((s.conexao + " password=" + s.senha).toUtf8().constData());
    QStringList r;
    r << consultaServidor(c, "select table_schema, table_name, ordinal_position, column_name, "
                             "data_type, udt_name, is_nullable, column_default, collation_name, "
                             "is_identity, identity_generation from information_schema.columns "
                             "where table_schema in ('config', 'clientes') "
                             "order by table_schema, table_name, ordinal_position");
    r << consultaServidor(c, "select schemaname, tablename, indexname, indexdef from pg_indexes "
                             "where schemaname in ('config', 'clientes') order by indexname");
    // The casts to regclass write table names in place of object numbers, which differ from one
    // new database to the next and would break the record.
    r << consultaServidor(c, "select conrelid::regclass::text, conname, pg_get_constraintdef(oid) "
                             "from pg_constraint where connamespace in (select oid from "
                             "pg_namespace where nspname in ('config', 'clientes')) order by 1, 2");
    // tgisinternal marks the triggers that the server makes for constraints; leaving them out
    // keeps only those that were created by name.
    r << consultaServidor(c, "select tgrelid::regclass::text, tgname from pg_trigger where not "
                             "tgisinternal order by 1, 2");
    // These tables are listed by hand, unlike the local ones. A new table shows its columns
    // through the queries above, but its rows are recorded only if it is added here.
    for (const char* t : {"config.configuracao", "config.usuarios", "config.modulos",
                          "config.acessos", "config.etiqueta", "clientes.clientes"}) {
        r << QStringLiteral("table ") + t;
        r << consultaServidor(c, (QByteArray("select * from ") + t + " order by 1").constData());
    }
    // The last value of each sequence shows whether the delivered rows, if inserted with their own
    // ids, also moved the counter on.
    r << consultaServidor(c, "select pg_sequence_last_value('config.usuarios_intid_seq'), "
                             "pg_sequence_last_value('config.modulos_intid_seq')");
    PQfinish(c);
    return r;
}

void compararComRegistro(const QStringList& achado, const QString& nome)
{
    const QString caminho = DadosTeste("esquema/" + nome);
    const QByteArray texto = achado.join('\n').toUtf8() + '\n';
    // The variable counts as set with any value, even an empty one. The record is then overwritten
    // and the test passes without comparing anything.
    if (qEnvironmentVariableIsSet("NORVELTA_GRAVAR_ESQUEMA")) {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
        return;
    }
    QFile f(caminho);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(caminho));
    // Empty lines are dropped on both sides, so the final line break does not count as a line of
    // its own.
    const QStringList esperado = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList linhas = QString::fromUtf8(texto).split('\n', Qt::SkipEmptyParts);
    // Lines are compared before sizes, so a failure shows the first line that differs. With 40
    // lines recorded and 41 found, the first 40 may agree and only the check of sizes below
    // catches the extra one.
    for (int i = 0; i < std::min(esperado.size(), linhas.size()); ++i)
        QCOMPARE(linhas[i], esperado[i]);
    QCOMPARE(linhas.size(), esperado.size());
}

} // namespace

// Each test describes a newly made database as a list of lines and hands it to compararComRegistro
// with the name of its record.
class TesteEsquema : public QObject
{
    Q_OBJECT

private slots:
    void diretorioNovo_data();
    void diretorioNovo();
    void servidorNovo();
};

void TesteEsquema::diretorioNovo_data()
{
    QTest::addColumn<QString>("banco");
    QTest::addColumn<QString>("registro");
    QTest::newRow("sistema") << BancoSistema << "sistema.txt";
    QTest::newRow("clientes") << BancoClientes << "clientes.txt";
}

void TesteEsquema::diretorioNovo()
{
    QFETCH(QString, banco);
    QFETCH(QString, registro);
    InstalacaoTeste inst;
    QVERIFY(inst.valida());
    compararComRegistro(descreverLocal(banco), registro);
}

void TesteEsquema::servidorNovo()
{
    InstalacaoTeste inst(false);
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    // novaBase gives a database for this run alone, so CriarBaseServidor starts from nothing and
    // the ids in the record can repeat.
    const ServidorBanco servidor{pg.conexao(pg.novaBase()), pg.senha()};
    CriarBaseServidor(servidor);
    compararComRegistro(descreverServidor(servidor), "servidor.txt");
}

QTEST_GUILESS_MAIN(TesteEsquema)
#include "test_esquema.moc"
