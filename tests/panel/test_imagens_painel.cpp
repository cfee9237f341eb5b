// The panel's pictures on a 2x screen: the ones painted at twice the pixels, shown at
// the same size in the windows.
#include "IconePainel.h"
#include "modPainel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QtTest>

class TesteImagensPainel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void figurasEmDobro_data();
    void figurasEmDobro();
    void ponteiroSemDobro();
    void iconeAcinzentadoNoMesmoTamanho();
};

void TesteImagensPainel::initTestCase()
{
    QCOMPARE(qGuiApp->devicePixelRatio(), 2.0);
}

void TesteImagensPainel::figurasEmDobro_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QSize>("tamanho"); // in the window, as at 1x
    for (const char* icone :
         {"clientes", "seguranca", "backup", "restauracao", "sobre", "painel", "sair"})
        QTest::newRow(icone) << QString::fromLatin1(icone) + QStringLiteral(".png")
                             << QSize(100, 100);
    QTest::newRow("fundo") << "fundo_painel.png" << QSize(520, 440);
    for (const char* banner : {"banner_fabricante", "banner_loja", "banner_portal"})
        QTest::newRow(banner) << QString::fromLatin1(banner) + QStringLiteral(".png")
                              << QSize(500, 60);
    QTest::newRow("fabricante") << "fabricante.png" << QSize(100, 40);
    QTest::newRow("produto") << "produto.png" << QSize(64, 64);
    QTest::newRow("bandeira") << "bandeira.png" << QSize(30, 21);
}

void TesteImagensPainel::figurasEmDobro()
{
    QFETCH(QString, nome);
    QFETCH(QSize, tamanho);
    const QPixmap figura = ImagemPainel(nome);
    QVERIFY(!figura.isNull());
    QCOMPARE(figura.devicePixelRatio(), 2.0);
    QCOMPARE(figura.deviceIndependentSize().toSize(), tamanho);
    QCOMPARE(figura.size(), tamanho * 2);
    // The picture painted at 2x itself, not the 1x one blown up.
    QString dobro = QStringLiteral(":/painel/") + nome;
    dobro.insert(dobro.lastIndexOf(u'.'), QStringLiteral("@2x"));
    const QImage esperada(dobro);
    QCOMPARE(esperada.size(), tamanho * 2);
    QCOMPARE(figura.toImage().convertToFormat(QImage::Format_ARGB32),
             esperada.convertToFormat(QImage::Format_ARGB32));
}

void TesteImagensPainel::ponteiroSemDobro()
{
    // The pointer's hot spot is given in its own pixels: it stays as it is.
    const QPixmap ponteiro = ImagemPainel(QStringLiteral("ponteiro.png"));
    QCOMPARE(ponteiro.size(), QSize(32, 32));
    QCOMPARE(ponteiro.devicePixelRatio(), 1.0);
}

void TesteImagensPainel::iconeAcinzentadoNoMesmoTamanho()
{
    QLabel imagem;
    auto* icone = new IconePainel(&imagem, ImagemPainel(QStringLiteral("clientes.png")));
    icone->Acinzentar();
    const QPixmap cinza = imagem.pixmap();
    QCOMPARE(cinza.deviceIndependentSize().toSize(), QSize(100, 100));
    QCOMPARE(cinza.devicePixelRatio(), 2.0);
}

int main(int argc, char** argv)
{
    // A 2x screen for the whole run: the scale is read once, when the application starts.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TesteImagensPainel teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}

#include "test_imagens_painel.moc"
