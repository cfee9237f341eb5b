/*
 * Tests the about window frmSobre: the registration text, the editing of company name and
 * CNPJ/CPF, and the buttons that open a support mail or the product page. A test seeds the
 * Configuracao table or the ini file where it needs other data, builds the window, works its
 * controls, and then reads the result from the widgets, the recorded interface events or the
 * table. Seeding has to come before construction, because the registration text is already filled
 * in a window that was never shown. One stored company name acts as a placeholder and decides
 * whether editing is offered at all.
 */
#include "SuporteJanelas.h"

#include "frmSobre.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QUrlQuery>

namespace
{

// Runs a new query on each call, so checks made after a click see what was really stored and not
// an earlier result.
RecordSet configuracao()
{
    return AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
}

// The update has no where clause and so touches each row of Configuracao. The values are passed as
// parameters, which lets names with characters such as & or # go in unescaped. The document is a
// QVariant so that a caller can pass an empty one for a company without a document.
void gravarEmpresa(const QString& nome, const QVariant& documento)
{
    ExecutarComando(QStringLiteral("Update Configuracao set strEmpresa = ?, strCNPJCPF = ?"),
                    BancoSistema, {nome, documento});
}

// Expected text of txtRegistro, down to the blanks: an empty line, the name, another empty line,
// the document. Both captions take 11 characters including the blank after the colon, which
// legendasAlinhadas relies on.
QString textoRegistro(const QString& nome, const QString& documento)
{
    return QStringLiteral("\n     Nome: ") + nome + QStringLiteral("\n\n CNPJ/CPF: ") + documento;
}

// The body of a recorded mailto link, decoded.
QString corpo(const QString& link)
{
    // The query is split at its & signs before anything is decoded, so an encoded & inside the
    // company name stays part of the body instead of ending it.
    return QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
}

} // namespace

class TesteSobre : public QObject
{
    Q_OBJECT
private slots:
    void janela();
    void placeholderMostraAlterar_data();
    void placeholderMostraAlterar();
    void salvar_data();
    void salvar();
    void mensagens_data();
    void mensagens();
    void caixaCnpjSoDigitosEMaiusculas();
    void linkSuporte_data();
    void linkSuporte();
    void linkSuporteComTextoEspecial();
    void emailSuporteAusente_data();
    void emailSuporteAusente();
    void internet();
    void semProgramaParaAbrir_data();
    void semProgramaParaAbrir();
    void alterarDadosFocoNoNome();
    void nomeLongoInteiro();
    void legendasAlinhadas();
};

void TesteSobre::janela()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    frmSobre sobre;
    QCOMPARE(sobre.windowTitle(), QStringLiteral(" Informações sobre o Norvelta"));
    QCOMPARE(Controle<QLabel>(&sobre, "lblSystem")->text(), QStringLiteral("Norvelta (1.01)"));
    QCOMPARE(Controle<QPushButton>(&sobre, "cmdSuporte")->toolTip(),
             QStringLiteral(" Abrir email com solicitação de suporte "));
    QCOMPARE(Controle<QPushButton>(&sobre, "cmdOK")->toolTip(), QStringLiteral(" Fechar tela "));
    QCOMPARE(Controle<QLabel>(&sobre, "imgBandeira")->toolTip(),
             QStringLiteral("Fabricado no Brasil."));
    // The limits leave room for the longest expected input: a punctuated CNPJ such as
    // 11.222.333/0001-81 has 18 characters, and the stored form with its leading zero has 15.
    QCOMPARE(Controle<QLineEdit>(&sobre, "txtNome")->maxLength(), 100);
    QCOMPARE(Controle<QLineEdit>(&sobre, "txtCNPJ")->maxLength(), 20);
    // Shown first, because a window that was never visible would pass the last check without cmdOK
    // doing anything.
    sobre.show();
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdOK"), Qt::LeftButton);
    QVERIFY(!sobre.isVisible());
}

// The stored name must equal the placeholder exactly for the button to appear. The row with one
// trailing blank is therefore an ordinary name, although its displayed text is trimmed and looks
// just like the placeholder.
void TesteSobre::placeholderMostraAlterar_data()
{
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<bool>("visivel");
    QTest::newRow("placeholder") << QStringLiteral("Nome da sua Empresa") << true;
    QTest::newRow("outro nome") << QStringLiteral("Padaria Pão Quente") << false;
    QTest::newRow("placeholder com blanco") << QStringLiteral("Nome da sua Empresa ") << false;
}

void TesteSobre::placeholderMostraAlterar()
{
    QFETCH(QString, empresa);
    QFETCH(bool, visivel);
    InstalacaoTeste inst;
    gravarEmpresa(empresa, QVariant());
    InterfaceRoteirizada ui;
    frmSobre sobre;
    sobre.show();
    auto* alterar = Controle<QPushButton>(&sobre, "cmdAlterarDados");
    QCOMPARE(alterar->isVisible(), visivel);
    QCOMPARE(alterar->text(), QStringLiteral("Alterar Dados"));
    QVERIFY(Controle<QPlainTextEdit>(&sobre, "txtRegistro")->isVisible());
    QVERIFY(!Controle<QFrame>(&sobre, "picRegistro")->isVisible());
    QCOMPARE(Controle<QPlainTextEdit>(&sobre, "txtRegistro")->toPlainText(),
             textoRegistro(empresa.trimmed(), QString()));
    // Only the placeholder row offers the button, so only that row can go on to the edit frame.
    // There the frame replaces the text and the button, and the name box starts with the stored
    // name.
    if (visivel) {
        QTest::mouseClick(alterar, Qt::LeftButton);
        QVERIFY(Controle<QFrame>(&sobre, "picRegistro")->isVisible());
        QVERIFY(!Controle<QPlainTextEdit>(&sobre, "txtRegistro")->isVisible());
        QVERIFY(!alterar->isVisible());
        QCOMPARE(Controle<QLineEdit>(&sobre, "txtNome")->text(), empresa);
    }
}

// Each row follows one input to its stored and displayed form. A CNPJ of 14 characters gains a
// leading zero, one of 15 is kept, and a CPF of 11 stays as typed. The display groups 15
// characters as 3.3.3/4-2 and 11 as 3.3.3-2, so 11222333000181 is stored as 011222333000181 and
// shown as 011.222.333/0001-81.
void TesteSobre::salvar_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("armazenado");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("CNPJ de 14 digitos") << "11222333000181"
                                        << "011222333000181"
                                        << "011.222.333/0001-81";
    QTest::newRow("CNPJ ja com o zero") << "011222333000181"
                                        << "011222333000181"
                                        << "011.222.333/0001-81";
    QTest::newRow("CPF") << "11144477735"
                         << "11144477735"
                         << "111.444.777-35";
    // The alphanumeric CNPJ, typed in small letters: capitals, the leading zero, its form.
    QTest::newRow("CNPJ alfanumerico") << "12abc34501de35"
                                       << "012ABC34501DE35"
                                       << "012.ABC.345/01DE-35";
}

void TesteSobre::salvar()
{
    QFETCH(QString, digitado);
    QFETCH(QString, armazenado);
    QFETCH(QString, mostrado);
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    frmSobre sobre;
    sobre.show();
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdAlterarDados"), Qt::LeftButton);
    auto* nome = Controle<QLineEdit>(&sobre, "txtNome");
    // The blanks around the name must be gone in the table and in the displayed text alike.
    nome->setText(QStringLiteral("  Empresa Teste  "));
    Controle<QLineEdit>(&sobre, "txtCNPJ")->clear();
    // Typed key by key, as a user would, so that the small letters of the alphanumeric row pass
    // through the box's own input handling.
    QTest::keyClicks(Controle<QLineEdit>(&sobre, "txtCNPJ"), digitado);
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdSalvar"), Qt::LeftButton);
    // An empty message list shows that the input was accepted; otherwise a rejected document would
    // only surface below as a puzzling difference in the table.
    QVERIFY(ui.mensagens().isEmpty());
    const RecordSet config = configuracao();
    QCOMPARE(config.Campo(QStringLiteral("strEmpresa")).toString(),
             QStringLiteral("Empresa Teste"));
    QCOMPARE(config.Campo(QStringLiteral("strCNPJCPF")).toString(), armazenado);
    QVERIFY(!Controle<QFrame>(&sobre, "picRegistro")->isVisible());
    QVERIFY(Controle<QPlainTextEdit>(&sobre, "txtRegistro")->isVisible());
    QVERIFY(!Controle<QPushButton>(&sobre, "cmdAlterarDados")->isVisible());
    QCOMPARE(Controle<QPlainTextEdit>(&sobre, "txtRegistro")->toPlainText(),
             textoRegistro(QStringLiteral("Empresa Teste"), mostrado));

    // Opened again, the stored data shows the same way and no change is offered.
    frmSobre outra;
    outra.show();
    QVERIFY(!Controle<QPushButton>(&outra, "cmdAlterarDados")->isVisible());
    QCOMPARE(Controle<QPlainTextEdit>(&outra, "txtRegistro")->toPlainText(),
             textoRegistro(QStringLiteral("Empresa Teste"), mostrado));
}

// Each row has a single fault, so the message and the focused box can only come from that fault.
// The wrong CNPJ and CPF differ from the valid numbers used in salvar_data just in the last digit
// (181 to 182, 735 to 736), which a check of length alone would let through. The name of three
// blanks counts as empty.
void TesteSobre::mensagens_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    QTest::newRow("nome vazio") << "   "
                                << "11144477735"
                                << "Por favor, informe o Nome!"
                                << "txtNome";
    QTest::newRow("documento vazio") << "Empresa"
                                     << ""
                                     << "Por favor, informe o CNPJ ou CPF!"
                                     << "txtCNPJ";
    QTest::newRow("CNPJ errado") << "Empresa"
                                 << "11222333000182"
                                 << "CNPJ/CPF Inválido!"
                                 << "txtCNPJ";
    QTest::newRow("CPF errado") << "Empresa"
                                << "11144477736"
                                << "CNPJ/CPF Inválido!"
                                << "txtCNPJ";
    QTest::newRow("curto") << "Empresa"
                           << "123"
                           << "CNPJ/CPF Inválido!"
                           << "txtCNPJ";
}

void TesteSobre::mensagens()
{
    QFETCH(QString, nome);
    QFETCH(QString, documento);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    frmSobre sobre;
    sobre.show();
    // focusWidget() returns null while no window of the application is active, so the focus check
    // below depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&sobre));
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdAlterarDados"), Qt::LeftButton);
    Controle<QLineEdit>(&sobre, "txtNome")->setText(nome);
    Controle<QLineEdit>(&sobre, "txtCNPJ")->setText(documento);
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdSalvar"), Qt::LeftButton);
    // Comparing the whole list also proves that just one message appeared, without a second
    // complaint about the other box.
    QCOMPARE(ui.mensagens(), QStringList{mensagem});
    QCOMPARE(ui.eventos.first().icone, Icone::Aviso);
    QCOMPARE(QApplication::focusWidget(), Controle<QWidget>(&sobre, foco));
    // The edit frame stays open after a refusal, so the user can correct the entry in place.
    QVERIFY(Controle<QFrame>(&sobre, "picRegistro")->isVisible());
    // Nothing stored.
    QCOMPARE(configuracao().Campo(QStringLiteral("strEmpresa")).toString(),
             QStringLiteral("Nome da sua Empresa"));
    // The column must still be null, which is stricter than reading an empty string.
    QVERIFY(configuracao().Nulo(QStringLiteral("strCNPJCPF")));
}

void TesteSobre::caixaCnpjSoDigitosEMaiusculas()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    frmSobre sobre;
    sobre.show();
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdAlterarDados"), Qt::LeftButton);
    auto* caixa = Controle<QLineEdit>(&sobre, "txtCNPJ");
    caixa->setFocus();
    // The dot, slash, dash, blank and # are dropped and the letters become capitals, leaving
    // 12AB3.
    QTest::keyClicks(caixa, QStringLiteral("12.a/b-3 #"));
    QCOMPARE(caixa->text(), QStringLiteral("12AB3"));
    // Being a letter is not enough: ç lies outside A to Z, and the box stays unchanged.
    caixa->insert(QStringLiteral("ç"));
    QCOMPARE(caixa->text(), QStringLiteral("12AB3"));
    // Editing keys have to get past the filter as well, or a typing error could not be removed.
    QTest::keyClick(caixa, Qt::Key_Backspace);
    QCOMPARE(caixa->text(), QStringLiteral("12AB"));
    // Pasted text goes through the same rule.
    caixa->clear();
    caixa->insert(QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(caixa->text(), QStringLiteral("11222333000181"));
}

void TesteSobre::linkSuporte_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("CNPJ") << "011222333000181"
                          << "011.222.333/0001-81";
    QTest::newRow("CPF") << "11144477735"
                         << "111.444.777-35";
}

void TesteSobre::linkSuporte()
{
    QFETCH(QString, documento);
    QFETCH(QString, mostrado);
    InstalacaoTeste inst;
    gravarEmpresa(QStringLiteral("Empresa Teste"), documento);
    InterfaceRoteirizada ui;
    frmSobre sobre;
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdSuporte"), Qt::LeftButton);
    QCOMPARE(ui.eventos.size(), 1);
    QCOMPARE(ui.eventos.first().tipo, EventoInterface::Endereco);
    const QString link = ui.eventos.first().texto;
    QVERIFY(link.startsWith(QStringLiteral("mailto:suporte@norvelta.example?subject=")));
    QCOMPARE(QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("Suporte Norvelta (1.01)"));
    const QString linha(60, u'-');
    // The body is compared in full, with its CRLF line ends and the two rules of 60 dashes. Each
    // module entry ends in "; ", the last one included, hence the blank before the line break.
    QCOMPARE(corpo(link),
             QStringLiteral("Digite abaixo suas dúvidas e/ou sugestões:\r\n\r\n\r\n") + linha +
                 QStringLiteral("\r\nEmpresa: Empresa Teste (") + mostrado +
                 QStringLiteral(")\r\nMódulos Instalados: Painel (1.01); Clientes (1.01); "
                                "Seguranca (1.01); \r\n") +
                 linha);
    // Looks at the raw link, since the decoded body cannot tell whether the line breaks were
    // percent-encoded.
    QVERIFY(link.contains(QStringLiteral("%0D%0A")));
}

void TesteSobre::linkSuporteComTextoEspecial()
{
    InstalacaoTeste inst;
    // The name holds the characters that have a meaning in a URL. A raw & would start another
    // query item, a raw # would cut the body off as a fragment, and a bare % could be read as the
    // start of an escape.
    gravarEmpresa(QStringLiteral("A&B #1 100% Ltda?x=y"), QStringLiteral("11144477735"));
    // The version is stored as a whole number of hundredths: 120 has to appear as 1.20, with its
    // final zero.
    ExecutarComando(
        QStringLiteral("Update Modulos set numVersao = 120 where strModulo = 'Clientes'"),
        BancoSistema);
    InterfaceRoteirizada ui;
    frmSobre sobre;
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdSuporte"), Qt::LeftButton);
    const QString link = ui.eventos.first().texto;
    QUrlQuery consulta{QUrl(link)};
    // Exactly subject and body; a company name that leaked an unencoded & would add a third item.
    QCOMPARE(consulta.queryItems().size(), 2);
    const QString texto = corpo(link);
    QVERIFY(texto.contains(QStringLiteral("Empresa: A&B #1 100% Ltda?x=y (111.444.777-35)\r\n")));
    QVERIFY(texto.contains(QStringLiteral("Clientes (1.20); ")));
    QVERIFY(!link.contains(u'#'));
    QVERIFY(!link.contains(QStringLiteral("&B")));
}

void TesteSobre::internet()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    frmSobre sobre;
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdInternet"), Qt::LeftButton);
    QCOMPARE(ui.eventos.size(), 1);
    QCOMPARE(ui.eventos.first().texto, ConfigInstalacao(QStringLiteral("PaginaProduto")));
}

void TesteSobre::semProgramaParaAbrir_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("navegador") << "cmdInternet"
                               << "Não foi possível abrir o navegador de internet!\r\n"
                                  "Por favor, acesse o endereço:\r\n\r\n"
                                  "https://www.norvelta.example/norvelta";
    QTest::newRow("email") << "cmdSuporte"
                           << "Não foi possível abrir o programa de email!\r\n"
                              "Por favor, escreva para o suporte no endereço:\r\n\r\n"
                              "suporte@norvelta.example";
}

void TesteSobre::semProgramaParaAbrir()
{
    // No browser or mail program: the user is told where to go instead of nothing.
    QFETCH(QString, botao);
    QFETCH(QString, mensagem);
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    // The failed attempt is still recorded, so two events are expected in this order: the address,
    // then the warning. The warning carries the full destination, which lets the user reach it by
    // hand.
    ui.enderecoAbreComSucesso = false;
    frmSobre sobre;
    QTest::mouseClick(Controle<QPushButton>(&sobre, botao), Qt::LeftButton);
    QCOMPARE(ui.eventos.size(), 2);
    QCOMPARE(ui.eventos[0].tipo, EventoInterface::Endereco);
    QCOMPARE(ui.eventos[1].tipo, EventoInterface::Mensagem);
    QCOMPARE(ui.eventos[1].icone, Icone::Aviso);
    QCOMPARE(ui.eventos[1].texto, mensagem);
}

void TesteSobre::alterarDadosFocoNoNome()
{
    InstalacaoTeste inst;
    InterfaceRoteirizada ui;
    frmSobre sobre;
    sobre.show();
    QVERIFY(Ativar(&sobre));
    auto* alterar = Controle<QPushButton>(&sobre, "cmdAlterarDados");
    // The button is pressed from the keyboard while it holds the focus, and it disappears as a
    // result. Qt then moves the focus on by itself, possibly to another button, so the window has
    // to put it in txtNome for the next key to be harmless.
    alterar->setFocus();
    QTest::keyClick(alterar, Qt::Key_Space);
    QVERIFY(Controle<QFrame>(&sobre, "picRegistro")->isVisible());
    QCOMPARE(QApplication::focusWidget(), Controle<QLineEdit>(&sobre, "txtNome"));
    // A space now types into the name instead of opening a mail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(ui.eventos.isEmpty());
}

void TesteSobre::nomeLongoInteiro()
{
    InstalacaoTeste inst;
    QString nome;
    // Makes a name of exactly 100 characters, the limit of txtNome. Palavra0 to Palavra9 with
    // their blanks give 90, and "Palavra10 " completes 100. Replacing the last blank by Z keeps
    // the length when the name is trimmed and marks its end.
    for (int i = 0; nome.size() < 100; ++i)
        nome += QStringLiteral("Palavra%1 ").arg(i);
    nome = nome.left(99) + QStringLiteral("Z");
    gravarEmpresa(nome, QStringLiteral("011222333000181"));
    InterfaceRoteirizada ui;
    frmSobre sobre;
    sobre.show();
    // The scroll bar ranges depend on the real size of the text box, so they are read only once
    // the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&sobre));
    auto* registro = Controle<QPlainTextEdit>(&sobre, "txtRegistro");
    // Lines wrapped by the widget add no line breaks to toPlainText(), so the long name still
    // compares as one line.
    QCOMPARE(registro->toPlainText(), textoRegistro(nome, QStringLiteral("011.222.333/0001-81")));
    // Nothing runs past the right edge, and every line fits without scrolling.
    QCOMPARE(registro->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(registro->verticalScrollBar()->maximum(), 0);
}

// The first two rows differ only in isNull(): QString() removes the key, whereas QString("") is
// empty but not null and writes an empty value. A value of blanks alone counts as not defined too.
void TesteSobre::emailSuporteAusente_data()
{
    QTest::addColumn<QString>("valor"); // null: the key is absent
    QTest::newRow("ausente") << QString();
    QTest::newRow("vazio") << QString("");
    QTest::newRow("em branco") << QString("   ");
}

void TesteSobre::emailSuporteAusente()
{
    // An empty mailto would open a message to nobody: the setting is named instead.
    QFETCH(QString, valor);
    InstalacaoTeste inst;
    {
        // The inner scope matters: QSettings writes its pending changes when destroyed, so the
        // file is complete before the window is built and the button clicked.
        QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
        if (valor.isNull())
            ini.remove("Instalacao/EmailSuporte");
        else
            ini.setValue("Instalacao/EmailSuporte", valor);
    }
    InterfaceRoteirizada ui;
    frmSobre sobre;
    QTest::mouseClick(Controle<QPushButton>(&sobre, "cmdSuporte"), Qt::LeftButton);
    // A single event, and a message at that, proves that no address was opened before the error.
    QCOMPARE(ui.eventos.size(), 1);
    QCOMPARE(ui.eventos.first().tipo, EventoInterface::Mensagem);
    QCOMPARE(ui.eventos.first().icone, Icone::Erro);
    QCOMPARE(ui.eventos.first().texto, "A configuração \"EmailSuporte\" não está definida em:\r\n" +
                                           inst.programa() + "/norvelta.ini");
}

void TesteSobre::legendasAlinhadas()
{
    // "Nome:" stands under the end of "CNPJ/CPF:", and both values start in one column.
    InstalacaoTeste inst;
    gravarEmpresa(QStringLiteral("Empresa Teste"), QStringLiteral("11144477735"));
    InterfaceRoteirizada ui;
    frmSobre sobre;
    auto* registro = Controle<QPlainTextEdit>(&sobre, "txtRegistro");
    // With a fixed-pitch font, equal character counts mean equal widths; in a proportional font,
    // the blanks before "Nome:" would not line the captions up.
    QVERIFY(QFontInfo(registro->font()).fixedPitch());
    const QStringList linhas = registro->toPlainText().split(u'\n');
    QCOMPARE(linhas.size(), 4);
    const QFontMetrics medidas(registro->font());
    // Measures from the left edge to the first character of the value, past the colon and one
    // blank. In both lines the colon is at index 9, so each measured part has 11 characters.
    const auto ateValor = [&](const QString& linha) {
        return medidas.horizontalAdvance(linha.left(linha.indexOf(u':') + 2));
    };
    QCOMPARE(ateValor(linhas[1]), ateValor(linhas[3]));
    QVERIFY(linhas[1].startsWith(QStringLiteral("     Nome: Empresa Teste")));
    QVERIFY(linhas[3].startsWith(QStringLiteral(" CNPJ/CPF: 111.444.777-35")));
}

QTEST_MAIN(TesteSobre)
#include "test_frmSobre.moc"
