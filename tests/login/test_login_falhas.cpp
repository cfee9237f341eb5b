// The login and the database dialog when config.nv cannot be read for a reason another
// directory cannot mend: a wrong SenhaBanco, or another workstation holding the file.

#include "SuporteJanelas.h"
#include "TravaTeste.h"

#include "frmDataBase.h"
#include "frmLogin.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace
{
void definir(const InstalacaoTeste& inst, const QString& chave, const QVariant& valor)
{
    QSettings ini(inst.programa() + "/norvelta.ini", QSettings::IniFormat);
    ini.setValue("Instalacao/" + chave, valor);
    ini.sync();
}
} // namespace

class TesteLoginFalhas : public QObject
{
    Q_OBJECT
private slots:
    void senhaBancoErradaDizOMotivo();
    void senhaBancoErradaNoDialogo();
    void bancoOcupadoNaEntrada();
    void bancoOcupadoAoEntrar();
};

void TesteLoginFalhas::senhaBancoErradaDizOMotivo()
{
    InstalacaoEmUso inst;
    definir(inst, "SenhaBanco", "outra-senha-qualquer");
    InterfaceRoteirizada ui;
    VigiaDialogos vigia; // a dialog that must not be there cannot hang the test
    frmLogin janela(SessaoPrograma());
    try {
        janela.Carregar(QString());
        QFAIL("a senha errada passou calada");
    } catch (const ErroConfiguracao& e) {
        QVERIFY2(e.mensagem().contains("\"SenhaBanco\""), qPrintable(e.mensagem()));
        QVERIFY2(e.mensagem().contains(inst.programa() + "/norvelta.ini"),
                 qPrintable(e.mensagem()));
    }
    QVERIFY(ui.mensagens().isEmpty()); // not "Base de Dados do Norvelta não encontrado!"
    QVERIFY(!vigia.ViuDialogo());
    QVERIFY(ui.programas().isEmpty());
}

void TesteLoginFalhas::senhaBancoErradaNoDialogo()
{
    InstalacaoEmUso inst;
    definir(inst, "SenhaBanco", "outra-senha-qualquer");
    InterfaceRoteirizada ui;
    frmDataBase dialogo(SessaoPrograma());
    dialogo.txtBanco()->setText(inst.banco());
    dialogo.cmdConexao_Click();
    QCOMPARE(ui.mensagens().size(), 1);
    const QString texto = ui.mensagens().first();
    QVERIFY2(texto.startsWith("Falha na Conexão!\r\n"), qPrintable(texto));
    QVERIFY2(texto.contains("\"SenhaBanco\""), qPrintable(texto));
    QVERIFY(!texto.contains("Impossível conectar"));
    QCOMPARE(dialogo.result(), int(QDialog::Rejected));
}

void TesteLoginFalhas::bancoOcupadoNaEntrada()
{
    // Busy is not "not found": the user is asked to try again, and no directory dialog.
    InstalacaoEmUso inst;
    definir(inst, "EsperaBancoSegundos", 1);
    InterfaceRoteirizada ui;
    VigiaDialogos vigia; // a dialog that must not be there cannot hang the test
    TravaExterna trava(CaminhoBanco(BancoSistema), TravaExterna::Exclusiva, SenhaBanco());
    QVERIFY(trava.Ativa());
    ui.respostas << true << false; // try again once, then give up
    frmLogin janela(SessaoPrograma());
    QVERIFY(!janela.Carregar(QString()));
    QCOMPARE(ui.eventos.size(), 2);
    for (const EventoInterface& e : ui.eventos) {
        QCOMPARE(e.tipo, EventoInterface::Pergunta);
        QCOMPARE(e.texto, TextoBancoOcupado + "\r\n\r\nTentar novamente agora?");
    }
    QVERIFY(!vigia.ViuDialogo());
    QCOMPARE(ui.ocupado, 0);

    // Once the other workstation lets go, the start goes on.
    trava.Soltar();
    ui.limpar();
    frmLogin outra(SessaoPrograma());
    QVERIFY(!outra.Carregar(QString())); // mono-user without password: the panel starts
    QVERIFY(outra.PainelIniciado());
}

void TesteLoginFalhas::bancoOcupadoAoEntrar()
{
    InstalacaoEmUso inst;
    definir(inst, "EsperaBancoSegundos", 1);
    ExecutarComando("Update Usuarios set strSenha = ? where intID = 1", BancoSistema,
                    {SenhaArmazenada("Segredo1")});
    InterfaceRoteirizada ui;
    frmLogin janela(SessaoPrograma());
    QVERIFY(janela.Carregar(QString()));
    janela.show();
    QTest::keyClicks(janela.txtSenha(), "Segredo1");
    {
        TravaExterna trava(CaminhoBanco(BancoSistema), TravaExterna::Exclusiva, SenhaBanco());
        QVERIFY(trava.Ativa());
        QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    }
    QCOMPARE(ui.mensagens(), QStringList{TextoBancoOcupado});
    QCOMPARE(ui.eventos.first().icone, Icone::Erro);
    QCOMPARE(janela.txtSenha()->text(), QString("Segredo1"));
    QVERIFY(ui.programas().isEmpty());
    QVERIFY(janela.isVisible());

    ui.limpar();
    QTest::mouseClick(janela.cmdEntrar(), Qt::LeftButton);
    QVERIFY(ui.mensagens().isEmpty());
    QVERIFY(janela.PainelIniciado());
}

QTEST_MAIN(TesteLoginFalhas)
#include "test_login_falhas.moc"
