// The launch credential's time limits, second by second on both edges: its life after
// the issue, and the small allowance for an issue that looks a little in the future.
#include "SuporteTestes.h"
#include "modLancamento.h"

#include <QtTest>

namespace
{

// The issue time the credential carries (its fourth field), so the checks below are
// made at moments relative to it and never race the clock.
qint64 EmitidaEm(const QString& credencial)
{
    const QStringList campos = credencial.split(u'.');
    bool ok = false;
    const qint64 t = campos.value(3).toLongLong(&ok);
    return ok ? t : -1;
}

// The allowance for two programs of one machine reading the clock a little apart.
constexpr qint64 Tolerancia = 5;

} // namespace

class TesteLancamentoLimites : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_inst = std::make_unique<InstalacaoTeste>();
        QVERIFY(m_inst->valida());
    }
    void cleanup() { m_inst.reset(); }

    void validade_data()
    {
        QTest::addColumn<qint64>("depois");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("no instante da emissão") << qint64(0) << true;
        QTest::newRow("um segundo antes do fim") << ValidadeCredencialSegundos - 1 << true;
        QTest::newRow("exatamente no fim") << ValidadeCredencialSegundos << true;
        QTest::newRow("um segundo depois do fim") << ValidadeCredencialSegundos + 1 << false;
        // The verifier's clock behind the issuer's.
        QTest::newRow("relógio atrás, no limite") << -Tolerancia << true;
        QTest::newRow("relógio atrás, um segundo além") << -(Tolerancia + 1) << false;
        QTest::newRow("relógio atrás, muito") << qint64(-3600) << false;
    }
    void validade()
    {
        QFETCH(qint64, depois);
        QFETCH(bool, aceita);
        const QString c = EmitirCredencial(3, Programa::Clientes);
        const qint64 emitida = EmitidaEm(c);
        QVERIFY2(emitida > 0, qPrintable(c));
        QCOMPARE(VerificarCredencial(c, 3, Programa::Clientes, emitida + depois), aceita);
    }

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
};

QTEST_MAIN(TesteLancamentoLimites)
#include "test_lancamento_limites.moc"
