// The data access layer on real database files.

#include "SuporteTestes.h"

#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"
#include "modTexto.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modDialeto.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include <chrono>
#include <libpq-fe.h>
#include <thread>

#include <sqlite3.h>

// Lets the error type be a column of test data, as recusasDoServidorEmPortugues_data uses it.
Q_DECLARE_METATYPE(TipoErroBanco)

class TesteDados : public QObject
{
    Q_OBJECT

private slots:
    void protegidoPeloNome_data();
    void protegidoPeloNome();
    void nomeSemExtensaoGanhaMdb();
    void senhaErradaFalha();
    void arquivoAusenteFalhaSemCriar();
    void resultadoVazioTemEofLogo();
    void nulosChegamComoNulos();
    void parametrosLevamTextoLiteral_data();
    void parametrosLevamTextoLiteral();
    void likeIgnoraCaixaEAcentos_data();
    void likeIgnoraCaixaEAcentos();
    void ordemPtBr();
    void igualdadeDeCodigoSemCaixa();
    void comandoComErroDesfazTudo();
    void transacaoTudoOuNada();
    void shellComumAbreComSenha();
    void chaveEntregue_data();
    void chaveEntregue();
    void lerDiretorioBanco();
    void interrogacaoEmTextoNaoEParametro();
    void contadorSegueAsLinhasEntregues();
    void semMensagensPendentesDuranteLeitura();
    void servidorInacessivelDizOndeEOQueVerificar_data();
    void servidorInacessivelDizOndeEOQueVerificar();
    void tabelaPresaPorOutraEstacaoDizEmUso();
    void comandosQueEncerramATransacao_data();
    void comandosQueEncerramATransacao();
    void recusasDoServidorEmPortugues_data();
    void recusasDoServidorEmPortugues();
    void servidorNoLimiteDeConexoesEspera();
    void dobrarDoServidorIgualAoDoPrograma();
    void linhasEntreguesIguaisNosDoisMotores();
};

namespace
{
// The engine of this run, for the few tests that belong to one of them.
#define SO_DIRETORIO()                                                                             \
    if (MotorServidor())                                                                           \
    QSKIP("só no modo diretório")
// QSKIP returns from the function it stands in, so the macro has to be used directly in the test's
// body; from a helper it would leave just the helper. It expands to a bare if, so do not let an
// else follow it.
#define SO_SERVIDOR()                                                                              \
    if (!MotorServidor())                                                                          \
    QSKIP("só no modo servidor (NORVELTA_MOTOR=servidor)")
} // namespace

// The rule is ".nv" anywhere in the name, in lower case. So "dados.nvx" and "a.nv.mdb" count as
// protected, while "config.NV" does not.
void TesteDados::protegidoPeloNome_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("protegido");
    QTest::newRow("config.nv") << "config.nv" << true;
    QTest::newRow("extensao longa") << "dados.nvx" << true;
    QTest::newRow("no meio") << "a.nv.mdb" << true;
    QTest::newRow("maiusculas") << "config.NV" << false;
    QTest::newRow("dbClientes") << "dbClientes" << false;
    QTest::newRow("mdb") << "x.mdb" << false;
}

void TesteDados::protegidoPeloNome()
{
    QFETCH(QString, nome);
    QFETCH(bool, protegido);
    QCOMPARE(BancoProtegido(nome), protegido);
}

// A name without an extension gets ".mdb" and a name that has one is kept. The query afterwards
// shows that opening a database goes through the same rule.
void TesteDados::nomeSemExtensaoGanhaMdb()
{
    InstalacaoTeste inst;
    QCOMPARE(CaminhoBanco(QStringLiteral("dbClientes")), inst.banco() + "/dbClientes.mdb");
    QCOMPARE(CaminhoBanco(QStringLiteral("config.nv")), inst.banco() + "/config.nv");
    RecordSet rs =
        AbrirRegistros(QStringLiteral("Select count(*) as n from Clientes"), BancoClientes);
    QCOMPARE(rs.Campo("n").toInt(), 0);
}

void TesteDados::senhaErradaFalha()
{
    SO_DIRETORIO();
    InstalacaoTeste inst;
    // The same file read under another installation password.
    const QString senha = SenhaBanco();
    // Edits the installation's own settings file, from which the program takes the password.
    QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
    ini.setValue("Instalacao/SenhaBanco", "outra-senha-qualquer");
    // Puts the value on disk now; the program reads the file through another object and might
    // otherwise still see the old password.
    ini.sync();
    try {
        AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
        QFAIL("a senha errada abriu o banco");
    } catch (const ErroBanco& e) {
        // SQLCipher cannot tell a wrong key from a damaged file: the decrypted header makes no
        // sense, and the message speaks of a file that is "not a database" or "encrypted",
        // depending on the library.
        QVERIFY2(e.mensagem().contains("not a database") || e.mensagem().contains("encrypted"),
                 qPrintable(e.mensagem()));
    }
    // A plain file is no protected file either: without the key it does not open.
    ini.setValue("Instalacao/SenhaBanco", senha);
    ini.sync();
    // The same file opens once the password is back, so the refusal came from the password and the
    // failed attempt did no harm.
    QCOMPARE(
        AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema).RecordCount(),
        1);
}

// SQLite creates a missing file by default, and a mistyped directory would then look like an empty
// database. Both the reading and the writing call must throw and leave no file behind.
void TesteDados::arquivoAusenteFalhaSemCriar()
{
    InstalacaoTeste inst(false);
    QVERIFY_THROWS_EXCEPTION(ErroBanco, AbrirRegistros(QStringLiteral("Select 1"), BancoSistema));
    QVERIFY(!QFile::exists(inst.banco() + "/config.nv"));
    QVERIFY_THROWS_EXCEPTION(
        ErroBanco, ExecutarComando(QStringLiteral("Delete from Clientes"), BancoClientes));
    QVERIFY(!QFile::exists(inst.banco() + "/dbClientes.mdb"));
}

// With no rows the set is at its end at once and still knows its columns. Reading a field there
// throws, so a missing row cannot be mistaken for a null value.
void TesteDados::resultadoVazioTemEofLogo()
{
    InstalacaoTeste inst;
    RecordSet rs =
        AbrirRegistros(QStringLiteral("Select * from Usuarios where intID = 99"), BancoSistema);
    QVERIFY(rs.Eof());
    QCOMPARE(rs.RecordCount(), 0);
    QVERIFY(rs.TemColuna("strNome"));
    QVERIFY_THROWS_EXCEPTION(ErroBanco, rs.Campo("strNome"));
}

void TesteDados::nulosChegamComoNulos()
{
    InstalacaoTeste inst;
    RecordSet rs =
        AbrirRegistros(QStringLiteral("Select * from Usuarios where intID = 1"), BancoSistema);
    QVERIFY(!rs.Eof());
    // The delivered administrator has no password, stored as null and not as an empty text.
    QVERIFY(rs.Nulo("strSenha"));
    QVERIFY(rs.Campo("STRSENHA").isNull()); // names without regard to case
    QCOMPARE(rs.Campo("strNome").toString(), QStringLiteral("Administrador"));
    QVERIFY(rs.Campo("blnAtivo").toBool());
    rs.MoveNext();
    QVERIFY(rs.Eof());

    ExecutarComando(QStringLiteral("Insert into Usuarios (strNome, strSenha, blnAtivo) "
                                   "values (?, ?, ?)"),
                    BancoSistema, {QStringLiteral("Beto"), QVariant(), true});
    // A null passed as a parameter must come back as null. blnPainel was left out of the insert,
    // so the 1 is the column's default.
    RecordSet b = AbrirRegistros(QStringLiteral("Select strSenha, blnPainel from Usuarios "
                                                "where strNome = ?"),
                                 BancoSistema, {QStringLiteral("Beto")});
    QVERIFY(b.Nulo("strSenha"));
    QCOMPARE(b.Campo("blnPainel").toInt(), 1);
}

// Each text holds characters that mean something inside SQL or a LIKE pattern: quotes, wildcards,
// or a piece that would end the literal and start another statement.
void TesteDados::parametrosLevamTextoLiteral_data()
{
    QTest::addColumn<QString>("texto");
    QTest::newRow("apostrofo") << QStringLiteral("D'Ávila & Filhos");
    QTest::newRow("porcento") << QStringLiteral("100% Natural");
    QTest::newRow("sublinhado") << QStringLiteral("a_b");
    QTest::newRow("acentos") << QStringLiteral("Conceição Magalhães Ñandú");
    QTest::newRow("injecao") << QStringLiteral("x'); Delete from Clientes; --");
}

void TesteDados::parametrosLevamTextoLiteral()
{
    QFETCH(QString, texto);
    InstalacaoTeste inst;
    // The text is stored in two columns and then used as a search value, so a change on the way in
    // or out shows in at least one of the comparisons.
    ExecutarComando(QStringLiteral("Insert into Clientes (blnAtivo, blnEmpresa, strNome, strTipo, "
                                   "strCnpjCpf, strEndereco, strCidade, strEstado, strExtras) "
                                   "values (1, 0, ?, '1', '', 'Rua A', 'Santos', 'SP', ?)"),
                    BancoClientes, {texto, texto});
    // A second customer that must not match. The total of 2 at the end shows that a Delete inside
    // the text was kept as text and did not run.
    ExecutarComando(QStringLiteral("Insert into Clientes (blnAtivo, blnEmpresa, strNome, strTipo, "
                                   "strCnpjCpf, strEndereco, strCidade, strEstado) "
                                   "values (1, 0, 'Outro', '1', '', 'Rua B', 'Santos', 'SP')"),
                    BancoClientes);
    RecordSet rs = AbrirRegistros(QStringLiteral("Select strNome, strExtras from Clientes "
                                                 "where strNome = ?"),
                                  BancoClientes, {texto});
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.Campo("strNome").toString(), texto);
    QCOMPARE(rs.Campo("strExtras").toString(), texto);
    QCOMPARE(AbrirRegistros(QStringLiteral("Select * from Clientes"), BancoClientes).RecordCount(),
             2);
}

// Both the pattern and the stored name are folded before they are compared, so "joao%" finds "JOÃO
// PAULO" but not "Joana". In "_lvaro" the underscore must stand for one character, not one byte,
// as "Á" takes two bytes in UTF-8.
void TesteDados::likeIgnoraCaixaEAcentos_data()
{
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("sem acento acha acento") << "joao%" << QStringList{"João Silva", "JOÃO PAULO"};
    QTest::newRow("maiusculas acham minusculas")
        << "JOÃO%" << QStringList{"João Silva", "JOÃO PAULO"};
    QTest::newRow("contem") << "%ção%" << QStringList{"Açougue Conceição"};
    QTest::newRow("cedilha sem cedilha") << "%CONCEICAO%" << QStringList{"Açougue Conceição"};
    QTest::newRow("sublinhado") << "_lvaro" << QStringList{"Álvaro"};
    QTest::newRow("nada") << "zz%" << QStringList{};
    // No escape character unless the statement names one.
    QTest::newRow("barra invertida") << "%a\\i%" << QStringList{"Barra\\Invertida"};
}

void TesteDados::likeIgnoraCaixaEAcentos()
{
    QFETCH(QString, padrao);
    QFETCH(QStringList, esperados);
    InstalacaoTeste inst;
    for (const char* nome :
         {"João Silva", "JOÃO PAULO", "Joana", "Açougue Conceição", "Álvaro", "Barra\\Invertida"})
        ExecutarComando(QStringLiteral("Insert into Clientes (blnAtivo, blnEmpresa, strNome, "
                                       "strTipo, strCnpjCpf, strEndereco, strCidade, strEstado) "
                                       "values (1, 0, ?, '1', '', 'R', 'C', 'SP')"),
                        BancoClientes, {QString::fromUtf8(nome)});
    // Ordering by id returns the names as they were inserted, which is the order of the expected
    // lists.
    RecordSet rs = AbrirRegistros(QStringLiteral("Select strNome from Clientes where strNome "
                                                 "like ? order by intID"),
                                  BancoClientes, {padrao});
    QStringList achados;
    for (; !rs.Eof(); rs.MoveNext())
        achados << rs.Campo("strNome").toString();
    QCOMPARE(achados, esperados);
}

void TesteDados::ordemPtBr()
{
    InstalacaoTeste inst;
    // The names are inserted out of order, and "ana" before "Ana", so that insertion order cannot
    // pass for sorting.
    const QStringList nomes{"Amanda", "ana",   "Álvaro",  "Alberto", "Ana",
                            "Zé",     "Érico", "eduardo", "Ângela"};
    for (const QString& n : nomes)
        ExecutarComando(QStringLiteral("Insert into Usuarios (strNome, blnAtivo) values (?, 1)"),
                        BancoSistema, {n});
    // Leaves out the delivered administrator, who has id 1.
    RecordSet rs = AbrirRegistros(QStringLiteral("Select strNome from Usuarios where intID <> 1 "
                                                 "order by strNome collate PTBR"),
                                  BancoSistema);
    QStringList ordem;
    for (; !rs.Eof(); rs.MoveNext())
        ordem << rs.Campo("strNome").toString();
    // Accents count less than letters, which puts "Álvaro" between "Alberto" and "Amanda"; between
    // equal words the capital comes first. Plain byte order would send the accented capitals
    // behind "Zé".
    const QStringList esperada{"Alberto", "Álvaro",  "Amanda", "Ana", "ana",
                               "Ângela",  "eduardo", "Érico",  "Zé"};
    QCOMPARE(ordem, esperada);
}

// Codes compare without regard to case, both with a literal inside the statement and with a
// parameter: 'AbC1' is found by "abc1".
void TesteDados::igualdadeDeCodigoSemCaixa()
{
    InstalacaoTeste inst;
    QCOMPARE(AbrirRegistros(QStringLiteral("Select * from Modulos where strModulo = 'clientes'"),
                            BancoSistema)
                 .RecordCount(),
             1);
    ExecutarComando(
        QStringLiteral("Insert into Clientes (blnAtivo, blnEmpresa, strCodigo, strNome, "
                       "strTipo, strCnpjCpf, strEndereco, strCidade, strEstado) "
                       "values (1, 0, 'AbC1', 'X', '1', '', 'R', 'C', 'SP')"),
        BancoClientes);
    QCOMPARE(AbrirRegistros(QStringLiteral("Select * from Clientes where strCodigo = ?"),
                            BancoClientes, {QStringLiteral("abc1")})
                 .RecordCount(),
             1);
}

void TesteDados::comandoComErroDesfazTudo()
{
    InstalacaoTeste inst;
    // strNome is required: the failing update must leave no row changed.
    QVERIFY_THROWS_EXCEPTION(
        ErroBanco,
        ExecutarComando(QStringLiteral("Update Usuarios set strNome = null"), BancoSistema));
    QCOMPARE(AbrirRegistros(QStringLiteral("Select strNome from Usuarios"), BancoSistema)
                 .Campo("strNome")
                 .toString(),
             QStringLiteral("Administrador"));
    // Text that is not valid SQL must throw as well, not pass as a command that changed nothing.
    QVERIFY_THROWS_EXCEPTION(ErroBanco,
                             ExecutarComando(QStringLiteral("Select nada de nada"), BancoSistema));
    // A call takes one statement. The second must not be dropped silently, and the first must not
    // take effect: the user is still there below.
    QVERIFY_THROWS_EXCEPTION(
        ErroBanco,
        ExecutarComando(QStringLiteral("Delete from Usuarios; Delete from Modulos"), BancoSistema));
    QCOMPARE(AbrirRegistros(QStringLiteral("Select * from Usuarios"), BancoSistema).RecordCount(),
             1);
}

void TesteDados::transacaoTudoOuNada()
{
    InstalacaoTeste inst;
    // The second command leaves out numVersao, which the table requires, and so it fails after the
    // Delete has already run. Finding three modules afterwards shows that the Delete was undone.
    QVERIFY_THROWS_EXCEPTION(
        ErroBanco,
        ExecutarTransacao({{QStringLiteral("Delete from Modulos where intID = ?"), {2}},
                           {QStringLiteral("Insert into Modulos (strModulo) values ('X')"), {}}},
                          BancoSistema));
    QCOMPARE(AbrirRegistros(QStringLiteral("Select * from Modulos"), BancoSistema).RecordCount(),
             3);
    // The same pair with the version supplied goes through. Module 2 is gone and the new one is
    // numbered after the delivered ones, so it comes last.
    ExecutarTransacao({{QStringLiteral("Delete from Modulos where intID = ?"), {2}},
                       {QStringLiteral("Insert into Modulos (strModulo, numVersao) values (?, ?)"),
                        {QStringLiteral("Vendas"), 100}}},
                      BancoSistema);
    RecordSet rs = AbrirRegistros(QStringLiteral("Select strModulo from Modulos order by intID"),
                                  BancoSistema);
    QStringList m;
    for (; !rs.Eof(); rs.MoveNext())
        m << rs.Campo(0).toString();
    QCOMPARE(m, (QStringList{"Painel", "Seguranca", "Vendas"}));
}

void TesteDados::shellComumAbreComSenha()
{
    // The file stays readable with the passphrase, as the stock shell opens it.
    SO_DIRETORIO();
    InstalacaoTeste inst;
    AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema); // key cached
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(inst.banco() + "/config.nv").constData(), &db,
                             SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    // The key must be given before anything is read from the file. The password goes between
    // apostrophes as it is, so one that contains an apostrophe would break the statement.
    const QByteArray pragma = "PRAGMA key = '" + SenhaBanco().toUtf8() + "'";
    QCOMPARE(sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // What the README tells the shell of SQLCipher 4 (SQLCipher 3 ignores it).
    QCOMPARE(sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "Select strEmpresa from Configuracao", -1, &st, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    // The text belongs to the statement, so it is copied into a QString before the statement is
    // finalized.
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
             QStringLiteral("Nome da sua Empresa"));
    // The statement must be finalized before the close; with one outstanding, sqlite3_close
    // returns busy and leaves the connection open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    // And a file replaced by another one (new salt) still opens: the key follows the file.
    QFile::remove(inst.banco() + "/config.nv");
    // The path is the same, but the new file has its own salt and so another derived key. A key
    // remembered by path alone would fail here.
    CriarBancoSistema(inst.banco() + "/config.nv");
    QCOMPARE(
        AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema).RecordCount(),
        1);
}

// The directory is settled when LerDiretorioBanco runs, so a changed setting takes effect at the
// next call and not by itself.
void TesteDados::lerDiretorioBanco()
{
    InstalacaoTeste inst;
    SessaoPrograma().LerDiretorioBanco();
    QCOMPARE(SessaoPrograma().diretorioBanco,
             DiretorioPrograma()); // no setting: the program's directory
    ConfigUsuario()->setValue("Config/DataBase", inst.banco());
    SessaoPrograma().LerDiretorioBanco();
    QCOMPARE(SessaoPrograma().diretorioBanco, inst.banco());
}

// A delivered key is 96 hexadecimal digits: 64 for the key and 32 for the file's salt. The cases
// alter one property at a time: key, salt, letter case, length or form.
void TesteDados::chaveEntregue_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("usada");
    QTest::newRow("a do arquivo") << "certa" << true;
    QTest::newRow("outra chave, mesmo sal") << "forjada" << false;
    QTest::newRow("outro sal") << "sal" << false;
    QTest::newRow("maiúsculas") << "maiusculas" << false;
    QTest::newRow("curta") << "curta" << false;
    QTest::newRow("com aspas") << "aspas" << false;
}

void TesteDados::chaveEntregue()
{
    // A key handed over by the starting program opens the file without the password;
    // any other key is dropped and the key derived from the password, as without one.
    SO_DIRETORIO();
    QFETCH(QString, caso);
    QFETCH(bool, usada);
    InstalacaoTeste inst;
    const QString senha = SenhaBanco();
    const QByteArray certa = ChaveBancoParaEntrega(BancoSistema);
    QCOMPARE(certa.size(), 96);
    // The customer database is not a protected file, so there is no key to hand over.
    QVERIFY(ChaveBancoParaEntrega(BancoClientes).isEmpty());
    QByteArray oferecida = certa;
    if (caso == "forjada")
        oferecida.replace(0, 8, "00000000");
    else if (caso == "sal")
        oferecida.replace(90, 6, "000000");
    else if (caso == "maiusculas")
        oferecida = oferecida.toUpper();
    else if (caso == "curta")
        oferecida.chop(2);
    else if (caso == "aspas")
        oferecida = "x'" + oferecida.left(64) + "'";

    // Another copy of the file (no key cached for it) and a password that does not open it.
    const QString copia = inst.raiz() + "/copia";
    QVERIFY(QDir().mkpath(copia));
    QVERIFY(QFile::copy(inst.banco() + "/config.nv", copia + "/config.nv"));
    SessaoPrograma().diretorioBanco = copia;
    QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
    // With a password that cannot open the file, success can come from the offered key alone.
    ini.setValue("Instalacao/SenhaBanco", "senha-que-nao-abre");
    ini.sync();
    OferecerChaveBanco(oferecida);
    bool abriu = true;
    try {
        QCOMPARE(AbrirRegistros("Select * from Configuracao", BancoSistema).RecordCount(), 1);
    } catch (const ErroBanco&) {
        abriu = false;
    }
    QCOMPARE(abriu, usada);

    // With the right password a wrong key never stops the program.
    ini.setValue("Instalacao/SenhaBanco", senha);
    ini.sync();
    // A third directory, so that nothing remembered for the first two paths can help.
    const QString outra = inst.raiz() + "/outra";
    QVERIFY(QDir().mkpath(outra));
    QVERIFY(QFile::copy(inst.banco() + "/config.nv", outra + "/config.nv"));
    SessaoPrograma().diretorioBanco = outra;
    OferecerChaveBanco(oferecida);
    QCOMPARE(AbrirRegistros("Select * from Configuracao", BancoSistema).RecordCount(), 1);
    // Writing works too, not just reading.
    ExecutarComando("Update Configuracao set strEmpresa = 'X'", BancoSistema);
    // The copies share the salt of the original, so the key derived from the password is again the
    // one first delivered, whatever was offered.
    QCOMPARE(ChaveBancoParaEntrega(BancoSistema), certa);
}

void TesteDados::interrogacaoEmTextoNaoEParametro()
{
    InstalacaoTeste inst;
    // The statement has three question marks and one parameter. Those inside '?' and 'a?b' are
    // text and must not be counted or replaced.
    RecordSet rs = AbrirRegistros(QStringLiteral("Select strNome, '?' as marca from Usuarios "
                                                 "where strNome <> 'a?b' and intID = ?"),
                                  BancoSistema, {1});
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.Campo("marca").toString(), QStringLiteral("?"));
    // A surplus value throws instead of being ignored, since it means that the statement and its
    // values do not belong together.
    QVERIFY_THROWS_EXCEPTION(
        ErroBanco, AbrirRegistros(QStringLiteral("Select * from Usuarios where intID = ?"),
                                  BancoSistema, {1, 2}));
}

void TesteDados::contadorSegueAsLinhasEntregues()
{
    // The delivered rows carry their numbers; new rows must not collide with them.
    InstalacaoTeste inst;
    // One user and three modules are delivered, so the next numbers must be 2 and 4. On
    // PostgreSQL, rows inserted with explicit ids do not move the counter, which has to be set
    // apart from them.
    ExecutarComando(QStringLiteral("Insert into Usuarios (strNome, blnAtivo) values (?, 1)"),
                    BancoSistema, {QStringLiteral("Beto")});
    ExecutarComando(QStringLiteral("insert into Modulos (strModulo, numVersao, blnAcesso) "
                                   "values (?, ?, 1)"),
                    BancoSistema, {QStringLiteral("Vendas"), 100});
    QCOMPARE(AbrirRegistros(QStringLiteral("Select intID from Usuarios where strNome = 'Beto'"),
                            BancoSistema)
                 .Campo("intID")
                 .toInt(),
             2);
    QCOMPARE(AbrirRegistros(QStringLiteral("Select intID from Modulos where strModulo = ?"),
                            BancoSistema, {QStringLiteral("VENDAS")})
                 .Campo("intID")
                 .toInt(),
             4);
}

// The password is wrong in both cases; the first also points to an address where no server
// listens.
void TesteDados::servidorInacessivelDizOndeEOQueVerificar_data()
{
    QTest::addColumn<bool>("semServidor");
    QTest::newRow("nada escuta") << true;
    QTest::newRow("senha errada") << false;
}

void TesteDados::servidorInacessivelDizOndeEOQueVerificar()
{
    SO_SERVIDOR();
    QFETCH(bool, semServidor);
    InstalacaoTeste inst;
    const QString senha = QStringLiteral("senha-errada-1234");
    {
        // The inner block destroys the QSettings object, which writes the file, before the next
        // connection reads it.
        QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
        if (semServidor)
            ini.setValue("Instalacao/Servidor",
                         ServidorPostgresTeste::instancia().conexaoInexistente());
        ini.setValue("Instalacao/SenhaServidor", senha);
    }
    // An open connection would go on working with the old settings; closing it forces a new login.
    Servidor::FecharConexoes();
    try {
        AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
        QFAIL("conectou sem servidor ou com a senha errada");
    } catch (const ErroBanco& e) {
        const QString m = e.mensagem();
        QVERIFY2(m.startsWith("Não foi possível conectar ao servidor de banco de dados "),
                 qPrintable(m));
        // The message names the place it tried: host, port and database, and in the first case the
        // user as well.
        QVERIFY2(
            m.contains(semServidor ? "/nada:5432/nenhuma (usuário norvelta)" : "/sock:5432/nv_"),
            qPrintable(m));
        QVERIFY2(m.contains("Verifique"), qPrintable(m));
        // Neither the password typed into the settings nor the real one may reach a message the
        // user could pass on.
        QVERIFY2(!m.contains(senha) && !m.contains(ServidorPostgresTeste::instancia().senha()),
                 qPrintable(m));
    }
}

void TesteDados::tabelaPresaPorOutraEstacaoDizEmUso()
{
    // Another workstation holds the table: the call waits as long as for a busy file and
    // then says so, instead of a window that waits for ever.
    SO_SERVIDOR();
    InstalacaoTeste inst;
    {
        QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
        // Shortens the wait to one second; the connections are closed afterwards so that the next
        // one starts under this setting.
        ini.setValue("Instalacao/EsperaBancoSegundos", "1");
    }
    Servidor::FecharConexoes();
    const ServidorBanco s = ServidorEmUso();
    const QByteArray conexao = (s.conexao + " password=" + s.senha).toUtf8();
    PGconn* outra = PQconnectdb(conexao.constData());
    QCOMPARE(PQstatus(outra), CONNECTION_OK);
    // This lock conflicts with all others in PostgreSQL, plain reading included, and lasts until
    // the transaction ends.
    PQclear(PQexec(outra, "BEGIN; LOCK TABLE clientes.Clientes IN ACCESS EXCLUSIVE MODE"));
    QElapsedTimer relogio;
    relogio.start();
    try {
        ExecutarComando("Delete from Clientes", BancoClientes);
        // QFAIL returns from the test, so the other session has to be closed before it.
        PQfinish(outra);
        QFAIL("passou pela tabela presa");
    } catch (const ErroBanco& e) {
        QCOMPARE(e.tipo(), TipoErroBanco::Ocupado);
        QCOMPARE(e.mensagem(), TextoBancoOcupado);
    }
    // Shows that the call really waited. The limit is a little under the second, to allow for
    // timer differences.
    QVERIFY(relogio.elapsed() >= 900);
    PQclear(PQexec(outra, "ROLLBACK"));
    PQfinish(outra);
    // The same connection serves the next call.
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 0);
}

// True marks statements that would end the transaction or outlast it in the session. The false
// ones look alike but stay inside: "set local" ends with the transaction, and "commit" within a
// text is data.
void TesteDados::comandosQueEncerramATransacao_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("altera");
    QTest::newRow("commit") << "COMMIT" << true;
    QTest::newRow("depois de comentarios") << "  -- antes\n /* e */ commit" << true;
    QTest::newRow("begin") << "Begin" << true;
    QTest::newRow("end") << "END" << true;
    QTest::newRow("savepoint") << "release savepoint a" << true;
    QTest::newRow("set da sessao") << "SET search_path = public" << true;
    QTest::newRow("reset") << "RESET ALL" << true;
    QTest::newRow("prepare transaction") << "PREPARE TRANSACTION 'x'" << true;
    QTest::newRow("set local") << "set local lock_timeout = 1" << false;
    QTest::newRow("set transaction") << "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE" << false;
    QTest::newRow("update com set") << "Update Configuracao set MultiUsuario = 1" << false;
    QTest::newRow("commit num texto") << "Insert into Marca values ('commit')" << false;
    QTest::newRow("prepare de consulta") << "prepare p as select 1" << false;
    QTest::newRow("vazio") << "" << false;
}

// The check looks at the text of the statement alone, so this needs neither an installation nor a
// server and runs with both engines.
void TesteDados::comandosQueEncerramATransacao()
{
    QFETCH(QString, sql);
    QFETCH(bool, altera);
    QCOMPARE(Dialeto::AlteraTransacaoOuSessao(sql), altera);
}

void TesteDados::recusasDoServidorEmPortugues_data()
{
    QTest::addColumn<QStringList>("comandos");
    QTest::addColumn<TipoErroBanco>("tipo");
    QTest::addColumn<QString>("texto");
    const QString acesso = "Insert into Acessos (intIDUsuario, intIDModulo) values (1, 2)";
    // The same access is inserted twice in one transaction, so the second breaks the unique key
    // and the first must be undone with it.
    QTest::newRow("chave repetida") << QStringList{acesso, acesso} << TipoErroBanco::Restricao
                                    << "Já existe um registro com estes dados. Nada foi gravado.";
    QTest::newRow("obrigatorio vazio")
        << QStringList{"Insert into Usuarios (strNome) values (NULL)"} << TipoErroBanco::Restricao
        << "Um dado obrigatório não foi informado. Nada foi gravado.";
    QTest::newRow("comando do outro motor")
        << QStringList{"PRAGMA table_info(Usuarios)"} << TipoErroBanco::Geral
        << "O servidor de banco de dados não aceita este comando.";
    // If COMMIT reached the server, the access inserted before it would stay even though the third
    // command fails. It must be refused and the insert undone.
    QTest::newRow("commit no meio")
        << QStringList{acesso, "COMMIT", "Insert into Nenhuma values (1)"} << TipoErroBanco::Geral
        << "Um comando encerraria a transação ou mudaria a sessão do servidor de banco de dados; "
           "nada foi gravado.";
    // No user has id 99, yet the command fails: the server converts the literal to the column's
    // type before it looks for rows.
    QTest::newRow("dado que nao cabe")
        << QStringList{"Update Usuarios set intID = 'um' where intID = 99"} << TipoErroBanco::Geral
        << "Um dado do comando não cabe na coluna do banco de dados no servidor.";
}

void TesteDados::recusasDoServidorEmPortugues()
{
    // The user reads the suite's sentence; the server's own follows only for support,
    // and nothing of a failed transaction stays.
    SO_SERVIDOR();
    QFETCH(QStringList, comandos);
    QFETCH(TipoErroBanco, tipo);
    QFETCH(QString, texto);
    InstalacaoTeste inst;
    // Counted before, so that the check after the failure does not depend on how many accesses are
    // delivered.
    const int acessos = ContarLinhas("Acessos", BancoSistema);
    QList<Comando> lista;
    for (const QString& c : comandos)
        lista.append({c, {}});
    try {
        ExecutarTransacao(lista, BancoSistema);
        QFAIL("o servidor aceitou");
    } catch (const ErroBanco& e) {
        // The three parts serve different readers: the kind is for the program, the sentence for
        // the user and the detail for support.
        QCOMPARE(e.tipo(), tipo);
        QCOMPARE(e.texto(), texto);
        QVERIFY2(!e.detalhe().isEmpty(), qPrintable(e.mensagem()));
    }
    QCOMPARE(ContarLinhas("Acessos", BancoSistema), acessos);
}

void TesteDados::servidorNoLimiteDeConexoesEspera()
{
    SO_SERVIDOR();
    InstalacaoTeste inst;
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    // The settings are written when the local object is destroyed, so the new wait is on disk by
    // the time the lambda returns.
    auto espera = [&](int segundos) {
        QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/EsperaBancoSegundos", segundos);
    };
    const QString contar = QStringLiteral("Select count(*) as n from Clientes");
    // Connections already open do not feel the new limit and would let the call through.
    Servidor::FecharConexoes();
    // The role may open no connection: the server is full for this installation.
    pg.executarAdmin("ALTER ROLE norvelta CONNECTION LIMIT 0");
    // The limit belongs to the role, not to this database, so it would block the tests that follow
    // if a failed check skipped the reset. A limit of -1 means none.
    const auto restaurar =
        qScopeGuard([&] { pg.executarAdmin("ALTER ROLE norvelta CONNECTION LIMIT -1"); });

    // Full for longer than the wait: the user is told why, not to check the address.
    espera(1);
    QElapsedTimer t;
    t.start();
    try {
        AbrirRegistros(contar, BancoClientes);
        QFAIL("conectou a um servidor sem vagas");
    } catch (const ErroBanco& e) {
        // A full server is reported as busy, like a locked table, because waiting helps; a wrong
        // address or password would not get better.
        QCOMPARE(e.tipo(), TipoErroBanco::Ocupado);
        QVERIFY2(e.mensagem().startsWith("O servidor de banco de dados ") &&
                     e.mensagem().contains("atingiu o limite de conexões.\r\nAguarde"),
                 qPrintable(e.mensagem()));
        QVERIFY(!e.mensagem().contains(pg.senha()));
    }
    QVERIFY2(t.elapsed() >= 900, qPrintable(QString::number(t.elapsed())));

    // A connection that frees up within the wait lets the call through.
    espera(20);
    std::thread liberar([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // An exception that left the thread's function would end the whole process. If the change
        // fails, the main thread finds out by running into its wait.
        try {
            pg.executarAdmin("ALTER ROLE norvelta CONNECTION LIMIT -1");
        } catch (...) {
        }
    });
    t.start();
    // No count can be -1, so the check below tells a failed call from an empty table.
    int n = -1;
    // The exception is caught here so that the join is always reached; no check that could return
    // may stand between the start of the thread and the join.
    try {
        n = AbrirRegistros(contar, BancoClientes).Campo("n").toInt();
    } catch (const ErroBanco& e) {
        qWarning("%s", qPrintable(e.mensagem()));
    }
    liberar.join();
    QCOMPARE(n, 0);
    // The call cannot have succeeded before the limit was lifted after some 400 ms. The margin
    // covers the thread starting before the timer.
    QVERIFY(t.elapsed() >= 300);
}

void TesteDados::dobrarDoServidorIgualAoDoPrograma()
{
    // The server folds names that another tool wrote; the search finds them only if it
    // folds as the programs do.
    SO_SERVIDOR();
    InstalacaoTeste inst;
    // Besides the accented letters there are some that are not a base letter with an accent, such
    // as ß, æ, ø and þ, and the signs × and ÷, which sit among the letters in Latin-1.
    const QStringList textos{"JOÃO",       "Conceição", "ÁÉÍÓÚ àèìòù ÂÊÎÔÛ ÃÕ ÄËÏÖÜ",
                             "Ñandú Ýý ÿ", "Straße",    "Æsir æ",
                             "Øre ð Ð",    "Þ × ÷",     "D'Ávila & 100%"};
    for (const QString& t : textos) {
        // The server does the folding here, and the result is compared with what the program's own
        // function makes of the same text.
        RecordSet rs = AbrirRegistros(QStringLiteral("Select dobrar(?) as d"), BancoClientes, {t});
        QCOMPARE(rs.Campo("d").toString(), DobrarTexto(t));
    }
}

void TesteDados::linhasEntreguesIguaisNosDoisMotores()
{
    // A fresh server database holds what a fresh directory holds, column by column.
    SO_SERVIDOR();
    InstalacaoTeste inst;
    const QStringList tabelas{"Configuracao", "Usuarios", "Modulos", "Acessos", "Etiqueta"};
    // Turns the content of the current database into lines of text: a line with the column names
    // in order and then one per row. Rows come without an order by, so a difference in delivery
    // order counts as a difference too.
    auto ler = [&] {
        QStringList r;
        for (const QString& t : tabelas) {
            RecordSet rs = AbrirRegistros("Select * from " + t, BancoSistema);
            r << t + ": " + rs.Colunas().join(",");
            for (; !rs.Eof(); rs.MoveNext()) {
                QStringList linha;
                for (int i = 0; i < rs.Colunas().size(); ++i)
                    linha << rs.Campo(i).toString();
                r << linha.join("|");
            }
        }
        // Just the column names are listed for the customers, as a new installation has none.
        RecordSet c = AbrirRegistros("Select * from Clientes", BancoClientes);
        r << "Clientes: " + c.Colunas().join(",");
        return r;
    };
    const QStringList noServidor = ler();
    QTemporaryDir dir;
    CriarDiretorioBanco(dir.path());
    // From here the same lambda reads the new directory: both the path and the engine have to
    // change.
    SessaoPrograma().diretorioBanco = dir.path();
    DefinirServidor(ServidorBanco{});
    const QStringList noDiretorio = ler();
    // Put back before the comparison, because QCOMPARE returns on a mismatch and the override
    // would stay for the tests that follow.
    DefinirServidor(std::nullopt);
    QCOMPARE(noServidor, noDiretorio);
}

void TesteDados::semMensagensPendentesDuranteLeitura()
{
    // A window that reads while it paints must not get its pending messages (a repaint
    // among them) delivered from inside the call; without the guard they are.
    InstalacaoTeste inst;
    int entregues = 0;
    // Declared after the counter and so destroyed before it; messages still pending for it are
    // then dropped and cannot touch a counter that is gone.
    QObject alvo;
    auto postar = [&] {
        // A queued call waits in the event loop until something processes events, so the counter
        // shows exactly when that happens.
        QMetaObject::invokeMethod(
            &alvo, [&] { ++entregues; }, Qt::QueuedConnection);
    };
    postar();
    {
        // The block limits the guard's life; the count is checked before it ends, after one read
        // and one write.
        SemMensagensPendentes sem;
        AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
        ExecutarComando(QStringLiteral("Update Configuracao set strEmpresa = strEmpresa"),
                        BancoSistema);
        QCOMPARE(entregues, 0);
    }
    // The message posted at the start was held back and not lost: without the guard, an ordinary
    // read delivers it, and just once.
    AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
    QCOMPARE(entregues, 1);
}

QTEST_MAIN(TesteDados)
#include "test_dados.moc"
