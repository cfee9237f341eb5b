// InstalarModulo: program files, new databases, update scripts and their signatures.
#include "atualizacao/modAtualizacao.h"
#include "internet/BaixarArquivo.h"
#include "internet/InstalarModulo.h"

#include "PublicacaoTeste.h"
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "TravaTeste.h"

#include "modConfig.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Each test publishes files on a local HTTP server, installs them into a throwaway installation
// and then looks at what is left: the program folder, the database folder, the tables, the status
// lines and the reason given. Qt Test calls init() and cleanup() around each data row, so a row
// starts from a fresh installation. Most refusal tests also check that nothing was half done,
// because a refused module must leave neither program nor database behind.
class TesteInstalarModulo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void moduloNovoBaixaOBanco();
    void bancoDoModuloDoGrupo();
    void bancoSemCabecalhoNaoDeixaNada();
    void scriptSobreVersaoInstalada_data();
    void scriptSobreVersaoInstalada();
    void recusasDoScript_data();
    void recusasDoScript();
    void programaSubstituidoInteiro();
    void autenticidade_data();
    void autenticidade();
    void programaSemAssinaturaExecutavel();
    void programaAcimaDoLimite();
    void nomesQueNaoSaoArquivos_data();
    void nomesQueNaoSaoArquivos();
    void programaComNomeDoWindows();
    void assinaturaDeOutroUso_data();
    void assinaturaDeOutroUso();
    void versaoAbaixoDaInstalada();
    void modulosReservados_data();
    void modulosReservados();
    void bancoQueNaoChegaInteiro_data();
    void bancoQueNaoChegaInteiro();
    void bancoCorrompidoAssinado();
    void painelGuardaAssinatura();
    void moduloComBancoProprioRecusadoNoServidor();
    void canceladoNaoDeixaNada();

private:
    QString caminhoPrograma(const QString& nome) const { return m_inst->programa() + "/" + nome; }
    QString caminhoBanco(const QString& nome) const { return m_inst->banco() + "/" + nome; }
    // Folds the result into yes or no. A failure and a cancellation both come back as false, so a
    // test that has to tell them apart calls resultado() directly.
    bool instalar(const QString& modulo, const QString& programa, const QString& banco, int versao)
    {
        return resultado(modulo, programa, banco, versao) == ResultadoInstalacao::Instalado;
    }
    // Here versao is the version already installed, with 0 for a module that is not there yet, and
    // the version being installed comes from m_nova. Status texts pile up in m_status and the
    // reason for a refusal lands in m_motivo, where the tests read them after the call.
    ResultadoInstalacao resultado(const QString& modulo, const QString& programa,
                                  const QString& banco, int versao, Cancelamento* c = nullptr)
    {
        return InstalarModulo(
            {modulo, m_pub->servidor.endereco(programa), m_pub->servidor.endereco(banco), versao,
             m_nova},
            [this](const QString& t) { m_status << t; }, c, &m_motivo);
    }
    QStringList arquivosPrograma() const
    {
        // Hidden files are listed too, so a leftover whose name starts with a dot also breaks the
        // comparisons made with this list.
        return QDir(m_inst->programa()).entryList(QDir::Files | QDir::Hidden);
    }
    QStringList arquivosBanco() const
    {
        return QDir(m_inst->banco()).entryList(QDir::Files | QDir::Hidden);
    }
    // Asked the same way of both engines.
    static bool tabelaExiste(const QString& tabela)
    {
        // Asking for a count avoids each engine's own catalogue: a missing table shows itself as
        // an ErroBanco. The name is joined straight into the SQL, so callers pass fixed table
        // names.
        try {
            AbrirRegistros("select count(*) from " + tabela, BancoClientes);
            return true;
        } catch (const ErroBanco&) {
            return false;
        }
    }
    bool marcaExiste() const { return tabelaExiste("Marca"); }

    std::unique_ptr<InstalacaoTeste> m_inst;
    // Built from *m_inst, so it is created after the installation and released before it. Declared
    // second, it is also destroyed first if cleanup() did not run.
    std::unique_ptr<PublicacaoTeste> m_pub;
    QStringList m_status;
    QString m_motivo;
    // The version offered to the installation. Script lines run when their number is above the
    // installed version and not above this one. versaoAbaixoDaInstalada lowers it, which is why
    // init() sets it back.
    int m_nova = 103;
};

void TesteInstalarModulo::init()
{
    // The order matters, since the publication takes a reference to the installation. One test
    // object serves all rows, so the texts and the version have to be reset by hand or they would
    // carry over from the row before.
    m_inst = std::make_unique<InstalacaoTeste>();
    m_pub = std::make_unique<PublicacaoTeste>(*m_inst);
    m_status.clear();
    m_motivo.clear();
    m_nova = 103;
    // The deadlines are set through a free function and outlive the test object's fixtures.
    // Passing an empty set here keeps the long ones of canceladoNaoDeixaNada out of the next test.
    DefinirPrazosDownload({});
}

void TesteInstalarModulo::cleanup()
{
    // The publication goes first because it was built on the installation.
    m_pub.reset();
    m_inst.reset();
}

// A module that brings its own database gets the whole .mdb file instead of a script. Version 0
// alone does not decide this: a row of scriptSobreVersaoInstalada installs over 0 with
// dbClientes.mdb, which is already there, and runs the script.
void TesteInstalarModulo::moduloNovoBaixaOBanco()
{
    if (MotorServidor())
        QSKIP("no servidor um banco próprio do módulo é recusado (moduloComBancoProprio)");
    const QByteArray programa = PublicacaoTeste::Programa("estoque");
    const QByteArray banco = PublicacaoTeste::Banco();
    m_pub->publicar("Estoque", programa);
    m_pub->publicar("dbEstoque.mdb", banco);
    QVERIFY(instalar("Estoque", "Estoque", "dbEstoque.mdb", 0));

    QCOMPARE(LerArquivo(caminhoPrograma("Estoque")), programa);
    QVERIFY(QFileInfo(caminhoPrograma("Estoque")).permissions() & QFileDevice::ExeOwner);
    // Other users of the machine must be able to run the program as well, not just the account
    // that installed it.
    QVERIFY(QFileInfo(caminhoPrograma("Estoque")).permissions() & QFileDevice::ExeOther);
    QCOMPARE(LerArquivo(caminhoBanco("dbEstoque.mdb")), banco);
    // Equal bytes show that the copy is right; this query shows that the file opens as a database
    // under its final name and that its table starts empty.
    QVERIFY(!AbrirRegistros("select * from Estoque", "dbEstoque.mdb").RecordCount());
    QCOMPARE(m_status,
             QStringList{"Baixando o Banco de Dados do Módulo: 'Estoque' da Internet..."});
    // The server counts requests by file name. Zero means that no update script was even asked
    // for.
    QCOMPARE(m_pub->servidor.pedidos("dbEstoque.nbd"), 0);
}

// A database downloaded into a shared folder has to be readable and writable by the folder's
// group, whatever the umask and the group of the process that installed it.
void TesteInstalarModulo::bancoDoModuloDoGrupo()
{
    if (MotorServidor())
        QSKIP("no servidor um banco próprio do módulo é recusado (moduloComBancoProprio)");
    if (::geteuid() != 0)
        QSKIP("precisa de root para dar ao diretório de dados um grupo que não é o do teste");
    // The folder belongs to a group of its own, as the office's shared one does.
    const gid_t grupo = ::getegid() + 4711;
    // chgrp accepts a bare number, so the group needs no name on the machine. Adding to the
    // process's own group id guarantees that the two differ.
    QCOMPARE(QProcess::execute("chgrp", {QString::number(grupo), m_inst->banco()}), 0);
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    m_pub->publicar("dbEstoque.mdb", PublicacaoTeste::Banco());
    // A umask of 077 strips the group and other bits from new files, so one created as 0660 would
    // come out as 0600. The old value is put back before the first check, because a failing
    // QVERIFY returns at once and the umask belongs to the whole process.
    const mode_t antes = ::umask(077);
    const bool instalado = instalar("Estoque", "Estoque", "dbEstoque.mdb", 0);
    ::umask(antes);
    QVERIFY2(instalado, qPrintable(m_motivo));
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(caminhoBanco("dbEstoque.mdb")).constData(), &st), 0);
    // The mask drops the file type bits that stat() mixes into st_mode and keeps the permissions
    // with the setuid, setgid and sticky bits, so an unwanted special bit fails the test too.
    QCOMPARE(st.st_mode & 07777, mode_t(0660));
    // A new file normally takes the group of the process that creates it. This holds when the
    // installation hands the file over to the folder's group.
    QCOMPARE(st.st_gid, grupo);
}

void TesteInstalarModulo::bancoSemCabecalhoNaoDeixaNada()
{
    if (MotorServidor())
        QSKIP("no servidor um banco próprio do módulo é recusado (moduloComBancoProprio)");
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    // The length is given because the text contains zero bytes, and the first one would otherwise
    // end it: 4 bytes, 15 letters and spaces, then 3 zeros make 22. It is the start of a Jet
    // database, not of an SQLite file.
    m_pub->publicar("dbEstoque.mdb", QByteArray("\0\x01\0\0Standard Jet DB\0\0\0", 22));
    QVERIFY(!instalar("Estoque", "Estoque", "dbEstoque.mdb", 0));
    // The program itself was good, yet it is not installed: program and database go in together or
    // not at all.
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
    // A statement refused because what it makes is there already: skipped in a directory,
    // the whole script and the module refused on a server.
    QTest::addColumn<bool>("rejeitado");
    // Any other refusal fails the module on both engines.
    QTest::addColumn<bool>("falha");

    // Three of the lines try to create Marca, so whichever of them runs first makes the table. The
    // numbers they insert then show which lines ran.
    const QByteArray quatro =
        "100CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (100);\r\n"
        "101CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (101);\r\n"
        "102CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (102);\r\n"
        "103INSERT INTO Marca VALUES (103);";
    QTest::newRow("linhas 102 e 103 sobre 101")
        << quatro << 101 << QList<int>{102, 103} << false << false;
    QTest::newRow("modulo novo roda todas, a tabela repetida e pulada")
        << quatro << 0 << QList<int>{100, 101, 102, 103} << true << false;
    // Text after the last ';' is not run as a statement, so 1 is inserted and 2 is not.
    QTest::newRow("sem ; no fim da linha")
        << QByteArray("102CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (1);"
                      "INSERT INTO Marca VALUES (2)")
        << 101 << QList<int>{1} << false << false;
    QTest::newRow("coluna que ja existe e pulada e o seguinte roda")
        << QByteArray("102CREATE TABLE Marca (n INTEGER);"
                      "ALTER TABLE Clientes ADD strNome TEXT;INSERT INTO Marca VALUES (7);")
        << 101 << QList<int>{7} << true << false;
    // With 103 installed and 103 offered no line qualifies. Marca is not created, but the program
    // is still installed.
    QTest::newRow("nada acima da versao") << quatro << 103 << QList<int>() << false << false;
    // The lines of later versions wait for their own update: run now, they would run again.
    QTest::newRow("linhas acima da versao nova esperam")
        << QByteArray("102CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (102);\r\n"
                      "103INSERT INTO Marca VALUES (103);\r\n104INSERT INTO Marca VALUES (104);")
        << 101 << QList<int>{102, 103} << false << false;
    QTest::newRow("script vazio") << QByteArray() << 101 << QList<int>() << false << false;
    // Written for the directory engine; the dialect carries it to the server.
    QTest::newRow("interrogacao e acento num texto")
        << QByteArray("102CREATE TABLE Marca (n INTEGER, s TEXT);"
                      "INSERT INTO Marca VALUES (5, 'Conceição ?');"
                      "UPDATE Marca SET s = s || '!' WHERE s like 'conceicao%';")
        << 101 << QList<int>{5} << false << false;
    // Ended early, the transaction would keep what came before the failure.
    QTest::newRow("commit no meio")
        << QByteArray("102CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (1);COMMIT;"
                      "INSERT INTO Nenhuma VALUES (2);")
        << 101 << QList<int>() << false << true;
    // Nenhuma does not exist, so the third statement fails. The table and the row made before it
    // have to be undone and the fourth statement must not run, on either engine.
    QTest::newRow("terceiro comando falha")
        << QByteArray("102CREATE TABLE Marca (n INTEGER);INSERT INTO Marca VALUES (1);"
                      "INSERT INTO Nenhuma VALUES (2);INSERT INTO Marca VALUES (3);")
        << 101 << QList<int>() << false << true;
}

// Runs one script over a given installed version. It has two outcomes: a refusal, which must leave
// no trace, and an installation, whose Marca rows are compared with the expected list.
void TesteInstalarModulo::scriptSobreVersaoInstalada()
{
    QFETCH(QByteArray, script);
    QFETCH(int, instalada);
    QFETCH(QList<int>, marcas);
    QFETCH(bool, rejeitado);
    QFETCH(bool, falha);
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("clientes 1.04"));
    m_pub->publicar("dbClientes.nbd", script);
    // A statement refused for something that already exists ends the module on a server alone; a
    // row marked falha ends it on both engines.
    if (falha || (MotorServidor() && rejeitado)) {
        // All or nothing: the database and the program stay as they were, and why is told.
        QVERIFY(!instalar("Clientes", "Clientes", "dbClientes.mdb", instalada));
        // Marca is created by the first statement of these scripts, so its absence shows that the
        // table creation was rolled back and not just the inserted rows.
        QVERIFY(!marcaExiste());
        QVERIFY(!QFileInfo::exists(caminhoPrograma("Clientes")));
        QVERIFY2(m_motivo.startsWith(MotorServidor()
                                         ? "O script de atualização não pôde ser executado no "
                                           "servidor"
                                         : "O script de atualização não pôde ser executado; nada "
                                           "dele foi gravado.\r\n"),
                 qPrintable(m_motivo));
        // The reason is shown to the user, so the text labelled "Detalhe" must stay out of it.
        QVERIFY2(!m_motivo.contains("Detalhe"), qPrintable(m_motivo));
        return;
    }
    QVERIFY2(instalar("Clientes", "Clientes", "dbClientes.mdb", instalada), qPrintable(m_motivo));
    QCOMPARE(LerArquivo(caminhoPrograma("Clientes")), PublicacaoTeste::Programa("clientes 1.04"));
    QCOMPARE(m_status, QStringList{"Executando Script de Atualização do Módulo: 'Clientes'..."});
    // Reading from a table that was not created would throw, so an empty list is checked through
    // the table's absence.
    if (marcas.isEmpty())
        QVERIFY(!marcaExiste());
    else
        QCOMPARE(Numeros("select n from Marca order by n", BancoClientes), marcas);
    // The customer database is updated in place. Asking for a whole dbClientes.mdb would mean
    // replacing the customer's data.
    QCOMPARE(m_pub->servidor.pedidos("dbClientes.mdb"), 0);
}

// Separates the refusals a directory installation skips from those that undo the whole script. The
// first five rows repeat something that is already there and go on; the others fail with a reason
// meant for the user.
void TesteInstalarModulo::recusasDoScript_data()
{
    // How the database file is made to refuse, before the script runs.
    QTest::addColumn<QString>("preparo");
    QTest::addColumn<QByteArray>("script");
    // Empty: the refusal is skipped and the module installed; otherwise the start of the
    // reason the user is told, and nothing of the script stays.
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QList<int>>("marcas");

    // The primary key is what makes a second insert of the same number fail, which the row about
    // the repeated key relies on.
    const QByteArray marca = "102CREATE TABLE Marca (n INTEGER PRIMARY KEY);";
    // Placed last in the rows that are skipped, so finding 9 in Marca shows that the script went
    // on after the refused statement.
    const QByteArray fim = "INSERT INTO Marca VALUES (9);";
    QTest::newRow("tabela que ja existe")
        << "" << marca + "CREATE TABLE Clientes (x INTEGER);" + fim << "" << QList<int>{9};
    QTest::newRow("coluna que ja existe")
        << "" << marca + "ALTER TABLE Clientes ADD COLUMN strNome TEXT;" + fim << ""
        << QList<int>{9};
    QTest::newRow("indice que ja existe")
        << ""
        << marca + "CREATE INDEX ixMarca ON Marca (n);CREATE INDEX ixMarca ON Marca (n);" + fim
        << "" << QList<int>{9};
    QTest::newRow("visao que ja existe")
        << ""
        << marca + "CREATE VIEW vMarca AS SELECT n FROM Marca;CREATE VIEW vMarca AS SELECT 1;" + fim
        << "" << QList<int>{9};
    // The script inserts 9, then 8, then 9 again. The last one breaks the primary key and is
    // skipped, leaving 8 and 9.
    QTest::newRow("chave repetida")
        << "" << marca + fim + "INSERT INTO Marca VALUES (8);" + fim << "" << QList<int>{8, 9};

    QTest::newRow("ocupado por outra estacao")
        << "trava" << marca + fim << TextoBancoOcupado << QList<int>();
    // SQLite does not lower max_page_count below the current size, so asking for 1 freezes the
    // file at the pages it has. The blob of 200000 bytes then needs new pages and fails just as on
    // a full disk.
    QTest::newRow("disco cheio") << ""
                                 << marca + fim +
                                        "CREATE TABLE Grande (b BLOB);PRAGMA max_page_count = 1;"
                                        "INSERT INTO Grande VALUES (zeroblob(200000));"
                                 << "Não há espaço em disco para gravar no banco de dados"
                                 << QList<int>();
    // The first statements touch sound pages and succeed. The damage is met when the script
    // reaches Danificada, so there is work to undo by then.
    QTest::newRow("arquivo danificado")
        << "danificar" << marca + fim + "INSERT INTO Danificada VALUES (2, 'y');"
        << "O banco de dados está danificado" << QList<int>();
    QTest::newRow("tabela que nao existe") << "" << marca + fim + "INSERT INTO Nenhuma VALUES (1);"
                                           << "Falha no banco de dados" << QList<int>();
    QTest::newRow("comando que o banco nao conhece")
        << "" << marca + fim + "INSERTE INTO Marca VALUES (1);"
        << "Falha no banco de dados" << QList<int>();
    // A broken constraint like the repeated key, but not a sign that the statement had already
    // been applied, so it is not skipped.
    QTest::newRow("chave vazia num campo obrigatorio")
        << ""
        << marca + fim + "CREATE TABLE Outra (n INTEGER NOT NULL);INSERT INTO Outra VALUES (NULL);"
        << "Um dado obrigatório não foi informado" << QList<int>();
    // A COMMIT inside the script would make the earlier statements permanent and put them beyond a
    // rollback, so it is refused with its own message.
    QTest::newRow("commit no meio")
        << "" << marca + fim + "COMMIT;" + "INSERT INTO Marca VALUES (8);"
        << "O script não pode abrir nem encerrar transações" << QList<int>();
    // A savepoint is refused as well, even one that the script opens and releases in balance.
    QTest::newRow("savepoint proprio")
        << "" << marca + "SAVEPOINT s;" + fim + "RELEASE s;"
        << "O script não pode abrir nem encerrar transações" << QList<int>();
}

// Prepares the database file as the row asks, installs version 103 over 101 and compares. When a
// message is expected, the file must also come out with the same bytes it had before the script.
void TesteInstalarModulo::recusasDoScript()
{
    if (MotorServidor())
        QSKIP("no servidor qualquer recusa desfaz o script (scriptSobreVersaoInstalada)");
    QFETCH(QString, preparo);
    QFETCH(QByteArray, script);
    QFETCH(QString, mensagem);
    QFETCH(QList<int>, marcas);
    const QString arquivo = caminhoBanco("dbClientes.mdb");
    if (preparo == "danificar") {
        ExecutarComando("CREATE TABLE Danificada (n INTEGER, s TEXT)", BancoClientes);
        for (int i = 0; i < 50; ++i)
            ExecutarComando("INSERT INTO Danificada VALUES (?, ?)", BancoClientes,
                            {i, QString(300, u'x')});
        // The root page is where SQLite starts reading a table, so damaging it makes any access to
        // Danificada fail while the other tables stay usable.
        const int pagina =
            AbrirRegistros("SELECT rootpage FROM sqlite_master WHERE name = 'Danificada'",
                           BancoClientes)
                .Campo(0)
                .toInt();
        const int tamanho = AbrirRegistros("PRAGMA page_size", BancoClientes).Campo(0).toInt();
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // SQLite counts pages from 1, so page p starts at (p - 1) * size: with pages of 4096
        // bytes, page 5 starts at 16384. The cast makes the product 64 bits wide.
        QVERIFY(f.seek(qint64(pagina - 1) * tamanho));
        // A page filled with 0xff has no valid page type in its first byte, so SQLite reports
        // corruption instead of reading wrong rows.
        f.write(QByteArray(tamanho, '\xff'));
        f.close();
    }
    {
        // The inner block destroys the QSettings object, which writes the file before the
        // installation reads it. One second keeps the locked row from waiting long for a lock that
        // will not be released in time.
        QSettings ini(m_inst->programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/EsperaBancoSegundos", "1");
    }
    std::optional<TravaExterna> trava;
    if (preparo == "trava") {
        // The optional keeps the write lock alive beyond this block and through the whole
        // installation, until the reset that follows it.
        trava.emplace(arquivo, TravaExterna::Escrita);
        QVERIFY(trava->Ativa());
    }
    // Taken after the damage and the lock are in place, so the final comparison measures the
    // script alone and not the preparation.
    const QByteArray antes = LerArquivo(arquivo);
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("clientes 1.04"));
    m_pub->publicar("dbClientes.nbd", script);
    const bool instalado = instalar("Clientes", "Clientes", "dbClientes.mdb", 101);
    trava.reset();
    if (mensagem.isEmpty()) {
        QVERIFY2(instalado, qPrintable(m_motivo));
        QCOMPARE(Numeros("select n from Marca order by n", BancoClientes), marcas);
        return;
    }
    QVERIFY(!instalado);
    QVERIFY2(m_motivo.startsWith("O script de atualização não pôde ser executado; nada dele foi "
                                 "gravado.\r\n" +
                                 mensagem),
             qPrintable(m_motivo));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Clientes")));
    // Nothing of the script was written: the file is byte for byte what it was.
    QCOMPARE(LerArquivo(arquivo), antes);
}

// The old program is longer than the new one on purpose: writing over it without cutting it would
// leave a tail of old bytes after the new program.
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
    // The old file was created by plain QFile without execute permission, so the permission has to
    // come from the installation and not from the file it replaces.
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
    QTest::newRow("so a assinatura, sem o texto") << "so a assinatura, sem o texto";
    QTest::newRow("assinatura antiga dos bytes") << "assinatura antiga dos bytes";
}

// Starts from a correct publication and spoils one thing per row, so the refusal can be put down
// to that one thing. The program, the script and the customer table are then checked to be
// untouched.
void TesteInstalarModulo::autenticidade()
{
    QFETCH(QString, caso);
    const QByteArray programa = PublicacaoTeste::Programa("forjado");
    const QByteArray script = "102CREATE TABLE Marca (n INTEGER);";
    m_pub->publicar("Clientes", programa);
    m_pub->publicar("dbClientes.nbd", script);
    m_pub->publicar("Estoque", programa);
    m_pub->publicar("dbEstoque.mdb", PublicacaoTeste::Banco());
    // The manifest a correct signature would carry. Several rows sign or cut this same text
    // wrongly, which leaves the module, version and hash right.
    const Manifesto certo = m_pub->manifesto("Clientes", programa);

    // The signature file holds the manifest text followed by the signature, so the last
    // TamanhoAssinatura bytes are the signature without its text. The altered script is put on the
    // server directly, which leaves the signature of the original beside it.
    if (caso == "programa sem assinatura")
        m_pub->publicar("Clientes", programa, false);
    else if (caso == "assinatura de outro arquivo")
        m_pub->assinatura("Clientes", m_pub->assinar(m_pub->manifesto(
                                          "Clientes", PublicacaoTeste::Programa("o"))));
    else if (caso == "assinatura de outra chave")
        m_pub->assinatura("Clientes", AssinarManifesto(certo, GerarParChaves().secreta));
    else if (caso == "assinatura ilegivel")
        m_pub->assinatura("Clientes", m_pub->assinar(certo).toHex());
    else if (caso == "so a assinatura, sem o texto")
        m_pub->assinatura("Clientes", m_pub->assinar(certo).right(TamanhoAssinatura));
    else if (caso == "assinatura antiga dos bytes")
        m_pub->assinatura("Clientes", Assinar(programa, m_pub->chaves().secreta));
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
    // The altered script drops this table, so its presence shows that the added statement did not
    // run.
    QVERIFY(tabelaExiste("Clientes"));

    // A new module is refused the same way, before its database is written.
    if (caso.startsWith("programa") || caso.startsWith("assinatura") || caso.startsWith("sem") ||
        caso.startsWith("chave") || caso.startsWith("so")) {
        // In the two key rows the obstacle is the installation's own key, so Estoque keeps its
        // good signature. In the others it is offered whatever Clientes.sig now holds. Rows
        // starting with "script" stay out of this part, since a new module here fetches a database
        // and no script.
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

// A valid signature does not stand in for the check of the file format: "MZ" is how a Windows
// program begins. The length of 30 is given because of the zero byte inside the text.
void TesteInstalarModulo::programaSemAssinaturaExecutavel()
{
    // Signed, but not a program of this platform.
    m_pub->publicar("Clientes", QByteArray("MZ\x90\0 programa de outro sistema", 30));
    m_pub->publicar("dbClientes.nbd", "102CREATE TABLE Marca (n INTEGER);");
    QVERIFY(!instalar("Clientes", "Clientes", "dbClientes.mdb", 101));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Clientes")));
    // The script was properly signed and would have run. Marca is missing because the program is
    // checked before the script touches the database.
    QVERIFY(!marcaExiste());
}

void TesteInstalarModulo::programaAcimaDoLimite()
{
    // Signed by the maker, but larger than the installation accepts.
    m_pub->configurar("LimiteDownloadMB", "1");
    // The filler alone is 1048577 bytes, one more than a megabyte, so the program is over the
    // limit whatever Programa adds to it.
    m_pub->publicar("Clientes", PublicacaoTeste::Programa(QByteArray((1 << 20) + 1, 'p')));
    m_pub->publicar("dbClientes.nbd", "");
    QVERIFY(!instalar("Clientes", "Clientes", "dbClientes.mdb", 101));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Clientes")));

    // Half a megabyte with the same settings is accepted, which shows that the size caused the
    // refusal above and not something else in the setup.
    m_pub->publicar("Clientes", PublicacaoTeste::Programa(QByteArray(1 << 19, 'p')));
    QVERIFY(instalar("Clientes", "Clientes", "dbClientes.mdb", 101));
    QVERIFY(QFileInfo::exists(caminhoPrograma("Clientes")));
}

// The names come from a catalogue and end up as file names, so separators of either platform,
// "..", and drive prefixes must be refused. The last three rows are ordinary names that belong to
// something other than the module being installed.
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
    // The content is published under the odd name as well, correctly signed, so the refusal does
    // not come from a file that could not be found.
    m_pub->publicar(programa, conteudo);
    m_pub->publicar("Clientes", conteudo);
    m_pub->publicar("dbClientes.nbd", "");
    const QByteArray ini = LerArquivo(m_inst->programa() + "/norvelta.ini");
    QVERIFY(!instalar("Clientes", programa, banco, 101));
    QCOMPARE(QDir(m_inst->programa()).entryList(QDir::Files), QStringList{"norvelta.ini"});
    // One of the rows names this very file as the program, so its bytes are compared and not just
    // its presence.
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
    // The address keeps the ".exe" for the download; the name on disk loses it, and no second copy
    // may appear under the longer name.
    QVERIFY(!QFileInfo::exists(m_inst->programa() + "/Clientes.exe"));
}

void TesteInstalarModulo::assinaturaDeOutroUso_data()
{
    // A genuine signature, made by the maker for something else, offered here.
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    // Each file gets one row per manifest field, eight in all. Version 102 differs from the 103
    // being installed, and the type is wrong for both files, since one is a program and the other
    // a script.
    for (const QString arquivo : {"Clientes", "dbClientes.nbd"}) {
        QTest::addRow("%s outro modulo", qPrintable(arquivo)) << arquivo << "modulo"
                                                              << "Estoque";
        QTest::addRow("%s outra versao", qPrintable(arquivo)) << arquivo << "versao"
                                                              << "102";
        QTest::addRow("%s outro tipo", qPrintable(arquivo)) << arquivo << "tipo"
                                                            << "banco";
        QTest::addRow("%s outro banco", qPrintable(arquivo)) << arquivo << "banco"
                                                             << "config.nv";
    }
    // The module name is compared with its case: a manifest for "clientes" does not serve for
    // "Clientes".
    QTest::addRow("script com caixa diferente") << "dbClientes.nbd"
                                                << "modulo"
                                                << "clientes";
}

// Takes the correct manifest of one file, changes a single field and signs it again with the right
// key. Content and signature are both good, so the refusal has to come from comparing that field
// with what is being installed.
void TesteInstalarModulo::assinaturaDeOutroUso()
{
    QFETCH(QString, arquivo);
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    const QByteArray programa = PublicacaoTeste::Programa("clientes");
    const QByteArray script = "102CREATE TABLE Marca (n INTEGER);";
    m_pub->publicar("Clientes", programa);
    m_pub->publicar("dbClientes.nbd", script);
    const QByteArray conteudo = arquivo == "Clientes" ? programa : script;
    Manifesto m = m_pub->manifesto(arquivo, conteudo);
    if (campo == "modulo")
        m.modulo = valor;
    else if (campo == "versao")
        m.versao = valor.toInt();
    else if (campo == "tipo")
        m.tipo = TipoArquivo::Banco;
    else
        m.banco = valor;
    m_pub->publicar(arquivo, conteudo, m);
    QVERIFY(!instalar("Clientes", "Clientes", "dbClientes.mdb", 101));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Clientes")));
    QVERIFY(!marcaExiste());
}

void TesteInstalarModulo::versaoAbaixoDaInstalada()
{
    // Signed for 102, but 103 is installed: an older version would re-run script lines.
    m_nova = 102;
    // The signed version must follow m_nova. Left at its default, the files would be refused for a
    // version that does not match and the test would not reach the downgrade.
    m_pub->versaoPadrao = 102;
    m_pub->publicar("Clientes", PublicacaoTeste::Programa("clientes 1.02"));
    m_pub->publicar("dbClientes.nbd", "102CREATE TABLE Marca (n INTEGER);");
    QVERIFY(!instalar("Clientes", "Clientes", "dbClientes.mdb", 103));
    QVERIFY(!QFileInfo::exists(caminhoPrograma("Clientes")));
    QVERIFY(!marcaExiste());
    // The same version again (a missing program file brought back) runs no line.
    QVERIFY(instalar("Clientes", "Clientes", "dbClientes.mdb", 102));
    QVERIFY(QFileInfo::exists(caminhoPrograma("Clientes")));
    QVERIFY(!marcaExiste());
}

void TesteInstalarModulo::modulosReservados_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<QString>("banco");
    // The list mixes the suite's own names, in more than one case, with names that carry the
    // ending of a file. The two rows after it have an acceptable module name and a database name
    // that is refused: the settings file, and one without ".mdb".
    for (const char* m : {"Norvelta", "norvelta", "norvelta-admin", "norvelta.ini", "config.nv",
                          "Painel.new", "dbClientes.mdb", "logotipo.gif"})
        QTest::newRow(m) << m << "dbClientes.mdb";
    QTest::newRow("banco config.nv") << "Estoque"
                                     << "config.nv";
    QTest::newRow("banco sem .mdb") << "Estoque"
                                    << "dbEstoque";
}

void TesteInstalarModulo::modulosReservados()
{
    // Signed by the maker for exactly that name, and still refused.
    QFETCH(QString, modulo);
    QFETCH(QString, banco);
    const QByteArray conteudo = PublicacaoTeste::Programa("x");
    // The manifest is filled in by hand to say just what is requested: this module, a program,
    // this database. With nothing left to disagree with the signature, the refusal rests on the
    // names.
    Manifesto m = m_pub->manifesto(modulo, conteudo);
    m.modulo = modulo;
    m.tipo = TipoArquivo::Programa;
    m.banco = banco;
    m_pub->publicar(modulo, conteudo, m);
    m_pub->publicar("dbClientes.nbd", "");
    const QByteArray ini = LerArquivo(m_inst->programa() + "/norvelta.ini");
    const QByteArray config = LerArquivo(caminhoBanco("config.nv"));
    QVERIFY(!instalar(modulo, modulo, banco, 101));
    // The list includes hidden files, so a temporary file left by the refused installation would
    // show up here.
    QCOMPARE(arquivosPrograma(), QStringList{"norvelta.ini"});
    QCOMPARE(LerArquivo(m_inst->programa() + "/norvelta.ini"), ini);
    QCOMPARE(LerArquivo(caminhoBanco("config.nv")), config);
}

void TesteInstalarModulo::bancoQueNaoChegaInteiro_data()
{
    QTest::addColumn<int>("modo");
    QTest::newRow("fecha antes do tamanho anunciado") << int(ServidorHttpTeste::Modo::Incompleto);
    // A value outside the server's modes, used by the test to serve half the file without
    // announcing a length.
    QTest::newRow("fecha cedo, sem tamanho") << -1;
    QTest::newRow("corpo sem fim") << int(ServidorHttpTeste::Modo::Infinito);
}

void TesteInstalarModulo::bancoQueNaoChegaInteiro()
{
    if (MotorServidor())
        QSKIP("no servidor um banco próprio do módulo é recusado (moduloComBancoProprio)");
    QFETCH(int, modo);
    // One megabyte is also what ends the endless body; without a limit that download would have no
    // natural end.
    m_pub->configurar("LimiteDownloadMB", "1");
    const QByteArray banco = PublicacaoTeste::Banco();
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    m_pub->publicar("dbEstoque.mdb", banco);
    // Without an announced length, a closed connection is a normal end of an HTTP body, so the
    // transfer itself looks complete. What gives the cut away is that the bytes no longer match
    // the signed manifest.
    if (modo < 0) // the signature of the whole file, half of it served without a length
        m_pub->servidor.servir("dbEstoque.mdb", banco.left(banco.size() / 2), 200,
                               ServidorHttpTeste::Modo::SemTamanho);
    else
        m_pub->servidor.servir("dbEstoque.mdb", banco, 200, ServidorHttpTeste::Modo(modo));
    QVERIFY(!instalar("Estoque", "Estoque", "dbEstoque.mdb", 0));
    QCOMPARE(arquivosPrograma(), QStringList{"norvelta.ini"});
    QVERIFY(!arquivosBanco().contains("dbEstoque.mdb"));
    // No temporary file is left behind either.
    QCOMPARE(arquivosBanco().filter(".baixando"), QStringList());
    // The bound is 67108864 bytes, far above the limit of one megabyte, because the server may
    // already have pushed data into the network buffers when the client gives up.
    if (modo == int(ServidorHttpTeste::Modo::Infinito))
        QVERIFY(m_pub->servidor.enviadosInfinito < 64 << 20);
}

void TesteInstalarModulo::bancoCorrompidoAssinado()
{
    if (MotorServidor())
        QSKIP("no servidor um banco próprio do módulo é recusado (moduloComBancoProprio)");
    // Signed and with the right header, but damaged inside: it never replaces anything.
    QByteArray banco = PublicacaoTeste::Banco();
    QVERIFY(banco.size() >= 4096);
    // Starts at byte 1124, well past SQLite's 100-byte header, and changes one byte in seven. With
    // at least 4096 bytes that spoils 425 of them or more, while the header still looks right. The
    // file is published after this, so the signature covers the damaged bytes.
    for (int i = 1024 + 100; i < banco.size(); i += 7)
        banco[i] = char(0xA5);
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    m_pub->publicar("dbEstoque.mdb", banco);
    QVERIFY(!instalar("Estoque", "Estoque", "dbEstoque.mdb", 0));
    QCOMPARE(arquivosPrograma(), QStringList{"norvelta.ini"});
    QVERIFY(!arquivosBanco().contains("dbEstoque.mdb"));
    QCOMPARE(arquivosBanco().filter(".baixando"), QStringList());
}

// The panel's program is kept as Painel.new with its signature file beside it, so the pair can be
// checked again later without the server. The manifests name the module "Painel", not the file.
void TesteInstalarModulo::painelGuardaAssinatura()
{
    // The panel's catalogue line names the customer database, whose script it runs.
    m_pub->publicar("Painel.new", PublicacaoTeste::Programa("painel"),
                    Manifesto{"Painel", 103, TipoArquivo::Programa, "dbClientes.mdb", {}});
    m_pub->publicar("dbClientes.nbd", "",
                    Manifesto{"Painel", 103, TipoArquivo::Script, "dbClientes.mdb", {}});
    QVERIFY(instalar("Painel", "Painel.new", "dbClientes.mdb", 101));
    // Reads the manifest back from the saved signature with the public key alone. An empty result
    // means that the signature does not verify.
    const auto m =
        ManifestoAssinado(LerArquivo(caminhoPrograma("Painel.new.sig")), m_pub->chaves().publica);
    QVERIFY(m.has_value());
    QCOMPARE(m->modulo, QString("Painel"));
    QCOMPARE(m->versao, 103);
    // Ties the saved signature to the saved program: the hash in the manifest must be that of the
    // file on disk.
    QCOMPARE(m->sha256, QCryptographicHash::hash(LerArquivo(caminhoPrograma("Painel.new")),
                                                 QCryptographicHash::Sha256));
}

void TesteInstalarModulo::moduloComBancoProprioRecusadoNoServidor()
{
    // The server holds only the suite's schemas: the module is refused before anything is
    // fetched, and says why.
    if (!MotorServidor())
        QSKIP("só no servidor");
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    m_pub->publicar("dbEstoque.mdb", PublicacaoTeste::Banco());
    m_pub->publicar("dbEstoque.nbd", "100CREATE TABLE Marca (n INTEGER);");
    QVERIFY(!instalar("Estoque", "Estoque", "dbEstoque.mdb", 0));
    QVERIFY2(m_motivo.contains("banco de dados próprio (dbEstoque.mdb)"), qPrintable(m_motivo));
    QCOMPARE(arquivosPrograma(), QStringList{"norvelta.ini"});
    // On a server the customer data is not kept as a file either, so the database folder must be
    // completely empty.
    QCOMPARE(arquivosBanco(), QStringList());
    QVERIFY(!marcaExiste());
    // No request at all, not even for the signature, shows that the refusal comes before the first
    // download.
    for (const char* arquivo : {"Estoque", "Estoque.sig", "dbEstoque.mdb", "dbEstoque.nbd"})
        QCOMPARE(m_pub->servidor.pedidos(arquivo), 0);
}

void TesteInstalarModulo::canceladoNaoDeixaNada()
{
    if (MotorServidor())
        QSKIP("no servidor um banco próprio do módulo é recusado (moduloComBancoProprio)");
    // The long deadlines make sure that the cancellation after 300 ms ends the download, and not a
    // timeout.
    DefinirPrazosDownload({60000, 60000, 0});
    m_pub->servidor.intervaloLentoMs = 20;
    const QByteArray banco = PublicacaoTeste::Banco();
    m_pub->publicar("Estoque", PublicacaoTeste::Programa("estoque"));
    m_pub->publicar("dbEstoque.mdb", banco);
    // Replaces just the way the database is served; the signature published above still matches,
    // so the file would be accepted if it arrived whole.
    m_pub->servidor.servir("dbEstoque.mdb", banco, 200, ServidorHttpTeste::Modo::Lento);
    Cancelamento c;
    // The timer fires from the event loop, so the installation has to keep one running while it
    // downloads. The capture by reference holds because c lives until the end of the test, after
    // resultado() has returned.
    QTimer::singleShot(300, [&] { c.cancelar(); });
    // A cancellation has a result of its own, distinct from a failure, so this test asks
    // resultado() and not instalar().
    QCOMPARE(resultado("Estoque", "Estoque", "dbEstoque.mdb", 0, &c),
             ResultadoInstalacao::Cancelado);
    QCOMPARE(arquivosPrograma(), QStringList{"norvelta.ini"});
    QVERIFY(!arquivosBanco().contains("dbEstoque.mdb"));
    QCOMPARE(arquivosBanco().filter(".baixando"), QStringList());
}

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TesteInstalarModulo)
#include "test_internet_instalar.moc"
