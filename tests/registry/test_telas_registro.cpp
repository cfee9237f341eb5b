// Every child window of the registry, maximised in the real main window at its fixed
// size, keeps every visible control inside the main window's client area.
#include "ArvoreAcessivel.h"
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "frmCliImportar.h"
#include "frmClientes.h"
#include "mfrmCliPrincipal.h"
#include "modLancamento.h"
#include "relatorios/frmCliEtiquetas.h"
#include "relatorios/frmCliListagem.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QtTest>

// Opens the real main window once per menu entry, brings up the child window behind that entry and
// measures its controls against the viewport of the MDI area. init and cleanup give each data row
// its own installation and scripted interface. Controls out of bounds are gathered in a list
// instead of stopping at the first, so one failure names them all with position and size.
class TesteTelasRegistro : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlesNaAreaCliente_data();
    void controlesNaAreaCliente();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
};

void TesteTelasRegistro::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_inst->usarBase();
    m_iu = std::make_unique<InterfaceRoteirizada>();
}

void TesteTelasRegistro::cleanup()
{
    // The windows are closed first, while the installation they were opened on still exists; the
    // two members then go in the reverse order of init.
    FecharJanelas();
    DefinirCredencial(QString());
    m_iu.reset();
    m_inst.reset();
}

void TesteTelasRegistro::controlesNaAreaCliente_data()
{
    QTest::addColumn<QString>("menu");
    QTest::newRow("registro novo") << "novos";
    QTest::newRow("alteração") << "alteracao";
    QTest::newRow("consultas") << "consultas";
    QTest::newRow("etiquetas") << "etiquetas";
    QTest::newRow("listagem") << "listagem";
    QTest::newRow("importar") << "importar";
}

void TesteTelasRegistro::controlesNaAreaCliente()
{
    QFETCH(QString, menu);
    const int id = InserirClienteTeste(ClienteTeste("Ana").empresa(true));
    CredenciarUsuario(1, Programa::Clientes);
    mfrmCliPrincipal janela(SessaoPrograma());
    QVERIFY(janela.Iniciar({MontarArgumento(1, Programa::Clientes)}));
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // Taken before the child opens and compared again afterwards. A child that pushed the main
    // window larger would otherwise make the very room it is being tested for.
    const QSize fixo = janela.size();
    // Changing a record needs one to open, so this row goes straight to the customer inserted
    // above.
    if (menu == QLatin1String("alteracao"))
        AbrirCadastroCliente(&janela, 1, id);
    else
        Controle<QAction>(&janela, menu)->trigger();
    QMdiSubWindow* moldura = janela.areaMdi()->activeSubWindow();
    QVERIFY(moldura);
    // The import window as it is used: a file's columns and the refused rows shown.
    QTemporaryDir dir;
    // The cast is null for the other windows, so only the import row loads a file. Beto's state,
    // XX, gives the check a row to refuse.
    if (auto* importar = qobject_cast<frmCliImportar*>(moldura->widget())) {
        const QString csv = dir.filePath("clientes.csv");
        GravarArquivo(csv, "Nome;Endereço;Número;Bairro;Cidade;UF;CEP;CPF/CNPJ;Telefone;E-mail\r\n"
                           "Ana Lima;Rua A;10;Centro;Santos;SP;11000-000;;;\r\n"
                           "Beto Reis;Rua B;;;Santos;XX;;;;\r\n");
        QVERIFY(importar->CarregarArquivo(csv));
        importar->cmdConferir_Click();
        QVERIFY(importar->UltimoResultado());
    }
    QVERIFY(moldura->isMaximized());
    QCoreApplication::processEvents();
    QCOMPARE(janela.size(), fixo);

    QWidget* area = janela.areaMdi()->viewport();
    const QRect cliente = area->rect();
    QWidget* filha = moldura->widget();
    QStringList fora;
    for (QWidget* w : filha->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(filha) || w->isWindow())
            continue;
        // What a scroll area holds is clipped and scrolled by it; the area itself counts.
        bool rolado = false;
        // The climb starts at the parent, so a scroll area is still measured itself, and it stops
        // at filha. Going further would reach the QMdiArea, which is a QAbstractScrollArea too,
        // and every control would count as scrolled.
        for (QWidget* p = w->parentWidget(); p && p != filha && !rolado; p = p->parentWidget())
            rolado = qobject_cast<QAbstractScrollArea*>(p) != nullptr;
        if (rolado)
            continue;
        // The position is in viewport coordinates: in an area 800 wide, a control at x = 750 with
        // width 100 ends at 850 and is listed.
        const QRect r(w->mapTo(area, QPoint(0, 0)), w->size());
        if (!cliente.contains(r))
            fora << QStringLiteral("%1 %2,%3 %4x%5")
                        .arg(w->objectName())
                        .arg(r.x())
                        .arg(r.y())
                        .arg(r.width())
                        .arg(r.height());
    }
    // NORVELTA_CAPTURAS=<pasta> keeps a picture of each window for a look by eye.
    const QString capturas = qEnvironmentVariable("NORVELTA_CAPTURAS");
    // The pictures come before the final check, so a failing row leaves its picture as well.
    if (!capturas.isEmpty()) {
        janela.grab().save(QDir(capturas).filePath(menu + QStringLiteral(".png")));
        // And under a dark desktop scheme.
        const QPalette antes = QApplication::palette();
        QApplication::setPalette(PaletaEscura());
        QCoreApplication::processEvents();
        janela.grab().save(QDir(capturas).filePath(menu + QStringLiteral("-escuro.png")));
        // The palette belongs to the whole application and would otherwise stay dark for the rows
        // that follow.
        QApplication::setPalette(antes);
    }
    QVERIFY2(
        fora.isEmpty(),
        qPrintable(
            QStringLiteral("fora da área (%1x%2): ").arg(cliente.width()).arg(cliente.height()) +
            fora.join(QStringLiteral("; "))));
}

QTEST_MAIN(TesteTelasRegistro)
#include "test_telas_registro.moc"
