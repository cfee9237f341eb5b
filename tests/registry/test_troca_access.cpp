// Import from Access databases: the Jet 3 customers come with their accents, the Jet 4
// dates as the day they are; several tables ask for one; a truncated file, a text file
// named .mdb, a version not known: a message naming the file and nothing written.
#include "RegistrosTeste.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modErros.h"
#include "modSistema.h"
#include "troca/modLerAccess.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Only builds the path in the folder compiled in as NORVELTA_FIXTURES_ACCESS; whether the file is
// there is left to EXIGIR_FIXTURE.
QString fixture(const char* nome)
{
    return QDir(QStringLiteral(NORVELTA_FIXTURES_ACCESS)).filePath(QString::fromLatin1(nome));
}

// A macro and not a function, because QSKIP returns from the function it is written in. Inside a
// helper it would leave only the helper, and the test would go on without its database.
#define EXIGIR_FIXTURE(caminho)                                                                    \
    if (!QFile::exists(caminho))                                                                   \
    QSKIP(qPrintable(QStringLiteral("Banco Access de teste ausente: %1 (NORVELTA_FIXTURES_"        \
                                    "ACCESS)")                                                     \
                         .arg(caminho)))

// A file that cannot be opened gives an empty array, the same as an empty file does.
QByteArray ler(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Asks the database itself, so the check does not lean on the counts the import reports.
int clientes()
{
    return AbrirRegistros("select count(*) from Clientes", BancoClientes).Campo(0).toInt();
}

} // namespace

// Reads two sample databases, nwind.mdb and DateTestDatabase.mdb, through FonteAccess, along with
// damaged copies made from them. Each test and each data row starts with a new installation, whose
// Clientes table is empty, and a new folder for the files it writes.
class TesteTrocaAccess : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_inst = std::make_unique<InstalacaoTeste>();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_dir.reset();
        m_inst.reset();
    }

    void jet3Acentos()
    {
        const QString nwind = fixture("nwind.mdb");
        EXIGIR_FIXTURE(nwind);
        // Asked for as "customers" and reported as "Customers": the name is matched without regard
        // to case, and Tabela gives the spelling found in the database.
        FonteAccess fonte(nwind, "customers");
        QCOMPARE(fonte.Tabela(), QString("Customers"));
        QVERIFY(fonte.Tabelas().contains("Orders"));
        for (const QString& t : fonte.Tabelas())
            QVERIFY2(!t.startsWith("MSys"), qPrintable(t));
        OpcoesImportacao o;
        // Each pair holds the field of Clientes first and the column of the source second.
        o.campos = {{"strNome", "CompanyName"},
                    {"strEndereco", "Address"},
                    {"strCidade", "City"},
                    {"strEstado", "Region"},
                    {"strCep", "PostalCode"}};
        const ResultadoImportacao r = ImportarClientes(fonte, o, true);
        // lidas counts the rows read, taken or refused, so it must reach the full 91; importadas
        // is held only to a lower bound.
        QCOMPARE(r.lidas, 91);
        QVERIFY(r.importadas >= 9);
        // A foreign row is refused by its record number, as Access numbers it.
        QVERIFY(!r.recusadas.isEmpty());
        // The numbers run from 1 to 91 over the records alone. There is no header line to count,
        // as there is in a CSV file.
        QVERIFY(r.recusadas[0].linha >= 1 && r.recusadas[0].linha <= 91);
        auto rs = AbrirRegistros("select strEndereco, strCidade, strEstado from Clientes "
                                 "where strNome = 'Comércio Mineiro'",
                                 BancoClientes);
        // The name searched for has an accent of its own, so a name decoded wrongly would already
        // end here with no row.
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.Campo(0).toString(), QString("Av. dos Lusíadas, 23"));
        QCOMPARE(rs.Campo(1).toString(), QString("São Paulo"));
        QCOMPARE(rs.Campo(2).toString(), QString("SP"));
    }

    void jet4Datas()
    {
        const QString datas = fixture("DateTestDatabase.mdb");
        EXIGIR_FIXTURE(datas);
        // The only user table is taken without being named.
        FonteAccess fonte(datas);
        QCOMPARE(fonte.Tabela(), QString("DateTest"));
        const QStringList cab = fonte.Cabecalho();
        const int id = cab.indexOf("IDCol"), data = cab.indexOf("DateCol");
        // indexOf gives -1 for a column that is not there, so both positions are checked before
        // any value is read with them.
        QVERIFY(id >= 0 && data >= 0);
        // Keyed by the ID, so the checks do not depend on the order in which the rows come.
        QMap<QString, QString> porId;
        while (const auto r = fonte.Proximo())
            porId.insert(r->value(id), r->value(data));
        // Compared whole, so a time of day after the date would fail as well.
        QCOMPARE(porId.value("1"), QString("2021-12-02"));
        // Years libmdb's own text gets wrong.
        QVERIFY2(porId.value("2").startsWith("9999-"), qPrintable(porId.value("2")));
        QVERIFY2(porId.value("3").left(4).toInt() < 1900, qPrintable(porId.value("3")));
    }

    void variasTabelas()
    {
        const QString nwind = fixture("nwind.mdb");
        EXIGIR_FIXTURE(nwind);
        // Two ways to lack the right table: none named while the database has several, and a name
        // it does not have. Both must throw.
        for (const QString& t : {QString(), QString("Clientes")}) {
            try {
                FonteAccess fonte(nwind, t);
                // QFAIL records the failure and returns; the catch below never sees it.
                QFAIL("abriu sem a tabela certa");
            } catch (const ErroNorvelta& e) {
                // The comma after "Customers" shows that the message goes on with a list of tables
                // to choose from. System tables must stay out of that list.
                QVERIFY2(e.mensagem().contains("Customers, ") &&
                             e.mensagem().contains("nwind.mdb") && !e.mensagem().contains("MSys"),
                         qPrintable(e.mensagem()));
            }
        }
    }

    void colunaBinariaDeixada()
    {
        const QString nwind = fixture("nwind.mdb");
        EXIGIR_FIXTURE(nwind);
        // The tables listed without opening one, as the import window offers them.
        const QStringList tabelas = FonteAccess::TabelasDe(nwind);
        QVERIFY(tabelas.contains("Employees") && tabelas.contains("Customers"));
        for (const QString& t : tabelas)
            QVERIFY2(!t.startsWith("MSys"), qPrintable(t));
        // A picture column is named and left out; the text and memo columns beside it
        // come whole, row by row.
        FonteAccess fonte(nwind, "Employees");
        // The column left out is reported by name and type, while the header below simply does not
        // have it.
        QCOMPARE(fonte.ColunasIgnoradas(), QStringList{"Photo (OLE)"});
        const QStringList cab = fonte.Cabecalho();
        QVERIFY(!cab.contains("Photo"));
        const int sobrenome = cab.indexOf("LastName"), notas = cab.indexOf("Notes");
        QVERIFY(sobrenome >= 0 && notas >= 0);
        int linhas = 0;
        while (const auto r = fonte.Proximo()) {
            ++linhas;
            // A record must be as long as the header. If the picture column were dropped from one
            // and kept in the other, the values after it would fall under the wrong names.
            QCOMPARE(r->size(), cab.size());
            QVERIFY(!r->value(sobrenome).isEmpty());
        }
        QCOMPARE(linhas, 9);
    }

    void reconhecido()
    {
        const QString datas = fixture("DateTestDatabase.mdb");
        EXIGIR_FIXTURE(datas);
        // By its bytes under another name, or by its name.
        const QString copia = m_dir->filePath("clientes.dat");
        QVERIFY(QFile::copy(datas, copia));
        // The name clientes.dat says nothing about the format, so a yes here can come only from
        // the content.
        QVERIFY(EhAccess(copia));
        // No x.ACCDB is ever written, so the ending alone decides, and capitals must count too.
        QVERIFY(EhAccess(m_dir->filePath("x.ACCDB")));
        GravarArquivo(m_dir->filePath("c.csv"), "Nome;Cidade\r\n");
        QVERIFY(!EhAccess(m_dir->filePath("c.csv")));
    }

    // caso tells recusado how to build the file. A caso that begins with "versao" uses the date
    // sample instead of nwind, and an empty mensagem means that the import has to go through.
    void recusado_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("texto") << "texto"
                               << "não é um banco de dados Access";
        QTest::newRow("vazio") << "vazio"
                               << "não é um banco de dados Access";
        QTest::newRow("metade") << "metade"
                                << "danificado ou incompleto";
        // Cut at a page boundary, past the catalog's first page (Jet 3) and inside the
        // table's data pages (Jet 4): the size is a whole number of pages, but the file
        // is short all the same.
        QTest::newRow("paginas") << "paginas"
                                 << "danificado ou incompleto";
        QTest::newRow("paginas jet4") << "versao paginas"
                                      << "danificado ou incompleto";
        QTest::newRow("so cabecalho") << "cabecalho"
                                      << "danificado ou incompleto";
        // The last version known, and one past it.
        QTest::newRow("versao 6") << "versao6"
                                  << "";
        QTest::newRow("versao 7") << "versao7"
                                  << "Versão de banco Access desconhecida (7)";
    }
    void recusado()
    {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        const QString nwind = fixture("nwind.mdb");
        EXIGIR_FIXTURE(nwind);
        const QString a = m_dir->filePath("c.mdb");
        const QByteArray original = ler(nwind);
        QByteArray bytes;
        // "versao paginas" has to be tested before the general "versao" prefix, which would
        // otherwise take it. "vazio" matches no branch and leaves the file empty. In "metade" the
        // added byte keeps the cut off a 2048-byte page boundary, while "paginas" keeps exactly 64
        // pages, 131072 bytes.
        if (caso == "texto")
            bytes = "Nome;Cidade\r\nJoão;São Paulo\r\n";
        else if (caso == "metade")
            bytes = original.left(original.size() / 2 + 1);
        else if (caso == "paginas")
            bytes = original.left(64 * 2048);
        else if (caso == "cabecalho")
            bytes = original.left(2 * 2048);
        else if (caso == "versao paginas")
            bytes = ler(fixture("DateTestDatabase.mdb")).left(10 * 4096);
        else if (caso.startsWith("versao")) {
            bytes = ler(fixture("DateTestDatabase.mdb"));
            // The version is the single byte at offset 0x14. The last character of caso supplies
            // it, so "versao7" writes 7, the number the message then quotes in brackets.
            bytes[0x14] = char(caso.right(1).toInt());
        }
        GravarArquivo(a, bytes);
        OpcoesImportacao o;
        // The mapped column has to exist in the sample used: ShortTextCol in the date sample,
        // CompanyName in nwind.
        o.campos = {{"strNome", caso.startsWith("versao") ? "ShortTextCol" : "CompanyName"}};
        try {
            // An empty name lets the date sample open its only table; nwind has several and needs
            // one named. Opening and importing share one try, so the refusal may come from either
            // step.
            FonteAccess fonte(a, caso.startsWith("versao") ? QString() : QString("Customers"));
            ImportarClientes(fonte, o, true);
            QVERIFY2(mensagem.isEmpty(), "importou");
        } catch (const ErroNorvelta& e) {
            QVERIFY2(!mensagem.isEmpty() && e.mensagem().contains(mensagem) &&
                         e.mensagem().contains("c.mdb"),
                     qPrintable(e.mensagem()));
        }
        // This holds for "versao6" too, although its import runs to the end: only the name is
        // mapped, and a row without a city is refused.
        QCOMPARE(clientes(), 0);
    }

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TesteTrocaAccess)
#include "test_troca_access.moc"
