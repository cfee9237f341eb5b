// The registry while another workstation holds dbClientes: a bounded wait under the
// busy pointer with the window still painted, then a Portuguese message, with what was
// typed kept and nothing half-saved.

#include "GradeNorvelta.h"
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteJanelas.h"
#include "TravaTeste.h"

#include "Sessao.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "mfrmCliPrincipal.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <libpq-fe.h>
#include <optional>
#include <thread>

namespace
{
// Records the paints of a widget that come while the busy pointer is on, once the call
// has been waiting for a while (the paints of its start do not count).
class VigiaPintura : public QObject
{
public:
    VigiaPintura(QWidget* alvo, const InterfaceRoteirizada& ui) : m_ui(ui)
    {
        // The filter sees the events of this one widget; paints of its child widgets do not pass
        // through here.
        alvo->installEventFilter(this);
    }
    std::atomic<int> pinturasOcupado{0};
    // Started by the test just before the click. Until then isValid() is false and no paint is
    // counted.
    QElapsedTimer relogio;

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        // All three conditions must hold: a paint, the busy pointer on, and 300 ms gone. A paint
        // at 50 ms is ignored, while one that follows a request made at about 400 ms counts.
        if (evento->type() == QEvent::Paint && m_ui.ocupado > 0 && relogio.isValid() &&
            relogio.elapsed() >= 300)
            ++pinturasOcupado;
        // False passes the event on, so the widget still paints itself as usual.
        return false;
    }

private:
    // Only a reference: the scripted interface must outlive the watcher. It does, as cleanup
    // releases it after the test body has ended.
    const InterfaceRoteirizada& m_ui;
};
// Another workstation holding the customers: the file's lock in directory mode, a table
// lock of another session on the server.
class OutraEstacao
{
public:
    explicit OutraEstacao(TravaExterna::Modo modo)
    {
        if (!MotorServidor()) {
            m_arquivo.emplace(CaminhoBanco(BancoClientes), modo);
            return;
        }
        const ServidorBanco s = ServidorEmUso();
        m_sessao = PQconnectdb((s.conexao + " password=" + s.senha).toUtf8().constData());
        // ACCESS EXCLUSIVE shuts out even plain reads, while EXCLUSIVE lets others read but not
        // write. The transaction is left open on purpose, since the lock lasts only as long as it
        // does.
        PGresult* r =
            PQexec(m_sessao, modo == TravaExterna::Exclusiva
                                 ? "BEGIN; LOCK TABLE clientes.Clientes IN ACCESS "
                                   "EXCLUSIVE MODE"
                                 : "BEGIN; LOCK TABLE clientes.Clientes IN EXCLUSIVE MODE");
        // PQexec returns the result of the last command in the string, so this reflects LOCK TABLE
        // and not BEGIN. After a failed connection the result is null, which libpq reports as an
        // error status, and m_ativa stays false.
        m_ativa = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    // Frees the lock also when a failed check leaves the test early, so cleanup does not meet a
    // table that is still held.
    ~OutraEstacao() { Soltar(); }
    bool Ativa() const { return m_arquivo ? m_arquivo->Ativa() : m_ativa; }
    void Soltar()
    {
        if (m_arquivo)
            m_arquivo->Soltar();
        // Closing the session rolls its open transaction back and so drops the table lock. The
        // pointer is then cleared, because the destructor calls this again after a test has
        // already let go.
        if (m_sessao)
            PQfinish(m_sessao);
        m_sessao = nullptr;
    }

private:
    std::optional<TravaExterna> m_arquivo;
    PGconn* m_sessao = nullptr;
    bool m_ativa = false;
};
} // namespace

// Each test prepares its window first, then takes the lock as another workstation, and then
// clicks. The click returns only once the bounded wait is over, so the messages recorded by the
// scripted interface can be compared right after it, with no further waiting.
class TesteBancoOcupado : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void gravarComBancoOcupado();
    void pesquisarComBancoOcupado();
    void janelaPintadaDuranteEspera();

private:
    frmCliConsultas* abrirConsulta();
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
    std::unique_ptr<mfrmCliPrincipal> m_principal;
    // Becomes null if the window deletes itself, so the delete in cleanup never touches a window
    // that is already gone.
    QPointer<frmClientes> m_cadastro;
};

void TesteBancoOcupado::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    QSettings ini(m_inst->programa() + "/norvelta.ini", QSettings::IniFormat);
    // A limit of one second keeps each blocked click short. sync() writes the value to the file,
    // where any other reader of the settings can find it.
    ini.setValue("Instalacao/EsperaBancoSegundos", 1);
    ini.sync();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    SessaoPrograma().direitos = {true, true, true};
    // Stored before any lock is taken. It is the one row that the counts start from and the one
    // that the search for "Pada" finds.
    InserirClienteTeste(ClienteTeste("Padaria Central").codigo("P1"));
}

void TesteBancoOcupado::cleanup()
{
    delete m_cadastro;
    m_principal.reset();
    m_iu.reset();
    m_inst.reset();
}

frmCliConsultas* TesteBancoOcupado::abrirConsulta()
{
    m_principal = std::make_unique<mfrmCliPrincipal>(SessaoPrograma());
    m_principal->show();
    m_principal->consultas_Click();
    auto* c = m_principal->Filha<frmCliConsultas>();
    // QVERIFY expands to a plain return, which a function with a result cannot contain, so the
    // failure is recorded directly.
    if (!c)
        QTest::qFail("janela de consultas não abriu", __FILE__, __LINE__);
    return c;
}

void TesteBancoOcupado::gravarComBancoOcupado()
{
    // This test opens the record window on its own, without a main window to own it, which is why
    // cleanup deletes it separately.
    m_cadastro = new frmClientes;
    frmClientes* w = m_cadastro;
    w->AbrirJanela(0, 0);
    Ativar(w);
    Controle<QComboBox>(w, "cmbTipo")->setCurrentIndex(1);
    Controle<QLineEdit>(w, "txtNome")->setText("Nova Loja");
    Controle<QLineEdit>(w, "txtEndereco")->setText("Av. Brasil, 5");
    Controle<QLineEdit>(w, "txtCidade")->setText("Campinas");
    auto* estado = Controle<QComboBox>(w, "cmbEstado");
    estado->setCurrentIndex(estado->findText("SP"));

    // A write lock is enough to stop a save. It is taken after the fields are filled, so only the
    // save has to wait.
    OutraEstacao trava(TravaExterna::Escrita);
    QVERIFY(trava.Ativa());
    Controle<QPushButton>(w, "cmdSalvar")->click();
    QCOMPARE(m_iu->mensagens(),
             QStringList{"Não foi possível gravar o cadastro!\r\n" + TextoBancoOcupado});
    QCOMPARE(m_iu->eventos[0].icone, Icone::Erro);
    // Zero means that every switch to the busy pointer was undone, also on the path that failed.
    QCOMPARE(m_iu->ocupado, 0);
    QVERIFY(w->isVisible());
    QCOMPARE(Controle<QLineEdit>(w, "txtNome")->text(), QString("Nova Loja"));
    QCOMPARE(Controle<QLineEdit>(w, "txtCidade")->text(), QString("Campinas"));
    trava.Soltar();
    // Still only "Padaria Central": the refused save left no row behind. The lock is released
    // first so that the count itself does not have to wait.
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 1);

    // Trying again once the other workstation is done saves what was typed.
    m_iu->limpar();
    Controle<QPushButton>(w, "cmdSalvar")->click();
    QCOMPARE(m_iu->mensagens(), QStringList{"Cliente Cadastrado com Sucesso!"});
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 2);
}

void TesteBancoOcupado::pesquisarComBancoOcupado()
{
    frmCliConsultas* w = abrirConsulta();
    Controle<QLineEdit>(w, "txtNome")->setText("Pada");
    // A search only reads, so the lock must be the one that keeps readers out as well.
    OutraEstacao trava(TravaExterna::Exclusiva);
    QVERIFY(trava.Ativa());
    Controle<QPushButton>(w, "cmdPesquisar")->click();
    QCOMPARE(m_iu->mensagens(),
             QStringList{"Não foi possível realizar a pesquisa!\r\n" + TextoBancoOcupado});
    QCOMPARE(m_iu->ocupado, 0);
    QCOMPARE(Controle<QLineEdit>(w, "txtNome")->text(), QString("Pada"));
    trava.Soltar();
    m_iu->limpar();
    // The filter has not been touched since the failure, so this also shows that the kept text
    // still works as a search.
    Controle<QPushButton>(w, "cmdPesquisar")->click();
    QVERIFY(m_iu->mensagens().isEmpty());
    QCOMPARE(w->Grade()->model()->rowCount(), 1);
}

void TesteBancoOcupado::janelaPintadaDuranteEspera()
{
    // A repaint asked for while the search waits is done at once, under the busy
    // pointer: the window is not frozen.
    QSettings ini(m_inst->programa() + "/norvelta.ini", QSettings::IniFormat);
    // Replaces the one second set by init, before the window opens, so the repaint asked for at
    // about 400 ms falls well inside the wait.
    ini.setValue("Instalacao/EsperaBancoSegundos", 2);
    ini.sync();
    frmCliConsultas* w = abrirConsulta();
    QVERIFY(QTest::qWaitForWindowExposed(m_principal.get()));
    VigiaPintura vigia(w, *m_iu);
    OutraEstacao trava(TravaExterna::Exclusiva);
    QVERIFY(trava.Ativa());
    // The click keeps this thread occupied, so the request has to come from another one. That
    // thread never touches the widget itself: the queued call runs update() on the widget's own
    // thread.
    std::thread outro([w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        QMetaObject::invokeMethod(
            w, [w] { w->update(); }, Qt::QueuedConnection);
    });
    vigia.relogio.start();
    Controle<QPushButton>(w, "cmdPesquisar")->click();
    // A std::thread destroyed without being joined ends the program, so no check that could return
    // early may stand between its creation and this line.
    outro.join();
    QVERIFY(vigia.pinturasOcupado > 0);
    // The lock is held throughout, so the search still has to end in its one message after the
    // repaint.
    QCOMPARE(m_iu->mensagens().size(), 1);
}

QTEST_MAIN(TesteBancoOcupado)
#include "test_banco_ocupado.moc"
