// The database-location dialog.

#include "ArvoreAcessivel.h"
#include "SuporteJanelas.h"

#include "frmDataBase.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace
{
// testar() matches the dialog's message against these strings exactly and also uses this one to
// pick the expected icon, so a change of wording in the dialog has to be made here too.
const QString MsgVazio = QStringLiteral("Por favor, informe o diretório da Base de Dados!");
const QString MsgFalha =
    QStringLiteral("Falha na Conexão!\r\nImpossível conectar com a Base de Dados!");

// Reads the stored value anew on each call, so the tests see what was really saved and not the
// copy held in SessaoPrograma().diretorioBanco. A missing key gives an empty string, which is what
// "" means in the expected column of testar_data().
QString settingBanco()
{
    return ConfigUsuario()->value(QStringLiteral("Config/DataBase")).toString();
}
} // namespace

// SessaoPrograma() is shared by the tests, while each test builds its own installation. The tests
// that click the button therefore call LerDiretorioBanco() before creating the dialog, so the
// session follows the current installation's setting.
class TesteFrmDataBase : public QObject
{
    Q_OBJECT
private slots:
    void abertura();
    void testar_data();
    void testar();
    void sucessoGravaAntesDeFechar();
    void caminhoGuardadoCompleto_data();
    void caminhoGuardadoCompleto();
    void falhaDevolveFocoEEnterConfirma();
    void mnemonico();
};

void TesteFrmDataBase::mnemonico()
{
    InstalacaoTeste inst;
    frmDataBase dlg(SessaoPrograma());
    dlg.show();
    QVERIFY(Ativar(&dlg));
    // The whole list is compared, so a second label with a mnemonic fails the test just as a
    // missing one does.
    QCOMPARE(MnemonicosDosRotulos(&dlg), QStringList{"lblBanco: D"});
    NENHUM(ProblemasMnemonicos(&dlg));
    NENHUM(ControlesSemNome(&dlg));
}

void TesteFrmDataBase::abertura()
{
    InstalacaoTeste inst;
    SessaoPrograma().LerDiretorioBanco(); // no setting: the program's own directory
    frmDataBase sem(SessaoPrograma());
    QCOMPARE(sem.windowTitle(), QStringLiteral(" Alteração de Banco de Dados do Norvelta"));
    // The session now holds the program's own directory, yet the box must stay empty: that
    // fallback is not shown as if the user had chosen it.
    QCOMPARE(Controle<QLineEdit>(&sem, "txtBanco")->text(), QString());
    QCOMPARE(Controle<QLineEdit>(&sem, "txtBanco")->maxLength(), 100);
    QCOMPARE(Controle<QPushButton>(&sem, "cmdConexao")->text(),
             QStringLiteral("Testar e Aplicar Nova Conexão"));

    // Neither dialog is shown in this test, so the box has to be filled while the dialog is being
    // constructed, from the value the session has at that moment.
    SessaoPrograma().diretorioBanco = inst.banco();
    frmDataBase com(SessaoPrograma());
    QCOMPARE(Controle<QLineEdit>(&com, "txtBanco")->text(), inst.banco());
}

void TesteFrmDataBase::testar_data()
{
    // texto: what is typed ("<banco>" and "<programa>" stand for the directories);
    // esperado: the stored setting afterwards ("" = none), mensagem: "" for success.
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("vazio") << "" << MsgVazio << "";
    QTest::newRow("so brancos") << "   " << MsgVazio << "";
    QTest::newRow("diretorio certo") << "<banco>"
                                     << ""
                                     << "<banco>";
    QTest::newRow("com brancos") << "  <banco>  "
                                 << ""
                                 << "<banco>";
    // The keyword is trimmed before it is recognised, and what gets stored is the program
    // directory's path, not the word itself. The next row shows that case matters: "Local" is
    // tried as an ordinary path and fails.
    QTest::newRow("local") << "  local "
                           << ""
                           << "<programa>";
    QTest::newRow("Local e um nome") << "Local" << MsgFalha << "";
    QTest::newRow("sem config.nv") << "<vazio>" << MsgFalha << "";
}

void TesteFrmDataBase::testar()
{
    QFETCH(QString, texto);
    QFETCH(QString, mensagem);
    QFETCH(QString, esperado);
    InstalacaoTeste inst;
    // "local" must find a system database in the program directory.
    CriarDiretorioBanco(inst.programa());
    // The directory exists but is empty, so the "<vazio>" row fails because of what the directory
    // lacks and not because the path is missing.
    QDir().mkpath(inst.raiz() + "/vazio");
    // Takes its argument by value because replace() edits the string in place. Blanks around a
    // placeholder survive, so "  <banco>  " becomes the path with two blanks on each side.
    auto trocar = [&](QString s) {
        return s.replace("<banco>", inst.banco())
            .replace("<programa>", inst.programa())
            .replace("<vazio>", inst.raiz() + "/vazio");
    };
    SessaoPrograma().LerDiretorioBanco();
    InterfaceRoteirizada ui;
    frmDataBase dlg(SessaoPrograma());
    dlg.show();
    Controle<QLineEdit>(&dlg, "txtBanco")->setText(trocar(texto));
    Controle<QPushButton>(&dlg, "cmdConexao")->click();
    // An empty message column marks a row that must succeed: no message at all and an accepted
    // dialog. Otherwise exactly one message is expected, and the dialog stays open with the text
    // as typed, blanks included.
    if (mensagem.isEmpty()) {
        QVERIFY(ui.eventos.isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(ui.mensagens(), QStringList{mensagem});
        QCOMPARE(ui.eventos.first().icone, mensagem == MsgVazio ? Icone::Aviso : Icone::Erro);
        QVERIFY(dlg.isVisible());
        QCOMPARE(Controle<QLineEdit>(&dlg, "txtBanco")->text(), trocar(texto));
        QCOMPARE(SessaoPrograma().diretorioBanco,
                 DiretorioPrograma()); // reloaded from the (absent) setting
    }
    // Checked for both outcomes. After a failure the expected value is "", which trocar() leaves
    // alone, so nothing may have been written.
    QCOMPARE(settingBanco(), trocar(esperado));
}

void TesteFrmDataBase::sucessoGravaAntesDeFechar()
{
    InstalacaoEmUso inst;
    SessaoPrograma().LerDiretorioBanco();
    InterfaceRoteirizada ui;
    // A failed test keeps the old setting and reloads SessaoPrograma().diretorioBanco from it.
    {
        frmDataBase dlg(SessaoPrograma());
        dlg.show();
        Controle<QLineEdit>(&dlg, "txtBanco")->setText(inst.raiz() + "/nao-existe");
        Controle<QPushButton>(&dlg, "cmdConexao")->click();
        QCOMPARE(settingBanco(), inst.banco());
        QCOMPARE(SessaoPrograma().diretorioBanco, inst.banco());
    }
    const QString outro = inst.raiz() + "/outro";
    CriarDiretorioBanco(outro);
    frmDataBase dlg(SessaoPrograma());
    QString noFechamento;
    // Reads the setting at the moment the dialog finishes. If the dialog closed first and saved
    // afterwards, noFechamento would hold the old path, although a check made after the click
    // would still pass.
    connect(&dlg, &QDialog::finished, this, [&] { noFechamento = settingBanco(); });
    dlg.show();
    Controle<QLineEdit>(&dlg, "txtBanco")->setText(outro);
    Controle<QPushButton>(&dlg, "cmdConexao")->click();
    QCOMPARE(noFechamento, outro);
    QCOMPARE(SessaoPrograma().diretorioBanco, outro);
    QVERIFY(!dlg.isVisible());
}

void TesteFrmDataBase::caminhoGuardadoCompleto_data()
{
    // Typed relative to the working directory (the installation's root).
    QTest::addColumn<QString>("texto");
    QTest::newRow("relativo com barra final") << "db/nova/";
    QTest::newRow("relativo com ponto") << "./db/./nova";
    // The ".." cancels "outro" and the doubled slash goes, so the stored path must be the root
    // followed by "/db/nova".
    QTest::newRow("com volta") << "db/outro/../nova//";
    QTest::newRow("completo com barra final") << "<raiz>/db/nova/";
}

void TesteFrmDataBase::caminhoGuardadoCompleto()
{
    QFETCH(QString, texto);
    InstalacaoTeste inst;
    const QString nova = QDir::cleanPath(inst.raiz() + "/db/nova");
    CriarDiretorioBanco(nova);
    // The "db/outro/../nova//" row passes through this directory, so it has to exist for the path
    // to resolve on disk.
    QDir().mkpath(inst.raiz() + "/db/outro");
    // The working directory belongs to the whole process. It is put back before the final checks,
    // because a failing QCOMPARE returns at once and would leave the later tests running in this
    // installation's root.
    const QString antes = QDir::currentPath();
    QVERIFY(QDir::setCurrent(inst.raiz()));
    SessaoPrograma().LerDiretorioBanco();
    InterfaceRoteirizada ui;
    frmDataBase dlg(SessaoPrograma());
    dlg.show();
    Controle<QLineEdit>(&dlg, "txtBanco")->setText(texto.replace("<raiz>", inst.raiz()));
    Controle<QPushButton>(&dlg, "cmdConexao")->click();
    QDir::setCurrent(antes);
    QVERIFY(ui.eventos.isEmpty());
    QCOMPARE(settingBanco(), nova);
    QCOMPARE(SessaoPrograma().diretorioBanco, nova);
}

void TesteFrmDataBase::falhaDevolveFocoEEnterConfirma()
{
    InstalacaoTeste inst;
    SessaoPrograma().LerDiretorioBanco();
    InterfaceRoteirizada ui;
    frmDataBase dlg(SessaoPrograma());
    dlg.show();
    // A widget holds the keyboard focus only in an active window, so the focusWidget() check below
    // depends on this.
    QVERIFY(Ativar(&dlg));
    auto* caixa = Controle<QLineEdit>(&dlg, "txtBanco");
    auto* botao = Controle<QPushButton>(&dlg, "cmdConexao");
    // A click on the button takes the focus; the failure brings it back to the box.
    caixa->setText(inst.raiz() + "/nada");
    botao->setFocus();
    QTest::mouseClick(botao, Qt::LeftButton);
    QCOMPARE(ui.mensagens(), QStringList{MsgFalha});
    QCOMPARE(QApplication::focusWidget(), caixa);
    // Enter in the box tests and applies, as the button does.
    ui.limpar();
    // The trailing slash shows that the Enter key leads to the same path cleaning as the button:
    // the stored value must come out without it.
    caixa->setText(inst.banco() + "/");
    QTest::keyClick(caixa, Qt::Key_Return);
    QVERIFY(ui.eventos.isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(settingBanco(), inst.banco());
}

// Generates main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is declared in a .cpp file.
QTEST_MAIN(TesteFrmDataBase)
#include "test_frmDataBase.moc"
