// InstalarModulo: program files, new databases, update scripts and their signatures.
#include "atualizacao/modAtualizacao.h"
#include "internet/InstalarModulo.h"

#include "PublicacaoTeste.h"
#include "RegistrosTeste.h"

#include "modConfig.h"

#include <QFileInfo>
#include <QtTest>

class TesteInstalarModulo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void moduloNovoBaixaOBanco();
    void bancoSemCabecalhoNaoDeixaNada();
    void scriptSobreVersaoInstalada_data();
    void scriptSobreVersaoInstalada();
    void programaSubstituidoInteiro();
    void autenticidade_data();
    void autenticidade();
    void programaSemAssinaturaExecutavel();
    void programaAcimaDoLimite();
    void nomesQueNaoSaoArquivos_data();
    void nomesQueNaoSaoArquivos();
    void programaComNomeDoWindows();

private:
    QString caminhoPrograma(const QString& nome) const { return m_inst->programa() + "/" + nome; }
    QString caminhoBanco(const QString& nome) const { return m_inst->banco() + "/" + nome; }
    bool instalar(const QString& modulo, const QString& programa, const QString& banco, int versao)
    {
        return InstalarModulo(modulo, m_pub->servidor.endereco(programa),
                              m_pub->servidor.endereco(banco), versao,
                              [this](const QString& t) { m_status << t; });
    }
    bool marcaExiste() const
    {
        return !AbrirRegistros("select name from sqlite_master where name = 'Marca'", BancoClientes)
                    .Eof();
    }

    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<PublicacaoTeste> m_pub;
    QStringList m_status;
};

void TesteInstalarModulo::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_pub = std::make_unique<PublicacaoTeste>(*m_inst);
    m_status.clear();
}

void TesteInstalarModulo::cleanup()
{
    m_pub.reset();
    m_inst.reset();
}

void TesteInstalarModulo::moduloNovoBaixaOBanco()
{
    const QByteArray programa = PublicacaoTeste::Programa("estoque");
    const QByteArray banco = PublicacaoTeste::Banco();
    m_pub->publicar("Estoque", programa);
    m_pub->publicar("dbEstoque.mdb", banco, false); // databases carry no signature
    QVERIFY(instalar("Estoque", "Estoque", "dbEstoque.mdb", 0));

    QCOMPARE(LerArquivo(caminhoPrograma("Estoque")), programa);
    QVERIFY(QFileInfo(caminhoPrograma("Estoque")).permissions() & QFileDevice::ExeOwner);
    QVERIFY(QFileInfo(caminhoPrograma("Estoque")).permissions() & QFileDevice::ExeOther);
    QCOMPARE(LerArquivo(caminhoBanco("dbEstoque.mdb")), banco);
    QVERIFY(!AbrirRegistros("select * from Estoque", "dbEstoque.mdb").RecordCount());
    QCOMPARE(m_status,
             QStringList{"Baixando o Banco de Dados do Módulo: 'Estoque' da Internet..."});
    QCOMPARE(m_pub->servidor.pedidos("dbEstoque.nbd"), 0);
}

void TesteInstalarModulo::bancoSemCabecalhoNaoDeixaNada()
{
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    m_pub->publicar("dbEstoque.mdb", QByteArray("\0\x01\0\0Standard Jet DB\0\0\0", 22));
    QVERIFY(!instalar("Estoque", "Estoque", "dbEstoque.mdb", 0));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Estoque")));
    QVERIFY(!QFileInfo::exists(caminhoBanco("dbEstoque.mdb")));

    // A database answered by an error page fails the same way.
    m_pub->servidor.remover("dbEstoque.mdb");
    QVERIFY(!instalar("Estoque", "Estoque", "dbEstoque.mdb", 0));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Estoque")));
}

void TesteInstalarModulo::scriptSobreVersaoInstalada_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("instalada");
    QTest::addColumn<QList<int>>("marcas");

    const QByteArray quatro =
        "100CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (100);\r\n"
        "101CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (101);\r\n"
        "102CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (102);\r\n"
        "103INSERT INTO Marca VALUES (103);";
    QTest::newRow("linhas 102 e 103 sobre 101") << quatro << 101 << QList<int>{102, 103};
    QTest::newRow("modulo novo roda todas, a tabela repetida falha e segue")
        << quatro << 0 << QList<int>{100, 101, 102, 103};
    QTest::newRow("sem ; no fim da linha")
        << QByteArray("102CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (1);"
                      "INSERT INTO Marca VALUES (2)")
        << 101 << QList<int>{1};
    QTest::newRow("comando rejeitado e o seguinte roda")
        << QByteArray("102CREATE TABLE Marca (n INTEGER);INSERT INTO Nenhuma VALUES (1);"
                      "ALTER TABLE Clientes ADD strNome TEXT;INSERT INTO Marca VALUES (7);")
        << 101 << QList<int>{7};
    QTest::newRow("nada acima da versao") << quatro << 103 << QList<int>();
    QTest::newRow("script vazio") << QByteArray() << 101 << QList<int>();
}

void TesteInstalarModulo::scriptSobreVersaoInstalada()
{
    QFETCH(QByteArray, script);
    QFETCH(int, instalada);
    QFETCH(QList<int>, marcas);
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("clientes 1.04"));
    m_pub->publicar("dbClientes.nbd", script);
    QVERIFY(instalar("Clientes", "Clientes", "dbClientes.mdb", instalada));
    QCOMPARE(LerArquivo(caminhoPrograma("Clientes")), PublicacaoTeste::Programa("clientes 1.04"));
    QCOMPARE(m_status, QStringList{"Executando Script de Atualização do Módulo: 'Clientes'..."});
    if (marcas.isEmpty())
        QVERIFY(!marcaExiste());
    else
        QCOMPARE(Numeros("select n from Marca order by rowid", BancoClientes), marcas);
    QCOMPARE(m_pub->servidor.pedidos("dbClientes.mdb"), 0);
}

void TesteInstalarModulo::programaSubstituidoInteiro()
{
    QFile antigo(caminhoPrograma("Clientes"));
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    antigo.write(QByteArray(100000, 'v'));
    antigo.close();
    const QByteArray novo = PublicacaoTeste::Programa("curto");
    m_pub->publicar("Clientes", novo);
    m_pub->publicar("dbClientes.nbd", "");
    QVERIFY(instalar("Clientes", "Clientes", "dbClientes.mdb", 101));
    QCOMPARE(LerArquivo(caminhoPrograma("Clientes")), novo);
    QVERIFY(QFileInfo(caminhoPrograma("Clientes")).isExecutable());
}

void TesteInstalarModulo::autenticidade_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("programa sem assinatura") << "programa sem assinatura";
    QTest::newRow("assinatura de outro arquivo") << "assinatura de outro arquivo";
    QTest::newRow("assinatura de outra chave") << "assinatura de outra chave";
    QTest::newRow("assinatura ilegivel") << "assinatura ilegivel";
    QTest::newRow("script alterado") << "script alterado";
    QTest::newRow("script sem assinatura") << "script sem assinatura";
    QTest::newRow("sem chave na instalacao") << "sem chave na instalacao";
    QTest::newRow("chave malformada") << "chave malformada";
}

void TesteInstalarModulo::autenticidade()
{
    QFETCH(QString, caso);
    const QByteArray programa = PublicacaoTeste::Programa("forjado");
    const QByteArray script = "102CREATE TABLE Marca (n INTEGER);";
    m_pub->publicar("Clientes", programa);
    m_pub->publicar("dbClientes.nbd", script);
    m_pub->publicar("Estoque", programa);
    m_pub->publicar("dbEstoque.mdb", PublicacaoTeste::Banco(), false);

    if (caso == "programa sem assinatura")
        m_pub->publicar("Clientes", programa, false);
    else if (caso == "assinatura de outro arquivo")
        m_pub->assinatura("Clientes", m_pub->assinar(PublicacaoTeste::Programa("outro")));
    else if (caso == "assinatura de outra chave")
        m_pub->assinatura("Clientes", Assinar(programa, GerarParChaves().secreta));
    else if (caso == "assinatura ilegivel")
        m_pub->assinatura("Clientes", m_pub->assinar(programa).toHex());
    else if (caso == "script alterado")
        m_pub->servidor.servir("dbClientes.nbd", script + "102DROP TABLE Clientes;");
    else if (caso == "script sem assinatura")
        m_pub->publicar("dbClientes.nbd", script, false);
    else if (caso == "sem chave na instalacao")
        m_pub->configurar("ChavePublicaAtualizacao", "");
    else if (caso == "chave malformada")
        m_pub->configurar("ChavePublicaAtualizacao", "zz");

    QVERIFY(!instalar("Clientes", "Clientes", "dbClientes.mdb", 101));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Clientes")));
    QVERIFY(!marcaExiste());
    QVERIFY(!AbrirRegistros("select name from sqlite_master where name = 'Clientes'", BancoClientes)
                 .Eof());

    // A new module is refused the same way, before its database is written.
    if (caso.startsWith("programa") || caso.startsWith("assinatura") || caso.startsWith("sem") ||
        caso.startsWith("chave")) {
        if (caso != "sem chave na instalacao" && caso != "chave malformada") {
            m_pub->publicar("Estoque", programa, false);
            m_pub->assinatura("Estoque",
                              m_pub->servidor.respostas.value("/norvelta/Clientes.sig").corpo);
        }
        QVERIFY(!instalar("Estoque", "Estoque", "dbEstoque.mdb", 0));
        QVERIFY(!QFileInfo::exists(caminhoPrograma("Estoque")));
        QVERIFY(!QFileInfo::exists(caminhoBanco("dbEstoque.mdb")));
    }
}

void TesteInstalarModulo::programaSemAssinaturaExecutavel()
{
    // Signed, but not a program of this platform.
    m_pub->publicar("Clientes", QByteArray("MZ\x90\0 programa de outro sistema", 30));
    m_pub->publicar("dbClientes.nbd", "102CREATE TABLE Marca (n INTEGER);");
    QVERIFY(!instalar("Clientes", "Clientes", "dbClientes.mdb", 101));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Clientes")));
    QVERIFY(!marcaExiste());
}

void TesteInstalarModulo::programaAcimaDoLimite()
{
    // Signed by the maker, but larger than the installation accepts.
    m_pub->configurar("LimiteDownloadMB", "1");
    m_pub->publicar("Clientes", PublicacaoTeste::Programa(QByteArray((1 << 20) + 1, 'p')));
    m_pub->publicar("dbClientes.nbd", "");
    QVERIFY(!instalar("Clientes", "Clientes", "dbClientes.mdb", 101));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Clientes")));

    m_pub->publicar("Clientes", PublicacaoTeste::Programa(QByteArray(1 << 19, 'p')));
    QVERIFY(instalar("Clientes", "Clientes", "dbClientes.mdb", 101));
    QVERIFY(QFileInfo::exists(caminhoPrograma("Clientes")));
}

void TesteInstalarModulo::nomesQueNaoSaoArquivos_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("banco");
    QTest::newRow("programa termina em /") << "sub/"
                                           << "dbClientes.mdb";
    QTest::newRow("programa ..") << ".."
                                 << "dbClientes.mdb";
    QTest::newRow("programa com contrabarra") << "..\\norvelta.ini"
                                              << "dbClientes.mdb";
    QTest::newRow("programa com dois pontos") << "C:Clientes"
                                              << "dbClientes.mdb";
    QTest::newRow("banco ..") << "Clientes"
                              << "..";
    QTest::newRow("banco com contrabarra") << "Clientes"
                                           << "..\\config.nv";
    // Plain names, but not the module's own program.
    QTest::newRow("programa norvelta.ini") << "norvelta.ini"
                                           << "dbClientes.mdb";
    QTest::newRow("programa do login") << "Norvelta"
                                       << "dbClientes.mdb";
    QTest::newRow("programa de outro modulo") << "Seguranca"
                                              << "dbClientes.mdb";
}

void TesteInstalarModulo::nomesQueNaoSaoArquivos()
{
    QFETCH(QString, programa);
    QFETCH(QString, banco);
    const QByteArray conteudo = PublicacaoTeste::Programa("x");
    m_pub->publicar(programa, conteudo);
    m_pub->publicar("Clientes", conteudo);
    m_pub->publicar("dbClientes.nbd", "");
    const QByteArray ini = LerArquivo(m_inst->programa() + "/norvelta.ini");
    QVERIFY(!instalar("Clientes", programa, banco, 101));
    QCOMPARE(QDir(m_inst->programa()).entryList(QDir::Files), QStringList{"norvelta.ini"});
    QCOMPARE(LerArquivo(m_inst->programa() + "/norvelta.ini"), ini);
}

void TesteInstalarModulo::programaComNomeDoWindows()
{
    // A catalogue written for both platforms names "Clientes.exe": here it is "Clientes".
    const QByteArray conteudo = PublicacaoTeste::Programa("clientes 1.05");
    m_pub->publicar("Clientes.exe", conteudo);
    m_pub->publicar("dbClientes.nbd", "");
    QVERIFY(instalar("Clientes", "Clientes.exe", "dbClientes.mdb", 101));
    QCOMPARE(LerArquivo(caminhoPrograma("Clientes")), conteudo);
    QVERIFY(!QFileInfo::exists(m_inst->programa() + "/Clientes.exe"));
}

QTEST_GUILESS_MAIN(TesteInstalarModulo)
#include "test_internet_instalar.moc"
