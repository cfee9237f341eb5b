// Printing on a real print queue: a private CUPS scheduler with two queues of the PDF
// printer driver, one with A4 and one with Letter as its default paper. Labels on a
// Letter sheet and the A4 listing go through the preview's print button and the print
// dialog to the queue picked there, whatever its default, and come out on their own
// paper with the customers' names on them.

#include "RegistrosTeste.h"
#include "ServidorCupsTeste.h"
#include "SuporteJanelas.h"
#include "SuporteTestes.h"

#include "relatorio/VisualizacaoRelatorio.h"
#include "relatorios/frmCliEtiquetas.h"
#include "relatorios/frmCliListagem.h"
#include "relatorios/modEtiquetas.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace
{

const QString FilaA4 = QStringLiteral("Norvelta_A4");
const QString FilaCarta = QStringLiteral("Norvelta_Carta");

// The defaults mean failure: zero pages and an invalid size of -1 x -1 match no expected value, so
// a PDF that cannot be read fails the checks that use it.
struct Pagina {
    int paginas = 0;
    QSizeF pontos;
};

} // namespace

// Qt Test runs the slots in declaration order. The scheduler lives for the whole run, while the
// installation and the scripted interface are rebuilt around each test, so queue output can
// outlast a test but customers and windows do not.
class TesteRelImpressao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void filasDoSistemaNoDialogo();
    void etiquetasCartaNaFilaA4();
    void listagemA4NaFilaCarta();

private:
    // Presses the preview's print button, picks `fila` in the print dialog and prints.
    void imprimir(VisualizacaoRelatorio* prev, const QString& fila,
                  QStringList* filasVistas = nullptr);
    Pagina infoPdf(const QString& pdf);
    QString textoPdf(const QString& pdf);
    // Top left corner of the first word `palavra`, in points from the paper's top left.
    QPointF posicaoPalavra(const QString& pdf, const QString& palavra);

    std::unique_ptr<ServidorCupsTeste> m_cups;
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
};

void TesteRelImpressao::initTestCase()
{
    // A failure anywhere in initTestCase keeps the tests from running, so they can count on both
    // queues being there.
    const QString falta = ServidorCupsTeste::Falta();
    QVERIFY2(falta.isEmpty(),
             qPrintable("falta " + falta + " (scripts/instalar-dependencias.sh instala)"));
    m_cups = std::make_unique<ServidorCupsTeste>();
    QVERIFY2(m_cups->Iniciar(), qPrintable(m_cups->erro()));
    // Before the print support asks CUPS anything: this scheduler is the system's.
    qputenv("CUPS_SERVER", QFile::encodeName(m_cups->soquete()));
    // CUPS takes the user's default destination from these two variables, so values inherited from
    // the developer's shell could name a queue this scheduler does not have.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QVERIFY2(m_cups->AdicionarFila(FilaA4, QStringLiteral("A4"), true), qPrintable(m_cups->erro()));
    QVERIFY2(m_cups->AdicionarFila(FilaCarta, QStringLiteral("Letter")),
             qPrintable(m_cups->erro()));
}

void TesteRelImpressao::cleanupTestCase()
{
    m_cups.reset();
}

void TesteRelImpressao::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_ui = std::make_unique<InterfaceRoteirizada>();
    // Deliberately out of alphabetical order: the labels test expects Ana, Bruno, Carla by
    // position, which insertion order would not give.
    for (const char* n : {"Bruno Impresso", "Ana Impressa", "Carla Impressa"})
        InserirClienteTeste(ClienteTeste(QLatin1String(n)));
}

void TesteRelImpressao::cleanup()
{
    // Deleting one window can take others with it. QPointer turns null when that happens, and
    // deleting null does nothing, so no window is freed twice. The windows go before the interface
    // and the installation they were opened under.
    QList<QPointer<QWidget>> abertas;
    // Only the windows without owner: the preview deletes its own print dialog.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            abertas << w;
    for (const QPointer<QWidget>& w : abertas)
        delete w.data();
    m_ui.reset();
    m_inst.reset();
}

void TesteRelImpressao::imprimir(VisualizacaoRelatorio* prev, const QString& fila,
                                 QStringList* filasVistas)
{
    // A failed check in this helper marks the test as failed but returns only from here; the
    // caller carries on with its next line.
    QVERIFY(prev->acaoImprimir());
    bool escolhida = false;
    // Stays as the failure message if no tick of the timer ever finds a print dialog.
    QString problema = QStringLiteral("o diálogo de impressão não abriu");
    // The print action blocks in the modal dialog, so the dialog has to be operated from a timer
    // that fires inside its event loop. The timer must be running before the action is triggered.
    QTimer vigia;
    vigia.setInterval(50);
    connect(&vigia, &QTimer::timeout, this, [&] {
        auto* dialogo = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialogo || !dialogo->isVisible())
            return;
        // Stopped before touching the dialog, so that no later tick handles it a second time.
        vigia.stop();
        // Qt offers no public access to this list, so it is found by the object name it has inside
        // the dialog.
        auto* filas = dialogo->findChild<QComboBox*>(QStringLiteral("printers"));
        if (!filas) {
            problema = QStringLiteral("lista de impressoras ausente");
            // Each failure path closes the dialog; otherwise the trigger below would never return
            // and the test would hang.
            dialogo->reject();
            return;
        }
        if (filasVistas)
            for (int i = 0; i < filas->count(); ++i)
                *filasVistas << filas->itemText(i);
        // An exact, case-sensitive match; -1 means the queue is not listed.
        const int i = filas->findText(fila);
        if (i < 0) {
            problema = QStringLiteral("fila ausente do diálogo: ") + fila;
            dialogo->reject();
            return;
        }
        filas->setCurrentIndex(i);
        QAbstractButton* imprimir = nullptr;
        // The dialog may hold several button boxes, and button() returns null for one without an
        // OK button.
        for (auto* caixa : dialogo->findChildren<QDialogButtonBox*>())
            if (auto* b = caixa->button(QDialogButtonBox::Ok))
                imprimir = b;
        if (!imprimir) {
            problema = QStringLiteral("botão Imprimir ausente");
            dialogo->reject();
            return;
        }
        // Records only that the button was reached. Whether a job came out is for the caller to
        // check with EsperarPdf.
        escolhida = true;
        imprimir->click();
    });
    vigia.start();
    // FilaA4 serves two tests, so the earlier job's PDF is removed before printing, lest it be
    // taken for the new one.
    QFile::remove(m_cups->saida(fila));
    prev->acaoImprimir()->trigger();
    vigia.stop();
    QVERIFY2(escolhida, qPrintable(problema));
}

Pagina TesteRelImpressao::infoPdf(const QString& pdf)
{
    QString texto;
    Pagina r;
    if (!m_cups->executar(QStringLiteral("pdfinfo"), {pdf}, &texto))
        return r;
    const auto paginas =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(texto);
    const auto tamanho =
        QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                           QRegularExpression::MultilineOption)
            .match(texto);
    if (paginas.hasMatch())
        r.paginas = paginas.captured(1).toInt();
    if (tamanho.hasMatch())
        r.pontos = QSizeF(tamanho.captured(1).toDouble(), tamanho.captured(2).toDouble());
    return r;
}

QPointF TesteRelImpressao::posicaoPalavra(const QString& pdf, const QString& palavra)
{
    QString caixas;
    m_cups->executar(QStringLiteral("pdftotext"),
                     {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &caixas);
    // Each word comes as an element with its box as attributes and the word as content. The
    // closing "<" demands the whole word, so "Ana" does not match "Anabela". A word not found
    // gives (-1, -1), which is off the paper and fails the position checks.
    const auto m =
        QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>") +
                           QRegularExpression::escape(palavra) + QStringLiteral("<"))
            .match(caixas);
    return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble())
                        : QPointF(-1, -1);
}

QString TesteRelImpressao::textoPdf(const QString& pdf)
{
    QString texto;
    // The final "-" sends the text to standard output instead of a file beside the PDF.
    m_cups->executar(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &texto);
    return texto;
}

void TesteRelImpressao::filasDoSistemaNoDialogo()
{
    QPointer<frmCliListagem> janela = new frmCliListagem(SessaoPrograma());
    janela->Pesquisar();
    // The QPointer covers the window being deleted during the search; a null preview then fails
    // the check instead of crashing.
    VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
    QVERIFY(prev);
    QStringList vistas;
    imprimir(prev, FilaA4, &vistas);
    QVERIFY2(vistas.contains(FilaA4) && vistas.contains(FilaCarta), qPrintable(vistas.join(u'|')));
    QVERIFY(!m_cups->EsperarPdf(FilaA4).isEmpty());
}

void TesteRelImpressao::etiquetasCartaNaFilaA4()
{
    QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
    janela->show();
    auto* modelos = Controle<QComboBox>(janela, "cmbModelo");
    const int i = modelos->findText(QStringLiteral("6181"), Qt::MatchStartsWith);
    // Rules out both -1, not found, and the first entry, so a different model from the first is
    // really chosen.
    QVERIFY(i > 0);
    modelos->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // it is emitted by hand.
    emit modelos->activated(i);
    janela->Pesquisar();
    VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
    QVERIFY2(prev, qPrintable(m_ui->mensagens().join(u'|')));
    // Checked before printing, to tell a wrong report paper from one changed on the way to the
    // queue.
    QCOMPARE(prev->relatorio().papel.id(), QPageSize::Letter);
    imprimir(prev, FilaA4);
    const QString pdf = m_cups->EsperarPdf(FilaA4);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_cups->erro() + m_cups->registro()));
    const Pagina p = infoPdf(pdf);
    QCOMPARE(p.paginas, 1);
    // Letter is 8.5 x 11 inches, or 612 x 792 points. The queue's own A4 would be about 595 wide,
    // far outside the tolerance.
    QVERIFY2(qAbs(p.pontos.width() - 612) < 1 && qAbs(p.pontos.height() - 792) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(p.pontos.width()).arg(p.pontos.height())));
    const QString texto = textoPdf(pdf);
    for (const char* n : {"Ana Impressa", "Bruno Impresso", "Carla Impressa"})
        QVERIFY2(texto.contains(QLatin1String(n)), qPrintable(texto));
    // Where the sheet's labels are, neither shifted nor scaled on the way: 0,40 cm side
    // margin, right column at 0,40 + 10,16 + 0,47 cm, top margin 1,27 cm, rows 2,54 cm;
    // the text keeps the labels' inner margin from their edges.
    const double cm = 72 / 2.54;
    // RecuoEtiqueta is in twentieths of a point: 100 would give 5 points.
    const double recuo = RecuoEtiqueta / 20.0;
    const QPointF ana = posicaoPalavra(pdf, QStringLiteral("Ana"));
    const QPointF bruno = posicaoPalavra(pdf, QStringLiteral("Bruno"));
    const QPointF carla = posicaoPalavra(pdf, QStringLiteral("Carla"));
    // With about 28.35 points to the centimetre, the columns start near 11.3 and 312.7 points,
    // plus the inner margin. Ana and Bruno share the first row, and Carla starts the second.
    QVERIFY2(qAbs(ana.x() - 0.40 * cm - recuo) < 1 && qAbs(bruno.x() - 11.03 * cm - recuo) < 1,
             qPrintable(QStringLiteral("%1 %2").arg(ana.x()).arg(bruno.x())));
    // The label's top is at 36 points. The range is one-sided because the word's box may start a
    // little below the inner margin, but not above it.
    QVERIFY2(ana.y() >= 1.27 * cm + recuo && ana.y() < 1.27 * cm + recuo + 4,
             qPrintable(QString::number(ana.y())));
    // Ana and Carla share a column, so any offset within the label cancels out and the row height
    // of 72 points can be checked closely.
    QVERIFY2(qAbs(carla.y() - ana.y() - 2.54 * cm) < 1, qPrintable(QString::number(carla.y())));
}

void TesteRelImpressao::listagemA4NaFilaCarta()
{
    QPointer<frmCliListagem> janela = new frmCliListagem(SessaoPrograma());
    janela->Pesquisar();
    VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
    QVERIFY2(prev, qPrintable(m_ui->mensagens().join(u'|')));
    QCOMPARE(prev->relatorio().papel.id(), QPageSize::A4);
    imprimir(prev, FilaCarta);
    const QString pdf = m_cups->EsperarPdf(FilaCarta);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_cups->erro() + m_cups->registro()));
    const Pagina p = infoPdf(pdf);
    QCOMPARE(p.paginas, 1);
    // A4 is 210 x 297 mm, about 595.3 x 841.9 points; the queue's default Letter would miss the
    // width by almost 17.
    QVERIFY2(qAbs(p.pontos.width() - 595.3) < 1.5 && qAbs(p.pontos.height() - 841.9) < 1.5,
             qPrintable(QStringLiteral("%1 x %2").arg(p.pontos.width()).arg(p.pontos.height())));
    const QString texto = textoPdf(pdf);
    QVERIFY2(texto.contains(QStringLiteral("Listagem de Clientes/Fornecedores")),
             qPrintable(texto));
    for (const char* n : {"Ana Impressa", "Bruno Impresso", "Carla Impressa"})
        QVERIFY2(texto.contains(QLatin1String(n)), qPrintable(texto));
}

NORVELTA_MAIN_PTBR(TesteRelImpressao)
#include "test_rel_impressao.moc"
