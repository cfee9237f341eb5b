// The real message boxes of the seam: their text as shown, their width, and the
// engine's text of a failure kept behind the details button and in the log.

#include "modErros.h"
#include "modMensagens.h"
#include "modMensagensQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace
{

// The values are copied while the box is open, so they can be compared after it has been closed.
struct CaixaVista {
    QString titulo;
    QString texto;
    QString detalhe;
    int largura = 0;
};

// Runs `mostrar`, reads the box it opens and closes it.
CaixaVista Ver(const std::function<void()>& mostrar)
{
    CaixaVista vista;
    bool lida = false;
    std::function<void()> ler;
    ler = [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa || !caixa->isVisible()) {
            // The box is not up yet, so the function arms itself again for 10 ms later. It is held
            // in a std::function so that the lambda can refer to itself.
            QTimer::singleShot(10, ler);
            return;
        }
        vista.titulo = caixa->windowTitle();
        vista.texto = caixa->text();
        vista.detalhe = caixa->detailedText();
        vista.largura = caixa->width();
        lida = true;
        // Ends the box's own event loop. Without it mostrar() would never return and the test
        // would hang.
        caixa->reject();
    };
    // Armed before mostrar(), which blocks until the box is closed. The timer fires inside the
    // event loop that the box runs meanwhile.
    QTimer::singleShot(0, ler);
    mostrar();
    if (!lida)
        QTest::qFail("nenhuma caixa de mensagem apareceu", __FILE__, __LINE__);
    return vista;
}

} // namespace

class TesteMensagensQt : public QObject
{
    Q_OBJECT
private slots:
    // Installs the real boxes before the first row, so that Mensagem() and Perguntar() open a
    // QMessageBox that Ver() can find.
    void initTestCase() { InstalarInterfaceQt(); }
    void caixas_data();
    void caixas();
};

void TesteMensagensQt::caixas_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("pergunta");
    QTest::addColumn<QString>("exibido");
    QTest::addColumn<QString>("detalhe");

    QTest::newRow("curta") << "OK!" << false << "OK!" << QString();
    QTest::newRow("quebras de linha")
        << "PDF gravado em:\r\n/tmp/a.pdf\r\n\r\nDeseja abri-lo agora?" << true
        << "PDF gravado em:\n/tmp/a.pdf\n\nDeseja abri-lo agora?" << QString();
    const ErroBanco erro(TipoErroBanco::ChaveErrada,
                         QStringLiteral("O banco de dados protegido não abre com a senha "
                                        "configurada.\r\nCorrija a configuração \"SenhaBanco\"."),
                         QStringLiteral("file is encrypted or is not a database"));
    // The engine's text is expected apart from the shown text, behind the "Detalhe técnico: "
    // prefix, although the caller passes on nothing but erro.mensagem() after a line of its own.
    QTest::newRow("detalhe do motor")
        << QStringLiteral("Falha na Conexão!\r\n") + erro.mensagem() << false
        << QStringLiteral("Falha na Conexão!\nO banco de dados protegido não abre com a senha "
                          "configurada.\nCorrija a configuração \"SenhaBanco\".")
        << QStringLiteral("Detalhe técnico: file is encrypted or is not a database");
}

void TesteMensagensQt::caixas()
{
    QFETCH(QString, texto);
    QFETCH(bool, pergunta);
    QFETCH(QString, exibido);
    QFETCH(QString, detalhe);
    // Must be registered before the box is shown. It also works as a check: QtTest fails the row
    // if the announced warning does not come, which proves that the engine's text reached the log.
    if (!detalhe.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("file is encrypted or is not")));
    const CaixaVista vista = Ver([&] {
        if (pergunta)
            Perguntar(texto);
        else
            Mensagem(texto, Icone::Erro);
    });
    QCOMPARE(vista.titulo, QStringLiteral("Norvelta"));
    QCOMPARE(vista.texto, exibido);
    QCOMPARE(vista.detalhe, detalhe);
    // Room for the title however short the text.
    QVERIFY2(vista.largura >= 320, qPrintable(QString::number(vista.largura)));
}

QTEST_MAIN(TesteMensagensQt)
#include "test_mensagens_qt.moc"
