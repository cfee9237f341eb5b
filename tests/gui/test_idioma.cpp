// Qt's own dialogs speak Portuguese: the translation chosen per locale, and the
// buttons of a file dialog and a print dialog as a Brazilian user sees them.

#include "modAplicacao.h"
#include "modIdioma.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

class TesteIdioma : public QObject
{
    Q_OBJECT
private slots:
    void traducaoPorLocal_data();
    void traducaoPorLocal();
    void dialogoArquivo();
    void dialogoImpressao();
};

// Each row pairs a locale with the file that must be loaded. Three of them have no Qt translation
// of their own and one is the bare "C" locale, or none at all, and these fall back to Brazilian
// Portuguese; German shows that an existing translation wins over that fallback.
void TesteIdioma::traducaoPorLocal_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("arquivo");
    QTest::newRow("brasileiro") << "pt_BR"
                                << "qtbase_pt_BR.qm";
    QTest::newRow("sem LANG") << "C"
                              << "qtbase_pt_BR.qm";
    QTest::newRow("europeu, sem tradução") << "pt_PT"
                                           << "qtbase_pt_BR.qm";
    QTest::newRow("suaíli, sem tradução") << "sw_KE"
                                          << "qtbase_pt_BR.qm";
    QTest::newRow("alemão, com tradução") << "de_DE"
                                          << "qtbase_de.qm";
}

void TesteIdioma::traducaoPorLocal()
{
    QFETCH(QString, local);
    QFETCH(QString, arquivo);
    // The translator is only loaded and never installed, so the rows do not change the language of
    // the dialogs tested later.
    const std::unique_ptr<QTranslator> t = CarregarTraducaoQt(QLocale(local));
    QVERIFY2(t, qPrintable("nenhuma tradução em " + DiretorioTraducoesQt()));
    QCOMPARE(QFileInfo(t->filePath()).fileName(), arquivo);
}

namespace
{
// Gathers the buttons of all button boxes at any depth, without the & that marks the shortcut
// letter. Sorting makes the result independent of the button order, which varies with platform and
// style.
QStringList textosBotoes(QWidget& dialogo)
{
    QStringList r;
    const auto caixas = dialogo.findChildren<QDialogButtonBox*>();
    for (QDialogButtonBox* caixa : caixas)
        for (QAbstractButton* b : caixa->buttons())
            r << b->text().remove(QLatin1Char('&'));
    r.sort();
    return r;
}
} // namespace

void TesteIdioma::dialogoArquivo()
{
    QFileDialog d(nullptr, QStringLiteral("Salvar PDF"), QDir::tempPath());
    // A native dialog would have no child widgets to search for buttons.
    d.setOption(QFileDialog::DontUseNativeDialog);
    // The save mode is what makes the accepting button read "Salvar".
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(textosBotoes(d), (QStringList{"Cancelar", "Salvar"}));
}

void TesteIdioma::dialogoImpressao()
{
    // The dialog keeps a pointer to the printer, so the printer is declared first and destroyed
    // last.
    QPrinter impressora;
    QPrintDialog d(&impressora);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.windowTitle(), QStringLiteral("Imprimir"));
    QCOMPARE(textosBotoes(d), (QStringList{"Cancelar", "Imprimir", "Opções >>"}));
}

int main(int argc, char** argv)
{
    // A Brazilian user's session.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    qputenv("LANG", "pt_BR.UTF-8");
    // No test here installs a translator, so the Portuguese texts of both dialogs depend on this
    // application object. The two variables must be set before it is built.
    AplicacaoNorvelta app(argc, argv);
    TesteIdioma t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_idioma.moc"
