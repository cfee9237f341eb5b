// The transfer's own guards: the checksum is the one stored checksums were made with, it
// sees every value of every column, and a column of another kind on the other side stops
// the copy before anything is written.

#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"

#include "modDados.h"
#include "modEsquema.h"
#include "modSistema.h"
#include "servidor/modTransferencia.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <libpq-fe.h>

namespace
{

QString somaDe(const QString& diretorio, const QString& tabela)
{
    for (const ResumoTabela& r : ResumirDiretorio(diretorio))
        if (r.tabela == tabela)
            return r.soma;
    return {};
}

QString somaClientes(const QString& diretorio)
{
    return somaDe(diretorio, QStringLiteral("Clientes"));
}

bool esquemasNoServidor(const ServidorBanco& s)
{
    PGconn* c = PQconnectdb((s.conexao + " password=" + s.senha).toUtf8().constData());
    PGresult* r = PQexec(c, "select 1 from pg_namespace where nspname in ('config', 'clientes')");
    const bool existe = PQntuples(r) > 0;
    PQclear(r);
    PQfinish(c);
    return existe;
}

} // namespace

class TesteTransferencia : public QObject
{
    Q_OBJECT

private slots:
    void somaDoTextoCanonico_data();
    void somaDoTextoCanonico();
    void somaVeCadaColuna_data();
    void somaVeCadaColuna();
    void colunaDeOutroTipoRecusada();
};

void TesteTransferencia::somaDoTextoCanonico_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QByteArray>("texto");
    // Written out by hand: a tag and the value, texts with their length in bytes, in key
    // order; a real column keeps its shortest text, an integer stored there too.
    QTest::newRow("Modulos") << "Modulos"
                             << QByteArray("I1;T6:Painel;I101;I0;\n"
                                           "I2;T8:Clientes;I101;I1;\n"
                                           "I3;T9:Seguranca;I101;I0;\n");
    QTest::newRow("Etiqueta") << "Etiqueta"
                              << QByteArray("R0.4;R0.47;R1.27;R0;R10.16;R2.54;I10;\n");
    QTest::newRow("Clientes")
        << "Clientes"
        << QByteArray("I1;I1;N;I0;T11:Concei\xc3\xa7\xc3\xa3o;N;T1:1;T0:;N;N;T8:Rua A;\tB;N;"
                      "T4:Lins;T2:SP;N;N;N;N;N;N;N;N;N;N;N;\n"
                      "I7;I0;T3:007;I1;T1:X;N;T1:2;T2:12;N;N;T1:R;N;T1:C;T2:MG;N;N;N;N;N;N;N;N;"
                      "T3:a\nb;N;N;\n");
}

void TesteTransferencia::somaDoTextoCanonico()
{
    QFETCH(QString, tabela);
    QFETCH(QByteArray, texto);
    InstalacaoTeste inst;
    QVERIFY(inst.valida());
    // Inserted out of key order: the checksum reads them in key order.
    ExecutarComando("insert into Clientes (intID, blnAtivo, strCodigo, blnEmpresa, strNome, "
                    "strTipo, strCnpjCpf, strEndereco, strCidade, strEstado, strExtras) values "
                    "(7, 0, '007', 1, 'X', '2', '12', 'R', 'C', 'MG', ?)",
                    BancoClientes, {QStringLiteral("a\nb")});
    ExecutarComando("insert into Clientes (intID, strNome, strTipo, strEndereco, strCidade, "
                    "strEstado) values (1, ?, '1', ?, 'Lins', 'SP')",
                    BancoClientes,
                    {QString::fromUtf8("Concei\xc3\xa7\xc3\xa3o"), QStringLiteral("Rua A;\tB")});
    QCOMPARE(
        somaDe(inst.banco(), tabela),
        QString::fromLatin1(QCryptographicHash::hash(texto, QCryptographicHash::Sha256).toHex()));
}

void TesteTransferencia::somaVeCadaColuna_data()
{
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<bool>("texto");
    // Every column of the table, the last one included.
    for (const ColunaEsquema& c : TabelasClientes().front().colunas)
        QTest::newRow(qPrintable(c.nome)) << c.nome << (c.tipo == TipoDado::Texto);
}

void TesteTransferencia::somaVeCadaColuna()
{
    QFETCH(QString, coluna);
    QFETCH(bool, texto);
    InstalacaoTeste inst;
    QVERIFY(inst.valida());
    // Two rows with every column filled: the second one is changed.
    // Texts differ between the rows: two active records never share a code.
    for (int i = 0; i < 2; ++i) {
        QStringList nomes, valores;
        for (const ColunaEsquema& c : TabelasClientes().front().colunas) {
            if (c.nome == QLatin1String("intID"))
                continue;
            nomes << c.nome;
            valores << (c.tipo == TipoDado::Texto ? "'" + c.nome + QString::number(i) + "'"
                                                  : QStringLiteral("1"));
        }
        ExecutarComando("insert into Clientes (" + nomes.join(", ") + ") values (" +
                            valores.join(", ") + ")",
                        BancoClientes);
    }
    const QString antes = somaClientes(inst.banco());
    QVERIFY(!antes.isEmpty());
    const QString mudanca =
        texto ? coluna + " = " + coluna + " || 'x'" : coluna + " = " + coluna + " + 1";
    QCOMPARE(ExecutarComando("update Clientes set " + mudanca + " where intID = 2", BancoClientes),
             1);
    QVERIFY2(somaClientes(inst.banco()) != antes, qPrintable(coluna));
}

void TesteTransferencia::colunaDeOutroTipoRecusada()
{
    InstalacaoTeste inst;
    QVERIFY(inst.valida());
    // The same names, one column of another kind: a text where the server keeps numbers.
    QString ddl = DdlSqlite(TabelasClientes());
    ddl.replace(QRegularExpression("blnAtivo( +)INTEGER NOT NULL DEFAULT 1"),
                "blnAtivo\\1TEXT NOT NULL DEFAULT '1'");
    QVERIFY(ddl.contains(QRegularExpression("blnAtivo +TEXT")));
    {
        // A file of another program's making, as the engine would leave it.
        const QString caminho = inst.banco() + "/dbClientes.mdb";
        QFile::remove(caminho);
        QVERIFY(QFile(caminho).open(QIODevice::WriteOnly));
        for (const QString& comando : ddl.split(';', Qt::SkipEmptyParts))
            if (!comando.trimmed().isEmpty() && !comando.contains("journal_mode") &&
                comando.trimmed() != "BEGIN" && comando.trimmed() != "COMMIT")
                ExecutarComando(comando.trimmed(), BancoClientes);
    }
    ExecutarComando("insert into Clientes (blnAtivo, strNome, strTipo, strEndereco, strCidade, "
                    "strEstado) values ('1', 'Ana', '1', 'Rua', 'Lins', 'SP')",
                    BancoClientes);
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    const ServidorBanco servidor{pg.conexao(pg.novaBase()), pg.senha()};
    try {
        MigrarDiretorioParaServidor(inst.banco(), servidor);
        QFAIL("a coluna de outro tipo foi aceita");
    } catch (const ErroBanco& e) {
        QVERIFY2(e.texto().contains("não tem as mesmas colunas na origem e no destino: blnAtivo"),
                 qPrintable(e.texto()));
    }
    QVERIFY(!esquemasNoServidor(servidor));
}

QTEST_GUILESS_MAIN(TesteTransferencia)
#include "test_transferencia.moc"
