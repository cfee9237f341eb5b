// How the registry's windows talk: what the record window announces, how the query window
// follows it through the main window, and sessions that stay apart.
#include "GradeNorvelta.h"
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "mfrmCliPrincipal.h"
#include "modDados.h"
#include "modSistema.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Follows a change made in the record window to whoever listens. The first case counts the
// window's own signals for each outcome of saving or deleting. The second lets the main window
// connect record and query windows, and checks that the grid changes without being loaded again.
// The last runs two sessions side by side and checks that rights and company do not leak between
// them. init() stores one customer, Ana, whose identifier in m_ana the cases use.
class TesteSessaoRegistro : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void avisosDaJanela_data();
    void avisosDaJanela();
    void consultaAbertaDepoisDoCadastro();
    void sessoesSeparadas();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
    int m_ana = 0;
};

void TesteSessaoRegistro::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    // Full rights are given before each case because the session is shared by the process and
    // sessoesSeparadas() replaces them with read-only ones.
    SessaoPrograma().direitos = {true, true, true};
    m_ana = InserirClienteTeste(ClienteTeste("Ana Souza").telefones("1111"));
}

void TesteSessaoRegistro::cleanup()
{
    m_iu.reset();
    m_inst.reset();
}

void TesteSessaoRegistro::avisosDaJanela_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<int>("gravados");
    QTest::addColumn<int>("excluidos");
    QTest::newRow("alteração") << "alterar" << 1 << 0;
    QTest::newRow("exclusão") << "excluir" << 0 << 1;
    // Nothing was written: a query window must keep what it shows.
    QTest::newRow("excluído por outro") << "sumiu" << 0 << 0;
    QTest::newRow("exclusão não confirmada") << "naoExcluir" << 0 << 0;
    // A new record is not in any grid yet.
    QTest::newRow("inclusão") << "incluir" << 0 << 0;
}

void TesteSessaoRegistro::avisosDaJanela()
{
    QFETCH(QString, acao);
    QFETCH(int, gravados);
    QFETCH(int, excluidos);
    // A record window of its own, outside any main window: the signals are its own.
    QPointer<frmClientes> w = new frmClientes;
    QSignalSpy gravado(w.data(), &frmClientes::clienteGravado);
    QSignalSpy excluido(w.data(), &frmClientes::clienteExcluido);
    // The first argument chooses the mode: 0 starts a new record and 1 opens the one whose
    // identifier follows.
    w->AbrirJanela(acao == QLatin1String("incluir") ? 0 : 1, m_ana);
    if (acao == QLatin1String("incluir")) {
        Controle<QComboBox>(w, "cmbTipo")->setCurrentIndex(0);
        Controle<QLineEdit>(w, "txtNome")->setText("Nova");
        Controle<QLineEdit>(w, "txtEndereco")->setText("Rua 1");
        Controle<QLineEdit>(w, "txtCidade")->setText("Recife");
        Controle<QComboBox>(w, "cmbEstado")->setCurrentIndex(0);
        Controle<QPushButton>(w, "cmdSalvar")->click();
        QCOMPARE(m_iu->mensagens().last(), QString("Cliente Cadastrado com Sucesso!"));
    } else if (acao == QLatin1String("alterar") || acao == QLatin1String("sumiu")) {
        if (acao == QLatin1String("sumiu"))
            ExecutarComando("delete from Clientes", BancoClientes);
        // For "sumiu" the row was deleted after the window had loaded it, so saving finds nothing
        // to write and no signal may go out. The spaces around the name are there to be trimmed,
        // as the check on the signal's data expects.
        Controle<QLineEdit>(w, "txtNome")->setText(" Ana Lima ");
        Controle<QPushButton>(w, "cmdSalvar")->click();
    } else {
        // The answer has to be queued before the click, since the confirmation is asked while the
        // click is being handled. Only "excluir" answers yes; "naoExcluir" queues false.
        m_iu->respostas.enqueue(acao == QLatin1String("excluir"));
        Controle<QPushButton>(w, "cmdExcluir")->click();
    }
    QCOMPARE(gravado.size(), gravados);
    QCOMPARE(excluido.size(), excluidos);
    if (gravados) {
        QCOMPARE(gravado.first().at(0).toInt(), m_ana);
        // The values as written, trimmed, for the grid to show without reading again.
        QCOMPARE(gravado.first().at(1).value<DadosCliente>().nome, QString("Ana Lima"));
    }
    if (excluidos)
        QCOMPARE(excluido.first().at(0).toInt(), m_ana);
    // If the window has already deleted itself, the QPointer is null and this does nothing.
    delete w;
}

void TesteSessaoRegistro::consultaAbertaDepoisDoCadastro()
{
    const int bruno = InserirClienteTeste(ClienteTeste("Bruno").telefones("2222"));
    mfrmCliPrincipal principal(SessaoPrograma());
    principal.show();
    // The record windows are open before the query window exists.
    QPointer<frmClientes> alterar = AbrirCadastroCliente(&principal, 1, m_ana);
    principal.consultas_Click();
    auto* consulta = principal.Filha<frmCliConsultas>();
    QVERIFY(consulta);
    consulta->CarregarGrade(true);
    // Rows are found by identifier and not assumed from the insertion order. A row not found would
    // make the checks below meaningless, hence the test for zero or more.
    const int linhaAna = consulta->LinhaDoCliente(m_ana);
    const int linhaBruno = consulta->LinhaDoCliente(bruno);
    QVERIFY(linhaAna >= 0 && linhaBruno >= 0);

    Controle<QLineEdit>(alterar, "txtTelefones")->setText("9999");
    Controle<QPushButton>(alterar, "cmdSalvar")->click();
    // Column 4 holds the telephones. The grid is not loaded again after saving, so the new value
    // can only have come through the signal.
    QCOMPARE(consulta->Grade()->model()->index(linhaAna, 4).data().toString(), QString("9999"));

    QPointer<frmClientes> excluir = AbrirCadastroCliente(&principal, 1, bruno);
    m_iu->respostas.enqueue(true);
    Controle<QPushButton>(excluir, "cmdExcluir")->click();
    // The deleted record's row is hidden, not removed, so row numbers taken earlier still point to
    // the same customers.
    QVERIFY(consulta->Grade()->isRowHidden(linhaBruno));
    QCOMPARE(consulta->IdsVisiveis(), QList<int>{m_ana});

    // A query window closed and opened again listens as the first did.
    principal.areaMdi()->closeAllSubWindows();
    // Closing may delete the window only when events are processed, so the test waits until the
    // main window no longer finds it; otherwise the next click could return the old one.
    QTRY_VERIFY(!principal.Filha<frmCliConsultas>());
    principal.consultas_Click();
    consulta = principal.Filha<frmCliConsultas>();
    QVERIFY(consulta);
    consulta->CarregarGrade(true);
    QPointer<frmClientes> outra = AbrirCadastroCliente(&principal, 1, m_ana);
    Controle<QLineEdit>(outra, "txtTelefones")->setText("7777");
    Controle<QPushButton>(outra, "cmdSalvar")->click();
    // The row is looked up again, because the reopened window filled a new grid and linhaAna
    // belonged to the earlier one.
    QCOMPARE(
        consulta->Grade()->model()->index(consulta->LinhaDoCliente(m_ana), 4).data().toString(),
        QString("7777"));
}

void TesteSessaoRegistro::sessoesSeparadas()
{
    // The registry starts for a user who may only read; another session in the same
    // process (the one a second window would be handed) keeps its own rights and company.
    InserirUsuarioTeste(UsuarioTeste("Beatriz").id(2));
    InserirDireitoTeste(2, "Clientes", false, true, false);
    // Emptied so that the read right checked after Iniciar() must have been loaded for user 2, and
    // is not left over from init().
    SessaoPrograma().direitos = {};
    m_inst->usarBase();
    Sessao outra;
    outra.idUsuario = 1;
    outra.nomeEmpresa = QStringLiteral("Outra Empresa");
    outra.direitos = {true, true, true};

    mfrmCliPrincipal principal(SessaoPrograma());
    CredenciarUsuario(2, Programa::Clientes);
    QVERIFY(principal.Iniciar({MontarArgumento(2, Programa::Clientes)}));
    QCOMPARE(SessaoPrograma().idUsuario, 2);
    QVERIFY(!SessaoPrograma().direitos.alterar && SessaoPrograma().direitos.ler);
    QCOMPARE(outra.idUsuario, 1);
    QCOMPARE(outra.nomeEmpresa, QString("Outra Empresa"));
    QVERIFY(outra.direitos.alterar);

    frmCliConsultas lendo(SessaoPrograma());
    frmCliConsultas alterando(outra);
    QSignalSpy pedidosLendo(&lendo, &frmCliConsultas::edicaoPedida);
    QSignalSpy pedidosAlterando(&alterando, &frmCliConsultas::edicaoPedida);
    // The grid's tooltip is present only for the session that may change records, so it tells the
    // two windows apart before any click.
    QVERIFY(lendo.Grade()->toolTip().isEmpty());
    QVERIFY(!alterando.Grade()->toolTip().isEmpty());
    for (frmCliConsultas* c : {&lendo, &alterando}) {
        c->show();
        c->CarregarGrade(true);
        GradeRegistros* g = c->Grade();
        // Ana is the only customer, so row 0 is hers and the request from the window with rights
        // must carry m_ana. The same clicks in the read-only window must ask for nothing.
        const QRect celula = g->visualRect(g->model()->index(0, 3));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celula.center());
    }
    QCOMPARE(pedidosLendo.size(), 0);
    QCOMPARE(pedidosAlterando.size(), 1);
    QCOMPARE(pedidosAlterando.first().at(0).toInt(), m_ana);
    // Leaves an empty credential behind, so the one set up for user 2 does not remain after this
    // case.
    DefinirCredencial(QString());
}

QTEST_MAIN(TesteSessaoRegistro)
#include "test_sessao_registro.moc"
