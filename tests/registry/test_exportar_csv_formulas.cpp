// The CSV export's guard against spreadsheet formulas: every first character that a
// spreadsheet reads as the start of a formula, and the ones just outside the guard.
#include "modExportarCsv.h"

#include <QtTest>

class TesteExportarCsvFormulas : public QObject
{
    Q_OBJECT
private slots:
    void primeiroCaractere_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("campo");
        QTest::newRow("igual") << "=1+1"
                               << "'=1+1";
        QTest::newRow("mais") << "+1"
                              << "'+1";
        QTest::newRow("menos") << "-1+cmd|' /C calc'!A0"
                               << "'-1+cmd|' /C calc'!A0";
        QTest::newRow("menos sozinho") << "-"
                                       << "'-";
        QTest::newRow("arroba") << "@SUM(A1)"
                                << "'@SUM(A1)";
        QTest::newRow("tabulação") << "\t=1"
                                   << "'\t=1";
        // A carriage return also makes the field quoted.
        QTest::newRow("retorno") << "\r=1"
                                 << "\"'\r=1\"";
        QTest::newRow("nulo") << QString(QChar(0)) + "=1"
                              << "'" + QString(QChar(0)) + "=1";
        QTest::newRow("último de controle") << QString(QChar(31)) + "x"
                                            << "'" + QString(QChar(31)) + "x";
        // Just outside the guard: kept as they are.
        QTest::newRow("espaço") << " =1"
                                << " =1";
        QTest::newRow("no meio") << "a=b-c+d@e"
                                 << "a=b-c+d@e";
        QTest::newRow("número") << "1-2"
                                << "1-2";
        QTest::newRow("cerquilha") << "#1"
                                   << "#1";
    }
    void primeiroCaractere()
    {
        QFETCH(QString, valor);
        QFETCH(QString, campo);
        QCOMPARE(CampoCsv(valor), campo);
    }
};

QTEST_MAIN(TesteExportarCsvFormulas)
#include "test_exportar_csv_formulas.moc"
