// Import of customers from CSV: encodings, separators, quoted line breaks, the checks of
// the record window's save per row, preview and all-or-nothing write.
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "Sessao.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "troca/modImportarClientes.h"

#include <QTemporaryDir>
#include <QtTest>

// Writes small CSV files, runs them through ImportarClientes and compares the counts it returns
// with what the database holds afterwards. The last argument decides whether anything is written:
// false gives a preview, and a preview and the import after it each open their own FonteCsv. A
// written import returns its id in importacao; ListarImportacoes shows it, and DesfazerImportacao
// needs it to delete the rows again. Each test and data row begins with a new installation and
// folder.
class TesteTrocaImportar : public QObject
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
    void leitor_data();
    void leitor();
    void recusas_data();
    void recusas();
    void simularNaoGrava();
    void nulNaoGrava();
    void ieInvalidaAvisa();
    void registroEDesfazer();
    void desfazerRecusado_data();
    void desfazerRecusado();
    void bancoAntigoGanhaRegistro();

private:
    // Every call overwrites the same e.csv, so only the latest content exists. nulNaoGrava looks
    // for that name in the message.
    QString arquivo(const QByteArray& conteudo)
    {
        const QString a = m_dir->filePath("e.csv");
        GravarArquivo(a, conteudo);
        return a;
    }
    // Counts the whole table, including customers a test inserted before the import.
    qint64 contar()
    {
        return AbrirRegistros("select count(*) from Clientes", BancoClientes).Campo(0).toLongLong();
    }
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The input is given as bytes, with escapes for the accented letters, so each row fixes its
// encoding exactly. The rows also vary the separator, the line ending and the column titles, which
// must be recognised without a mapping.
void TesteTrocaImportar::leitor_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("endereco");
    QTest::newRow("utf8 bom ;") << QByteArray("\xEF\xBB\xBFNome;Endereco;Cidade;UF\r\n"
                                              "Jo\xC3\xA3o;Rua A;Santos;SP\r\n")
                                << "João"
                                << "Rua A";
    // Street and number come from two columns and are stored as one address, "Rua A, 10". The
    // comma inside the quoted name must not be taken for a separator.
    QTest::newRow("utf8 ,") << QByteArray("Nome,Logradouro,Número,Município,Estado\n"
                                          "\"Silva, Jo\xC3\xA3o\",Rua A,10,Santos,SP\n")
                            << "Silva, João"
                            << "Rua A, 10";
    // A lone E7 byte, "ç" in Windows-1252, is not valid UTF-8 before these letters. The "a" of
    // "Praça" is written as an escape because a hexadecimal escape takes every hex digit after it,
    // and a plain "a" would become part of it.
    QTest::newRow("1252") << QByteArray("Raz\xE3o Social;Endere\xE7o;Cidade;UF\r\n"
                                        "A\xE7ougue;Pra\xE7\x61;Santos;SP\r\n")
                          << "Açougue"
                          << "Praça";
    // The quoted break stays in the name, and two quotes inside a quoted field stand for one.
    QTest::newRow("quebra entre aspas")
        << QByteArray("Nome;Endereço;Cidade;UF\r\n"
                      "\"Ana\r\nMaria\";\"Rua \"\"B\"\"\";Rio;RJ\r\n")
        << "Ana\r\nMaria"
        << "Rua \"B\"";
}

void TesteTrocaImportar::leitor()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, nome);
    QFETCH(QString, endereco);
    FonteCsv fonte(arquivo(bytes));
    const ResultadoImportacao r = ImportarClientes(fonte, {}, true);
    QCOMPARE(r.importadas, 1);
    const RecordSet rs = AbrirRegistros("select strNome, strEndereco from Clientes", BancoClientes);
    QCOMPARE(rs.Campo("strNome").toString(), nome);
    QCOMPARE(rs.Campo("strEndereco").toString(), endereco);
}

// Each line follows the header in recusas: name, CPF/CNPJ, address, city, state, birth date, code.
// It has a single fault, so the reason expected does not depend on the order of the checks.
void TesteTrocaImportar::recusas_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("sem nome") << ";;Rua;Santos;SP;;"
                              << "Nome não informado";
    QTest::newRow("sem cidade") << "Ana;;Rua;;SP;;"
                                << "Cidade não informada";
    QTest::newRow("estado") << "Ana;;Rua;Santos;XY;;"
                            << "Estado inválido: \"XY\"";
    QTest::newRow("data") << "Ana;;Rua;Santos;SP;31/02/2005;"
                          << "Data de nascimento inválida: \"31/02/2005\"";
    QTest::newRow("cpf") << "Ana;11144477700;Rua;Santos;SP;;"
                         << "CNPJ/CPF inválido: \"11144477700\"";
    QTest::newRow("código 11") << "Ana;;Rua;Santos;SP;;12345678901"
                               << "Código com mais de 10 caracteres";
    // The other customer is inserted as "Padaria Central", but the message shows the name in
    // capitals.
    QTest::newRow("código em uso") << "Ana;;Rua;Santos;SP;;007"
                                   << "Código 007 já cadastrado para \"PADARIA CENTRAL\"";
    QTest::newRow("fórmula") << "=HYPERLINK(\"x\");;Rua;Santos;SP;;"
                             << "Fórmula de planilha em vez de valor";
}

void TesteTrocaImportar::recusas()
{
    QFETCH(QString, linha);
    QFETCH(QString, motivo);
    InserirClienteTeste(ClienteTeste("Padaria Central").codigo("007"));
    // A good row goes before the bad one, to show that a refusal does not hold back the rest. Its
    // code has exactly 10 characters, the longest accepted.
    const QByteArray bytes = "Nome;CPF/CNPJ;Endereço;Cidade;UF;Data de Nascimento;Código\r\n"
                             "Bom;;Rua;Santos;SP;1980-03-07;1234567890\r\n" +
                             linha.toUtf8() + "\r\n";
    FonteCsv fonte(arquivo(bytes));
    const ResultadoImportacao r = ImportarClientes(fonte, {}, true);
    QCOMPARE(r.importadas, 1);
    QCOMPARE(r.recusadas.size(), 1);
    QCOMPARE(r.recusadas[0].linha, 3);
    QCOMPARE(r.recusadas[0].motivo, motivo);
    // The customer inserted first and the good row.
    QCOMPARE(contar(), 2);
}

void TesteTrocaImportar::simularNaoGrava()
{
    InserirClienteTeste(ClienteTeste("Ana").cnpjCpf("11144477735"));
    const QString a = arquivo("Nome;CPF;Endereço;Cidade;UF\r\n"
                              "Ana 2;111.444.777-35;Rua;Santos;SP\r\n"
                              "Beto;11.222.333/0001-81;Rua;Santos;SP\r\n");
    FonteCsv previa(a);
    const ResultadoImportacao p = ImportarClientes(previa, {}, false);
    // By default a duplicate is counted in duplicadas and still counted as imported, so both rows
    // are in this figure. It is found by its digits: the file has 111.444.777-35, the table
    // 11144477735.
    QCOMPARE(p.importadas, 2);
    QCOMPARE(p.duplicadas, 1);
    QCOMPARE(contar(), 1);
    OpcoesImportacao pular;
    // With this choice the same file gives one row imported and one skipped, where the preview
    // counted two.
    pular.duplicados = Duplicados::Pular;
    FonteCsv fonte(a);
    const ResultadoImportacao r = ImportarClientes(fonte, pular, true);
    QCOMPARE(r.importadas, 1);
    QCOMPARE(r.puladas, 1);
    // Stored as the record window stores it: digits, the CNPJ with its leading zero.
    QCOMPARE(AbrirRegistros("select strCnpjCpf, blnEmpresa from Clientes where strNome = 'Beto'",
                            BancoClientes)
                 .Campo(0)
                 .toString(),
             QString("011222333000181"));
}

void TesteTrocaImportar::nulNaoGrava()
{
    // A bad line after good ones: the message names the file and line; nothing written.
    QByteArray b = "Nome;Endereço;Cidade;UF\r\n";
    for (int i = 0; i < 3000; ++i)
        b += "Ana;Rua;Santos;SP\r\n";
    b += "\"aberta;Rua;Santos;SP\r\n";
    FonteCsv fonte(arquivo(b));
    try {
        ImportarClientes(fonte, {}, true);
        QFAIL("importou um arquivo com aspas abertas");
    } catch (const ErroNorvelta& e) {
        QVERIFY2(e.mensagem().contains("e.csv, linha 3002"), qPrintable(e.mensagem()));
    }
    // Not even the 3000 good rows before the fault may remain.
    QCOMPARE(contar(), 0);
    try {
        // The length is passed because a QByteArray made from the bare literal would end at the
        // NUL. The refusal comes from opening the source, before any import is called.
        FonteCsv nul(arquivo(QByteArray("Nome;Cidade\r\nA\0na;X\r\n", 22)));
        QFAIL("leu um arquivo com NUL");
    } catch (const ErroNorvelta& e) {
        QVERIFY2(e.mensagem().contains("bytes nulos"), qPrintable(e.mensagem()));
    }
}

void TesteTrocaImportar::ieInvalidaAvisa()
{
    // A wrong check digit warns; the row comes in. A person's RG is no IE.
    const QString a = arquivo("Nome;CNPJ;IE;Endereço;Cidade;UF\r\n"
                              "Beto;11.222.333/0001-81;110042490115;Rua;Santos;SP\r\n"
                              "Caio;11.222.333/0001-81;110.042.490.114;Rua;Santos;SP\r\n"
                              "Ana;111.444.777-35;110042490115;Rua;Santos;SP\r\n");
    FonteCsv fonte(a);
    const ResultadoImportacao r = ImportarClientes(fonte, {}, true);
    QCOMPARE(r.importadas, 3);
    QCOMPARE(r.recusadas.size(), 0);
    // The two SP numbers differ in the last digit, and only the one ending in 5 warns. Ana has the
    // same wrong number, but her CPF makes her a person, so it is not checked as an IE.
    QCOMPARE(r.avisos.size(), 1);
    QCOMPARE(r.avisos[0].linha, 2);
    QCOMPARE(r.avisos[0].motivo, QString("IE inválida para SP: \"110042490115\""));
}

// Follows one import through its whole life: preview, write, listing, undo, and a second undo that
// must be refused.
void TesteTrocaImportar::registroEDesfazer()
{
    InserirClienteTeste(ClienteTeste("Padaria Central"));
    const QString a = arquivo("Nome;Endereço;Cidade;UF;Data de Nascimento\r\n"
                              "Ana;Rua A;Santos;SP;07/03/1980\r\n"
                              "Beto;Rua B;Santos;XX;\r\n"
                              "Caio;Rua C;Rio;RJ;\r\n");
    // The preview writes no record either.
    FonteCsv previa(a);
    QCOMPARE(ImportarClientes(previa, {}, false).importacao, 0);
    QVERIFY(ListarImportacoes().isEmpty());

    OpcoesImportacao o;
    o.autor = {7, "Maria"};
    // Only recorded for the list; the file that is read is the one given to FonteCsv.
    o.origem = "/tmp/clientes.csv";
    FonteCsv fonte(a);
    const ResultadoImportacao r = ImportarClientes(fonte, o, true);
    // Beto is refused for the state XX, so two of the three rows are written, and linhas in the
    // list must say the same.
    QCOMPARE(r.importadas, 2);
    QVERIFY(r.importacao > 0);
    const QList<ImportacaoRegistrada> lista = ListarImportacoes();
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista[0].id, r.importacao);
    QCOMPARE(lista[0].linhas, 2);
    QCOMPARE(lista[0].idUsuario, 7);
    QCOMPARE(lista[0].usuario, QString("Maria"));
    QCOMPARE(lista[0].origem, QString("/tmp/clientes.csv"));
    // Two minutes leave room for a slow run, while a time stored in the wrong zone would be off by
    // far more.
    QVERIFY(qAbs(lista[0].quando.secsTo(QDateTime::currentDateTime())) < 120);
    // An invalid date means that the import still stands; undoing it fills the field in.
    QVERIFY(!lista[0].desfeita.isValid());

    // Changed and changed back: the row holds what the import wrote again.
    ExecutarComando("update Clientes set strNome = 'X' where strNome = 'Ana'", BancoClientes);
    ExecutarComando("update Clientes set strNome = 'Ana' where strNome = 'X'", BancoClientes);
    // The first flag is the right to create records, and it is enough alone to undo an import. The
    // return value is the number of customers deleted.
    QCOMPARE(DesfazerImportacao(r.importacao, DireitosModulo{true, false, false}), 2);
    // The customer that was there before the import is not touched.
    QCOMPARE(contar(), 1);
    QVERIFY(ListarImportacoes()[0].desfeita.isValid());
    try {
        // All rights are given here, so only the earlier undo can be the reason for the refusal.
        DesfazerImportacao(r.importacao, DireitosModulo{true, true, true});
        QFAIL("desfez duas vezes");
    } catch (const ErroNorvelta& e) {
        QVERIFY2(e.mensagem().contains("já foi desfeita"), qPrintable(e.mensagem()));
    }
}

// Each statement changes or deletes one of the three imported rows, which is enough to refuse the
// whole undo. The last case runs no statement and takes away the right to create records instead.
void TesteTrocaImportar::desfazerRecusado_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("novo");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("alterado") << "update Clientes set strTelefones = '1' where strNome = 'Caio'"
                              << true << "1 dos 3 cadastros";
    QTest::newRow("desativado") << "update Clientes set blnAtivo = 0 where strNome = 'Ana'" << true
                                << "1 dos 3";
    QTest::newRow("excluído") << "delete from Clientes where strNome = 'Beto'" << true
                              << "alterados ou excluídos";
    QTest::newRow("sem Novo") << "" << false << "permissão";
}

void TesteTrocaImportar::desfazerRecusado()
{
    QFETCH(QString, sql);
    QFETCH(bool, novo);
    QFETCH(QString, mensagem);
    FonteCsv fonte(arquivo("Nome;Endereço;Cidade;UF\r\nAna;Rua;Santos;SP\r\n"
                           "Beto;Rua;Santos;SP\r\nCaio;Rua;Santos;SP\r\n"));
    const ResultadoImportacao r = ImportarClientes(fonte, {}, true);
    QCOMPARE(r.importadas, 3);
    if (!sql.isEmpty())
        ExecutarComando(sql, BancoClientes);
    // Counted after the statement, because the "excluído" case has already removed one row by
    // then.
    const qint64 antes = contar();
    try {
        // The other two rights stay true, so the refusal in the last case can come only from novo.
        DesfazerImportacao(r.importacao, DireitosModulo{novo, true, true});
        QFAIL("desfez");
    } catch (const ErroNorvelta& e) {
        QVERIFY2(e.mensagem().contains(mensagem), qPrintable(e.mensagem()));
    }
    // Nothing deleted, the import still stands.
    QCOMPARE(contar(), antes);
    // A refused undo must not mark the import as undone either.
    QVERIFY(!ListarImportacoes()[0].desfeita.isValid());
}

void TesteTrocaImportar::bancoAntigoGanhaRegistro()
{
    // As an earlier version left it: no record of imports.
    const QString esquema = ModoServidor() ? QStringLiteral("clientes.") : QString();
    // In server mode the tables are in the schema "clientes" and need its name in front.
    ExecutarComando("Drop table " + esquema + "ImportacoesClientes", BancoClientes);
    ExecutarComando("Drop table " + esquema + "Importacoes", BancoClientes);
    // On a server the administration command brings the tables back. Without one nothing is run
    // here, so the import below has to create them itself.
    if (ModoServidor()) {
        const ExecucaoAdmin e =
            ExecutarAdmin({"atualizar-base", "--servidor", ServidorEmUso().conexao, "--programa",
                           m_inst->programa()});
        QVERIFY2(e.codigo == 0, qPrintable(e.tudo()));
    }
    FonteCsv fonte(arquivo("Nome;Endereço;Cidade;UF\r\nAna;Rua;Santos;SP\r\n"));
    const ResultadoImportacao r = ImportarClientes(fonte, {}, true);
    QCOMPARE(r.importadas, 1);
    // The import must be listed and then undone like any other, which needs both tables to be
    // working again.
    QCOMPARE(ListarImportacoes().size(), 1);
    QCOMPARE(DesfazerImportacao(r.importacao, DireitosModulo{true, true, true}), 1);
    QCOMPARE(contar(), 0);
}

QTEST_GUILESS_MAIN(TesteTrocaImportar)
#include "test_troca_importar.moc"
