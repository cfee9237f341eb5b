// The data layer through pgbouncer in transaction mode, in front of the test's own
// cluster: with one server session shared by every client, nothing a call sets may
// outlive it, and what it does set (search path, lock wait) must still hold.
#include "PgBouncerTeste.h"
#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modBaseServidor.h"

#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <libpq-fe.h>
#include <memory>

class TesteServidorPgBouncer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gravarEPesquisar();
    void linhaPresaEmUso();

private:
    std::unique_ptr<PgBouncerTeste> m_bouncer;
    std::unique_ptr<InstalacaoTeste> m_inst;
    QString m_base;
};

void TesteServidorPgBouncer::initTestCase()
{
    if (!PgBouncerTeste::instalado())
        QSKIP("pgbouncer não instalado (scripts/instalar-dependencias.sh)");
    // One server session for everybody: a setting left behind by one call is seen by
    // the next, whichever schema it is for.
    m_bouncer = std::make_unique<PgBouncerTeste>(1);
}

void TesteServidorPgBouncer::init()
{
    m_inst = std::make_unique<InstalacaoTeste>(false);
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    m_base = pg.novaBase();
    CriarBaseServidor(ServidorBanco{pg.conexao(m_base), pg.senha()});
    DefinirServidor(ServidorBanco{m_bouncer->conexao(m_base), pg.senha()});
}

void TesteServidorPgBouncer::cleanup()
{
    Servidor::FecharConexoes();
    DefinirServidor(std::nullopt);
    m_inst.reset();
}

void TesteServidorPgBouncer::gravarEPesquisar()
{
    // Both schemas in turn, on the one server session.
    for (int i = 0; i < 5; ++i) {
        InserirClienteTeste(ClienteTeste(QStringLiteral("Padaria São João %1").arg(i))
                                .codigo(QStringLiteral("P%1").arg(i)));
        InserirClientesTeste({ClienteTeste(QStringLiteral("Açougue %1").arg(i))});
        QCOMPARE(InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Usuário %1").arg(i))) > 0, true);
        const RecordSet u =
            AbrirRegistros(QStringLiteral("select count(*) from Usuarios"), BancoSistema);
        QVERIFY(u.Campo(0).toInt() > i);
    }
    // The registry's own search: "contains", case and accents ignored (public's folding).
    RecordSet r = AbrirRegistros(
        QStringLiteral("select strCodigo from Clientes where strNome like ? order by strCodigo"),
        BancoClientes, {QStringLiteral("%sao joao%")});
    QStringList codigos;
    for (; !r.Eof(); r.MoveNext())
        codigos << r.Campo(0).toString();
    QCOMPARE(codigos, (QStringList{"P0", "P1", "P2", "P3", "P4"}));
}

// A row another workstation holds: the lock wait each transaction sets still gives way
// in steps, and the user is told the database is in use, not that the server is lost.
void TesteServidorPgBouncer::linhaPresaEmUso()
{
    QSettings ini(m_inst->programa() + QStringLiteral("/norvelta.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Instalacao/EsperaBancoSegundos"), 1);
    ini.sync();
    const int id = InserirClienteTeste(ClienteTeste("Presa").codigo("X1"));
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    const QByteArray info =
        (pg.conexao(m_base) + QStringLiteral(" password=") + pg.senha()).toUtf8();
    PGconn* outra = PQconnectdb(info.constData());
    QCOMPARE(PQstatus(outra), CONNECTION_OK);
    const auto fechar = qScopeGuard([outra] { PQfinish(outra); });
    PQclear(PQexec(outra, "BEGIN"));
    PGresult* trava = PQexec(outra, QByteArray("SELECT 1 FROM clientes.clientes WHERE intid = " +
                                               QByteArray::number(id) + " FOR UPDATE")
                                        .constData());
    QCOMPARE(PQresultStatus(trava), PGRES_TUPLES_OK);
    PQclear(trava);
    try {
        ExecutarComando(QStringLiteral("update Clientes set strNome = 'Outro' where intID = ?"),
                        BancoClientes, {id});
        QFAIL("a held row was written");
    } catch (const ErroBanco& e) {
        QCOMPARE(e.tipo(), TipoErroBanco::Ocupado);
        QCOMPARE(e.texto(), TextoBancoOcupado);
    }
    PQclear(PQexec(outra, "ROLLBACK"));
    QCOMPARE(
        ExecutarComando(QStringLiteral("update Clientes set strNome = 'Outro' where intID = ?"),
                        BancoClientes, {id}),
        1);
}

QTEST_MAIN(TesteServidorPgBouncer)
#include "test_servidor_pgbouncer.moc"
