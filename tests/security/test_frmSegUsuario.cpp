// User maintenance: the grid, choosing a user, new user, saving with the password rule.

#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteJanelas.h"
#include "servidor/modPapeis.h"

#include "frmSegUsuario.h"
#include "modAplicacao.h"
#include "modDados.h"
#include "modSistema.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace
{

// Reads one field of a user directly from the database at the time of the call, so it reflects
// what was saved and not what the window shows. The column name is joined into the text because
// SQL parameters can stand for values but not for column names; the callers pass fixed names.
QVariant Coluna(int id, const QString& coluna)
{
    const RecordSet rs =
        AbrirRegistros(QStringLiteral("Select ") + coluna +
                           QStringLiteral(" from Usuarios where intID = ") + QString::number(id),
                       BancoSistema);
    return rs.Campo(coluna);
}

} // namespace

// The tests drive one window through its three states, which the text of cmdSalvar reveals:
// "Salvar" at rest, "Alterar" with a user chosen and "Incluir" for a new one. Users are inserted
// before abrir(), and the outcome is read from the boxes, the grid and the Usuarios table.
class TesteFrmSegUsuario : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void gradeMostraCodigosAtivoEOrdem();
    void qualquerCelulaEscolheOUsuario_data();
    void qualquerCelulaEscolheOUsuario();
    void administradorSoMudaASenha();
    void novoUsuarioDepoisDoAdministrador();
    void cancelarVoltaAoRepouso();
    void salvarSenha_data();
    void salvarSenha();
    void senhaClaraConvertidaAoSalvar();
    void nomeAparadoEEmBrancoRecusado();
    void alterarNomeEAtivo();
    void alteradoPorOutro_data();
    void alteradoPorOutro();
    void excluidoPorOutro();
    void ordenarPeloCabecalho();

private:
    void abrir();
    void escolher(int id);
    int linhaDe(int id) const;
    // The accessors below look into m_janela and are of use once abrir() has run. They differ in
    // the widget type, which has to match the control of the given name.
    QTableWidget* grade() const { return Controle<QTableWidget>(m_janela.get(), "grdUsuarios"); }
    QLineEdit* caixa(const char* nome) const { return Controle<QLineEdit>(m_janela.get(), nome); }
    QPushButton* botao(const char* nome) const
    {
        return Controle<QPushButton>(m_janela.get(), nome);
    }
    QCheckBox* marca(const char* nome) const { return Controle<QCheckBox>(m_janela.get(), nome); }
    QGroupBox* quadro(const char* nome) const { return Controle<QGroupBox>(m_janela.get(), nome); }

    // Members are destroyed from last to first, so the window goes before the interface and the
    // installation, the same order that cleanup() follows.
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
    std::unique_ptr<frmSegUsuario> m_janela;
};

// The skip comes before anything is created. currentTestFunction() gives the slot's name without
// the data row, so "salvarSenha" leaves out all its rows. The names are compared as text: a
// renamed slot has to be renamed in this list as well.
void TesteFrmSegUsuario::init()
{
    // On a server the row never holds the password: security_test_papeis_servidor.
    if (MotorServidor() &&
        QStringList{"administradorSoMudaASenha", "salvarSenha", "senhaClaraConvertidaAoSalvar"}
            .contains(QString::fromLatin1(QTest::currentTestFunction())))
        QSKIP("no servidor a senha é a do usuário do servidor");
    m_inst = std::make_unique<InstalacaoTeste>();
    m_ui = std::make_unique<InterfaceRoteirizada>();
}

// Closes the window before removing what it was opened on. Resetting an empty pointer does
// nothing, so this also works for a test that did not open a window.
void TesteFrmSegUsuario::cleanup()
{
    m_janela.reset();
    m_ui.reset();
    m_inst.reset();
}

void TesteFrmSegUsuario::abrir()
{
    m_janela = std::make_unique<frmSegUsuario>();
    m_janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
}

// Finds the row by the code shown in column 0, so the answer stays right after sorting or
// renaming. The code is padded to at least three digits: 2 is looked up as "002", while 1234 stays
// as it is. Returns -1 when the user is not in the grid.
int TesteFrmSegUsuario::linhaDe(int id) const
{
    const QString codigo = QStringLiteral("%1").arg(id, 3, 10, QChar(u'0'));
    for (int l = 0; l < grade()->rowCount(); ++l)
        if (grade()->item(l, 0)->text() == codigo)
            return l;
    return -1;
}

// Chooses a user as a person would, by clicking the name in his row. The click makes the window
// load his data into the detail frame.
void TesteFrmSegUsuario::escolher(int id)
{
    const int linha = linhaDe(id);
    QVERIFY2(linha >= 0, "usuário fora da grade");
    QTableWidget* g = grade();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualItemRect(g->item(linha, 1)).center());
}

// Checks the window as it opens: the grid is enabled, the detail frame is not, and no user is
// being edited.
void TesteFrmSegUsuario::gradeMostraCodigosAtivoEOrdem()
{
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Zélia")).ativo(false));
    InserirUsuarioTeste(QStringLiteral("bruno"));
    InserirUsuarioTeste(QStringLiteral("Álvaro"));
    abrir();
    QCOMPARE(m_janela->windowTitle(), QStringLiteral("Cadastros de Usuários"));
    QVERIFY(quadro("fraUsuarios")->isEnabled());
    QVERIFY(!quadro("fraDetalhe")->isEnabled());
    QCOMPARE(botao("cmdSalvar")->text(), QStringLiteral("Salvar"));
    // The code box is hidden, yet it is filled when a user is chosen; other tests read it to learn
    // which user the window holds.
    QVERIFY(!caixa("txtCodigo")->isVisible());
    QCOMPARE(caixa("txtSenha")->echoMode(), QLineEdit::Password);
    QCOMPARE(caixa("txtNome")->maxLength(), 30);
    QCOMPARE(caixa("txtSenha")->maxLength(), 20);

    QTableWidget* g = grade();
    QCOMPARE(g->columnCount(), 3);
    QCOMPARE(g->horizontalHeaderItem(0)->text(), QStringLiteral("Cód."));
    QCOMPARE(g->horizontalHeaderItem(1)->text(), QStringLiteral(" Nome"));
    QCOMPARE(g->horizontalHeaderItem(2)->text(), QStringLiteral("Ativo"));
    QVERIFY(g->horizontalHeaderItem(0)->font().bold());

    // Every user, the administrator and the inactive one too, by name without regard
    // to case or accents.
    const QStringList esperado = {QStringLiteral("Administrador|001|S"),
                                  QStringLiteral("Álvaro|004|S"), QStringLiteral("bruno|003|S"),
                                  QStringLiteral("Zélia|002|N")};
    QStringList visto;
    for (int l = 0; l < g->rowCount(); ++l)
        visto << g->item(l, 1)->text() + u'|' + g->item(l, 0)->text() + u'|' +
                     g->item(l, 2)->text();
    QCOMPARE(visto, esperado);
    QCOMPARE(g->currentColumn(), 0);
}

// One row per column of the grid, since a click on the code, the name or the mark must choose the
// user alike.
void TesteFrmSegUsuario::qualquerCelulaEscolheOUsuario_data()
{
    QTest::addColumn<int>("coluna");
    QTest::newRow("código") << 0;
    QTest::newRow("nome") << 1;
    QTest::newRow("ativo") << 2;
}

void TesteFrmSegUsuario::qualquerCelulaEscolheOUsuario()
{
    QFETCH(int, coluna);
    // Carla is inactive so that the check box has to change from its resting state, which is
    // checked. Davi is there as a second row, so that picking the wrong one would show.
    const int id = InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Carla")).ativo(false));
    InserirUsuarioTeste(QStringLiteral("Davi"));
    abrir();
    QTableWidget* g = grade();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualItemRect(g->item(linhaDe(id), coluna)).center());
    QVERIFY(quadro("fraDetalhe")->isEnabled());
    // Choosing an existing user puts the window into editing: the detail frame opens, the button
    // reads "Alterar" and the focus goes to the name.
    QCOMPARE(botao("cmdSalvar")->text(), QStringLiteral("Alterar"));
    QCOMPARE(caixa("txtCodigo")->text(), QStringLiteral("%1").arg(id, 3, 10, QChar(u'0')));
    QCOMPARE(caixa("txtNome")->text(), QStringLiteral("Carla"));
    QVERIFY(!marca("chkAtivo")->isChecked());
    QVERIFY(caixa("txtNome")->isEnabled());
    QVERIFY(marca("chkAtivo")->isEnabled());
    QCOMPARE(m_janela->focusWidget(), caixa("txtNome"));
}

// For the user with id 1 the name and the active mark are locked, and the focus goes to the
// password, the one field left to change.
void TesteFrmSegUsuario::administradorSoMudaASenha()
{
    abrir();
    // Text left in the password box before the choice must be cleared. Otherwise it would be saved
    // as the password of the user chosen next.
    caixa("txtSenha")->setText(QStringLiteral("resto"));
    escolher(1);
    QCOMPARE(caixa("txtCodigo")->text(), QStringLiteral("001"));
    QCOMPARE(caixa("txtNome")->text(), QStringLiteral("Administrador"));
    QVERIFY(caixa("txtSenha")->text().isEmpty());
    QVERIFY(!caixa("txtNome")->isEnabled());
    QVERIFY(!marca("chkAtivo")->isEnabled());
    QVERIFY(caixa("txtSenha")->isEnabled());
    QCOMPARE(m_janela->focusWidget(), caixa("txtSenha"));

    // The blanks around the password are cut off and case is ignored: "  Chave  " is stored so
    // that "chave" matches. The last check shows that the trimming belongs to saving, because
    // ConferirSenha() refuses the same text with its blanks.
    caixa("txtSenha")->setText(QStringLiteral("  Chave  "));
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QVERIFY(m_ui->eventos.isEmpty());
    QCOMPARE(Coluna(1, QStringLiteral("strNome")).toString(), QStringLiteral("Administrador"));
    QCOMPARE(Coluna(1, QStringLiteral("blnAtivo")).toInt(), 1);
    const QVariant senha = Coluna(1, QStringLiteral("strSenha"));
    QVERIFY(SenhaEmHash(senha));
    QVERIFY(ConferirSenha(QStringLiteral("chave"), senha));
    QVERIFY(!ConferirSenha(QStringLiteral("  Chave  "), senha));
}

// The administrator is chosen first because he leaves the name and the active mark locked.
// Starting a new user must unlock both, empty the boxes and set the mark again.
void TesteFrmSegUsuario::novoUsuarioDepoisDoAdministrador()
{
    abrir();
    escolher(1);
    QTest::mouseClick(botao("cmdNovo"), Qt::LeftButton);
    QVERIFY(caixa("txtNome")->isEnabled());
    QVERIFY(caixa("txtNome")->text().isEmpty());
    QVERIFY(caixa("txtCodigo")->text().isEmpty());
    QVERIFY(marca("chkAtivo")->isEnabled());
    QVERIFY(marca("chkAtivo")->isChecked());
    QCOMPARE(m_janela->focusWidget(), caixa("txtNome"));
    QCOMPARE(botao("cmdSalvar")->text(), QStringLiteral("Incluir"));
    // The grid is disabled while a new user is being typed, so a click on a row cannot replace the
    // entry.
    QVERIFY(!quadro("fraUsuarios")->isEnabled());
}

// Both the name and the mark are changed before cancelling, so that each has something to undo.
// The window returns to its resting values, an empty name and a checked mark, rather than to Eva's
// data, and the stored name stays as it was.
void TesteFrmSegUsuario::cancelarVoltaAoRepouso()
{
    const int id = InserirUsuarioTeste(QStringLiteral("Eva"));
    abrir();
    escolher(id);
    caixa("txtNome")->setText(QStringLiteral("Outra"));
    marca("chkAtivo")->setChecked(false);
    QTest::mouseClick(botao("cmdCancelar"), Qt::LeftButton);
    QVERIFY(!quadro("fraDetalhe")->isEnabled());
    QVERIFY(quadro("fraUsuarios")->isEnabled());
    QVERIFY(caixa("txtNome")->text().isEmpty());
    QVERIFY(caixa("txtCodigo")->text().isEmpty());
    QVERIFY(marca("chkAtivo")->isChecked());
    QCOMPARE(botao("cmdSalvar")->text(), QStringLiteral("Salvar"));
    QCOMPARE(Coluna(id, QStringLiteral("strNome")).toString(), QStringLiteral("Eva"));
}

// Each row combines a new or existing user, the old password, the text typed and the "no password"
// mark. The column aceita holds a password that must match afterwards, written in another case
// than the one typed or stored, so the comparison without regard to case is tested too.
void TesteFrmSegUsuario::salvarSenha_data()
{
    QTest::addColumn<bool>("novo");
    QTest::addColumn<QString>("senhaAntiga"); // empty: no password
    QTest::addColumn<QString>("digitada");
    QTest::addColumn<bool>("semSenha");
    QTest::addColumn<QString>("aceita"); // empty: the user ends without password

    // Blanks alone count as nothing typed, so the new user gets a null password.
    QTest::newRow("novo sem senha")
        << true << QString() << QStringLiteral("   ") << false << QString();
    // " Abc1 " loses its outer blanks and then matches "aBC1".
    QTest::newRow("novo com senha")
        << true << QString() << QStringLiteral(" Abc1 ") << false << QStringLiteral("aBC1");
    // For an existing user an empty box means no change, not removal; the old password goes on
    // working.
    QTest::newRow("caixa vazia mantém")
        << false << QStringLiteral("antiga") << QString() << false << QStringLiteral("ANTIGA");
    QTest::newRow("nova substitui") << false << QStringLiteral("antiga") << QStringLiteral("nova")
                                    << false << QStringLiteral("Nova");
    QTest::newRow("sem senha remove")
        << false << QStringLiteral("antiga") << QString() << true << QString();
    // With the mark set the typed "x" is ignored and the old password is removed. The mark decides
    // whenever both are given.
    QTest::newRow("sem senha vence a digitada")
        << false << QStringLiteral("antiga") << QStringLiteral("x") << true << QString();
    QTest::newRow("sem senha num novo")
        << true << QString() << QStringLiteral("x") << true << QString();
}

// One body serves new and existing users: they differ in how the edit begins and in how the id is
// found, while typing, saving and checking are the same.
void TesteFrmSegUsuario::salvarSenha()
{
    QFETCH(bool, novo);
    QFETCH(QString, senhaAntiga);
    QFETCH(QString, digitada);
    QFETCH(bool, semSenha);
    QFETCH(QString, aceita);

    int id = 0;
    QVariant armazenadaAntes;
    if (!novo) {
        // The stored form is kept in a variable, so that it can later be compared exactly with
        // what the row holds after the save.
        armazenadaAntes = SenhaArmazenada(senhaAntiga);
        id = InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Fabio")).senha(armazenadaAntes));
    }
    abrir();
    if (novo) {
        QTest::mouseClick(botao("cmdNovo"), Qt::LeftButton);
        caixa("txtNome")->setText(QStringLiteral("Fabio"));
    } else {
        escolher(id);
    }
    caixa("txtSenha")->setText(digitada);
    marca("chkSemSenha")->setChecked(semSenha);
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QVERIFY2(m_ui->eventos.isEmpty(), qPrintable(m_ui->mensagens().join(u'/')));

    // A new user's id is assigned on saving, so it is looked up by name afterwards. This works
    // because Fabio is the single user of that name in the test.
    if (novo)
        id = AbrirRegistros(QStringLiteral("Select intID from Usuarios where strNome = 'Fabio'"),
                            BancoSistema)
                 .Campo(QStringLiteral("intID"))
                 .toInt();
    const QVariant armazenada = Coluna(id, QStringLiteral("strSenha"));
    // No password is stored as null. When there is one, it must be in hashed form, match the
    // expected text and refuse an empty one.
    if (aceita.isEmpty()) {
        QVERIFY(armazenada.isNull());
    } else {
        QVERIFY(SenhaEmHash(armazenada));
        QVERIFY(ConferirSenha(aceita, armazenada));
        QVERIFY(!ConferirSenha(QString(), armazenada));
        if (!novo && digitada.isEmpty())
            QCOMPARE(armazenada, armazenadaAntes); // untouched, not merely equivalent
    }
    // Saving ends the edit and shows the new state.
    QCOMPARE(botao("cmdSalvar")->text(), QStringLiteral("Salvar"));
    QVERIFY(!quadro("fraDetalhe")->isEnabled());
    QVERIFY(linhaDe(id) >= 0);
    // The mark is cleared after the save; left set, it would remove the password of the next user
    // edited.
    QVERIFY(!marca("chkSemSenha")->isChecked());
}

// A password stored as plain text still matches in any case, and the first save of that user
// replaces it by a hash. Nothing is typed here, so an empty box keeps the password but not its
// plain form, whereas a value already hashed is left untouched.
void TesteFrmSegUsuario::senhaClaraConvertidaAoSalvar()
{
    // A clear value left by an old database.
    const int id =
        InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Gil")).senha(QStringLiteral("Segredo")));
    QVERIFY(ConferirSenha(QStringLiteral("SEGREDO"), Coluna(id, QStringLiteral("strSenha"))));
    QVERIFY(ConferirSenha(QStringLiteral("segredo"), Coluna(id, QStringLiteral("strSenha"))));
    abrir();
    escolher(id);
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    const QVariant armazenada = Coluna(id, QStringLiteral("strSenha"));
    QVERIFY(SenhaEmHash(armazenada));
    // Looks for the word without its first letter and without regard to case, so that no readable
    // remainder of it, in whatever case, passes.
    QVERIFY(!armazenada.toString().contains(QStringLiteral("egredo"), Qt::CaseInsensitive));
    QVERIFY(ConferirSenha(QStringLiteral("segredo"), armazenada));
    QVERIFY(ConferirSenha(QStringLiteral("SeGrEdO"), armazenada));
    QVERIFY(!ConferirSenha(QStringLiteral("outra"), armazenada));
}

// The name is trimmed before it is tested, so four blanks are refused like an empty box.
void TesteFrmSegUsuario::nomeAparadoEEmBrancoRecusado()
{
    abrir();
    QTest::mouseClick(botao("cmdNovo"), Qt::LeftButton);
    caixa("txtNome")->setText(QStringLiteral("    "));
    const int antes = ContarLinhas(QStringLiteral("Usuarios"), BancoSistema);
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    // The refusal gives exactly one warning, writes nothing and keeps the window in the state of
    // including, with the focus on the box to correct.
    QCOMPARE(m_ui->eventos.size(), 1);
    QCOMPARE(m_ui->eventos[0].texto, QStringLiteral("Por favor, informe o nome do Usuário!"));
    QCOMPARE(m_ui->eventos[0].icone, Icone::Aviso);
    QCOMPARE(ContarLinhas(QStringLiteral("Usuarios"), BancoSistema), antes);
    QCOMPARE(botao("cmdSalvar")->text(), QStringLiteral("Incluir"));
    QVERIFY(quadro("fraDetalhe")->isEnabled());
    QCOMPARE(m_janela->focusWidget(), caixa("txtNome"));

    // The recorded warning is cleared, so that the empty list below speaks for the second attempt
    // alone. The same entry then goes through without pressing cmdNovo again.
    m_ui->limpar();
    caixa("txtNome")->setText(QStringLiteral("  Helena Souza "));
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QVERIFY(m_ui->eventos.isEmpty());
    QCOMPARE(ContarLinhas(QStringLiteral("Usuarios"), BancoSistema), antes + 1);
    // Sorted by id from high to low, the first row is the user just added. He is active by
    // default, has no password and appears in the grid under his code.
    const RecordSet rs =
        AbrirRegistros(QStringLiteral("Select * from Usuarios order by intID desc"), BancoSistema);
    QCOMPARE(rs.Campo(QStringLiteral("strNome")).toString(), QStringLiteral("Helena Souza"));
    QCOMPARE(rs.Campo(QStringLiteral("blnAtivo")).toInt(), 1);
    QVERIFY(rs.Campo(QStringLiteral("strSenha")).isNull());
    QVERIFY(linhaDe(rs.Campo(QStringLiteral("intID")).toInt()) >= 0);
}

// Two users are called Igor, so the change must go by id. The leading blank is cut on saving, and
// both the table and the rebuilt grid have to show the new values.
void TesteFrmSegUsuario::alterarNomeEAtivo()
{
    const int id = InserirUsuarioTeste(
        UsuarioTeste(QStringLiteral("Igor")).senha(SenhaParaGravar(QStringLiteral("x"))));
    InserirUsuarioTeste(QStringLiteral("Igor")); // names need not be unique
    abrir();
    escolher(id);
    caixa("txtNome")->setText(QStringLiteral(" Igor Lima"));
    marca("chkAtivo")->setChecked(false);
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QCOMPARE(Coluna(id, QStringLiteral("strNome")).toString(), QStringLiteral("Igor Lima"));
    QCOMPARE(Coluna(id, QStringLiteral("blnAtivo")).toInt(), 0);
    QCOMPARE(grade()->item(linhaDe(id), 2)->text(), QStringLiteral("N"));
    QCOMPARE(grade()->item(linhaDe(id), 1)->text(), QStringLiteral("Igor Lima"));
}

// The window always holds the edit "Lia Souza" over the stored "Lia", with the active mark set;
// colunaOutro and valorOutro say what the other user stores meanwhile. The columns ending in
// Gravado are the expected stored values, campos the field named in the question, and emEdicao
// tells whether the window remains in edit after the answer.
void TesteFrmSegUsuario::alteradoPorOutro_data()
{
    QTest::addColumn<QString>("colunaOutro");
    QTest::addColumn<QVariant>("valorOutro");
    QTest::addColumn<int>("escolha");
    QTest::addColumn<QString>("campos");
    QTest::addColumn<QString>("nomeGravado");
    QTest::addColumn<int>("ativoGravado");
    QTest::addColumn<QString>("nomeNaJanela");
    QTest::addColumn<bool>("emEdicao");
    // Nobody else changed it: no question.
    QTest::newRow("ninguém") << "" << QVariant() << -1 << ""
                             << "Lia Souza" << 1 << "" << false;
    QTest::newRow("nome: manter os meus") << "strNome" << QVariant("Lia Costa") << 0 << "Nome"
                                          << "Lia Souza" << 1 << "" << false;
    QTest::newRow("nome: usar os do outro") << "strNome" << QVariant("Lia Costa") << 1 << "Nome"
                                            << "Lia Costa" << 1 << "Lia Costa" << true;
    QTest::newRow("nome: continuar editando") << "strNome" << QVariant("Lia Costa") << 2 << "Nome"
                                              << "Lia Costa" << 1 << "Lia Souza" << true;
    // A field the user did not touch is named too: his save would write it back.
    QTest::newRow("ativo: manter os meus") << "blnAtivo" << QVariant(0) << 0 << "Ativo"
                                           << "Lia Souza" << 1 << "" << false;
    // Taking over the other's values drops the user's own edit in full: the name goes back to
    // "Lia" although the other changed just the active mark.
    QTest::newRow("ativo: usar os do outro") << "blnAtivo" << QVariant(0) << 1 << "Ativo"
                                             << "Lia" << 0 << "Lia" << true;
}

// The save has to compare the row with what was loaded when the user was chosen, and ask if it has
// changed. The test goes through the answers and then saves again where the edit continues.
void TesteFrmSegUsuario::alteradoPorOutro()
{
    QFETCH(QString, colunaOutro);
    QFETCH(QVariant, valorOutro);
    QFETCH(int, escolha);
    QFETCH(QString, campos);
    QFETCH(QString, nomeGravado);
    QFETCH(int, ativoGravado);
    QFETCH(QString, nomeNaJanela);
    QFETCH(bool, emEdicao);
    const int id = InserirUsuarioTeste(QStringLiteral("Lia"));
    abrir();
    escolher(id);
    caixa("txtNome")->setText(QStringLiteral("Lia Souza"));
    // Another workstation saves the same user while this window holds it.
    if (!colunaOutro.isEmpty())
        ExecutarComando(
            QStringLiteral("Update Usuarios set %1 = ? where intID = ?").arg(colunaOutro),
            BancoSistema, {valorOutro, id});
    // Queued before the click, as the question is asked during the save. With -1 nothing is
    // queued, since no question may come.
    if (escolha >= 0)
        m_ui->escolhas.enqueue(escolha);
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);

    QCOMPARE(Coluna(id, QStringLiteral("strNome")).toString(), nomeGravado);
    QCOMPARE(Coluna(id, QStringLiteral("blnAtivo")).toInt(), ativoGravado);
    if (escolha < 0) {
        QVERIFY2(m_ui->eventos.isEmpty(), qPrintable(m_ui->mensagens().join(u'/')));
    } else {
        QCOMPARE(m_ui->eventos.size(), 1);
        QCOMPARE(m_ui->eventos[0].tipo, EventoInterface::Pergunta);
        QVERIFY2(m_ui->eventos[0].texto.contains(QStringLiteral("Campos alterados por ele: ") +
                                                 campos + u'.'),
                 qPrintable(m_ui->eventos[0].texto));
        QCOMPARE(m_ui->eventos[0].argumentos,
                 (QStringList{"Manter os meus", "Usar os do outro", "Continuar editando"}));
    }
    QCOMPARE(quadro("fraDetalhe")->isEnabled(), emEdicao);
    if (emEdicao) {
        QCOMPARE(caixa("txtNome")->text(), nomeNaJanela);
        // After "Continuar editando" the mark is the user's own, still checked. After "Usar os do
        // outro" it follows the stored value: 0 leaves it unchecked, 1 checked.
        QCOMPARE(marca("chkAtivo")->isChecked(), escolha == 2 || ativoGravado != 0);
        // Having seen the other's values, the next save is the user's own decision.
        m_ui->limpar();
        caixa("txtNome")->setText(QStringLiteral("Lia Final"));
        QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
        QVERIFY2(m_ui->eventos.isEmpty(), qPrintable(m_ui->mensagens().join(u'/')));
        QCOMPARE(Coluna(id, QStringLiteral("strNome")).toString(), QStringLiteral("Lia Final"));
    }
}

// The row is gone by the time of the save. The window must report it and write nothing, rather
// than insert the user again under a new or the old id.
void TesteFrmSegUsuario::excluidoPorOutro()
{
    const int id = InserirUsuarioTeste(QStringLiteral("Davi"));
    abrir();
    escolher(id);
    caixa("txtNome")->setText(QStringLiteral("Davi Reis"));
    ExecutarComando(QStringLiteral("Delete from Usuarios where intID = ?"), BancoSistema, {id});
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QCOMPARE(m_ui->mensagens(),
             QStringList{"Usuário não localizado! Ele pode ter sido excluído por outro "
                         "usuário.\r\nNada foi gravado."});
    QCOMPARE(m_ui->eventos[0].icone, Icone::Erro);
    QVERIFY(
        AbrirRegistros(QStringLiteral("Select * from Usuarios where intID = ?"), BancoSistema, {id})
            .Eof());
    // What was typed stays for the user to see.
    QCOMPARE(caixa("txtNome")->text(), QStringLiteral("Davi Reis"));
}

// Sorts by code through a click on the header while a user is chosen, and checks that rows and
// users still belong together afterwards.
void TesteFrmSegUsuario::ordenarPeloCabecalho()
{
    // Ids 2..11 so that a code of four digits is among them after one more.
    for (int i = 0; i < 10; ++i)
        InserirUsuarioTeste(QStringLiteral("U%1").arg(9 - i));
    // The inserts run from U9 with id 2 down to U0 with id 11, so order by name and order by id
    // are opposed. U0 then gets 1234, which leaves eleven rows: 1 to 10 and 1234.
    ExecutarComando(QStringLiteral("Update Usuarios set intID = 1234 where strNome = 'U0'"),
                    BancoSistema);
    abrir();
    QTableWidget* g = grade();
    // Puts the current cell in column 1, so that the move to column 0 caused by the header click
    // can be seen.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(3, 1)).center());
    QCOMPARE(g->currentColumn(), 1);
    QHeaderView* cab = g->horizontalHeader();
    QTest::mousePress(cab->viewport(), Qt::LeftButton, {},
                      QPoint(cab->sectionViewportPosition(0) + 5, cab->height() / 2));
    QTest::mouseRelease(cab->viewport(), Qt::LeftButton, {},
                        QPoint(cab->sectionViewportPosition(0) + 5, cab->height() / 2));
    QStringList codigos;
    for (int l = 0; l < g->rowCount(); ++l)
        codigos << g->item(l, 0)->text();
    QCOMPARE(codigos.first(), QStringLiteral("001"));
    QCOMPARE(codigos.last(), QStringLiteral("1234"));
    // Compared as numbers, with each code strictly above the one before, which rules out repeated
    // rows as well.
    for (int l = 1; l < codigos.size(); ++l)
        QVERIFY(codigos[l - 1].toInt() < codigos[l].toInt());
    QCOMPARE(g->currentColumn(), 0);

    // After sorting, a row still names its own user.
    const int linha = linhaDe(1234);
    // The row of 1234 is last after sorting, while it was second in the order of names. A window
    // that kept the old positions would load another user here.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualItemRect(g->item(linha, 2)).center());
    QCOMPARE(caixa("txtNome")->text(), QStringLiteral("U0"));
    QCOMPARE(caixa("txtCodigo")->text(), QStringLiteral("1234"));

    // Saving rebuilds the grid in the order of the names again.
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QCOMPARE(g->item(0, 1)->text(), QStringLiteral("Administrador"));
    QCOMPARE(g->item(1, 1)->text(), QStringLiteral("U0"));
    QCOMPARE(g->item(10, 1)->text(), QStringLiteral("U9"));
}

// The application object comes before the test object and its widgets. The result of qExec(), the
// number of failed tests, becomes the exit code.
int main(int argc, char** argv)
{
    AplicacaoNorvelta app(argc, argv);
    TesteFrmSegUsuario t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_frmSegUsuario.moc"
