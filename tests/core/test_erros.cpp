// The error family: a program's top level shows our own messages as they stand and
// names anything else an unexpected error.

#include "modErros.h"

#include <QtTest>
#include <functional>

// Throws one value per table row into a catch-all handler and compares the text that
// TextoErroAtual() makes of it. The table stores each throw as a callable, so nothing is raised
// until the test body runs it, and the text is asked for while the handler is still active. A last
// test asks for it with no exception in flight and expects the generic text.
class TesteErros : public QObject
{
    Q_OBJECT
private slots:
    void textoNoTopo_data();
    void textoNoTopo();
    void textoForaDeCatch();
};

using Lancar = std::function<void()>;
Q_DECLARE_METATYPE(Lancar)

void TesteErros::textoNoTopo_data()
{
    QTest::addColumn<Lancar>("lancar");
    QTest::addColumn<QString>("texto");
    const QString msg = QStringLiteral("Arquivo de configuração não encontrado:\r\n/tmp/ação");
    QTest::newRow("base") << Lancar([=] { throw ErroNorvelta(msg); }) << msg;
    QTest::newRow("banco") << Lancar([=] { throw ErroBanco(msg); }) << msg;
    QTest::newRow("configuracao") << Lancar([=] { throw ErroConfiguracao(msg); }) << msg;
    QTest::newRow("relatorio") << Lancar([=] { throw ErroRelatorio(msg); }) << msg;
    QTest::newRow("de fora") << Lancar([] { throw std::runtime_error("disk full"); })
                             << QStringLiteral("Erro inesperado:\r\ndisk full");
    // An int has no what() to quote, so the expected text ends in a full stop, with no colon or
    // second line.
    QTest::newRow("nem exception")
        << Lancar([] { throw 42; }) << QStringLiteral("Erro inesperado.");
}

void TesteErros::textoNoTopo()
{
    QFETCH(Lancar, lancar);
    QFETCH(QString, texto);
    QString visto;
    try {
        lancar();
    } catch (...) {
        visto = TextoErroAtual();
    }
    QCOMPARE(visto, texto);
}

void TesteErros::textoForaDeCatch()
{
    QCOMPARE(TextoErroAtual(), QStringLiteral("Erro inesperado."));
}

QTEST_GUILESS_MAIN(TesteErros)
#include "test_erros.moc"
