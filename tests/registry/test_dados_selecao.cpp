// The customer selection: statement text, bound parameters and what it finds.
#include "RegistrosTeste.h"
#include "SuporteTestes.h"
#include "dados/modSelecaoClientes.h"
#include "dados/modTabelaClientes.h"
#include "modDados.h"
#include "modSistema.h"

#include <QtTest>

// Checks MontarSelecaoClientes() from two sides: the exact statement and parameters it builds, and
// the customers that statement finds in a real table. NOME is the name condition the expected
// texts share; its two marks take a GLOB pattern for the folded name and a LIKE pattern for rows
// that have none. Parameters are bound by position, so their order has to follow the marks in the
// text. The birthday filter depends on a reference date, which the data-driven tests fix at 15
// March 2024.
#define NOME "(strNomeOrdem glob ? or (strNomeOrdem is null and strNome like ?))"

class TesteSelecao : public QObject
{
    Q_OBJECT
private slots:
    void textoEParametros_data();
    void textoEParametros();
    void limiteEColunas();
    void textosDasCombos();
    void encontraNoBanco_data();
    void encontraNoBanco();
    void nomeSemFormaDobrada();
};

void TesteSelecao::textoEParametros_data()
{
    QTest::addColumn<FiltroClientes>("filtro");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("parametros");

    FiltroClientes f;
    QTest::newRow("padrao") << f << "blnAtivo = 1" << QVariantList{};

    f = {};
    f.ativos = false;
    f.tipo = "3";
    f.empresa = FiltroClientes::Empresa::Juridica;
    QTest::newRow("combos") << f << "blnAtivo = 0 and strTipo = '3' and blnEmpresa = 1"
                            << QVariantList{};

    f = {};
    f.empresa = FiltroClientes::Empresa::Fisica;
    f.tipo = "1' or 1=1 --";
    QTest::newRow("tipo estranho ignorado")
        << f << "blnAtivo = 1 and blnEmpresa = 0" << QVariantList{};

    f = {};
    f.codigo = "  12 ";
    f.cnpjCpf = " 12.345.678/0001-95 ";
    f.nome = " a ";
    f.cidade = " São";
    f.estado = "SP";
    QTest::newRow("textos na ordem")
        << f
        << "blnAtivo = 1 and strCodigo like ? and strCnpjCpf like ? and " NOME " and "
           "(strCidadeBusca glob ? or (strCidadeBusca is null and strCidade like ?)) and "
           "strEstado = ?"
        << QVariantList{"%12%", "%12345678000195%", "a*", "a%", "*sao*", "%São%", "SP"};

    f = {};
    f.nome = "an";
    QTest::newRow("nome longo contem")
        << f << "blnAtivo = 1 and " NOME << QVariantList{"*an*", "%an%"};

    // The folded pattern: case and accents out, the typed wildcards kept, GLOB's own
    // wildcards taken literally.
    f = {};
    f.nome = "JOÃO_%*?[x]";
    QTest::newRow("padrao dobrado")
        << f << "blnAtivo = 1 and " NOME << QVariantList{"*joao?*[*][?][[]x]*", "%JOÃO_%*?[x]%"};

    f = {};
    f.nome = "O'Br";
    QTest::newRow("apostrofo so no parametro")
        << f << "blnAtivo = 1 and " NOME << QVariantList{"*o'br*", "%O'Br%"};

    f = {};
    f.codigo = "   ";
    f.cnpjCpf = " ./- ";
    f.nome = "  ";
    QTest::newRow("vazios apos aparar") << f << "blnAtivo = 1" << QVariantList{};

    f = {};
    f.soAniversariantes = true;
    QTest::newRow("aniversariantes")
        << f << "blnAtivo = 1 and datNascimento is not null and substr(datNascimento, 6, 2) = ?"
        << QVariantList{"03"};
}

void TesteSelecao::textoEParametros()
{
    QFETCH(FiltroClientes, filtro);
    QFETCH(QString, where);
    QFETCH(QVariantList, parametros);
    // The date is passed in so that the expected month does not change with the day the test runs.
    const SelecaoClientes s = MontarSelecaoClientes(filtro, "*", 0, QDate(2024, 3, 15));
    QCOMPARE(s.sql, "select * from Clientes where " + where + " order by strNomeOrdem, strNome");
    QCOMPARE(s.parametros, parametros);
    // Each mark needs one value; a difference here would shift the values that follow.
    QCOMPARE(s.sql.count('?'), s.parametros.size());
}

// The limit is part of the text only when it is above zero: 100 adds "limit 100", while 0 and -5
// leave the result unlimited.
void TesteSelecao::limiteEColunas()
{
    const SelecaoClientes s = MontarSelecaoClientes({}, "intID, strNome", 100);
    QCOMPARE(s.sql, QString("select intID, strNome from Clientes where blnAtivo = 1 "
                            "order by strNomeOrdem, strNome limit 100"));
    QVERIFY(!MontarSelecaoClientes({}, "*", 0).sql.contains("limit"));
    QVERIFY(!MontarSelecaoClientes({}, "*", -5).sql.contains("limit"));
}

void TesteSelecao::textosDasCombos()
{
    QCOMPARE(FiltroClientes::TipoDoTexto("Cliente"), QString("1"));
    QCOMPARE(FiltroClientes::TipoDoTexto("Fornecedor"), QString("2"));
    QCOMPARE(FiltroClientes::TipoDoTexto("Cliente/Fornecedor"), QString("3"));
    // An empty type is what the default filter has, and it adds no condition.
    QCOMPARE(FiltroClientes::TipoDoTexto("Todos"), QString());
    QCOMPARE(FiltroClientes::EmpresaDoTexto("Física"), FiltroClientes::Empresa::Fisica);
    QCOMPARE(FiltroClientes::EmpresaDoTexto("Jurídica"), FiltroClientes::Empresa::Juridica);
    QCOMPARE(FiltroClientes::EmpresaDoTexto("Física/Jurídica"), FiltroClientes::Empresa::Todas);
}

// The lists are in the expected order as well. The folded name decides it, so "ana souza" comes
// before "angela lima" and the accent does not push Ângela to the end.
void TesteSelecao::encontraNoBanco_data()
{
    QTest::addColumn<FiltroClientes>("filtro");
    QTest::addColumn<QStringList>("nomes");

    FiltroClientes f;
    QTest::newRow("ativos por nome")
        << f
        << QStringList{"Ana Souza", "Ângela Lima", "Bruno 50% Ltda", "João Andrade", "Zé_Mercado"};
    f = {};
    f.ativos = false;
    QTest::newRow("desativos") << f << QStringList{"Carla Inativa", "Loja [Centro]"};
    f = {};
    f.nome = "a";
    QTest::newRow("uma letra comeca") << f << QStringList{"Ana Souza", "Ângela Lima"};
    f = {};
    f.nome = "an";
    QTest::newRow("duas letras contem")
        << f << QStringList{"Ana Souza", "Ângela Lima", "João Andrade"};
    f = {};
    f.nome = "JOAO";
    QTest::newRow("caixa e acento") << f << QStringList{"João Andrade"};
    f = {};
    f.nome = "joão";
    QTest::newRow("minusculas com acento") << f << QStringList{"João Andrade"};
    f = {};
    f.nome = "ÂNGELA";
    QTest::newRow("maiusculas com acento") << f << QStringList{"Ângela Lima"};
    f = {};
    // The bracket is escaped to "[[]c", so it finds "Loja [Centro]" and does not open a character
    // set.
    f.nome = "[c";
    f.ativos = false;
    QTest::newRow("colchete literal") << f << QStringList{"Loja [Centro]"};
    f = {};
    // As a wildcard "j*o" would find João; taken literally it finds nobody.
    f.nome = "j*o";
    QTest::newRow("asterisco literal") << f << QStringList{};
    f = {};
    // Type 1 leaves out Bruno, whose type 3 means both. The inactive rows are kept out by the
    // default filter.
    f.tipo = "1";
    QTest::newRow("cliente sem ambos") << f << QStringList{"Ana Souza", "João Andrade"};
    f = {};
    f.tipo = "3";
    QTest::newRow("ambos") << f << QStringList{"Bruno 50% Ltda"};
    f = {};
    f.empresa = FiltroClientes::Empresa::Juridica;
    QTest::newRow("juridica") << f << QStringList{"Bruno 50% Ltda", "Zé_Mercado"};
    f = {};
    // A partial number works: 112223330001 is the start of the stored 11222333000181.
    f.cnpjCpf = "11.222.333/0001";
    QTest::newRow("cnpj exibido") << f << QStringList{"Bruno 50% Ltda"};
    f = {};
    f.nome = "%ltda";
    QTest::newRow("curinga digitado") << f << QStringList{"Bruno 50% Ltda"};
    f = {};
    // The underscore matches any one character, here the underscore in the folded "ze_mercado".
    f.nome = "e_m";
    QTest::newRow("sublinhado curinga") << f << QStringList{"Zé_Mercado"};
    f = {};
    // The city has no folded column, so finding "São Paulo" with "sao" rests on how LIKE compares
    // text in this database.
    f.cidade = "sao";
    f.estado = "SP";
    QTest::newRow("cidade e estado") << f << QStringList{"Ana Souza", "João Andrade"};
    f = {};
    f.codigo = "07";
    QTest::newRow("codigo") << f << QStringList{"Ângela Lima"};
    f = {};
    // Bound as a value, the text is only a name that nobody has; the row count at the end shows
    // that the table is intact.
    f.nome = "'; drop table Clientes; --";
    QTest::newRow("injecao sem efeito") << f << QStringList{};
    f = {};
    // Carla was also born in March but is inactive, so the two conditions must hold together.
    f.soAniversariantes = true;
    QTest::newRow("aniversariantes de marco") << f << QStringList{"Ana Souza", "Ângela Lima"};
}

void TesteSelecao::encontraNoBanco()
{
    QFETCH(FiltroClientes, filtro);
    QFETCH(QStringList, nomes);
    InstalacaoTeste inst;
    // The rows are not inserted in name order, so the order of the results can come only from the
    // statement.
    InserirClientesTeste({
        ClienteTeste("João Andrade")
            .cnpjCpf("12345678909")
            .cidade("São Paulo")
            .estado("SP")
            .nascimento("1980-11-07"),
        ClienteTeste("Ângela Lima")
            .tipo("2")
            .codigo("A07")
            .cidade("Rio de Janeiro")
            .estado("RJ")
            .nascimento("1975-03-01"),
        ClienteTeste("Ana Souza")
            .cnpjCpf("98765432100")
            .cidade("Sao Paulo")
            .estado("SP")
            .nascimento("1990-03-31"),
        ClienteTeste("Bruno 50% Ltda")
            .tipo("3")
            .empresa(true)
            .cnpjCpf("11222333000181")
            .cidade("Curitiba")
            .estado("PR"),
        ClienteTeste("Zé_Mercado").tipo("2").empresa(true).cidade("Recife").estado("PE"),
        ClienteTeste("Loja [Centro]").ativo(false).cidade("Recife").estado("PE"),
        ClienteTeste("Carla Inativa")
            .ativo(false)
            .cidade("Recife")
            .estado("PE")
            .nascimento("2000-03-03"),
    });
    // Must run before the search, or the names would be matched and ordered without their folded
    // form.
    CompletarOrdemNomes(); // rows written without the program's folded name

    const SelecaoClientes s = MontarSelecaoClientes(filtro, "*", 0, QDate(2024, 3, 15));
    RecordSet rs = AbrirRegistros(s.sql, BancoClientes, s.parametros);
    QStringList achados;
    for (; !rs.Eof(); rs.MoveNext())
        achados << rs.Campo("strNome").toString();
    QCOMPARE(achados, nomes);
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 7);
}

void TesteSelecao::nomeSemFormaDobrada()
{
    // Another tool wrote the row and the file could not be completed: still found.
    InstalacaoTeste inst;
    InserirClientesTeste({ClienteTeste("João Andrade"), ClienteTeste("Ana Souza")});
    // With the folded name null the GLOB half of the condition cannot match, so João is found
    // through "strNome like '%JOAO%'".
    ExecutarComando("update Clientes set strNomeOrdem = null", BancoClientes);
    FiltroClientes f;
    f.nome = "JOAO";
    const SelecaoClientes s = MontarSelecaoClientes(f);
    RecordSet rs = AbrirRegistros(s.sql, BancoClientes, s.parametros);
    QVERIFY(!rs.Eof());
    QCOMPARE(rs.Campo("strNome").toString(), QString("João Andrade"));
    // Ana must stay out: the second half of the condition still filters and does not let every
    // unfolded row through.
    rs.MoveNext();
    QVERIFY(rs.Eof());
}

// No widget is used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TesteSelecao)
#include "test_dados_selecao.moc"
