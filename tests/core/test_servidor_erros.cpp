// What the user is told when the server refuses a statement: the SQLSTATE table read
// directly, and a real refusal of the test cluster to a role without rights.
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modBaseServidor.h"

#include <QScopeGuard>
#include <QtTest>

Q_DECLARE_METATYPE(TipoErroBanco)

class TesteServidorErros : public QObject
{
    Q_OBJECT
private slots:
    void estados_data()
    {
        QTest::addColumn<QByteArray>("estado");
        QTest::addColumn<TipoErroBanco>("tipo");
        QTest::addColumn<QString>("trecho");
        using T = TipoErroBanco;
        const auto linha = [](const char* estado, T tipo, const char* trecho) {
            QTest::newRow(estado) << QByteArray(estado) << tipo << QString::fromUtf8(trecho);
        };
        linha("08006", T::SemServidor, "Não foi possível conectar");
        linha("08001", T::SemServidor, "Não foi possível conectar");
        // The server ending the session or not taking one yet is a lost server.
        linha("57P01", T::SemServidor, "Não foi possível conectar");
        linha("57P02", T::SemServidor, "Não foi possível conectar");
        linha("57P03", T::SemServidor, "Não foi possível conectar");
        linha("23505", T::Restricao, "Já existe um registro");
        linha("23502", T::Restricao, "obrigatório não foi informado");
        linha("23503", T::Restricao, "regra do banco de dados");
        linha("23000", T::Restricao, "regra do banco de dados");
        linha("40001", T::Ocupado, "em uso por outra estação");
        linha("40P01", T::Ocupado, "em uso por outra estação");
        linha("55P03", T::Ocupado, "em uso por outra estação");
        linha("57014", T::Ocupado, "em uso por outra estação");
        linha("42501", T::SemAcesso, "não tem permissão para esta operação");
        linha("25006", T::SomenteLeitura, "somente leitura");
        linha("53100", T::DiscoCheio, "sem espaço");
        linha("53200", T::DiscoCheio, "sem espaço");
        linha("22001", T::Geral, "não cabe na coluna");
        linha("42P01", T::Geral, "não aceita este comando");
        linha("0A000", T::Geral, "não aceita este comando");
        // The neighbours of the codes above fall to their class, or to the general text.
        linha("42502", T::Geral, "não aceita este comando");
        linha("42601", T::Geral, "não aceita este comando");
        linha("25007", T::Geral, "Falha no servidor");
        linha("55P02", T::Geral, "Falha no servidor");
        linha("57015", T::Geral, "Falha no servidor");
        linha("XX000", T::Geral, "Falha no servidor");
        linha("", T::Geral, "Falha no servidor");
    }
    void estados()
    {
        QFETCH(QByteArray, estado);
        QFETCH(TipoErroBanco, tipo);
        QFETCH(QString, trecho);
        const QString conexao = QStringLiteral("host=/tmp/nv port=5432 dbname=nv user=nv");
        const ErroBanco e =
            Servidor::ErroDoEstado(estado, QStringLiteral("texto do servidor"), conexao);
        QCOMPARE(e.tipo(), tipo);
        QVERIFY2(e.texto().contains(trecho), qPrintable(e.texto()));
        // The server's own sentence is for support, on a line of its own.
        QVERIFY2(!e.texto().contains(QLatin1String("texto do servidor")), qPrintable(e.texto()));
    }

    // A role that may use the schema but not the table, and one that may only read: their
    // refusals are told as missing rights, not as a general failure.
    void papelSemDireitos_data()
    {
        QTest::addColumn<QString>("concessoes");
        QTest::addColumn<QString>("comando");
        // Without USAGE on the schema the server does not look into it at all and names
        // the table as missing: the rights below are the ones it reports as such.
        QTest::newRow("sem direito à tabela") << "GRANT USAGE ON SCHEMA clientes TO %1"
                                              << "select * from Clientes";
        QTest::newRow("só leitura")
            << "GRANT USAGE ON SCHEMA clientes TO %1; GRANT SELECT ON clientes.clientes TO %1"
            << "delete from Clientes";
    }
    void papelSemDireitos()
    {
        QFETCH(QString, concessoes);
        QFETCH(QString, comando);
        InstalacaoTeste inst(false);
        ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
        const QString base = pg.novaBase();
        const QString conexao = pg.conexao(base);
        CriarBaseServidor(ServidorBanco{conexao, pg.senha()});
        const QString papel = QStringLiteral("nv_sem_direitos_") + base;
        const QString senha = QStringLiteral("s3nha-do-papel");
        pg.executarAdmin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(papel, senha));
        {
            // Granted by the owner of the schema, in the test database.
            DefinirServidor(ServidorBanco{conexao, pg.senha()});
            for (const QString& c : concessoes.arg(papel).split(u';'))
                ExecutarComando(c.trimmed(), BancoClientes);
            Servidor::FecharConexoes();
        }
        const auto restaurar = qScopeGuard([] {
            Servidor::FecharConexoes();
            DefinirServidor(std::nullopt);
        });
        QString doPapel = conexao;
        doPapel.replace(QStringLiteral("user=norvelta"), QStringLiteral("user=") + papel);
        QVERIFY(doPapel != conexao);
        DefinirServidor(ServidorBanco{doPapel, senha});
        try {
            ExecutarComando(comando, BancoClientes);
            QFAIL("the server carried out a statement the role has no right to");
        } catch (const ErroBanco& e) {
            QVERIFY2(e.tipo() == TipoErroBanco::SemAcesso,
                     qPrintable(e.texto() + u'\n' + e.detalhe()));
            QVERIFY2(e.texto().contains(QStringLiteral("não tem permissão para esta operação")) &&
                         e.texto().contains(papel),
                     qPrintable(e.texto()));
        }
    }
};

QTEST_MAIN(TesteServidorErros)
#include "test_servidor_erros.moc"
