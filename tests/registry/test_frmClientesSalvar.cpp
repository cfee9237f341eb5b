// Saving in the record window: the tests in their order, the duplicate-number question,
// the values written, the query grid row refreshed, failures that keep what was typed.
#include "GradeNorvelta.h"
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "mfrmCliPrincipal.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Saves through the real window and judges the result from two sides: what m_iu recorded and what
// the Clientes table holds. init() gives each run a new database with one record, which the
// duplicate tests collide with. Most tests open a window with novo(), let preencher() make it
// acceptable, spoil or change one thing and click cmdSalvar; the alteration tests open the
// existing record through AbrirJanela(1, m_padaria) instead.
class TesteSalvar : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ordemDosTestes_data();
    void ordemDosTestes();
    void codigoDeInativoPermitido();
    void proprioCodigoNaAlteracao();
    void datas_data();
    void datas();
    void numeroRepetido_data();
    void numeroRepetido();
    void numeroRepetidoNaAlteracaoNaoPergunta();
    void valoresGravados();
    void linhaDaGradeAtualizada();
    void falhaNaGravacaoMantemJanela();
    void registroExcluidoPorOutro();
    void alteradoPorOutro_data();
    void alteradoPorOutro();

private:
    frmClientes* novo();
    void preencher(frmClientes* w);
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
    // Saving an alteration may destroy the window as well as hide it, and the tests then ask
    // isNull() before touching it.
    QPointer<frmClientes> m_janela;
    // The intID of the record that init() inserts.
    int m_padaria = 0;
};

void TesteSalvar::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    SessaoPrograma().direitos = {true, true, true};
    // Code P1 and number 11144477735 are the values that later tests repeat on purpose. Because of
    // this record the row counts start at 1.
    m_padaria =
        InserirClienteTeste(ClienteTeste("Padaria Central").codigo("P1").cnpjCpf("11144477735"));
}

void TesteSalvar::cleanup()
{
    // Deleted before the installation is released, as the window works on its database. After a
    // window has destroyed itself the pointer is null and this does nothing.
    delete m_janela;
    m_iu.reset();
    m_inst.reset();
}

// The first argument 0 opens a new record; the alteration tests pass 1 and the record's id. The
// window still belongs to the fixture, so callers must not delete the returned pointer.
frmClientes* TesteSalvar::novo()
{
    m_janela = new frmClientes;
    m_janela->AbrirJanela(0, 0);
    Ativar(m_janela);
    return m_janela;
}

// Fills just enough for every save test to pass. The code N1 is free and the CNPJ/CPF is left
// untouched, so neither duplicate test speaks unless the caller brings it about.
void TesteSalvar::preencher(frmClientes* w)
{
    Controle<QComboBox>(w, "cmbTipo")->setCurrentIndex(1);
    Controle<QLineEdit>(w, "txtCodigo")->setText("N1");
    Controle<QLineEdit>(w, "txtNome")->setText("Nova Loja");
    Controle<QLineEdit>(w, "txtDtNasc")->setText("01/02/2003");
    Controle<QLineEdit>(w, "txtEndereco")->setText("Av. Brasil, 5");
    Controle<QLineEdit>(w, "txtCidade")->setText("Campinas");
    auto* estado = Controle<QComboBox>(w, "cmbEstado");
    estado->setCurrentIndex(estado->findText("SP"));
}

// The column primeiro is the position of the first test that fails, and foco names the control
// that must receive the focus.
void TesteSalvar::ordemDosTestes_data()
{
    QTest::addColumn<int>("primeiro");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    QTest::newRow("1 tipo") << 1 << "Por favor, selecione o Tipo do Cadastro!"
                            << "cmbTipo";
    // The name comes in capitals in the message although the record is stored as "Padaria
    // Central".
    QTest::newRow("2 codigo")
        << 2
        << "Por favor altere o Código!\r\nJá existe este código cadastrado para cliente:\r\n\r\n"
           "\"PADARIA CENTRAL\"\r\n"
        << "txtCodigo";
    QTest::newRow("3 nome") << 3 << "Por favor, informe o Nome!"
                            << "txtNome";
    QTest::newRow("4 data") << 4 << "Por favor, informe uma Data de Nascimento Válida!"
                            << "txtDtNasc";
    // Left empty because this test asks a question instead of giving a message; ordemDosTestes()
    // judges it in a branch of its own.
    QTest::newRow("5 numero") << 5 << ""
                              << "";
    QTest::newRow("6 endereco") << 6 << "Por favor, informe o Endereço!"
                                << "txtEndereco";
    QTest::newRow("7 cidade") << 7 << "Por favor, informe a Cidade!"
                              << "txtCidade";
    QTest::newRow("8 estado") << 8 << "Por favor, informe o Estado!"
                              << "cmbEstado";
}

void TesteSalvar::ordemDosTestes()
{
    // Every test from `primeiro` on fails at once: only the first may speak.
    QFETCH(int, primeiro);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    // Starts from a form that would be saved and then spoils it from `primeiro` to the end. With
    // 4, for example, type, code and name stay good while date, number, address, city and state
    // are bad, and only the date message may appear.
    frmClientes* w = novo();
    preencher(w);
    if (primeiro <= 1)
        Controle<QComboBox>(w, "cmbTipo")->setCurrentIndex(-1);
    // The spaces around P1 must not hide the duplicate.
    if (primeiro <= 2)
        Controle<QLineEdit>(w, "txtCodigo")->setText(" P1 ");
    // Spaces alone count as an empty name.
    if (primeiro <= 3)
        Controle<QLineEdit>(w, "txtNome")->setText("   ");
    // Well formed but not in the calendar, so a check of the pattern alone would let it pass.
    if (primeiro <= 4)
        Controle<QLineEdit>(w, "txtDtNasc")->setText("31/02/2005");
    // The number of the record from init(), which leads to the question and not to a refusal.
    if (primeiro <= 5)
        Controle<QLineEdit>(w, "txtCnpj")->setText("11144477735");
    if (primeiro <= 6)
        Controle<QLineEdit>(w, "txtEndereco")->setText("  ");
    if (primeiro <= 7)
        Controle<QLineEdit>(w, "txtCidade")->clear();
    if (primeiro <= 8)
        Controle<QComboBox>(w, "cmbEstado")->setCurrentIndex(-1);
    // A No for row 5. In the other rows no question may be asked and the answer stays in the
    // queue.
    m_iu->respostas.enqueue(false);
    // No test sends the focus to txtBanco. A move away from it therefore comes from the failed
    // test, and staying there shows that a No leaves the focus alone.
    Controle<QLineEdit>(w, "txtBanco")->setFocus();

    Controle<QPushButton>(w, "cmdSalvar")->click();

    // One event for several bad fields: the save stops at the first failure.
    QCOMPARE(m_iu->eventos.size(), 1);
    const EventoInterface& e = m_iu->eventos.first();
    if (primeiro == 5) {
        QCOMPARE(e.tipo, EventoInterface::Pergunta);
        QCOMPARE(e.texto, QString("Já existe CNPJ/CPF já existe Cadastrado.\r\n"
                                  "Deseja Continuar com esse Cadastro?"));
        QCOMPARE(QApplication::focusWidget(), Controle<QWidget>(w, "txtBanco"));
    } else {
        QCOMPARE(e.tipo, EventoInterface::Mensagem);
        QCOMPARE(e.texto, mensagem);
        QCOMPARE(e.icone, Icone::Aviso);
        QTRY_COMPARE(QApplication::focusWidget(), Controle<QWidget>(w, foco));
    }
    // Still just the record from init(), so nothing was written.
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 1);
    QVERIFY(w->isVisible());
}

void TesteSalvar::codigoDeInativoPermitido()
{
    // V1 belongs to an inactive record, and the duplicate code test must not count those.
    InserirClienteTeste(ClienteTeste("Antiga").codigo("V1").ativo(false));
    frmClientes* w = novo();
    preencher(w);
    Controle<QLineEdit>(w, "txtCodigo")->setText("V1");
    Controle<QPushButton>(w, "cmdSalvar")->click();
    QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Cadastrado com Sucesso!"});
    // Padaria Central, the inactive Antiga and the new record, which shares its code.
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 3);
    // Emptied for the next record, still in new mode.
    QVERIFY(w->isVisible());
    // From here on the test checks the defaults of an emptied form: a company, active, type
    // Cliente, no state, and the focus back on the code.
    QCOMPARE(Controle<QLineEdit>(w, "txtNome")->text(), QString());
    QCOMPARE(Controle<QComboBox>(w, "cmbTipo")->currentText(), QString("Cliente"));
    QVERIFY(Controle<QRadioButton>(w, "optJuridica")->isChecked());
    QVERIFY(Controle<QCheckBox>(w, "chkAtivo")->isChecked());
    QCOMPARE(Controle<QComboBox>(w, "cmbEstado")->currentIndex(), -1);
    QTRY_COMPARE(QApplication::focusWidget(), Controle<QWidget>(w, "txtCodigo"));
}

void TesteSalvar::proprioCodigoNaAlteracao()
{
    m_janela = new frmClientes;
    // The record keeps its own code P1, which the duplicate test must not mistake for someone
    // else's.
    m_janela->AbrirJanela(1, m_padaria);
    Controle<QLineEdit>(m_janela, "txtNome")->setText("Padaria Central Ltda");
    Controle<QPushButton>(m_janela, "cmdSalvar")->click();
    QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Alterado com Sucesso!"});
    const RecordSet rs = AbrirRegistros("select strNome, strCodigo from Clientes", BancoClientes);
    QCOMPARE(rs.Campo("strNome").toString(), QString("Padaria Central Ltda"));
    QCOMPARE(rs.Campo("strCodigo").toString(), QString("P1"));
    // After an alteration the window closes, unlike after an insertion, where it stays open for
    // the next record.
    QTRY_VERIFY(m_janela.isNull() || !m_janela->isVisible());
}

void TesteSalvar::datas_data()
{
    QTest::addColumn<QString>("digitada");
    QTest::addColumn<bool>("aceita");
    QTest::addColumn<QString>("gravada"); // empty: null
    QTest::newRow("31/02/2005") << "31/02/2005" << false << "";
    // 2004 is a leap year and 2005 is not, so the same day and month is accepted here and refused
    // in the next row.
    QTest::newRow("29/02/2004") << "29/02/2004" << true << "2004-02-29";
    QTest::newRow("29/02/2005") << "29/02/2005" << false << "";
    // Both parts could be a month, so this row fixes the order: the day comes first and 07/03 is
    // stored as 7 March.
    QTest::newRow("07/03/1980") << "07/03/1980" << true << "1980-03-07";
    // The date is optional; leaving it empty saves the record with a null.
    QTest::newRow("vazia") << "" << true << "";
}

void TesteSalvar::datas()
{
    QFETCH(QString, digitada);
    QFETCH(bool, aceita);
    QFETCH(QString, gravada);
    frmClientes* w = novo();
    preencher(w);
    Controle<QLineEdit>(w, "txtDtNasc")->setText(digitada);
    Controle<QPushButton>(w, "cmdSalvar")->click();
    const RecordSet rs = AbrirRegistros(
        "select datNascimento from Clientes where strNome = 'Nova Loja'", BancoClientes);
    // A refused date must write nothing and must leave the typed text in place for correction.
    if (!aceita) {
        QCOMPARE(m_iu->mensagens(),
                 QStringList{"Por favor, informe uma Data de Nascimento Válida!"});
        QVERIFY(rs.Eof());
        QCOMPARE(Controle<QLineEdit>(w, "txtDtNasc")->text(), digitada);
        return;
    }
    QVERIFY(!rs.Eof());
    if (gravada.isEmpty())
        QVERIFY(rs.Nulo("datNascimento"));
    else
        QCOMPARE(rs.Campo("datNascimento").toString(), gravada);
}

void TesteSalvar::numeroRepetido_data()
{
    QTest::addColumn<bool>("sim");
    QTest::newRow("sim") << true;
    QTest::newRow("nao") << false;
}

void TesteSalvar::numeroRepetido()
{
    QFETCH(bool, sim);
    frmClientes* w = novo();
    preencher(w);
    // 11144477735 is a CPF, so the form is switched to a person first.
    Controle<QRadioButton>(w, "optFisica")->click();
    Controle<QLineEdit>(w, "txtCnpj")->setText("11144477735");
    m_iu->respostas.enqueue(sim);
    Controle<QPushButton>(w, "cmdSalvar")->click();
    QCOMPARE(m_iu->eventos.first().tipo, EventoInterface::Pergunta);
    // Counts the record from init() too: 2 after a Yes and 1 after a No.
    const int comNumero = AbrirRegistros("select count(*) as n from Clientes where strCnpjCpf = "
                                         "'11144477735'",
                                         BancoClientes)
                              .Campo("n")
                              .toInt();
    if (sim) {
        QCOMPARE(comNumero, 2);
        // The question comes first and the success message after it.
        QCOMPARE(m_iu->eventos.size(), 2);
        QCOMPARE(m_iu->eventos[1].texto, QString("Cliente Cadastrado com Sucesso!"));
    } else {
        QCOMPARE(comNumero, 1);
        QCOMPARE(m_iu->eventos.size(), 1);
        // After a No the form keeps its contents, so the user can correct the number.
        QCOMPARE(Controle<QLineEdit>(w, "txtNome")->text(), QString("Nova Loja"));
        QCOMPARE(Controle<QLineEdit>(w, "txtCnpj")->text(), QString("11144477735"));
    }

    // Records without a number never raise the question.
    m_iu->limpar();
    // Two records are needed: if an empty number matched another empty one, the second save would
    // ask. Each gets its own code, S0 and S1, because a repeated one would be refused. Refilling
    // the form makes the loop work after both a Yes and a No.
    for (int i = 0; i < 2; ++i) {
        preencher(w);
        Controle<QLineEdit>(w, "txtCodigo")->setText(QString("S%1").arg(i));
        Controle<QLineEdit>(w, "txtCnpj")->clear();
        Controle<QPushButton>(w, "cmdSalvar")->click();
    }
    QCOMPARE(m_iu->mensagens(),
             (QStringList{"Cliente Cadastrado com Sucesso!", "Cliente Cadastrado com Sucesso!"}));
}

void TesteSalvar::numeroRepetidoNaAlteracaoNaoPergunta()
{
    // Now two records share the number. The question belongs to insertion, so saving one of them
    // unchanged must bring the success message alone.
    InserirClienteTeste(ClienteTeste("Outro com o mesmo CPF").cnpjCpf("11144477735"));
    m_janela = new frmClientes;
    m_janela->AbrirJanela(1, m_padaria);
    Controle<QPushButton>(m_janela, "cmdSalvar")->click();
    QCOMPARE(m_iu->eventos.size(), 1);
    QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Alterado com Sucesso!"});
}

// Follows typed values into the table: outer spaces go, inner text stays, and fields left empty
// become null, with strCnpjCpf as the exception.
void TesteSalvar::valoresGravados()
{
    frmClientes* w = novo();
    Controle<QComboBox>(w, "cmbTipo")->setCurrentIndex(2);
    Controle<QLineEdit>(w, "txtCodigo")->setText("  C-9  ");
    // The apostrophe must arrive unchanged and must not break the SQL command.
    Controle<QLineEdit>(w, "txtNome")->setText("  José D'Ávila  ");
    Controle<QLineEdit>(w, "txtEndereco")->setText(" Rua 1 ");
    Controle<QLineEdit>(w, "txtCidade")->setText(" São Paulo ");
    Controle<QLineEdit>(w, "txtBairro")->setText("   ");
    Controle<QComboBox>(w, "cmbEstado")->setCurrentIndex(0);
    Controle<QCheckBox>(w, "chkAtivo")->setChecked(false);
    // The outer spaces are trimmed, but the line breaks and the indentation of the second line
    // stay, so the stored text still ends in a line break.
    Controle<QPlainTextEdit>(w, "txtExtras")->setPlainText("  linha 1\n  linha 2\n  ");
    Controle<QPushButton>(w, "cmdSalvar")->click();
    QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Cadastrado com Sucesso!"});

    const RecordSet rs =
        AbrirRegistros("select * from Clientes where strCodigo = 'C-9'", BancoClientes);
    QVERIFY(!rs.Eof());
    QCOMPARE(rs.Campo("strNome").toString(), QString("José D'Ávila"));
    QCOMPARE(rs.Campo("strEndereco").toString(), QString("Rua 1"));
    QCOMPARE(rs.Campo("strCidade").toString(), QString("São Paulo"));
    QCOMPARE(rs.Campo("strEstado").toString(), QString("AC"));
    // The stored type is the list position plus one: index 2 was chosen and "3" is written.
    QCOMPARE(rs.Campo("strTipo").toString(), QString("3"));
    // The test never chose between person and company, so this is the default of a new record.
    QCOMPARE(rs.Campo("blnEmpresa").toInt(), 1);
    QCOMPARE(rs.Campo("blnAtivo").toInt(), 0);
    QCOMPARE(rs.Campo("strExtras").toString(), QString("linha 1\n  linha 2\n"));
    QCOMPARE(rs.Campo("strCnpjCpf").toString(), QString(""));
    // An empty number is stored as an empty string and not as null. The two checks are needed
    // together, since a null also reads as empty text.
    QVERIFY(!rs.Nulo("strCnpjCpf"));
    // The column name is passed as the failure text, so a failing loop tells which column was not
    // null.
    for (const char* c :
         {"datNascimento", "strIeRg", "strDocs", "strBairro", "strCep", "strTelefones",
          "strContato", "strEmail", "strSite", "strBanco", "strAgencia", "strConta"})
        QVERIFY2(rs.Nulo(c), c);
}

// Saves from a window opened over the query grid and checks that the row is rewritten where it
// stands.
void TesteSalvar::linhaDaGradeAtualizada()
{
    const int idBruno = InserirClienteTeste(ClienteTeste("Bruno").telefones("1111"));
    InserirClienteTeste(ClienteTeste("Carla").telefones("5555"));

    mfrmCliPrincipal principal(SessaoPrograma());
    principal.show();
    principal.consultas_Click();
    auto* consulta = principal.Filha<frmCliConsultas>();
    QVERIFY(consulta);
    consulta->CarregarGrade(true);
    GradeRegistros* grade = consulta->Grade();
    const QAbstractItemModel* m = grade->model();
    // Bruno, Carla and the record from init().
    QCOMPARE(m->rowCount(), 3);
    // Sorted by telephone: Bruno (1111), Carla (5555), Padaria Central (none).
    grade->sortByColumn(4, Qt::AscendingOrder);
    const int linha = consulta->LinhaDoCliente(idBruno);
    QCOMPARE(linha, 0);

    // Opened through the main window, which also holds the query window whose grid has to be
    // refreshed.
    QPointer<frmClientes> w = AbrirCadastroCliente(&principal, 1, idBruno);
    Controle<QLineEdit>(w, "txtNome")->setText(" Zuleica ");
    Controle<QComboBox>(w, "cmbTipo")->setCurrentIndex(1);
    Controle<QRadioButton>(w, "optJuridica")->click();
    Controle<QLineEdit>(w, "txtCodigo")->setText("Z1");
    // 9999 sorts after Carla's 5555, so sorting the grid again would move Bruno down.
    Controle<QLineEdit>(w, "txtTelefones")->setText("9999");
    Controle<QLineEdit>(w, "txtDtNasc")->setText("05/06/1970");
    Controle<QPushButton>(w, "cmdSalvar")->click();
    QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Alterado com Sucesso!"});

    // The row must keep its place, so the user does not lose sight of the record just saved.
    QCOMPARE(consulta->LinhaDoCliente(idBruno), linha);
    QStringList celulas;
    for (int col = 0; col < m->columnCount(); ++col)
        celulas << m->index(linha, col).data().toString();
    QCOMPARE(celulas, (QStringList{"F", "J", "Z1", "Zuleica", "9999", "05/06/1970"}));
    // The neighbouring row must be neither overwritten nor moved.
    QCOMPARE(m->index(1, 3).data().toString(), QString("Carla"));
    QTRY_VERIFY(w.isNull() || !w->isVisible());
}

void TesteSalvar::falhaNaGravacaoMantemJanela()
{
    // Makes the database refuse the insertion with this text. The form itself is valid, so the
    // failure comes from the write and not from the tests before it.
    RecusarEscritaTeste("Clientes", "Insert", "disco cheio", BancoClientes);
    frmClientes* w = novo();
    preencher(w);
    Controle<QPushButton>(w, "cmdSalvar")->click();
    QCOMPARE(m_iu->eventos.size(), 1);
    QCOMPARE(m_iu->eventos[0].icone, Icone::Erro);
    QVERIFY(m_iu->eventos[0].texto.startsWith("Não foi possível gravar o cadastro!"));
    // The database's own reason must be passed on to the user.
    QVERIFY(m_iu->eventos[0].texto.contains("disco cheio"));
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 1);
    QVERIFY(w->isVisible());
    QCOMPARE(Controle<QLineEdit>(w, "txtNome")->text(), QString("Nova Loja"));
    QCOMPARE(Controle<QLineEdit>(w, "txtCodigo")->text(), QString("N1"));
}

void TesteSalvar::registroExcluidoPorOutro()
{
    m_janela = new frmClientes;
    m_janela->AbrirJanela(1, m_padaria);
    // The record disappears behind the open window, so the update finds nothing to change. That
    // must be reported as an error, not as a success.
    ExecutarComando("delete from Clientes", BancoClientes);
    Controle<QPushButton>(m_janela, "cmdSalvar")->click();
    QCOMPARE(m_iu->eventos.size(), 1);
    QCOMPARE(m_iu->eventos[0].icone, Icone::Erro);
    QVERIFY(m_iu->mensagens().filter("Sucesso").isEmpty());
    QVERIFY(m_janela->isVisible());
    QCOMPARE(Controle<QLineEdit>(m_janela, "txtNome")->text(), QString("Padaria Central"));
}

void TesteSalvar::alteradoPorOutro_data()
{
    QTest::addColumn<QString>("colunaOutro");
    // The position of the answer among the three buttons: 0 keeps the user's values, 1 takes the
    // other's and 2 goes on editing. -1 means that no question is expected.
    QTest::addColumn<int>("escolha");
    QTest::addColumn<QString>("telefonesFinal");
    QTest::addColumn<bool>("fechou");
    // Another field: no question, both changes stay.
    QTest::newRow("outro campo") << "strContato" << -1 << "1111" << true;
    // The user typed 1111 and the other workstation stored 2222 in the same field. This answer
    // writes 1111 over it; the next row leaves 2222 in place and closes the window too.
    QTest::newRow("manter os meus") << "strTelefones" << 0 << "1111" << true;
    QTest::newRow("usar os do outro") << "strTelefones" << 1 << "2222" << true;
    QTest::newRow("continuar editando") << "strTelefones" << 2 << "2222" << false;
}

void TesteSalvar::alteradoPorOutro()
{
    QFETCH(QString, colunaOutro);
    QFETCH(int, escolha);
    QFETCH(QString, telefonesFinal);
    QFETCH(bool, fechou);
    m_janela = new frmClientes;
    m_janela->AbrirJanela(1, m_padaria);
    Controle<QLineEdit>(m_janela, "txtTelefones")->setText("1111");
    // Another workstation saves while the window is open.
    ExecutarComando("update Clientes set " + colunaOutro + " = '2222' where intID = ?",
                    BancoClientes, {m_padaria});
    // An answer is queued only for the rows that expect the question.
    if (escolha >= 0)
        m_iu->escolhas.enqueue(escolha);
    Controle<QPushButton>(m_janela, "cmdSalvar")->click();

    const RecordSet rs =
        AbrirRegistros("select * from Clientes where intID = ?", BancoClientes, {m_padaria});
    QCOMPARE(rs.Campo("strTelefones").toString(), telefonesFinal);
    // With different fields changed, the save must write the telephone without putting the old
    // contact back, so both values are found in the record.
    if (escolha < 0) {
        QCOMPARE(rs.Campo("strContato").toString(), QStringLiteral("2222"));
        QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Alterado com Sucesso!"});
    } else {
        QCOMPARE(m_iu->eventos.first().tipo, EventoInterface::Pergunta);
        // The question lists the field in conflict with the value the other user stored.
        QVERIFY(m_iu->eventos.first().texto.contains("  Telefones: \"2222\""));
        QCOMPARE(m_iu->eventos.first().argumentos,
                 (QStringList{"Manter os meus", "Usar os do outro", "Continuar editando"}));
        // Going on editing keeps what the user typed, and nothing is written.
        if (!fechou)
            QCOMPARE(Controle<QLineEdit>(m_janela, "txtTelefones")->text(), QStringLiteral("1111"));
    }
    // Compares the closed state with the expectation, so the row that goes on editing also proves
    // that the window is still open.
    QTRY_COMPARE(m_janela.isNull() || !m_janela->isVisible(), fechou);
}

QTEST_MAIN(TesteSalvar)
#include "test_frmClientesSalvar.moc"
