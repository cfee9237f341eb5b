// A record through the whole registry: typed and pasted in the record window, stored,
// shown back, found by the query, printed on the labels and the listing; the numbers
// kept as typed while shown as people read them; the notes' limit.
#include "GradeNorvelta.h"
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "mfrmCliPrincipal.h"
#include "modDados.h"
#include "modSistema.h"
#include "relatorios/frmCliEtiquetas.h"
#include "relatorios/frmCliListagem.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// The tests type or paste into a record window, save, and then read the database directly, so what
// is stored is checked apart from what the windows show. init leaves an active main window and an
// empty customer table; novo and preencher supply a new record with its basic fields, and each
// test then changes only the fields it is about.
class TesteIdaVolta : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void apostrofoColadoIdaEVolta();
    void numerosGuardadosComoDigitados();
    void limiteDasNotas_data();
    void limiteDasNotas();

private:
    frmClientes* novo();
    void colar(QWidget* caixa, const QString& texto);
    void preencher(frmClientes* w);

    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
    std::unique_ptr<mfrmCliPrincipal> m_principal;
};

void TesteIdaVolta::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    SessaoPrograma().direitos = {true, true, true};
    SessaoPrograma().nomeEmpresa = QStringLiteral("Empresa");
    m_principal = std::make_unique<mfrmCliPrincipal>(SessaoPrograma());
    m_principal->show();
    // Pasting, typing and focus changes need an active window. If this fails, Qt Test does not run
    // the test function.
    QVERIFY(Ativar(m_principal.get()));
}

void TesteIdaVolta::cleanup()
{
    m_principal.reset();
    // The labels and listing windows are created without the main window as owner, so resetting it
    // does not remove them. This runs while the scripted interface and the installation still
    // exist.
    FecharJanelas();
    m_iu.reset();
    m_inst.reset();
}

frmClientes* TesteIdaVolta::novo()
{
    // The zeros ask for a new record; numerosGuardadosComoDigitados passes 1 and an intID to open
    // a stored one.
    return AbrirCadastroCliente(m_principal.get(), 0, 0);
}

void TesteIdaVolta::colar(QWidget* caixa, const QString& texto)
{
    QApplication::clipboard()->setText(texto);
    caixa->setFocus();
    // A real Ctrl+V takes the widget's own paste path, which setText would bypass. The text goes
    // in at the cursor and nothing is cleared first: ", Rua Sant'Ana" pasted after "Rua A, 1"
    // gives "Rua A, 1, Rua Sant'Ana".
    QTest::keyClick(caixa, Qt::Key_V, Qt::ControlModifier);
}

void TesteIdaVolta::preencher(frmClientes* w)
{
    Controle<QLineEdit>(w, "txtNome")->setText("Loja");
    Controle<QLineEdit>(w, "txtEndereco")->setText("Rua A, 1");
    Controle<QLineEdit>(w, "txtCidade")->setText("Lins");
    auto* estado = Controle<QComboBox>(w, "cmbEstado");
    // Looked up by its text, so the order of the states in the list does not matter.
    estado->setCurrentIndex(estado->findText("SP"));
}

void TesteIdaVolta::apostrofoColadoIdaEVolta()
{
    frmClientes* w = novo();
    preencher(w);
    auto* nome = Controle<QLineEdit>(w, "txtNome");
    // preencher has already put "Loja" here, and a paste would be added to it.
    nome->clear();
    colar(nome, QStringLiteral("Olho d'Água"));
    // Typed, the apostrophe is still dropped.
    QTest::keyClicks(nome, QStringLiteral(" l'x"));
    QCOMPARE(nome->text(), QStringLiteral("Olho d'Água lx"));
    colar(Controle<QLineEdit>(w, "txtEndereco"), QStringLiteral(", Rua Sant'Ana"));
    colar(Controle<QPlainTextEdit>(w, "txtExtras"), QStringLiteral("Falar com o Sr. D'Ávila"));
    Controle<QPushButton>(w, "cmdSalvar")->click();
    QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Cadastrado com Sucesso!"});
    // Joins the three columns with a bar so that one comparison covers the whole row.
    QCOMPARE(Textos("select strNome || '|' || strEndereco || '|' || strExtras from Clientes",
                    BancoClientes),
             QStringList{"Olho d'Água lx|Rua A, 1, Rua Sant'Ana|Falar com o Sr. D'Ávila"});
    m_iu->limpar();

    // Found by the query with the apostrophe pasted into the filter, and shown back.
    m_principal->consultas_Click();
    auto* consulta = m_principal->Filha<frmCliConsultas>();
    QVERIFY(consulta);
    // Only part of the name, and in lower case: the stored text has "d'Água", so the single row
    // expected below also requires a match that ignores case on an accented letter.
    colar(Controle<QLineEdit>(consulta, "txtNome"), QStringLiteral("d'água"));
    Controle<QPushButton>(consulta, "cmdPesquisar")->click();
    QCOMPARE(consulta->Grade()->model()->rowCount(), 1);
    QCOMPARE(consulta->Grade()->model()->index(0, 3).data().toString(),
             QStringLiteral("Olho d'Água lx"));
    consulta->grdDados_DblClick(0, 3);
    frmClientes* editado = m_principal->Filha<frmClientes>();
    // Not being in new mode shows that this is the stored record opened by the double click, and
    // not a blank window.
    QVERIFY(editado && !editado->ModoNovo());
    QCOMPARE(Controle<QLineEdit>(editado, "txtNome")->text(), QStringLiteral("Olho d'Água lx"));
    QCOMPARE(Controle<QPlainTextEdit>(editado, "txtExtras")->toPlainText(),
             QStringLiteral("Falar com o Sr. D'Ávila"));

    // Printed on the labels and the listing as stored.
    QPointer<frmCliEtiquetas> etiquetas = new frmCliEtiquetas;
    etiquetas->Pesquisar();
    // The QPointer becomes null if the window deletes itself during Pesquisar, so it is tested
    // before the preview is asked for.
    QVERIFY(etiquetas && etiquetas->Visualizacao());
    // Compares only the beginning, name and address parted by a line break, because the label's
    // text may go on after them.
    QVERIFY(etiquetas->Visualizacao()
                ->paginacao()
                .Itens(QStringLiteral("txtEtiqueta001"))[0]
                .texto.startsWith(QStringLiteral("Olho d'Água lx\r\nRua A, 1, Rua Sant'Ana")));
    QPointer<frmCliListagem> listagem = new frmCliListagem(SessaoPrograma());
    listagem->Pesquisar();
    QVERIFY(listagem && listagem->Visualizacao());
    // A reference into the listing's preview, valid only while that window lives; the checks on it
    // come before pending deletions are processed.
    const Paginacao& pg = listagem->Visualizacao()->paginacao();
    QCOMPARE(pg.Itens(QStringLiteral("strNome"))[0].texto, QStringLiteral("Olho d'Água lx"));
    QCOMPARE(pg.Itens(QStringLiteral("strExtras"))[0].texto,
             QStringLiteral("Falar com o Sr. D'Ávila"));
    QVERIFY(m_iu->mensagens().isEmpty());
    ProcessarExclusoes();
}

void TesteIdaVolta::numerosGuardadosComoDigitados()
{
    frmClientes* w = novo();
    preencher(w);
    auto* cnpj = Controle<QLineEdit>(w, "txtCnpj");
    cnpj->setFocus();
    QTest::keyClicks(cnpj, QStringLiteral("11222333000181"));
    auto* cep = Controle<QLineEdit>(w, "txtCEP");
    cep->setFocus();
    // The punctuation appears once the focus has moved to the next field, and the comparison
    // retries until it does.
    QTRY_COMPARE(cnpj->text(), QStringLiteral("11.222.333/0001-81"));
    QTest::keyClicks(cep, QStringLiteral("01310100"));
    // Moves the focus only to make the postal code field format itself.
    Controle<QLineEdit>(w, "txtTelefones")->setFocus();
    QTRY_COMPARE(cep->text(), QStringLiteral("01310-100"));
    Controle<QPushButton>(w, "cmdSalvar")->click();
    QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Cadastrado com Sucesso!"});
    const QString gravado = QStringLiteral("select strCnpjCpf || '|' || strCep from Clientes");
    // The 14 digits typed, 11222333000181, are stored with a zero in front, as 011222333000181.
    // The postal code is stored without the hyphen that the window shows.
    QCOMPARE(Textos(gravado, BancoClientes), QStringList{"011222333000181|01310100"});

    // A change that leaves them alone stores them as they were, and the display form
    // finds the record too.
    const int id = Numeros("select intID from Clientes", BancoClientes).value(0);
    frmClientes* e = AbrirCadastroCliente(m_principal.get(), 1, id);
    QCOMPARE(Controle<QLineEdit>(e, "txtCnpj")->text(), QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(Controle<QLineEdit>(e, "txtCEP")->text(), QStringLiteral("01310-100"));
    // The fields now hold the punctuated forms. Saving them must give the same stored text as
    // before, with no punctuation and no second leading zero.
    Controle<QPushButton>(e, "cmdSalvar")->click();
    QCOMPARE(Textos(gravado, BancoClientes), QStringList{"011222333000181|01310100"});
    m_principal->consultas_Click();
    auto* consulta = m_principal->Filha<frmCliConsultas>();
    Controle<QLineEdit>(consulta, "txtCnpj")->setText(QStringLiteral("11.222.333/0001-81"));
    Controle<QPushButton>(consulta, "cmdPesquisar")->click();
    QCOMPARE(consulta->Grade()->model()->rowCount(), 1);
}

void TesteIdaVolta::limiteDasNotas_data()
{
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<bool>("colado");
    QTest::addColumn<bool>("aceito");
    // The rows stand on both sides of the limit: 65,535 characters pass and 65,536 do not. The
    // oversized paste of 10,485,760 characters is still accepted, because it is cut to the limit
    // before the save.
    QTest::newRow("65535 digitados") << 65535 << false << true;
    QTest::newRow("65536 digitados") << 65536 << false << false;
    QTest::newRow("65535 colados") << 65535 << true << true;
    QTest::newRow("10 MB colados") << 10 * 1024 * 1024 << true << true;
}

void TesteIdaVolta::limiteDasNotas()
{
    QFETCH(int, tamanho);
    QFETCH(bool, colado);
    QFETCH(bool, aceito);
    const QString limite =
        QStringLiteral("As Informações Extras aceitam no máximo 65.535 caracteres!");
    frmClientes* w = novo();
    preencher(w);
    auto* extras = Controle<QPlainTextEdit>(w, "txtExtras");
    // The rows that are not pasted set the text directly, which goes around the cut made on a
    // paste. An oversized text can thus reach the save, where the limit is checked again.
    if (colado)
        colar(extras, QString(tamanho, QChar(u'x')));
    else
        extras->setPlainText(QString(tamanho, QChar(u'x')));
    // A paste takes what fits and says so.
    QCOMPARE(extras->toPlainText().size(), qMin(tamanho, colado ? 65535 : tamanho));
    // Only the 10 MB paste gets the message at this point; for the 65,536 characters set directly
    // it comes with the save. The list is then emptied so that the save's own messages stand
    // alone.
    QCOMPARE(m_iu->mensagens(), colado && tamanho > 65535 ? QStringList{limite} : QStringList{});
    m_iu->limpar();
    Controle<QPushButton>(w, "cmdSalvar")->click();
    if (aceito) {
        QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Cadastrado com Sucesso!"});
        // For the 10 MB row this is 65,535, the part that the paste kept.
        QCOMPARE(Numeros("select length(strExtras) from Clientes", BancoClientes),
                 QList<int>{qMin(tamanho, 65535)});
        return;
    }
    QCOMPARE(m_iu->mensagens(), QStringList{limite});
    QCOMPARE(m_iu->eventos.first().icone, Icone::Aviso);
    // init inserts no customer in this class, so zero means that the refused save wrote nothing.
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 0);
    // Nothing typed is lost, and the user is taken to the notes.
    QCOMPARE(extras->toPlainText().size(), tamanho);
    // Retries, since the focus may arrive only after the click has returned.
    QTRY_COMPARE(QApplication::focusWidget(), extras);
}

QTEST_MAIN(TesteIdaVolta)
#include "test_cadastro_ida_volta.moc"
