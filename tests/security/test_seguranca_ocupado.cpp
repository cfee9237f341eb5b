// The security module while another workstation holds config.nv: a bounded wait, then
// a Portuguese message, with what was typed kept and nothing half-saved.

#include "RegistrosTeste.h"
#include "SuporteJanelas.h"
#include "TravaTeste.h"

#include "frmSegAcessos.h"
#include "frmSegUsuario.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>
#include <memory>

// Each test holds the write lock on the system database while it clicks cmdSalvar, then lets go
// and reads the tables to see that the refused save changed nothing.
class TesteSegurancaOcupado : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each test slot, so both tests start from a new
    // installation and an empty event list.
    void init();
    void cleanup();
    void usuarioComBancoOcupado();
    void direitosComBancoOcupado();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
};

void TesteSegurancaOcupado::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    // The wait is set to 1 second before any window exists, and sync() puts it on disk at once.
    QSettings ini(m_inst->programa() + "/norvelta.ini", QSettings::IniFormat);
    ini.setValue("Instalacao/EsperaBancoSegundos", 1);
    ini.sync();
    m_ui = std::make_unique<InterfaceRoteirizada>();
}

void TesteSegurancaOcupado::cleanup()
{
    // The reverse order of init: the real interface handler is back before the temporary directory
    // goes.
    m_ui.reset();
    m_inst.reset();
}

void TesteSegurancaOcupado::usuarioComBancoOcupado()
{
    frmSegUsuario janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QTest::mouseClick(Controle<QPushButton>(&janela, "cmdNovo"), Qt::LeftButton);
    Controle<QLineEdit>(&janela, "txtNome")->setText("Rita");
    Controle<QLineEdit>(&janela, "txtSenha")->setText("abc123");
    // Counted before the lock and compared twice: the same after the refused save, one more after
    // the retry.
    const int antes = ContarLinhas("Usuarios", BancoSistema);

    TravaExterna trava(CaminhoBanco(BancoSistema), TravaExterna::Escrita, SenhaBanco());
    // Without the lock the click would simply save, and the checks below would prove nothing.
    QVERIFY(trava.Ativa());
    QTest::mouseClick(Controle<QPushButton>(&janela, "cmdSalvar"), Qt::LeftButton);
    QCOMPARE(m_ui->mensagens(), QStringList{TextoBancoOcupado});
    QCOMPARE(m_ui->eventos[0].icone, Icone::Erro);
    QCOMPARE(m_ui->ocupado, 0);
    QCOMPARE(Controle<QLineEdit>(&janela, "txtNome")->text(), QString("Rita"));
    QCOMPARE(Controle<QLineEdit>(&janela, "txtSenha")->text(), QString("abc123"));
    // Still the caption for a new user, so the second click inserts the row.
    QCOMPARE(Controle<QPushButton>(&janela, "cmdSalvar")->text(), QString("Incluir"));
    trava.Soltar();
    QCOMPARE(ContarLinhas("Usuarios", BancoSistema), antes);

    // Empties the event list, so the check after the second click sees only what that click
    // showed.
    m_ui->limpar();
    QTest::mouseClick(Controle<QPushButton>(&janela, "cmdSalvar"), Qt::LeftButton);
    QVERIFY(m_ui->mensagens().isEmpty());
    QCOMPARE(ContarLinhas("Usuarios", BancoSistema), antes + 1);
}

void TesteSegurancaOcupado::direitosComBancoOcupado()
{
    const int id = InserirUsuarioTeste(QStringLiteral("Gabi"));
    // The starting right is blnNovo 1 and blnLer 0, the pair that must come back unchanged at the
    // end.
    InserirDireitoTeste(id, QStringLiteral("Clientes"), true, false, false);
    frmSegAcessos janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto* lista = Controle<QComboBox>(&janela, "cmbUsuario");
    const int i = lista->findData(id);
    QVERIFY(i >= 0);
    lista->setCurrentIndex(i);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the test sends it.
    emit lista->activated(i);
    auto* grade = Controle<QTableWidget>(&janela, "grdAcessos");
    grade->item(0, 3)->setText("S");

    TravaExterna trava(CaminhoBanco(BancoSistema), TravaExterna::Escrita, SenhaBanco());
    QVERIFY(trava.Ativa());
    QTest::mouseClick(Controle<QPushButton>(&janela, "cmdSalvar"), Qt::LeftButton);
    QCOMPARE(m_ui->mensagens(), QStringList{TextoBancoOcupado});
    // The marks stay for another try; the old rights stay whole.
    QCOMPARE(lista->currentIndex(), i);
    QCOMPARE(grade->item(0, 3)->text(), QString("S"));
    trava.Soltar();
    // Read after the lock is released. No row here would mean that the old right was deleted
    // without its replacement being stored.
    const RecordSet rs = AbrirRegistros(
        "Select blnNovo, blnLer from Acessos where intIDUsuario = ?", BancoSistema, {id});
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.Campo("blnNovo").toInt(), 1);
    QCOMPARE(rs.Campo("blnLer").toInt(), 0);
}

QTEST_MAIN(TesteSegurancaOcupado)
#include "test_seguranca_ocupado.moc"
