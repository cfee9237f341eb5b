// On a server the rights bind: each user is a role of its own and what the suite lets
// him do is what the server lets psql do with his password. Runs on the server engine
// only (security_test_papeis_servidor).

#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteJanelas.h"

#include "frmSegAcessos.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modBaseServidor.h"
#include "servidor/modPapeis.h"
#include "servidor/modTransferencia.h"
#include "troca/modImportarClientes.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{

// Checks that rights given in the suite become rights on the database server. A test stores users
// and rights through the suite, the access window or the admin program, then runs statements in
// the real psql as that user's own role and looks at success or refusal. The suite itself can also
// act as a given role: DefinirUsuarioServidor switches it, the choice lasts until the next call,
// and empty names go back to the installation's own connection. Each test starts from a new
// installation with one customer, which the expected counts include. comandoUsuarios alone also
// runs without a server.
struct Psql {
    // True only when psql ended normally with exit code 0; a failed login and a refused statement
    // both give false, so callers look at saida to tell them apart.
    bool ok = false;
    // Standard output followed by standard error, so results and refusals are found in the same
    // text.
    QString saida;
};

// The real psql, as a user would run it, with that role's own password.
Psql psql(const QString& papel, const QString& senha, const QString& sql)
{
    QProcess p;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    // Given through the environment, the password stays off the command line and psql has no
    // reason to prompt for it.
    amb.insert(QStringLiteral("PGPASSWORD"), senha);
    // Shorter than the 30 seconds waited below, so an unreachable server ends as a psql error with
    // its text.
    amb.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    amb.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    p.setProcessEnvironment(amb);
    // -X ignores the user's psqlrc and -At prints bare values, so two columns read "f|t" without
    // heading or padding. The user keyword comes after the suite's connection string because in a
    // connection string the later value of a keyword wins.
    p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-At"),
                                     QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                     ServidorEmUso().conexao + QStringLiteral(" user=") + papel,
                                     QStringLiteral("-c"), sql});
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
            QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
}

// The server's refusal of a statement (not of the connection).
const QString Negado = QStringLiteral("permission denied for ");

// Adds an active user and returns his number, from which PapelDoUsuario gives the role name.
// Reading the highest number back is enough because each test has its installation to itself and
// nobody else inserts meanwhile.
int NovoUsuario(const QString& nome, const QString& senha)
{
    ExecutarComando(QStringLiteral("Insert into Usuarios (strNome, strSenha, blnAtivo) "
                                   "values (?, ?, 1)"),
                    BancoSistema, {nome, SenhaParaGravar(senha)});
    return AbrirRegistros(QStringLiteral("Select max(intID) from Usuarios"), BancoSistema)
        .Campo(0)
        .toInt();
}

} // namespace

class TestePapeisServidor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void direitosSaoGrants_data();
    void direitosSaoGrants();
    void gradeMudaOQuePsqlPode();
    void desfazerSoAPropriaImportacao();
    void papelDeEntradaSoVeNomes();
    void senhaConferidaPeloServidor();
    void tabelasDoSistemaSoPelasFuncoes();
    void administradorFazOQueASuiteFaz();
    void atualizarServidorDaVersaoAnterior();
    void comandoUsuarios();

private:
    void fazerComoAdministrador(const QString& admin);
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
};

void TestePapeisServidor::init()
{
    // comandoUsuarios is let through on either engine and chooses its own checks; the other tests
    // are about roles, which only the server has.
    if (!MotorServidor() && qstrcmp(QTest::currentTestFunction(), "comandoUsuarios") != 0)
        QSKIP("só no servidor (security_test_papeis_servidor)");
    m_inst = std::make_unique<InstalacaoTeste>();
    m_ui = std::make_unique<InterfaceRoteirizada>();
    // The customer that makes later counts start at 1, and that the delete and update statements
    // have to work on.
    InserirClienteTeste(ClienteTeste(QStringLiteral("Cliente Um")));
}

void TestePapeisServidor::cleanup()
{
    // The role chosen by a test outlives its fixtures, so it is reset here; otherwise the next
    // installation would be prepared as a user of this one.
    DefinirUsuarioServidor(QString(), QString());
    m_ui.reset();
    m_inst.reset();
}

void TestePapeisServidor::direitosSaoGrants_data()
{
    // Letters N, L and A for Novo, Ler and Alterar; direitosSaoGrants turns them into the three
    // flags of the rights row.
    QTest::addColumn<QString>("direitos");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("permitido");
    const QString ler = QStringLiteral("select count(*) from clientes.clientes");
    const QString novo = QStringLiteral(
        "insert into clientes.clientes (strNome, strTipo, strEndereco, strCidade, strEstado) "
        "values ('Psql', 'C', 'Rua', 'Cidade', 'SP')");
    // PostgreSQL asks for the right to read a column used in a condition, so this statement needs
    // Ler besides Alterar, and the rows that expect success give both.
    const QString alterar =
        QStringLiteral("update clientes.clientes set strBairro = 'Centro' where intID > 0");
    const QString excluir = QStringLiteral("delete from clientes.clientes where intID > 0");
    QTest::newRow("sem direitos: ler") << "" << ler << false;
    QTest::newRow("sem direitos: novo") << "" << novo << false;
    QTest::newRow("Ler: ler") << "L" << ler << true;
    QTest::newRow("Ler sem Novo: novo") << "L" << novo << false;
    QTest::newRow("Ler sem Alterar: alterar") << "L" << alterar << false;
    QTest::newRow("Ler sem Alterar: excluir") << "L" << excluir << false;
    QTest::newRow("Novo: novo") << "NL" << novo << true;
    // The rights do not imply one another: whoever may add customers still may not list them.
    QTest::newRow("Novo sem Ler: ler") << "N" << ler << false;
    QTest::newRow("Alterar: alterar") << "LA" << alterar << true;
    // There is no separate right for deleting; Alterar covers it.
    QTest::newRow("Alterar: excluir") << "LA" << excluir << true;
    QTest::newRow("Alterar sem Novo: novo") << "LA" << novo << false;
    // The record of imports goes with "Novo": an import writes it (listing the row it
    // has just written, for its own user), its undo drops its list.
    const QString importar = QStringLiteral(
        "insert into clientes.clientes (strNome, strTipo, strEndereco, strCidade, strEstado) "
        "values ('Psql', 'C', 'Rua', 'Cidade', 'SP');"
        "insert into clientes.importacoes (datQuando, strOrigem, intIDUsuario) values "
        "('2025-01-01', 'a.csv', %ID%);"
        "insert into clientes.importacoesclientes values (lastval(), "
        "currval(pg_get_serial_sequence('clientes.clientes', 'intid')), 'x');"
        "delete from clientes.importacoesclientes;"
        "update clientes.importacoes set datDesfeita = '2025-01-02'");
    // Refused even with all three rights, while the import above may set datDesfeita with Novo
    // alone: the import record can be marked as undone but its figures cannot be changed.
    const QString reescrever = QStringLiteral("update clientes.importacoes set intLinhas = 9");
    // The statements go to psql in one string, so they share a session, which lastval and currval
    // need to find the numbers just generated. The delete and update have no condition, so Novo
    // without Ler is enough.
    QTest::newRow("Novo: importar") << "N" << importar << true;
    QTest::newRow("Novo: reescrever o registro") << "NLA" << reescrever << false;
    // Reading and changing do not make up for Novo: the very first insert is refused.
    QTest::newRow("Ler sem Novo: importar") << "LA" << importar << false;
}

void TestePapeisServidor::direitosSaoGrants()
{
    QFETCH(QString, direitos);
    QFETCH(QString, sql);
    QFETCH(bool, permitido);
    // Each row creates its own user, so rights from one row cannot help another.
    const int id = NovoUsuario(QStringLiteral("Maria"), QStringLiteral("senha da Maria"));
    // With no letters no rights row is inserted at all, which is how a new user starts out.
    if (!direitos.isEmpty())
        InserirDireitoTeste(id, QStringLiteral("Clientes"), direitos.contains(u'N'),
                            direitos.contains(u'L'), direitos.contains(u'A'));
    // The rows are built before the user exists, so his number goes into the statement only now.
    const Psql r = psql(PapelDoUsuario(id), QStringLiteral("senha da Maria"),
                        QString(sql).replace(QStringLiteral("%ID%"), QString::number(id)));
    // A refusal must also carry the server's permission message; otherwise a failed login or a
    // mistyped statement would pass for a denied right.
    QVERIFY2(r.ok == permitido, qPrintable(r.saida));
    if (!permitido)
        QVERIFY2(r.saida.contains(Negado), qPrintable(r.saida));
}

// Follows two imports of the same file through every answer the undo can give: another user's,
// done, changed since, and already undone. The customer count after each step shows that a refused
// undo deletes nothing.
void TestePapeisServidor::desfazerSoAPropriaImportacao()
{
    const int maria = NovoUsuario(QStringLiteral("Maria"), QStringLiteral("m-1"));
    const int hugo = NovoUsuario(QStringLiteral("Hugo"), QStringLiteral("h-1"));
    const int ana = NovoUsuario(QStringLiteral("Ana"), QStringLiteral("a-1"));
    // Maria and Hugo have Novo alone, Ana all three rights, so Maria differs from Hugo only in
    // having made the import.
    InserirDireitoTeste(maria, QStringLiteral("Clientes"), true, false, false);
    InserirDireitoTeste(hugo, QStringLiteral("Clientes"), true, false, false);
    InserirDireitoTeste(ana, QStringLiteral("Clientes"), true, true, true);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("c.csv"));
    // Accents, a date, a CPF, a code and empty fields: the server's digest of each row
    // must be the one the import recorded.
    GravarArquivo(csv, "Código;Nome;Nascimento;CPF;Endereço;Bairro;Cidade;UF\r\n"
                       "A1;João Ávila;07/03/1980;529.982.247-25;Rua Ç, 1;;São Paulo;SP\r\n"
                       ";Maria Ângela;;;Rua B;Centro;Santos;SP\r\n");
    const auto importar = [&](int id, const QString& senha) {
        // The suite stays on this role after the import returns; contar or another switch takes it
        // elsewhere.
        DefinirUsuarioServidor(PapelDoUsuario(id), senha);
        FonteCsv fonte(csv);
        OpcoesImportacao o;
        // The recorded author must be the user whose role does the writing, because the undo
        // decides by it.
        o.autor.idUsuario = id;
        return ImportarClientes(fonte, o, true);
    };
    // Gives the number of deleted customers or the error message, both as text, so that either
    // outcome can be compared in one line.
    const auto desfazer = [](int id, const QString& senha, qint64 importacao) {
        DefinirUsuarioServidor(PapelDoUsuario(id), senha);
        try {
            // The rights passed in are Novo alone for every caller, Ana included, so her success
            // later on comes from her role on the server and not from this argument.
            return QString::number(
                DesfazerImportacao(importacao, DireitosModulo{true, false, false}));
        } catch (const ErroNorvelta& e) {
            return e.mensagem();
        }
    };
    const auto contar = [] {
        // Maria and Hugo may not read customers, so the count is taken on the installation's own
        // connection, and the suite remains there afterwards.
        DefinirUsuarioServidor(QString(), QString());
        return AbrirRegistros(QStringLiteral("select count(*) from Clientes"), BancoClientes)
            .Campo(0)
            .toInt();
    };

    const ResultadoImportacao r = importar(maria, QStringLiteral("m-1"));
    QCOMPARE(r.importadas, 2);
    QCOMPARE(ListarImportacoes().value(0).linhas, 2);
    const qint64 primeira = r.importacao;
    // The customer from init plus the two rows of the file.
    QCOMPARE(contar(), 3);
    // Another user with "Novo" alone may not; nothing is deleted.
    QVERIFY2(desfazer(hugo, QStringLiteral("h-1"), primeira).contains("feita por outro usuário"),
             qPrintable(desfazer(hugo, QStringLiteral("h-1"), primeira)));
    QCOMPARE(contar(), 3);
    // A row the import did not write cannot join its list, even through psql.
    const Psql forjado = psql(PapelDoUsuario(maria), QStringLiteral("m-1"),
                              QStringLiteral("insert into clientes.importacoesclientes values "
                                             "(%1, 1, 'x')")
                                  .arg(primeira));
    // The text expected is the suite's own rule and not a denied permission: Maria may write to
    // the list, but only for customers her import created.
    QVERIFY2(!forjado.ok && forjado.saida.contains("só registra os cadastros que ela mesma"),
             qPrintable(forjado.saida));
    const Psql direto = psql(PapelDoUsuario(hugo), QStringLiteral("h-1"),
                             QStringLiteral("select situacao from "
                                            "clientes.desfazer_importacao(%1)")
                                 .arg(primeira));
    // Called directly, the server function answers with a status instead of an error, so psql
    // succeeds even though nothing was undone.
    QVERIFY2(direto.ok && direto.saida.trimmed() == QStringLiteral("alheia"),
             qPrintable(direto.saida));
    QCOMPARE(desfazer(maria, QStringLiteral("m-1"), primeira), QStringLiteral("2"));
    // 3 less the 2 imported rows leaves the customer from init.
    QCOMPARE(contar(), 1);

    // A row changed since: refused, every row kept.
    const qint64 segunda = importar(maria, QStringLiteral("m-1")).importacao;
    // Back to the installation's own connection, since Maria's role may not change customers.
    DefinirUsuarioServidor(QString(), QString());
    ExecutarComando(QStringLiteral("Update Clientes set strBairro = 'Vila' where strNome = "
                                   "'Maria Ângela'"),
                    BancoClientes);
    // One changed row out of two stops the whole undo; the unchanged one is not deleted either, so
    // the count stays at 3.
    QVERIFY2(desfazer(maria, QStringLiteral("m-1"), segunda).contains("1 dos 2 cadastros"),
             qPrintable(desfazer(maria, QStringLiteral("m-1"), segunda)));
    QCOMPARE(contar(), 3);
    // Centro is the value the file had. With it restored the row matches its recorded digest
    // again, so the undo judges by content and not by whether the row was ever updated.
    ExecutarComando(QStringLiteral("Update Clientes set strBairro = 'Centro' where strNome = "
                                   "'Maria Ângela'"),
                    BancoClientes);
    // Whoever may delete customers undoes anyone's import.
    QCOMPARE(desfazer(ana, QStringLiteral("a-1"), segunda), QStringLiteral("2"));
    QCOMPARE(contar(), 1);
    // Even the import's own author gets this answer, because the undo by Ana was recorded on the
    // import.
    QVERIFY2(desfazer(maria, QStringLiteral("m-1"), segunda).contains("já foi desfeita"),
             qPrintable(desfazer(maria, QStringLiteral("m-1"), segunda)));
}

// Takes the path an administrator takes: a tick in the grid and a save must change at once what
// the user's role can do, in both directions.
void TestePapeisServidor::gradeMudaOQuePsqlPode()
{
    const int id = NovoUsuario(QStringLiteral("Hugo"), QStringLiteral("h-123"));
    const QString papel = PapelDoUsuario(id);
    const QString ler = QStringLiteral("select count(*) from clientes.clientes");
    // Checked before the tick as well, so the later success can only come from the save.
    QVERIFY(psql(papel, QStringLiteral("h-123"), ler).saida.contains(Negado));

    frmSegAcessos janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto* lista = Controle<QComboBox>(&janela, "cmbUsuario");
    auto* grade = Controle<QTableWidget>(&janela, "grdAcessos");
    // Found by user number, which the list keeps as item data, so neither name nor order matters.
    const int i = lista->findData(id);
    QVERIFY(i >= 0);
    lista->setCurrentIndex(i);
    // activated is not emitted when the index is set from code, so it is sent by hand to make the
    // window load this user's rights.
    emit lista->activated(i);
    QCOMPARE(grade->item(0, 1)->text(), QStringLiteral("Clientes"));
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                      grade->visualItemRect(grade->item(0, 3)).center()); // Ler
    QTest::mouseClick(Controle<QPushButton>(&janela, "cmdSalvar"), Qt::LeftButton);
    QVERIFY2(m_ui->eventos.isEmpty(), qPrintable(m_ui->mensagens().join(u'/')));
    const Psql r = psql(papel, QStringLiteral("h-123"), ler);
    QVERIFY2(r.ok, qPrintable(r.saida));
    // Ler lets him see the one customer from init, so the number comes from the real table and not
    // from an empty one.
    QCOMPARE(r.saida.trimmed(), QStringLiteral("1"));

    // And back: the right taken away is the grant taken away.
    lista->setCurrentIndex(i);
    // The user is chosen again before the second click, so it acts on the rights just stored; the
    // same cell then turns Ler off.
    emit lista->activated(i);
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                      grade->visualItemRect(grade->item(0, 3)).center());
    QTest::mouseClick(Controle<QPushButton>(&janela, "cmdSalvar"), Qt::LeftButton);
    QVERIFY(psql(papel, QStringLiteral("h-123"), ler).saida.contains(Negado));
}

// The entry role serves the login screen before anyone is identified: through one function it gets
// the names of active users, and every table is closed to it.
void TestePapeisServidor::papelDeEntradaSoVeNomes()
{
    NovoUsuario(QStringLiteral("Ativa"), QStringLiteral("x"));
    // The inactive user exists only to be absent from the list below.
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Inativo")).ativo(false));
    const ServidorBanco s = ServidorEmUso();
    DefinirSenhaEntrada(s, QStringLiteral("senha da entrada"));
    const QString entrada = PapelEntrada(s);
    const Psql nomes = psql(entrada, QStringLiteral("senha da entrada"),
                            QStringLiteral("select strnome from config.usuarios_entrada() "
                                           "order by 1"));
    QVERIFY2(nomes.ok, qPrintable(nomes.saida));
    // Comparing the full list shows both that active users appear and that Inativo does not.
    QCOMPARE(nomes.saida.trimmed().split(u'\n'),
             (QStringList{QStringLiteral("Administrador"), QStringLiteral("Ativa")}));
    // Besides tables of both schemas, the list tries the function that sets this role's own
    // password, so whoever holds the entry password cannot replace it.
    for (const char* sql :
         {"select * from config.usuarios", "select * from config.acessos",
          "select * from config.configuracao", "select * from clientes.clientes",
          "select * from config.papeis", "select config.definir_senha_entrada('x')",
          "insert into config.usuarios (strNome) values ('Intruso')"}) {
        const Psql r = psql(entrada, QStringLiteral("senha da entrada"), QString::fromLatin1(sql));
        // The statement is put in front of the output because all of them share this line and the
        // failure has to say which one got through.
        QVERIFY2(!r.ok && r.saida.contains(Negado), qPrintable(QString::fromLatin1(sql) + r.saida));
    }
}

void TestePapeisServidor::senhaConferidaPeloServidor()
{
    const int id = NovoUsuario(QStringLiteral("Rita"), QStringLiteral("certa"));
    ServidorBanco s = ServidorEmUso();
    // Works on a copy of the server data with the user's role and password filled in, so the
    // suite's own connection is not affected by the failed logins.
    s.usuario = PapelDoUsuario(id);
    s.senha = QStringLiteral("certa");
    QVERIFY(Servidor::SenhaAceita(s));
    s.senha = QStringLiteral("errada");
    QVERIFY(!Servidor::SenhaAceita(s));
    s.senha.clear();
    QVERIFY(!Servidor::SenhaAceita(s));
    // Inactive: the role may not log in, whatever the password.
    ExecutarComando(QStringLiteral("Update Usuarios set blnAtivo = 0 where intID = ?"),
                    BancoSistema, {id});
    s.senha = QStringLiteral("certa");
    QVERIFY(!Servidor::SenhaAceita(s));
    ExecutarComando(QStringLiteral("Update Usuarios set blnAtivo = 1 where intID = ?"),
                    BancoSistema, {id});
    // Activating the user again is enough for the old password to work, so deactivating blocks the
    // login without erasing it.
    QVERIFY(Servidor::SenhaAceita(s));
    // No password: cannot log in.
    ExecutarComando(QStringLiteral("Update Usuarios set strSenha = ? where intID = ?"),
                    BancoSistema, {SemSenhaParaGravar(), id});
    // Taking the password away shuts an active user out, unlike a system where no password means
    // free entry.
    QVERIFY(!Servidor::SenhaAceita(s));
    // The row never holds a password, and a clear one is refused before anything changes.
    QVERIFY(AbrirRegistros(QStringLiteral("Select strSenha from Usuarios where intID = ?"),
                           BancoSistema, {id})
                .Nulo(QStringLiteral("strSenha")));
    // On a server the column accepts only what SenhaParaGravar prepares; plain text written
    // straight into it raises an error.
    QVERIFY_THROWS_EXCEPTION(
        ErroBanco, ExecutarComando(QStringLiteral("Update Usuarios set strSenha = 'certa' "
                                                  "where intID = ?"),
                                   BancoSistema, {id}));
    // The hash made by SenhaArmazenada is refused as well: the server could not check a login
    // against it.
    QVERIFY_THROWS_EXCEPTION(
        ErroBanco, ExecutarComando(QStringLiteral("Update Usuarios set strSenha = ? "
                                                  "where intID = ?"),
                                   BancoSistema, {SenhaArmazenada(QStringLiteral("a")), id}));
}

void TestePapeisServidor::tabelasDoSistemaSoPelasFuncoes()
{
    const int id = NovoUsuario(QStringLiteral("Zeca"), QStringLiteral("z"));
    // He gets every right over customers, so the refusals below are about the system tables and
    // not about a missing module right.
    InserirDireitoTeste(id, QStringLiteral("Clientes"), true, true, true);
    const QString papel = PapelDoUsuario(id);
    for (const char* sql :
         {"update config.usuarios set strnome = 'x' where intid = 1",
          "update config.usuarios set blnativo = 1",
          "insert into config.acessos values (1, 2, 1, 1, 1)",
          "update config.acessos set blnler = 1", "delete from config.usuarios",
          "update config.modulos set numversao = 999", "select * from config.papeis",
          "select config.ajustar_papel(1, true, '')", "select * from pg_authid",
          "alter table clientes.clientes add column x integer"}) {
        const Psql r = psql(papel, QStringLiteral("z"), QString::fromLatin1(sql));
        // Changing a table's structure is refused with the ownership message instead of the
        // permission one, so both are accepted.
        QVERIFY2(!r.ok && (r.saida.contains(Negado) ||
                           r.saida.contains(QStringLiteral("must be owner"))),
                 qPrintable(QString::fromLatin1(sql) + r.saida));
    }
    // His own "panel at start" and nobody else's.
    Psql r = psql(papel, QStringLiteral("z"),
                  QStringLiteral("update config.usuarios set blnpainel = 0 where intid = 1"));
    // For another user's row the statement succeeds but finds nothing to change: the limit is on
    // the rows he reaches and not on the column.
    QVERIFY2(r.ok && r.saida.contains(QStringLiteral("UPDATE 0")), qPrintable(r.saida));
    r = psql(papel, QStringLiteral("z"),
             QStringLiteral("update config.usuarios set blnpainel = 0 where intid = %1").arg(id));
    QVERIFY2(r.ok && r.saida.contains(QStringLiteral("UPDATE 1")), qPrintable(r.saida));
    // The record window's checks answer without the right to read.
    ExecutarComando(QStringLiteral("Delete from Acessos where intIDUsuario = ?"), BancoSistema,
                    {id});
    // The earlier rights row was deleted first, so he is left with Novo alone and cannot read the
    // customers' table.
    InserirDireitoTeste(id, QStringLiteral("Clientes"), true, false, false);
    r = psql(papel, QStringLiteral("z"),
             QStringLiteral("select clientes.cnpjcpf_cadastrado('x'), "
                            "clientes.nome_com_codigo('nada', 0) is null"));
    // f means the document is not registered and t that no customer has that name; both answers
    // come through functions, although he could not select the rows himself.
    QVERIFY2(r.ok && r.saida.trimmed() == QStringLiteral("f|t"), qPrintable(r.saida));
}

void TestePapeisServidor::administradorFazOQueASuiteFaz()
{
    // The administrator starts without a usable password here, so one is set before psql can log
    // in as his role.
    ExecutarComando(QStringLiteral("Update Usuarios set strSenha = ? where intID = 1"),
                    BancoSistema, {SenhaParaGravar(QStringLiteral("adm"))});
    const QString admin = PapelDoUsuario(1);
    Psql r = psql(admin, QStringLiteral("adm"),
                  QStringLiteral("select rolsuper, rolcreaterole, rolcreatedb from pg_roles "
                                 "where rolname = current_user"));
    // Not a superuser, and unable to create roles or databases: what he can do beyond other users
    // comes from rights given one by one.
    QVERIFY2(r.ok && r.saida.trimmed() == QStringLiteral("f|f|f"), qPrintable(r.saida));
    QVERIFY(psql(admin, QStringLiteral("adm"), QStringLiteral("select * from pg_authid"))
                .saida.contains(Negado));
    // This message says "to create role", so it would not match Negado. He cannot create roles
    // directly, yet adding users through the suite must work for him in fazerComoAdministrador.
    QVERIFY(psql(admin, QStringLiteral("adm"), QStringLiteral("create role intruso"))
                .saida.contains(QStringLiteral("permission denied to create role")));

    // The suite's own work, as the administrator's role.
    try {
        // Kept in its own method so that an error in any of its steps is caught here and reported
        // with the suite's message.
        fazerComoAdministrador(admin);
    } catch (const ErroNorvelta& e) {
        QFAIL(qPrintable(e.mensagem()));
    }
}

void TestePapeisServidor::fazerComoAdministrador(const QString& admin)
{
    // Connections already open belong to the previous role; closing them makes the steps below run
    // on ones opened as the administrator.
    Servidor::FecharConexoes();
    // From here to cleanup everything the suite does goes through the administrator's role,
    // including the helpers NovoUsuario and InserirDireitoTeste.
    DefinirUsuarioServidor(admin, QStringLiteral("adm"));
    const int id = NovoUsuario(QStringLiteral("Novo"), QStringLiteral("n"));
    InserirDireitoTeste(id, QStringLiteral("Clientes"), false, true, false);
    // Renaming and deactivating go in one update; the last line of the method depends on the
    // deactivation.
    ExecutarComando(QStringLiteral("Update Usuarios set strNome = 'Renomeado', blnAtivo = 0 "
                                   "where intID = ?"),
                    BancoSistema, {id});
    ExecutarComando(QStringLiteral("Update Modulos set numVersao = 102 where strModulo = "
                                   "'Clientes'"),
                    BancoSistema);
    // A restore replaces the customers.
    const QTemporaryDir dir;
    // The copy is taken with one customer and another is added afterwards. Loading it must bring
    // the count back to 1, which shows that the load replaces the table's contents and does not
    // merge into them.
    ExportarClientesDoServidor(dir.filePath(QStringLiteral("dbClientes.mdb")));
    InserirClienteTeste(ClienteTeste(QStringLiteral("Depois")));
    CarregarClientesNoServidor(dir.filePath(QStringLiteral("dbClientes.mdb")), 5000);
    QCOMPARE(AbrirRegistros(QStringLiteral("Select count(*) from Clientes"), BancoClientes)
                 .Campo(0)
                 .toInt(),
             1);
    // An update script's statement on the customers' table.
    ExecutarTransacao({{QStringLiteral("Alter table Clientes add column strNota TEXT"), {}}},
                      BancoClientes);
    // The password is right but the user was deactivated above, so the change made under the
    // administrator's role reached the login of the other role.
    QVERIFY(!psql(PapelDoUsuario(id), QStringLiteral("n"), QStringLiteral("select 1")).ok);
}

void TestePapeisServidor::atualizarServidorDaVersaoAnterior()
{
    // A database as the previous version made it: the schemas, no roles, the suite's
    // own password hashes in Usuarios.
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    // A separate new database, because the installation from init already has its roles.
    const ServidorBanco s{pg.conexao(pg.novaBase()), pg.senha()};
    Servidor::ExecutarScript(s, ScriptBaseServidor());
    const QString hash = SenhaArmazenada(QStringLiteral("antiga")).toString();
    // Ana is the second user after the administrator, hence number 2 in her rights row, which
    // gives Ler and nothing else.
    Servidor::ExecutarScript(
        s, QStringLiteral("INSERT INTO config.usuarios (strNome, strSenha) VALUES ('Ana', '%1');"
                          "INSERT INTO config.acessos VALUES (2, 2, 0, 1, 0);")
               .arg(hash));
    QVERIFY(!PapeisInstalados(s));
    InstalarPapeisServidor(s);
    QVERIFY(PapeisInstalados(s));
    // Installing a second time is an error, so callers are expected to ask PapeisInstalados first.
    QVERIFY_THROWS_EXCEPTION(ErroBanco, InstalarPapeisServidor(s));
    // The old hashes are removed on installation: the server cannot log anyone in with them, so
    // each user needs a new password.
    QCOMPARE(Servidor::Consultar(s, QStringLiteral("select count(*) from config.usuarios where "
                                                   "strsenha is not null")),
             QStringList{QStringLiteral("0")});
    // Ana's role can read customers once the administrator gives her a password.
    const QString ana =
        Servidor::Consultar(s, QStringLiteral("select config.papel_usuario(2)")).value(0);
    // Her role already exists but may not log in until a password is set.
    QCOMPARE(Servidor::Consultar(s,
                                 QStringLiteral("select rolcanlogin from pg_roles where "
                                                "rolname = $1"),
                                 {ana}),
             QStringList{QStringLiteral("f")});
    // The password is enciphered before it is sent, so the statement and the row never carry it in
    // clear. The update also opens the login that was closed above.
    Servidor::Consultar(s,
                        QStringLiteral("update config.usuarios set strsenha = $1 where intid = 2"),
                        {Servidor::CifrarSenha(QStringLiteral("nova"), s)});
    ServidorBanco comoAna = s;
    comoAna.usuario = ana;
    comoAna.senha = QStringLiteral("nova");
    // The database has no customers, so 0 is the right answer; what counts is that the query runs
    // at all, showing that her old Ler was carried over to the role.
    QCOMPARE(Servidor::Consultar(comoAna, QStringLiteral("select count(*) from clientes.clientes")),
             QStringList{QStringLiteral("0")});
}

namespace
{

// norvelta-admin with standard input given (not a terminal: the password is read there).
ExecucaoAdmin admin(const InstalacaoTeste& inst, const QStringList& argumentos,
                    const QByteArray& entrada = {})
{
    QProcess p;
    QProcessEnvironment amb = inst.ambiente();
    // The program opens its own connection in another process, so it needs the server password in
    // its environment.
    amb.insert(QStringLiteral("PGPASSWORD"), ServidorPostgresTeste::instancia().senha());
    p.setProcessEnvironment(amb);
    p.setWorkingDirectory(inst.programa());
    // The target after the subcommand depends on the engine: a connection string on a server, the
    // database directory otherwise.
    p.start(CaminhoAdmin(), QStringList{QStringLiteral("usuarios"),
                                        MotorServidor() ? ServidorEmUso().conexao : inst.banco()} +
                                argumentos +
                                QStringList{QStringLiteral("--programa"), inst.programa()});
    p.write(entrada);
    // Closing the channel marks the end of input, so a command that reads its password there does
    // not go on waiting for more.
    p.closeWriteChannel();
    ExecucaoAdmin r;
    // The exit code is taken only from a run that ended normally within a minute; otherwise the
    // result keeps its initial code.
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        r.codigo = p.exitCode();
    r.saida = QString::fromUtf8(p.readAllStandardOutput());
    r.erro = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// Takes one user through creation, password, rights and deactivation with the admin program, then
// checks the effect from outside: in the database, and by logging in on a server.
void TestePapeisServidor::comandoUsuarios()
{
    ExecucaoAdmin r = admin(*m_inst, {QStringLiteral("criar"), QStringLiteral("Bia")});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    r = admin(*m_inst, {QStringLiteral("senha"), QStringLiteral("Bia")}, "segredo da Bia\n");
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    // Neither output stream may repeat the password that was typed in.
    QVERIFY(!r.tudo().contains(QStringLiteral("segredo")));
    r = admin(*m_inst, {QStringLiteral("direitos"), QStringLiteral("Bia"),
                        QStringLiteral("Clientes"), QStringLiteral("L")});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    r = admin(*m_inst, {QStringLiteral("direitos"), QStringLiteral("Bia"),
                        QStringLiteral("Clientes"), QStringLiteral("X")});
    // 2 answers a command that is itself wrong, here the unknown letter X; 1, in the next cases,
    // answers a valid command that cannot be carried out.
    QCOMPARE(r.codigo, 2);
    // The administrator cannot be deactivated.
    r = admin(*m_inst, {QStringLiteral("desativar"), QStringLiteral("Administrador")});
    QCOMPARE(r.codigo, 1);
    r = admin(*m_inst, {QStringLiteral("senha"), QStringLiteral("Ninguém")}, "x\n");
    QCOMPARE(r.codigo, 1);
    r = admin(*m_inst, {QStringLiteral("listar")});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    const QStringList linhas = r.saida.trimmed().split(u'\n');
    // The administrator and Bia: the failed commands above added nobody.
    QCOMPARE(linhas.size(), 2);
    // Number, name and state are separated by tabs, which makes the list easy for scripts to
    // split.
    QVERIFY2(linhas[1].startsWith(QStringLiteral("2\tBia\tativo")), qPrintable(r.saida));
    // The changes were made by another process, so the suite reads them on a fresh connection.
    Servidor::FecharConexoes();
    const RecordSet a = AbrirRegistros(
        QStringLiteral("Select blnNovo, blnLer, blnAlterar from Acessos where intIDUsuario = 2"),
        BancoSistema);
    // The three flags are read as one number, Novo as hundreds, Ler as tens and Alterar as units:
    // 0, 1, 0 gives 10. It also shows that the rejected X left the earlier right in place.
    QCOMPARE(a.Campo(0).toInt() * 100 + a.Campo(1).toInt() * 10 + a.Campo(2).toInt(), 10);
    if (MotorServidor()) {
        // On a server the list ends each line with the user's role, the name needed to log in with
        // psql.
        QVERIFY(linhas[1].endsWith(PapelDoUsuario(2)));
        const Psql p = psql(PapelDoUsuario(2), QStringLiteral("segredo da Bia"),
                            QStringLiteral("select count(*) from clientes.clientes"));
        QVERIFY2(p.ok, qPrintable(p.saida));
    } else {
        // Without a server there is no login to try, so the stored hash is checked against the
        // password typed in.
        QVERIFY(ConferirSenha(QStringLiteral("segredo da Bia"),
                              AbrirRegistros(QStringLiteral("Select strSenha from Usuarios "
                                                            "where intID = 2"),
                                             BancoSistema)
                                  .Campo(0)));
    }
    r = admin(*m_inst, {QStringLiteral("desativar"), QStringLiteral("Bia")});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    // Only a server can turn the login itself away, so the effect of deactivating is tried there
    // with the correct password.
    if (MotorServidor())
        QVERIFY(
            !psql(PapelDoUsuario(2), QStringLiteral("segredo da Bia"), QStringLiteral("select 1"))
                 .ok);
}

// No special application class is needed here; the standard main provides the application object
// that the access window requires.
QTEST_MAIN(TestePapeisServidor)
#include "test_papeis.moc"
