// The customer table: value rules of a written row and the lookups of the record window.
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"
#include "dados/modSelecaoClientes.h"
#include "dados/modTabelaClientes.h"
#include "modColunasBusca.h"
#include "modDados.h"
#include "modEsquema.h"
#include "modSistema.h"

#include <QtTest>

namespace
{

// Fills in a name, an address and type "1", and leaves the other fields at the defaults of
// DadosCliente. minimoGravaNulos depends on those defaults, so a field set here must also leave
// the list of nulls it checks.
DadosCliente minimo(const QString& nome)
{
    DadosCliente d;
    d.nome = nome;
    d.tipo = "1";
    d.endereco = "Rua A, 1";
    d.cidade = "Santos";
    d.estado = "SP";
    return d;
}

// Finds a record by its exact name and reads only the first row, so a test that calls it needs
// names that are distinct in its own installation.
int idDe(const QString& nome)
{
    return AbrirRegistros("select intID from Clientes where strNome = ?", BancoClientes, {nome})
        .Campo("intID")
        .toInt();
}

} // namespace

// Each test builds its own InstalacaoTeste, writes its rows through the table functions and reads
// them back, either with the lookup under test or with plain SQL when the stored form matters. Row
// counts and ids therefore belong to one test. The two tests that depend on SQLite skip themselves
// before they build anything when the server engine is in use.
class TesteTabela : public QObject
{
    Q_OBJECT
private slots:
    void minimoGravaNulos();
    void idaEVoltaCompleta();
    void codigoEmUso();
    void ultimoCodigo();
    void cnpjCadastrado();
    void atualizarEExcluir();
    void indiceDaConsulta_data();
    void indiceDaConsulta();
    void baseAntigaGanhaCidadeDobrada();
    void cidadeDobradaSegueAGravacao();
};

void TesteTabela::minimoGravaNulos()
{
    InstalacaoTeste inst;
    InserirCliente(minimo("Padaria Central"));
    const RecordSet rs = AbrirRegistros("select * from Clientes", BancoClientes);
    QCOMPARE(rs.RecordCount(), 1);
    // An optional field left unfilled is stored as NULL, not as an empty text.
    for (const char* c :
         {"strCodigo", "datNascimento", "strIeRg", "strDocs", "strBairro", "strCep", "strTelefones",
          "strContato", "strEmail", "strSite", "strBanco", "strAgencia", "strConta", "strExtras"})
        QVERIFY2(rs.Nulo(c), c);
    // The CNPJ/CPF is the exception: unfilled, it is stored as an empty text, so a query that
    // looks for missing numbers with "is null" would not find this row.
    QVERIFY(!rs.Nulo("strCnpjCpf"));
    QCOMPARE(rs.Campo("strCnpjCpf").toString(), QString(""));
    QCOMPARE(rs.Campo("blnAtivo").toInt(), 1);
    QCOMPARE(rs.Campo("blnEmpresa").toInt(), 0);
    QCOMPARE(rs.Campo("strTipo").toString(), QString("1"));
}

void TesteTabela::idaEVoltaCompleta()
{
    InstalacaoTeste inst;
    // The apostrophe would end the literal early if the name were pasted into the statement, and
    // the accents show that the text encoding survives both ways.
    DadosCliente d = minimo("Zé D'Ávila");
    // From here on the fields get values that differ from those of minimo, so a column that is
    // skipped or swapped on writing or reading shows up in the comparison below.
    d.ativo = false;
    d.codigo = "C-01";
    d.empresa = true;
    d.nascimento = QDate(1980, 3, 7);
    d.tipo = "3";
    d.cnpjCpf = "011222333000181";
    d.ieRg = "123";
    d.docs = "doc";
    d.bairro = "Centro";
    d.cep = "11000-000";
    d.telefones = "(13) 3333-4444";
    d.contato = "Maria";
    d.email = "a@b.com";
    d.site = "www.b.com";
    d.banco = "001";
    d.agencia = "1234";
    d.conta = "5678-9";
    d.extras = "linha 1\nlinha 2";
    InserirCliente(d);
    const int id = idDe(d.nome);
    QVERIFY(id > 0);
    // The date is stored as year-month-day text: 7 March 1980 becomes 1980-03-07. No condition is
    // needed, since the table holds one row.
    QCOMPARE(AbrirRegistros("select datNascimento from Clientes", BancoClientes)
                 .Campo("datNascimento")
                 .toString(),
             QString("1980-03-07"));

    const std::optional<DadosCliente> lido = LerCliente(id);
    QVERIFY(lido.has_value());
    // Both records are turned into their lists of statement parameters, so one comparison covers
    // the fields those lists carry.
    QCOMPARE(ParametrosCliente(*lido), ParametrosCliente(d));
    // With a single row in the table, the next id cannot exist; a missing record comes back as an
    // empty optional.
    QVERIFY(!LerCliente(id + 1).has_value());
}

void TesteTabela::codigoEmUso()
{
    InstalacaoTeste inst;
    DadosCliente ativo = minimo("Padaria Central");
    ativo.codigo = "P1";
    InserirCliente(ativo);
    DadosCliente inativo = minimo("Inativa");
    inativo.codigo = "X9";
    inativo.ativo = false;
    InserirCliente(inativo);
    const int id = idDe("Padaria Central");

    // The second argument is the id of the record to leave out. With 0 Padaria Central is found by
    // its code P1; with its own id, below, it is not.
    QCOMPARE(NomeComCodigo("P1", 0), QString("Padaria Central"));
    // Upper and lower case count as the same code.
    QCOMPARE(NomeComCodigo("p1", 0), QString("Padaria Central"));
    QVERIFY(NomeComCodigo("P1", id).isNull()); // own code in edit mode
    QVERIFY(NomeComCodigo("X9", 0).isNull());  // inactive records do not count
    QVERIFY(NomeComCodigo("P", 0).isNull());   // equality, not a pattern
    QVERIFY(NomeComCodigo("%", 0).isNull());
}

void TesteTabela::ultimoCodigo()
{
    InstalacaoTeste inst;
    // With no record at all the answer is a null string.
    QVERIFY(UltimoCodigoCliente().isNull());
    DadosCliente a = minimo("A");
    a.codigo = "010";
    InserirCliente(a);
    DadosCliente b = minimo("B");
    b.codigo = "020";
    InserirCliente(b);
    DadosCliente c = minimo("C");
    c.codigo = "030";
    c.ativo = false;
    InserirCliente(c);
    InserirCliente(minimo("D")); // no code
    // 030 belongs to an inactive record and D, though written last, has no code. That leaves 010
    // and 020, and 020 is both the higher and the later of the two.
    QCOMPARE(UltimoCodigoCliente(), QString("020"));
}

void TesteTabela::cnpjCadastrado()
{
    InstalacaoTeste inst;
    DadosCliente a = minimo("A");
    a.cnpjCpf = "12345678909";
    // An inactive record still counts here, unlike in NomeComCodigo, which passes over inactive
    // ones.
    a.ativo = false;
    InserirCliente(a);
    InserirCliente(minimo("Sem número"));
    QVERIFY(CnpjCpfCadastrado("12345678909"));
    // One digit short of the stored number: the whole number must match, not its beginning.
    QVERIFY(!CnpjCpfCadastrado("1234567890"));
    // Pasted into the statement, this text would make the condition true for each row; bound as a
    // value, it equals no stored number.
    QVERIFY(!CnpjCpfCadastrado("' or '1'='1"));
}

void TesteTabela::atualizarEExcluir()
{
    InstalacaoTeste inst;
    InserirCliente(minimo("Antes"));
    const int id = idDe("Antes");
    DadosCliente d = minimo("Depois");
    d.telefones = "99";
    // The update replaces the whole record, name included, so the row is found by its id from here
    // on.
    QVERIFY(AtualizarCliente(id, d));
    QCOMPARE(LerCliente(id)->nome, QString("Depois"));
    QCOMPARE(LerCliente(id)->telefones, QString("99"));
    // The result is the number of rows deleted.
    QCOMPARE(ExcluirCliente(id), 1);
    QVERIFY(!LerCliente(id).has_value());
    QVERIFY(!AtualizarCliente(id, d)); // a row deleted meanwhile is not reported as saved
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 0);
}

void TesteTabela::indiceDaConsulta_data()
{
    QTest::addColumn<FiltroClientes>("filtro");
    // One filter is changed from row to row; each newRow stores a copy of its state at that
    // moment.
    FiltroClientes f;
    QTest::newRow("padrao") << f;
    f.nome = "an";
    f.cidade = "São";
    QTest::newRow("nome e cidade") << f;
    // Clears the name and the city, so the last row combines only the filters set after this.
    f = {};
    f.ativos = false;
    f.tipo = "3";
    f.empresa = FiltroClientes::Empresa::Juridica;
    f.codigo = "1";
    f.cnpjCpf = "123";
    f.estado = "SP";
    QTest::newRow("todos os filtros") << f;
}

void TesteTabela::indiceDaConsulta()
{
    // The grid's search reads the index alone, in name order, with no sort of its own.
    if (MotorServidor())
        QSKIP("plano de consulta do modo diretório");
    QFETCH(FiltroClientes, filtro);
    InstalacaoTeste inst;
    // Called twice on purpose: the second call finds the index in place and must leave it usable.
    GarantirIndiceConsulta();
    GarantirIndiceConsulta();
    const SelecaoClientes s = MontarSelecaoClientes(filtro, ColunasGradeClientes, 100);
    // With this prefix SQLite describes how it would run the search, one step per row, instead of
    // running it. The parameters are still bound as for the real search.
    RecordSet plano = AbrirRegistros("explain query plan " + s.sql, BancoClientes, s.parametros);
    QStringList detalhes;
    for (; !plano.Eof(); plano.MoveNext())
        detalhes << plano.Campo("detail").toString();
    const QString texto = detalhes.join(" | ");
    // SQLite writes COVERING INDEX only when it need not visit the table. A column added to the
    // grid or to a filter but not to the index makes this check fail.
    QVERIFY2(texto.contains("COVERING INDEX idxClientesConsulta"), qPrintable(texto));
    // TEMP B-TREE is how SQLite reports a sort of its own, which would mean the index order does
    // not serve the search.
    QVERIFY2(!texto.contains("TEMP B-TREE"), qPrintable(texto));

    // Rows written after the index exists keep the name order of the collation.
    for (const char* nome : {"Érica", "eduardo", "Edna", "ÉDER"})
        InserirCliente(minimo(nome));
    const SelecaoClientes todos = MontarSelecaoClientes({}, ColunasGradeClientes, 100);
    RecordSet rs = AbrirRegistros(todos.sql, BancoClientes, todos.parametros);
    QStringList nomes;
    for (; !rs.Eof(); rs.MoveNext())
        nomes << rs.Campo("strNome").toString();
    // Compared without accents and case the names are eder, edna, eduardo and erica. By bytes,
    // Edna would come first and both accented names last.
    QCOMPARE(nomes, (QStringList{"ÉDER", "Edna", "eduardo", "Érica"}));
}

// Makes a main with QCoreApplication, so no display is needed. The tests defined below it run too,
// since Qt takes the list from the class declaration.
QTEST_GUILESS_MAIN(TesteTabela)
void TesteTabela::baseAntigaGanhaCidadeDobrada()
{
    if (MotorServidor())
        QSKIP("arquivo do modo diretório");
    InstalacaoTeste inst;
    // The table as an earlier version made it: no folded city, the index without it.
    QString ddl = DdlSqlite(TabelasClientes());
    // Takes the comma before the column along with it, so the rest of the column list stays valid.
    ddl.replace(QRegularExpression(",\\s*strCidadeBusca\\s+TEXT"), QString());
    ddl.replace(QStringLiteral(", strCidadeBusca)"), QStringLiteral(")"));
    // If the layout of the DDL changes and the replacements no longer match, the test stops here
    // instead of passing on a table that already has the column.
    QVERIFY(!ddl.contains("strCidadeBusca"));
    // Every table of the file is made again from that text.
    for (const char* t : {"Clientes", "Importacoes", "ImportacoesClientes"})
        ExecutarComando(QStringLiteral("drop table if exists ") + QLatin1String(t), BancoClientes);
    // The text is cut at each semicolon that ends a line, and only the pieces that begin with
    // CREATE are run.
    for (QString instrucao : ddl.split(";\n", Qt::SkipEmptyParts)) {
        instrucao = instrucao.trimmed();
        if (instrucao.startsWith("CREATE"))
            ExecutarComando(instrucao, BancoClientes);
    }
    // Written with plain SQL because the table lacks the folded city at this point; the name's
    // sort key is therefore given by hand.
    ExecutarComando("insert into Clientes (strNome, strTipo, strEndereco, strCidade, strEstado, "
                    "strNomeOrdem) values ('Ana', '1', 'Rua A', 'São Paulo', 'SP', 'ana')",
                    BancoClientes);

    GarantirIndiceConsulta(); // the registry's start-up
    // The row was there before the column, so its city must have been filled in afterwards: São
    // Paulo becomes sao paulo.
    QCOMPARE(AbrirRegistros("select strCidadeBusca from Clientes", BancoClientes)
                 .Campo("strCidadeBusca")
                 .toString(),
             QString("sao paulo"));
    QStringList noIndice;
    // SQLite answers with one row per column of the index. The column must be in the index too,
    // not just in the table.
    for (RecordSet c = AbrirRegistros("PRAGMA index_info(idxClientesConsulta)", BancoClientes);
         !c.Eof(); c.MoveNext())
        noIndice << c.Campo("name").toString();
    QVERIFY(noIndice.contains("strCidadeBusca"));
    QVERIFY(!AtualizarColunasBusca()); // up to date: nothing more to do

    // A row another tool writes afterwards, without the folded city, is still found.
    ExecutarComando("insert into Clientes (strNome, strTipo, strEndereco, strCidade, strEstado, "
                    "strNomeOrdem) values ('Bia', '1', 'Rua B', 'SÃO JOSÉ', 'SC', 'bia')",
                    BancoClientes);
    FiltroClientes f;
    f.cidade = "são";
    // A limit of 0 does not mean zero rows: both records come back below.
    const SelecaoClientes sel = MontarSelecaoClientes(f, "strNome", 0);
    QStringList nomes;
    for (RecordSet rs = AbrirRegistros(sel.sql, BancoClientes, sel.parametros); !rs.Eof();
         rs.MoveNext())
        nomes << rs.Campo("strNome").toString();
    QCOMPARE(nomes, (QStringList{"Ana", "Bia"}));
}

// Follows the folded city through the three ways of writing a record: insert, plain update and the
// update that takes an earlier reading.
void TesteTabela::cidadeDobradaSegueAGravacao()
{
    InstalacaoTeste inst;
    DadosCliente d = minimo("Padaria Central");
    d.cidade = "Ribeirão Preto";
    InserirCliente(d);
    const int id = idDe(d.nome);
    // Queries again at each call, so each comparison sees what the last write stored.
    auto dobrada = [&] {
        return AbrirRegistros("select strCidadeBusca from Clientes where intID = ?", BancoClientes,
                              {id})
            .Campo("strCidadeBusca")
            .toString();
    };
    QCOMPARE(dobrada(), QString("ribeirao preto"));
    d.cidade = "Jundiaí";
    QVERIFY(AtualizarCliente(id, d));
    QCOMPARE(dobrada(), QString("jundiai"));
    // Read after the update to Jundiaí, so the reading handed to AlterarCliente matches the stored
    // row.
    const std::optional<LeituraCliente> lido = LerClienteGravado(id);
    QVERIFY(lido);
    d.cidade = "Itú";
    QCOMPARE(AlterarCliente(id, *lido, d).resultado, AlteracaoCliente::Gravada);
    QCOMPARE(dobrada(), QString("itu"));
}

#include "test_dados_tabela.moc"
