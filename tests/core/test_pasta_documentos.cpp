// Where the dialogs for the user's own files start before any folder was used: the
// desktop's Documents folder as the desktop names it, else the home folder.
#include "modUltimaPasta.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestePastaDocumentos : public QObject
{
    Q_OBJECT
private slots:
    void pastaDocumentos_data();
    void pastaDocumentos();
};

void TestePastaDocumentos::pastaDocumentos_data()
{
    QTest::addColumn<QString>("nomeada"); // XDG_DOCUMENTS_DIR; empty: no user-dirs.dirs
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QString>("esperada"); // under the home folder; empty: the home itself
    QTest::newRow("nomeada pelo desktop") << "Documentos" << true << "Documentos";
    QTest::newRow("nomeada e ausente") << "Documentos" << false << "";
    QTest::newRow("sem nome, a padrão") << "" << true << "Documents";
    QTest::newRow("sem nome nem pasta") << "" << false << "";
}

void TestePastaDocumentos::pastaDocumentos()
{
    QFETCH(QString, nomeada);
    QFETCH(bool, existe);
    QFETCH(QString, esperada);
    QTemporaryDir casa;
    QVERIFY(casa.isValid());
    const QString home = QDir::cleanPath(casa.path());
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
    if (!nomeada.isEmpty()) {
        QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/" + nomeada.toUtf8() + "\"\n");
    }
    if (existe)
        QVERIFY(QDir(home).mkpath(nomeada.isEmpty() ? QStringLiteral("Documents") : nomeada));
    QCOMPARE(PastaDocumentos(), esperada.isEmpty() ? home : home + u'/' + esperada);
}

QTEST_GUILESS_MAIN(TestePastaDocumentos)
#include "test_pasta_documentos.moc"
