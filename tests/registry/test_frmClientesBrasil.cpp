// The record window's Brazilian data: the state registration check and its display
// form, the address from the CEP and the company's data from the CNPJ, against a local
// HTTP server in its good and bad moods.
#include "RegistrosTeste.h"
#include "ServidorHttpTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultaCnpj.h"
#include "frmClientes.h"
#include "modConfig.h"
#include "modConsultaServico.h"
#include "modConsultasCadastro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>

namespace
{

// The reply served for CEP 01001000. The tests look for its street in txtEndereco, its district in
// txtBairro, its city in txtCidade and its state in cmbEstado, so a change here has to be carried
// into their expected texts.
const QByteArray RespostaSe =
    R"({"cep":"01001-000","logradouro":"Praça da Sé","complemento":"lado ímpar",)"
    R"("bairro":"Sé","localidade":"São Paulo","uf":"SP","ibge":"3550308"})";

// The reply served for CNPJ 11222333000181. The telephone comes as ten bare digits, and the window
// test expects it back in that same form. The city has no accents here, unlike the CEP reply, so
// it shows which service filled the field.
const QByteArray RespostaCnpj =
    R"({"cnpj":"11222333000181","razao_social":"PADARIA CENTRAL LTDA",)"
    R"("descricao_tipo_de_logradouro":"RUA","logradouro":"DAS FLORES","numero":"12",)"
    R"("complemento":"LOJA 2","bairro":"CENTRO","cep":"01001000","municipio":"SAO PAULO",)"
    R"("uf":"SP","ddd_telefone_1":"1133334444","email":"contato@padaria.example"})";

} // namespace

// Drives a real record window with key events. Each run starts from init() with a new
// installation, a scripted interface (m_iu) that records message boxes and gives the queued
// answers, and a local server (m_http) that records the paths asked for. Tests that need a service
// write its address with definirServico() before abrir() creates the window, then type into the
// fields and wait until Consultas() reports that the query has ended.
class TesteFrmClientesBrasil : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void inscricaoEstadual_data();
    void inscricaoEstadual();
    void trocaDeEstadoConfere();
    void cepDesligado();
    void cep_data();
    void cep();
    void cepUsaCache();
    void cepNaoSobrescreveSemPerguntar();
    void cepCanceladoAoDigitar();
    void cnpjBotao();
    void cnpjJanelaCampoACampo();

private:
    frmClientes* abrir();
    void definirServico(const char* chave, const QString& modelo);
    void digitarCep(frmClientes* w, const QString& cep);
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
    std::unique_ptr<ServidorHttpTeste> m_http;
    // Becomes null by itself when the window is destroyed, so both a test and cleanup() may delete
    // it without a double delete.
    QPointer<frmClientes> m_janela;
};

void TesteFrmClientesBrasil::initTestCase()
{
    // Redirects the standard paths to Qt's test locations for the whole process. Without it init()
    // would remove the user's own lookup cache.
    QStandardPaths::setTestModeEnabled(true);
}

// Qt Test calls this before each test function and again before each data row, so rows share
// neither server nor database.
void TesteFrmClientesBrasil::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    m_http = std::make_unique<ServidorHttpTeste>();
    SessaoPrograma().direitos = {true, true, true};
    // Several tests ask for the same CEP, 01001000. An answer left on disk by one of them would
    // fill the address in rows that expect empty fields, and no request would reach the server.
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
         QStringLiteral("/consultas"))
        .removeRecursively();
}

void TesteFrmClientesBrasil::cleanup()
{
    // The window goes first, while the server and the scripted interface it may still be using
    // exist. In a test that opened none the pointer is null and the delete does nothing.
    delete m_janela;
    m_http.reset();
    m_iu.reset();
    m_inst.reset();
}

// Opens the window for a new record. The returned pointer is the one m_janela holds, so callers
// must not keep it after deleting m_janela.
frmClientes* TesteFrmClientesBrasil::abrir()
{
    m_janela = new frmClientes;
    m_janela->AbrirJanela(0, 0);
    // Being unable to activate the window gives only a warning here; the tests that need the focus
    // wait for it themselves.
    if (!Ativar(m_janela))
        qWarning("janela não ficou ativa");
    return m_janela;
}

// The template holds {cep} or {cnpj} where the number goes. A service whose key was not written
// counts as switched off, as cepDesligado() shows.
void TesteFrmClientesBrasil::definirServico(const char* chave, const QString& modelo)
{
    QSettings ini(CaminhoConfigInstalacao(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Instalacao/") + QLatin1String(chave), modelo);
    ini.sync();
}

// Types through key events because QLineEdit::setText() does not emit textEdited and would not
// stand for a user's typing.
void TesteFrmClientesBrasil::digitarCep(frmClientes* w, const QString& cep)
{
    auto* caixa = Controle<QLineEdit>(w, "txtCEP");
    caixa->setFocus();
    QTRY_VERIFY(caixa->hasFocus());
    QTest::keyClicks(caixa, cep);
}

// An empty mensagem means that no message may appear. The column exibido is what the field shows
// once the focus has left it, which may differ from what was typed.
void TesteFrmClientesBrasil::inscricaoEstadual_data()
{
    QTest::addColumn<bool>("juridica");
    QTest::addColumn<QString>("uf");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("exibido");
    QTest::newRow("SP valida") << true << "SP"
                               << "110042490114"
                               << ""
                               << "110.042.490.114";
    // Differs from the row above in the last digit alone. A number that fails the check is left as
    // typed, without the points.
    QTest::newRow("SP invalida") << true << "SP"
                                 << "110042490115"
                                 << "Inscrição Estadual Inválida para SP!"
                                 << "110042490115";
    // Thirteen digits become sixteen characters, one more than the field's limit of 15, so the
    // display form must not be cut by that limit.
    QTest::newRow("MG valida maior que o campo") << true << "MG"
                                                 << "0623079040081"
                                                 << ""
                                                 << "062.307.904/0081";
    QTest::newRow("isento") << true << "RJ"
                            << "ISENTO"
                            << ""
                            << "ISENTO";
    // For a person the same field holds an RG: the state's rule is not applied although SP is
    // chosen, and no points are put in.
    QTest::newRow("RG de pessoa") << false << "SP"
                                  << "123456789"
                                  << ""
                                  << "123456789";
}

void TesteFrmClientesBrasil::inscricaoEstadual()
{
    QFETCH(bool, juridica);
    QFETCH(QString, uf);
    QFETCH(QString, digitado);
    QFETCH(QString, mensagem);
    QFETCH(QString, exibido);
    frmClientes* w = abrir();
    Controle<QRadioButton>(w, juridica ? "optJuridica" : "optFisica")->click();
    auto* estado = Controle<QComboBox>(w, "cmbEstado");
    estado->setCurrentIndex(estado->findText(uf));
    auto* ie = Controle<QLineEdit>(w, "txtIe");
    ie->setFocus();
    QTRY_VERIFY(ie->hasFocus());
    QTest::keyClicks(ie, digitado);
    // Return runs the check and moves on to txtDocs. The messages are compared right after it
    // without waiting, so the check has to be done by the time the key event returns.
    QTest::keyClick(ie, Qt::Key_Return);

    QCOMPARE(m_iu->mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    QTRY_COMPARE(QApplication::focusWidget(), Controle<QLineEdit>(w, "txtDocs"));
    QCOMPARE(ie->text(), exibido);
    // Stored as typed; editing brings back the typed text.
    QCOMPARE(w->Consultas()->ValorIe(), digitado);
    ie->setFocus();
    QTRY_VERIFY(ie->hasFocus());
    QCOMPARE(ie->text(), digitado);
    // The limit must be back at 15 for editing, even after the MG row has shown sixteen
    // characters.
    QCOMPARE(ie->maxLength(), 15);
}

void TesteFrmClientesBrasil::trocaDeEstadoConfere()
{
    frmClientes* w = abrir();
    auto* estado = Controle<QComboBox>(w, "cmbEstado");
    estado->setCurrentIndex(estado->findText("SP"));
    // Sets the value from code, without typing or focus, and the field must show the display form
    // at once.
    w->Consultas()->DefinirIe("110042490114");
    QCOMPARE(Controle<QLineEdit>(w, "txtIe")->text(), QString("110.042.490.114"));
    const int rj = estado->findText("RJ");
    estado->setCurrentIndex(rj);
    // Qt emits activated for a user's choice and not for setCurrentIndex(), so the signal is sent
    // by hand to stand for picking the state from the list.
    emit estado->activated(rj);
    QCOMPARE(m_iu->mensagens(), QStringList{"Inscrição Estadual Inválida para RJ!"});
    // The number was valid for SP but is not for RJ, so the points are taken away again and the
    // bare digits remain.
    QCOMPARE(Controle<QLineEdit>(w, "txtIe")->text(), QString("110042490114"));
}

void TesteFrmClientesBrasil::cepDesligado()
{
    frmClientes* w = abrir();
    digitarCep(w, "01001000");
    QVERIFY(!w->Consultas()->ConsultandoCep());
    // Gives a request that should not exist 50 ms to reach the server before the list of paths is
    // checked.
    QTest::qWait(50);
    QCOMPARE(m_http->caminhosPedidos.size(), 0);
    QCOMPARE(Controle<QLineEdit>(w, "txtEndereco")->text(), QString());
    auto* botao = Controle<QPushButton>(w, "cmdConsultarCnpj");
    QVERIFY(!botao->isEnabled());
    // With no service configured the button stays disabled and its tooltip has to give the reason.
    QVERIFY(botao->toolTip().contains("desligada"));
}

// Each row is one way the server may answer the same CEP. Empty expected texts mean that the
// lookup must leave the field alone; the mode travels as an int and is cast back in cep().
void TesteFrmClientesBrasil::cep_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("modo");
    // In the last row the control characters after "Rua" end up as one space and the text is cut
    // to 100 characters: 4 for "Rua " and 96 of the 150 letters. The city is trimmed and its
    // apostrophe becomes a typographic one, while the unknown state selects nothing.
    QTest::addColumn<QString>("endereco");
    QTest::addColumn<QString>("cidade");
    QTest::addColumn<QString>("uf");
    using M = ServidorHttpTeste::Modo;
    QTest::newRow("certo") << RespostaSe << 200 << int(M::Normal) << "Praça da Sé"
                           << "São Paulo"
                           << "SP";
    // The same address under English field names, in another service's layout; the outcome must
    // equal that of the first row.
    QTest::newRow("formato BrasilAPI")
        << QByteArray(R"({"cep":"01001000","state":"SP","city":"São Paulo",)"
                      R"("neighborhood":"Sé","street":"Praça da Sé","service":"x"})")
        << 200 << int(M::Normal) << "Praça da Sé"
        << "São Paulo"
        << "SP";
    QTest::newRow("lento") << RespostaSe << 200 << int(M::Lento) << ""
                           << ""
                           << "";
    QTest::newRow("sem resposta") << RespostaSe << 200 << int(M::Desligar) << ""
                                  << ""
                                  << "";
    QTest::newRow("404") << QByteArray("nada") << 404 << int(M::Normal) << ""
                         << ""
                         << "";
    // A status of 200 with a well-formed object is still a failure when the object says so.
    QTest::newRow("erro true") << QByteArray(R"({"erro": true})") << 200 << int(M::Normal) << ""
                               << ""
                               << "";
    QTest::newRow("json quebrado")
        << QByteArray(R"({"logradouro":"Rua)") << 200 << int(M::Normal) << ""
        << ""
        << "";
    // This is valid JSON, so the parser accepts it; the lookup has to notice that the top level is
    // not an object.
    QTest::newRow("lista em vez de objeto")
        << QByteArray(R"([1,2,3])") << 200 << int(M::Normal) << ""
        << ""
        << "";
    // The padding alone is LimiteRespostaBytes long, so the whole body exceeds the limit. The JSON
    // is complete and names a street and a city, which shows that the size is what turns it away.
    QTest::newRow("enorme") << QByteArray(R"({"logradouro":"Rua A","localidade":"X","p":")") +
                                   QByteArray(LimiteRespostaBytes, 'x') + QByteArray("\"}")
                            << 200 << int(M::Normal) << ""
                            << ""
                            << "";
    QTest::newRow("sem fim") << QByteArray() << 200 << int(M::Infinito) << ""
                             << ""
                             << "";
    // Hostile values: control characters, longer than the field, an unknown state.
    QTest::newRow("hostil") << QByteArray(R"({"logradouro":"Rua\u0007\n)") + QByteArray(150, 'A') +
                                   R"(","localidade":"  Cidade'  ","uf":"S'; drop"})"
                            << 200 << int(M::Normal) << QString("Rua " + QString(96, 'A'))
                            << QString::fromUtf8("Cidade’") << "";
}

void TesteFrmClientesBrasil::cep()
{
    QFETCH(QByteArray, corpo);
    QFETCH(int, status);
    QFETCH(int, modo);
    QFETCH(QString, endereco);
    QFETCH(QString, cidade);
    QFETCH(QString, uf);
    m_http->intervaloLentoMs = 400;
    m_http->servir("01001000/json", corpo, status, ServidorHttpTeste::Modo(modo));
    definirServico("ServicoCep", m_http->endereco() + "{cep}/json");
    frmClientes* w = abrir();
    digitarCep(w, "01001-000");
    // The lookup starts with the last digit typed, without Return or a change of focus. The CEP is
    // typed with its hyphen, yet the path checked below holds the eight digits alone.
    QVERIFY(w->Consultas()->ConsultandoCep());
    // The slow and endless replies must also end within these 5 seconds, so the window has to give
    // up by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!w->Consultas()->ConsultandoCep(), 5000);

    // Only the CEP is sent (the network layer may retry a connection that was cut).
    QVERIFY(!m_http->caminhosPedidos.isEmpty());
    for (const QString& caminho : m_http->caminhosPedidos)
        QCOMPARE(caminho, QString("/norvelta/01001000/json"));
    QCOMPARE(Controle<QLineEdit>(w, "txtEndereco")->text(), endereco);
    QCOMPARE(Controle<QLineEdit>(w, "txtCidade")->text(), cidade);
    QCOMPARE(Controle<QComboBox>(w, "cmbEstado")->currentText(), uf);
    QVERIFY(m_iu->eventos.isEmpty()); // never a message box
    // The busy count goes up when a lookup starts and must be back at zero however it ended,
    // including the failed rows.
    QCOMPARE(m_iu->ocupado, 0);
    // Success and failure both leave a note, which takes the place of the message box.
    QVERIFY(!w->Consultas()->UltimaNota().isEmpty());
}

void TesteFrmClientesBrasil::cepUsaCache()
{
    m_http->servir("01001000/json", RespostaSe);
    definirServico("ServicoCep", m_http->endereco() + "{cep}/json");
    frmClientes* w = abrir();
    digitarCep(w, "01001000");
    QTRY_VERIFY_WITH_TIMEOUT(!w->Consultas()->ConsultandoCep(), 5000);
    QCOMPARE(Controle<QLineEdit>(w, "txtBairro")->text(), QString("Sé"));

    const QFileInfo guardado(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                             "/consultas/cep/01001000.json");
    // The comparison below masks out the User flags because Qt may report them for the account
    // running the test in addition to the Owner flags. Group and other bits stay in, so granting
    // either one fails the test.
    QVERIFY(guardado.isFile());
    // 0600: the owner reads and writes, nobody else anything.
    QCOMPARE(guardado.permissions() &
                 ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The server is gone: the second lookup is answered from the cache.
    m_http.reset();
    // A new window has no memory of the first lookup, so with the server destroyed the answer can
    // come only from the file on disk.
    delete m_janela;
    w = abrir();
    digitarCep(w, "01001000");
    QTRY_VERIFY_WITH_TIMEOUT(!w->Consultas()->ConsultandoCep(), 5000);
    QCOMPARE(Controle<QLineEdit>(w, "txtEndereco")->text(), QString("Praça da Sé"));
    QCOMPARE(Controle<QComboBox>(w, "cmbEstado")->currentText(), QString("SP"));
}

void TesteFrmClientesBrasil::cepNaoSobrescreveSemPerguntar()
{
    m_http->servir("01001000/json", RespostaSe);
    definirServico("ServicoCep", m_http->endereco() + "{cep}/json");
    frmClientes* w = abrir();
    Controle<QLineEdit>(w, "txtEndereco")->setText("Rua Minha, 5");
    // Answers the coming question with No.
    m_iu->respostas.enqueue(false);
    digitarCep(w, "01001000");
    QTRY_VERIFY_WITH_TIMEOUT(!w->Consultas()->ConsultandoCep(), 5000);
    QCOMPARE(m_iu->eventos.size(), 1);
    // The question must show the address that was found, so that the user can compare it with the
    // typed one.
    QVERIFY(m_iu->eventos.first().texto.contains("Praça da Sé"));
    QCOMPARE(Controle<QLineEdit>(w, "txtEndereco")->text(), QString("Rua Minha, 5"));
    QCOMPARE(Controle<QLineEdit>(w, "txtBairro")->text(), QString("Sé")); // was empty

    // The same CEP again: no second question.
    auto* caixa = Controle<QLineEdit>(w, "txtCEP");
    // Emptying the box and typing the CEP again starts a fresh lookup. The event count has to stay
    // at 1, so the window remembers that this CEP was already refused.
    caixa->clear();
    QTest::keyClicks(caixa, "01001000");
    QTRY_VERIFY_WITH_TIMEOUT(!w->Consultas()->ConsultandoCep(), 5000);
    QCOMPARE(m_iu->eventos.size(), 1);

    // A Yes replaces what differs.
    delete m_janela;
    // A second window is needed because the first one no longer asks about this CEP.
    w = abrir();
    Controle<QLineEdit>(w, "txtEndereco")->setText("Rua Minha, 5");
    m_iu->respostas.enqueue(true);
    digitarCep(w, "01001000");
    QTRY_VERIFY_WITH_TIMEOUT(!w->Consultas()->ConsultandoCep(), 5000);
    QCOMPARE(Controle<QLineEdit>(w, "txtEndereco")->text(), QString("Praça da Sé"));
}

void TesteFrmClientesBrasil::cepCanceladoAoDigitar()
{
    // The slow reply keeps the lookup open long enough to move to another field and type there.
    m_http->intervaloLentoMs = 300;
    m_http->servir("01001000/json", RespostaSe, 200, ServidorHttpTeste::Modo::Lento);
    definirServico("ServicoCep", m_http->endereco() + "{cep}/json");
    frmClientes* w = abrir();
    digitarCep(w, "01001000");
    QVERIFY(w->Consultas()->ConsultandoCep());
    QCOMPARE(m_iu->ocupado, 1);
    auto* telefones = Controle<QLineEdit>(w, "txtTelefones");
    telefones->setFocus();
    QTRY_VERIFY(telefones->hasFocus());
    // A key typed in another field cancels the lookup at once: both the state and the busy count
    // are checked without waiting.
    QTest::keyClicks(telefones, "1");
    QVERIFY(!w->Consultas()->ConsultandoCep());
    QCOMPARE(m_iu->ocupado, 0);
    // Leaves time for a late reply to arrive; the address must still be empty afterwards.
    QTest::qWait(300);
    QCOMPARE(Controle<QLineEdit>(w, "txtEndereco")->text(), QString());
    // The key that cancelled the lookup must also reach its field.
    QCOMPARE(telefones->text(), QString("1"));
}

void TesteFrmClientesBrasil::cnpjBotao()
{
    // No reply is prepared on the server, because this test never presses the button; a configured
    // address is enough for it to be enabled.
    definirServico("ServicoCnpj", m_http->endereco() + "cnpj/{cnpj}");
    frmClientes* w = abrir();
    auto* botao = Controle<QPushButton>(w, "cmdConsultarCnpj");
    auto* cnpj = Controle<QLineEdit>(w, "txtCnpj");
    QCOMPARE(botao->text(), QString("Consultar CNPJ"));
    QVERIFY(!botao->isEnabled());
    cnpj->setFocus();
    QTRY_VERIFY(cnpj->hasFocus());
    QTest::keyClicks(cnpj, "11222333000182");
    QVERIFY(!botao->isEnabled()); // wrong check digit
    cnpj->clear();
    QTest::keyClicks(cnpj, "11222333000181");
    QVERIFY(botao->isEnabled());
    // Right after the CNPJ in the tab order, then the registration as before.
    QCOMPARE(cnpj->nextInFocusChain(), botao);
    QTest::keyClick(cnpj, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), botao);
    QTest::keyClick(botao, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), Controle<QLineEdit>(w, "txtIe"));
    // A person has a CPF instead of a CNPJ, so the button must go back to disabled.
    Controle<QRadioButton>(w, "optFisica")->click();
    QVERIFY(!botao->isEnabled());
}

// Fills an empty name and a conflicting address from one CNPJ reply: the name is ticked beforehand
// and applied, whereas the address already typed is left unticked and survives.
void TesteFrmClientesBrasil::cnpjJanelaCampoACampo()
{
    m_http->servir("cnpj/11222333000181", RespostaCnpj);
    definirServico("ServicoCnpj", m_http->endereco() + "cnpj/{cnpj}");
    frmClientes* w = abrir();
    Controle<QLineEdit>(w, "txtEndereco")->setText("Rua Velha, 1");
    auto* cnpj = Controle<QLineEdit>(w, "txtCnpj");
    cnpj->setFocus();
    QTRY_VERIFY(cnpj->hasFocus());
    QTest::keyClicks(cnpj, "11222333000181");

    bool visto = false;
    // Both start at the opposite of the expected value, so the checks below fail if the boxes were
    // never read.
    bool nomeMarcado = false, enderecoMarcado = true;
    // Looks for the visible consultation window among the top-level widgets and tries again every
    // 10 ms. It is a std::function so that the lambda can call itself, and the timers reach it by
    // reference.
    std::function<void(int)> procurar = [&](int tentativas) {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* j = qobject_cast<frmCliConsultaCnpj*>(t); j && j->isVisible()) {
                visto = true;
                nomeMarcado = Controle<QCheckBox>(j, "chkNome")->isChecked();
                enderecoMarcado = Controle<QCheckBox>(j, "chkEndereco")->isChecked();
                // The ticks are read before this click, because applying may close the window.
                Controle<QPushButton>(j, "cmdAplicar")->click();
                return;
            }
        if (tentativas > 0)
            QTimer::singleShot(10, [&procurar, tentativas] { procurar(tentativas - 1); });
    };
    // Armed before the button is clicked, so the window is found even if click() does not return
    // until it closes. 500 retries of 10 ms come to about 5 seconds.
    QTimer::singleShot(10, [&procurar] { procurar(500); });
    Controle<QPushButton>(w, "cmdConsultarCnpj")->click();
    QTRY_VERIFY_WITH_TIMEOUT(visto, 5000);
    QTRY_VERIFY(!w->Consultas()->ConsultandoCnpj());
    QVERIFY(nomeMarcado);
    QVERIFY(!enderecoMarcado);
    QCOMPARE(Controle<QLineEdit>(w, "txtNome")->text(), QString("PADARIA CENTRAL LTDA"));
    QCOMPARE(Controle<QLineEdit>(w, "txtEndereco")->text(), QString("Rua Velha, 1"));
    QCOMPARE(Controle<QLineEdit>(w, "txtCidade")->text(), QString("SAO PAULO"));
    QCOMPARE(Controle<QComboBox>(w, "cmbEstado")->currentText(), QString("SP"));
    QCOMPARE(Controle<QLineEdit>(w, "txtTelefones")->text(), QString("1133334444"));
    QCOMPARE(Controle<QLineEdit>(w, "txtEmail")->text(), QString("contato@padaria.example"));
    // Comparing the whole list also proves that a single request was made, carrying the number and
    // nothing else.
    QCOMPARE(m_http->caminhosPedidos, QStringList{"/norvelta/cnpj/11222333000181"});
    QVERIFY(m_iu->eventos.isEmpty());
}

// Creates the QApplication that windows and key events need. The .moc file is included after it
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TesteFrmClientesBrasil)
#include "test_frmClientesBrasil.moc"
