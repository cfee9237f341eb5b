// Every child window of the registry, maximised in the real main window at its fixed
// size, keeps every visible control inside the main window's client area.
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "mfrmCliPrincipal.h"
#include "modLancamento.h"
#include "relatorios/frmCliEtiquetas.h"
#include "relatorios/frmCliListagem.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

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
    const QSize fixo = janela.size();
    if (menu == QLatin1String("alteracao"))
        AbrirCadastroCliente(&janela, 1, id);
    else
        Controle<QAction>(&janela, menu)->trigger();
    QMdiSubWindow* moldura = janela.areaMdi()->activeSubWindow();
    QVERIFY(moldura);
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
    if (!capturas.isEmpty())
        janela.grab().save(QDir(capturas).filePath(menu + QStringLiteral(".png")));
    QVERIFY2(
        fora.isEmpty(),
        qPrintable(
            QStringLiteral("fora da área (%1x%2): ").arg(cliente.width()).arg(cliente.height()) +
            fora.join(QStringLiteral("; "))));
}

QTEST_MAIN(TesteTelasRegistro)
#include "test_telas_registro.moc"
