// The record window: presets, loading, keys and field filters, CNPJ/CPF test, code search,
// deletion.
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
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Each test drives one record window through its named controls, with messages and questions
// captured by the scripted interface instead of shown. Many checks depend on the keyboard focus,
// which may arrive only after events are processed: hence the QTRY_ forms, which wait, beside
// plain comparisons for what is settled at once.
class TesteFrmClientes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void novoModo();
    void carregaRegistro();
    void datas_data();
    void datas();
    void testeCnpjCpf_data();
    void testeCnpjCpf();
    void testeSoAoIrParaOutroCampo();
    void trocaPessoaEsvaziaNumero();
    void filtrosDeTecla();
    void enterMoveComoTab();
    void coladoPassaPeloFiltro();
    void buscarUltimoCodigo();
    void excluirNao();
    void excluirSimOcultaLinha();
    void registroInexistente();

private:
    frmClientes* abrir(unsigned char modo, int id);
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
    // A QPointer turns null if the window is destroyed elsewhere, and deleting null does nothing,
    // so cleanup() can delete it without asking.
    QPointer<frmClientes> m_janela;
};

// QtTest runs this before every test and every data row, so each starts with its own installation
// and with all three rights granted.
void TesteFrmClientes::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    SessaoPrograma().direitos = {true, true, true};
}

// The window is deleted first, while the interface and the installation it was opened on still
// exist.
void TesteFrmClientes::cleanup()
{
    delete m_janela;
    m_iu.reset();
    m_inst.reset();
}

// Mode 0 with id 0 opens a new record; mode 1 opens the record with the given id for changing. The
// window has no parent and is freed by cleanup(), so a test calls this once: a second call would
// replace the pointer and leave the first window alive. Failing to become active only warns, since
// not every test depends on the focus.
frmClientes* TesteFrmClientes::abrir(unsigned char modo, int id)
{
    m_janela = new frmClientes;
    m_janela->AbrirJanela(modo, id);
    if (!Ativar(m_janela))
        qWarning("janela não ficou ativa");
    return m_janela;
}

// Checks what a new record shows before anything is typed: the presets, the hidden delete button,
// the focus on the code and the length limits.
void TesteFrmClientes::novoModo()
{
    frmClientes* w = abrir(0, 0);
    QCOMPARE(w->windowTitle(), QString("Novos"));
    QCOMPARE(Controle<QPushButton>(w, "cmdSalvar")->text(), QString("Incluir"));
    // isHidden() asks whether the button itself was hidden, so the answer does not depend on the
    // window being on screen.
    QVERIFY(Controle<QPushButton>(w, "cmdExcluir")->isHidden());
    QCOMPARE(Controle<QComboBox>(w, "cmbTipo")->currentText(), QString("Cliente"));
    QVERIFY(Controle<QRadioButton>(w, "optJuridica")->isChecked());
    QVERIFY(Controle<QCheckBox>(w, "chkAtivo")->isChecked());
    // -1 means that no state is chosen, so the user has to pick one. The 27 entries are the 26
    // states and the Federal District, with no blank line among them.
    QCOMPARE(Controle<QComboBox>(w, "cmbEstado")->currentIndex(), -1);
    QCOMPARE(Controle<QComboBox>(w, "cmbEstado")->count(), 27);
    QTRY_COMPARE(QApplication::focusWidget(), Controle<QLineEdit>(w, "txtCodigo"));
    QCOMPARE(Controle<QLineEdit>(w, "txtNome")->maxLength(), 100);
    // 20 leaves room for a formatted CNPJ, which takes 18 characters, as in "11.222.333/0001-81".
    // The limit of 9 for the CEP is the exact length of "11000-000".
    QCOMPARE(Controle<QLineEdit>(w, "txtCnpj")->maxLength(), 20);
    QCOMPARE(Controle<QLineEdit>(w, "txtCEP")->maxLength(), 9);
    QCOMPARE(Controle<QLineEdit>(w, "txtNome")->toolTip(),
             QString(" Nome/Razão Social/Nome Fantasia do cadastro "));
}

// The record differs from the presets of a new one on purpose: another type, a natural person,
// inactive, with a state. A control that loading forgot to fill would keep its preset and fail
// here.
void TesteFrmClientes::carregaRegistro()
{
    const int id = InserirClienteTeste(ClienteTeste("Maria das Dores")
                                           .tipo("3")
                                           .empresa(false)
                                           .ativo(false)
                                           .codigo("M-7")
                                           .cnpjCpf("11144477735")
                                           .estado("RJ")
                                           .telefones("(21) 2222-3333")
                                           .extras("linha 1\nlinha 2"));

    frmClientes* w = abrir(1, id);
    QCOMPARE(w->windowTitle(), QString("Alteração Cadastro"));
    QCOMPARE(Controle<QPushButton>(w, "cmdSalvar")->text(), QString("Alterar"));
    QVERIFY(!Controle<QPushButton>(w, "cmdExcluir")->isHidden());
    QCOMPARE(Controle<QComboBox>(w, "cmbTipo")->currentText(), QString("Cliente/Fornecedor"));
    QVERIFY(Controle<QRadioButton>(w, "optFisica")->isChecked());
    QVERIFY(!Controle<QCheckBox>(w, "chkAtivo")->isChecked());
    // Shown as people read it; editing brings back the digits as stored.
    auto* cnpj = Controle<QLineEdit>(w, "txtCnpj");
    QCOMPARE(cnpj->text(), QString("111.444.777-35"));
    cnpj->setFocus();
    QTRY_VERIFY(cnpj->hasFocus());
    QCOMPARE(cnpj->text(), QString("11144477735"));
    QCOMPARE(Controle<QLineEdit>(w, "txtCodigo")->text(), QString("M-7"));
    QCOMPARE(Controle<QComboBox>(w, "cmbEstado")->currentText(), QString("RJ"));
    QCOMPARE(Controle<QLineEdit>(w, "txtTelefones")->text(), QString("(21) 2222-3333"));
    // The district was not given to the record above, and it has to show as an empty box.
    QCOMPARE(Controle<QLineEdit>(w, "txtBairro")->text(), QString());
    QCOMPARE(Controle<QPlainTextEdit>(w, "txtExtras")->toPlainText(), QString("linha 1\nlinha 2"));
    // Loading a record must neither ask nor tell the user anything.
    QVERIFY(m_iu->eventos.isEmpty());
}

// The stored form is year-month-day and the shown one day/month/year. With 1980-03-07 both day and
// month are below 13, so swapping them would give 03/07/1980, a believable date that this row
// catches. A null date shows as an empty box.
void TesteFrmClientes::datas_data()
{
    QTest::addColumn<QVariant>("gravada");
    QTest::addColumn<QString>("mostrada");
    QTest::newRow("iso") << QVariant("1980-03-07") << "07/03/1980";
    QTest::newRow("sem data") << QVariant() << "";
}

void TesteFrmClientes::datas()
{
    QFETCH(QVariant, gravada);
    QFETCH(QString, mostrada);
    frmClientes* w = abrir(1, InserirClienteTeste(ClienteTeste("Datado").nascimento(gravada)));
    QCOMPARE(Controle<QLineEdit>(w, "txtDtNasc")->text(), mostrada);
}

// "resultado" is what the field holds while being edited and "exibido" what it shows after the
// focus leaves. For a company, 14 characters get a leading zero, 15 are tested as they are, 13 are
// refused and 16 pass without a test. For a person, 11 digits are tested and 12 are not.
void TesteFrmClientes::testeCnpjCpf_data()
{
    QTest::addColumn<bool>("juridica");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("resultado");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("exibido"); // once the focus has left the field

    // 11222333000181 has 14 digits, so it is kept as 011222333000181, with 15. The displayed form
    // leaves that zero out again.
    QTest::newRow("cnpj 14 completado") << true << "11222333000181"
                                        << "011222333000181"
                                        << ""
                                        << "11.222.333/0001-81";
    // One digit short: no zero is added, the message comes and the number stays unformatted.
    QTest::newRow("cnpj 13 invalido") << true << "1122233300018"
                                      << "1122233300018"
                                      << "CNPJ Inválido!"
                                      << "1122233300018";
    QTest::newRow("cnpj 15 valido") << true << "011222333000181"
                                    << "011222333000181"
                                    << ""
                                    << "11.222.333/0001-81";
    // A wrong check digit does not stop the rest: the number is still completed to 15 and
    // displayed with its punctuation.
    QTest::newRow("cnpj digito errado") << true << "11222333000182"
                                        << "011222333000182"
                                        << "CNPJ Inválido!"
                                        << "11.222.333/0001-82";
    // Longer than the 15 that are tested, so it is kept and shown as typed, with no message.
    QTest::newRow("cnpj 16 sem teste") << true << "0112223330001811"
                                       << "0112223330001811"
                                       << ""
                                       << "0112223330001811";
    // Letters are accepted in a company's number and turned into capitals. The 14 characters get
    // the leading zero just as digits do.
    QTest::newRow("cnpj alfanumerico") << true << "12abc34501de35"
                                       << "012ABC34501DE35"
                                       << ""
                                       << "12.ABC.345/01DE-35";
    QTest::newRow("cpf valido") << false << "11144477735"
                                << "11144477735"
                                << ""
                                << "111.444.777-35";
    QTest::newRow("cpf digito errado") << false << "11144477736"
                                       << "11144477736"
                                       << "CPF Inválido!"
                                       << "111.444.777-36";
    QTest::newRow("cpf 12 sem teste") << false << "111444777350"
                                      << "111444777350"
                                      << ""
                                      << "111444777350";
    // The letter and the hyphen are dropped while typing: 1114a4477-735 becomes the 11 digits
    // 11144477735, which are then tested as usual.
    QTest::newRow("cpf sem letras") << false << "1114a4477-735"
                                    << "11144477735"
                                    << ""
                                    << "111.444.777-35";
    // An empty field may be left: no message comes and no zero is added.
    QTest::newRow("vazio") << true << ""
                           << ""
                           << ""
                           << "";
}

// Types the number, leaves the field with Enter and compares the display, then returns to the
// field to compare the value being edited.
void TesteFrmClientes::testeCnpjCpf()
{
    QFETCH(bool, juridica);
    QFETCH(QString, digitado);
    QFETCH(QString, resultado);
    QFETCH(QString, mensagem);
    QFETCH(QString, exibido);
    frmClientes* w = abrir(0, 0);
    // The kind of person is chosen before typing, because changing it empties the number.
    Controle<QRadioButton>(w, juridica ? "optJuridica" : "optFisica")->click();
    auto* cnpj = Controle<QLineEdit>(w, "txtCnpj");
    cnpj->setFocus();
    QTRY_VERIFY(cnpj->hasFocus());
    QTest::keyClicks(cnpj, digitado);
    QTest::keyClick(cnpj, Qt::Key_Return);

    QCOMPARE(cnpj->text(), exibido);
    const QStringList esperadas = mensagem.isEmpty() ? QStringList() : QStringList{mensagem};
    QCOMPARE(m_iu->mensagens(), esperadas);
    // Looked at only when a message is expected: first() on an empty list would not be valid.
    if (!mensagem.isEmpty())
        QCOMPARE(m_iu->eventos.first().icone, Icone::Informacao);
    // The focus goes on to the next field even after an invalid number: the message warns and does
    // not hold the user there.
    QTRY_COMPARE(QApplication::focusWidget(), Controle<QLineEdit>(w, "txtIe"));
    cnpj->setFocus();
    QTRY_VERIFY(cnpj->hasFocus());
    QCOMPARE(cnpj->text(), resultado);
}

// Losing the focus to another window and losing it to another field both reach the box as a loss
// of focus, but only the second may test the number. Otherwise switching windows to look a number
// up would bring a message about a half-typed one.
void TesteFrmClientes::testeSoAoIrParaOutroCampo()
{
    frmClientes* w = abrir(0, 0);
    auto* cnpj = Controle<QLineEdit>(w, "txtCnpj");
    cnpj->setFocus();
    QTRY_VERIFY(cnpj->hasFocus());
    QTest::keyClicks(cnpj, "1122233300018");

    // Another window taking the focus is not leaving the field.
    QLineEdit outra;
    Ativar(&outra);
    outra.setFocus();
    QTRY_VERIFY(outra.hasFocus());
    QVERIFY(m_iu->eventos.isEmpty());

    Ativar(w);
    cnpj->setFocus();
    QTRY_VERIFY(cnpj->hasFocus());
    // The focus is asked for on txtNome, yet it must end on txtIe: testing the number also takes
    // the user to the field that follows it.
    Controle<QLineEdit>(w, "txtNome")->setFocus();
    QCOMPARE(m_iu->mensagens(), QStringList{"CNPJ Inválido!"});
    QTRY_COMPARE(QApplication::focusWidget(), Controle<QLineEdit>(w, "txtIe"));
}

// A number of one kind makes no sense for the other, so it is emptied in both directions.
// setText() fills the box without passing through the keyboard, which is enough here, as only the
// change of person is under test.
void TesteFrmClientes::trocaPessoaEsvaziaNumero()
{
    frmClientes* w = abrir(0, 0);
    auto* cnpj = Controle<QLineEdit>(w, "txtCnpj");
    cnpj->setText("011222333000181");
    Controle<QRadioButton>(w, "optFisica")->click();
    QCOMPARE(cnpj->text(), QString());
    cnpj->setText("11144477735");
    Controle<QRadioButton>(w, "optJuridica")->click();
    QCOMPARE(cnpj->text(), QString());
}

// Typing goes through a filter that depends on the box: text boxes drop the apostrophe, the CEP
// keeps digits and hyphen, the date puts in its own slashes, and the number follows the kind of
// person.
void TesteFrmClientes::filtrosDeTecla()
{
    frmClientes* w = abrir(0, 0);
    for (const char* nome :
         {"txtCodigo", "txtNome", "txtIe", "txtDocs", "txtEndereco", "txtBairro", "txtCidade",
          "txtTelefones", "txtContato", "txtEmail", "txtSite", "txtBanco", "txtAgencia", "txtCC"}) {
        auto* caixa = Controle<QLineEdit>(w, nome);
        caixa->setFocus();
        QTest::keyClicks(caixa, "D'Ávila");
        // QVERIFY2 carries the name of the box, so a failure inside the loop tells which of them
        // let the apostrophe through.
        QVERIFY2(caixa->text() == QString("DÁvila"), nome);
    }
    auto* cep = Controle<QLineEdit>(w, "txtCEP");
    QTest::keyClicks(cep, "11a000-'000");
    QCOMPARE(cep->text(), QString("11000-000"));

    // Eight digits are typed and the slashes appear by themselves: 07031980 becomes 07/03/1980.
    auto* data = Controle<QLineEdit>(w, "txtDtNasc");
    QTest::keyClicks(data, "07031980");
    QCOMPARE(data->text(), QString("07/03/1980"));

    Controle<QRadioButton>(w, "optFisica")->click();
    auto* cnpj = Controle<QLineEdit>(w, "txtCnpj");
    QTest::keyClicks(cnpj, "1a2.3'b");
    QCOMPARE(cnpj->text(), QString("123"));
    // Changing the person also empties the "123" left from before, so the same keys start from an
    // empty box. Now the letters stay, as capitals: 1a2.3'b gives 1A23B.
    Controle<QRadioButton>(w, "optJuridica")->click();
    QTest::keyClicks(cnpj, "1a2.3'b");
    QCOMPARE(cnpj->text(), QString("1A23B"));

    auto* extras = Controle<QPlainTextEdit>(w, "txtExtras");
    extras->setFocus();
    QTRY_VERIFY(extras->hasFocus());
    QTest::keyClicks(extras, "d'a");
    // In this box Enter breaks the line and the focus stays, unlike in the single-line boxes,
    // where it moves on.
    QTest::keyClick(extras, Qt::Key_Return);
    QTest::keyClicks(extras, "b");
    QCOMPARE(extras->toPlainText(), QString("da\nb"));
    QVERIFY(extras->hasFocus());
    QVERIFY(m_iu->eventos.isEmpty());
}

// Enter must walk the fields as Tab does. The first part checks one step with text in the box,
// which has to survive; the second follows the whole order.
void TesteFrmClientes::enterMoveComoTab()
{
    frmClientes* w = abrir(0, 0);
    auto* nome = Controle<QLineEdit>(w, "txtNome");
    nome->setFocus();
    QTRY_VERIFY(nome->hasFocus());
    QTest::keyClicks(nome, "Ana");
    QTest::keyClick(nome, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), Controle<QLineEdit>(w, "txtDtNasc"));
    QCOMPARE(nome->text(), QString("Ana"));

    // The whole tab order, as Enter walks it.
    const QStringList ordem{"cmbTipo",   "txtCodigo", "txtNome",      "txtDtNasc",  "txtCnpj",
                            "txtIe",     "txtDocs",   "txtEndereco",  "txtBairro",  "txtCidade",
                            "cmbEstado", "txtCEP",    "txtTelefones", "txtContato", "txtEmail",
                            "txtSite",   "txtBanco",  "txtAgencia",   "txtCC",      "txtExtras"};
    Controle<QWidget>(w, "cmbTipo")->setFocus();
    QTRY_VERIFY(Controle<QWidget>(w, "cmbTipo")->hasFocus());
    // Twenty names make nineteen steps. The walk ends on arriving at txtExtras, where one more
    // Enter would write a line break instead of moving on.
    for (int i = 0; i + 1 < ordem.size(); ++i) {
        // The key goes to whichever control has the focus, so a wrong step is caught at once by
        // the comparison with the next name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), ordem[i + 1]);
    }
    // Escape does nothing: the window stays open.
    QTest::keyClick(Controle<QWidget>(w, "txtCC"), Qt::Key_Escape);
    QVERIFY(w->isVisible());
}

// Pasting has rules of its own, apart from those for typing: the number is cleaned, a name keeps
// its apostrophe, and line breaks are joined in a single-line box but kept in the notes.
void TesteFrmClientes::coladoPassaPeloFiltro()
{
    frmClientes* w = abrir(0, 0);
    auto* cnpj = Controle<QLineEdit>(w, "txtCnpj");
    QApplication::clipboard()->setText("12.345.678/0001-95");
    cnpj->setFocus();
    QTest::keyClick(cnpj, Qt::Key_V, Qt::ControlModifier);
    // The punctuation is gone, but there are still 14 digits: the focus has not left the field, so
    // the leading zero has not been added.
    QCOMPARE(cnpj->text(), QString("12345678000195"));

    QApplication::clipboard()->setText("Zé D'Ávila");
    auto* nome = Controle<QLineEdit>(w, "txtNome");
    nome->setFocus();
    QTest::keyClick(nome, Qt::Key_V, Qt::ControlModifier);
    // The apostrophe that is dropped when typed stays when pasted.
    QCOMPARE(nome->text(), QString("Zé D'Ávila"));
    // An address in several lines stays readable in its one line.
    QApplication::clipboard()->setText("Rua das Flores, 123\r\nSala 4\r\nBloco B\r\n");
    auto* endereco = Controle<QLineEdit>(w, "txtEndereco");
    endereco->setFocus();
    QTest::keyClick(endereco, Qt::Key_V, Qt::ControlModifier);
    // Each line break inside the text becomes a comma and a space, and the break at the end leaves
    // nothing behind.
    QCOMPARE(endereco->text(), QString("Rua das Flores, 123, Sala 4, Bloco B"));
    auto* extras = Controle<QPlainTextEdit>(w, "txtExtras");
    extras->setFocus();
    QApplication::clipboard()->setText("a'b\nc'd");
    QTest::keyClick(extras, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(extras->toPlainText(), QString("a'b\nc'd"));
}

// The button fetches the last code in use into the box. With no records there is nothing to fetch,
// and what the user had typed must stay.
void TesteFrmClientes::buscarUltimoCodigo()
{
    frmClientes* w = abrir(0, 0);
    auto* codigo = Controle<QLineEdit>(w, "txtCodigo");
    codigo->setText("digitado");
    Controle<QPushButton>(w, "cmdBuscar")->click();
    QCOMPARE(codigo->text(), QString("digitado"));

    InserirClienteTeste(ClienteTeste("A").codigo("A-10"));
    InserirClienteTeste(ClienteTeste("B").codigo("B-20").ativo(false));
    InserirClienteTeste(ClienteTeste("Sem código"));
    Controle<QPushButton>(w, "cmdBuscar")->click();
    // B-20 was inserted later but is inactive, and the last record has no code, so A-10 is the
    // answer. It replaces the typed text.
    QCOMPARE(codigo->text(), QString("A-10"));
    QTRY_VERIFY(codigo->hasFocus());
}

// With No as the answer there is one event, the question itself, with no message after it; the
// record and the window both stay.
void TesteFrmClientes::excluirNao()
{
    const int id = InserirClienteTeste(ClienteTeste("Fica"));
    frmClientes* w = abrir(1, id);
    m_iu->respostas.enqueue(false);
    Controle<QPushButton>(w, "cmdExcluir")->click();
    QCOMPARE(m_iu->eventos.size(), 1);
    QCOMPARE(m_iu->eventos[0].tipo, EventoInterface::Pergunta);
    QCOMPARE(m_iu->eventos[0].texto, QString("Confirma exclusão desse cliente?"));
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 1);
    QVERIFY(w->isVisible());
}

// The deletion is made with the query window open, because that window must follow it. The record
// window is therefore opened through the main window and not by abrir().
void TesteFrmClientes::excluirSimOcultaLinha()
{
    const int id = InserirClienteTeste(ClienteTeste("Apagar"));
    InserirClienteTeste(ClienteTeste("Manter"));

    mfrmCliPrincipal principal(SessaoPrograma());
    principal.show();
    principal.consultas_Click();
    auto* consulta = principal.Filha<frmCliConsultas>();
    QVERIFY(consulta);
    consulta->CarregarGrade(true);
    // The row is noted before deleting, to compare with it afterwards. The deleted record's row is
    // hidden, not removed, so row numbers do not shift and the client is still found at the same
    // one.
    const int linha = consulta->LinhaDoCliente(id);
    QVERIFY(linha >= 0);

    frmClientes* w = AbrirCadastroCliente(&principal, 1, id);
    // After Yes the window may be destroyed or merely hidden. The QPointer lets the last check
    // accept either without touching a deleted object.
    QPointer<frmClientes> vigia(w);
    m_iu->respostas.enqueue(true);
    Controle<QPushButton>(w, "cmdExcluir")->click();
    // The last message is taken because the question comes before it.
    QCOMPARE(m_iu->mensagens().last(), QString("Cliente Excluído com Sucesso!"));
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 1);
    QVERIFY(consulta->Grade()->isRowHidden(linha));
    QCOMPARE(consulta->LinhaDoCliente(id), linha);
    // With two rows, numbered 0 and 1, 1 - linha is the other one, which must stay in sight.
    QVERIFY(!consulta->Grade()->isRowHidden(1 - linha));
    QTRY_VERIFY(vigia.isNull() || !vigia->isVisible());
}

// No record was inserted, so id 999 does not exist. The window still opens for changing, with
// empty fields and no message.
void TesteFrmClientes::registroInexistente()
{
    frmClientes* w = abrir(1, 999);
    QCOMPARE(w->windowTitle(), QString("Alteração Cadastro"));
    QCOMPARE(Controle<QLineEdit>(w, "txtNome")->text(), QString());
    QVERIFY(m_iu->eventos.isEmpty());
}

QTEST_MAIN(TesteFrmClientes)
#include "test_frmClientes.moc"
