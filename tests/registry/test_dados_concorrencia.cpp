// Two workstations at once: two processes read the same record (or check the same new
// code), both wait until the other has read too, then both save.
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteTestes.h"
#include "dados/modSelecaoClientes.h"
#include "dados/modTabelaClientes.h"
#include "modConfig.h"
#include "modDados.h"
#include "modEsquema.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <iostream>
#include <string>

namespace
{

// Child: reads (or checks the code), says "pronto", waits for a line, then writes and
// prints what came of it.
int estacao(const QStringList& a)
{
    DefinirDiretorioPrograma(a.at(0));
    SessaoPrograma().diretorioBanco = a.at(1);
    const QString acao = a.at(2);
    const QString valor = a.at(3);
    const int id = a.value(4).toInt();
    std::optional<LeituraCliente> lido;
    if (acao == QLatin1String("codigo")) {
        if (!NomeComCodigo(valor, 0).isNull()) {
            std::printf("pronto\nem-uso\n");
            return 0;
        }
    } else {
        lido = LerClienteGravado(id);
        if (!lido)
            return 3;
    }
    std::printf("pronto\n");
    std::fflush(stdout);
    std::string linha;
    std::getline(std::cin, linha);
    try {
        if (acao == QLatin1String("codigo")) {
            DadosCliente d = lido ? lido->dados : DadosCliente{};
            d.codigo = valor;
            d.nome = QStringLiteral("Estação");
            d.tipo = QStringLiteral("1");
            d.endereco = QStringLiteral("Rua");
            d.cidade = QStringLiteral("Lins");
            d.estado = QStringLiteral("SP");
            InserirCliente(d);
            std::printf("gravado\n");
            return 0;
        }
        DadosCliente d = lido->dados;
        (acao == QLatin1String("telefones") ? d.telefones : d.contato) = valor;
        const AlteracaoCliente r = AlterarCliente(id, *lido, d);
        if (r.resultado == AlteracaoCliente::Gravada)
            std::printf("gravado\n");
        else if (r.resultado == AlteracaoCliente::Conflito)
            std::printf("conflito %s\n", qPrintable(NomeCampoCliente(r.conflitos.value(0))));
        else
            std::printf("excluido\n");
    } catch (const ErroBanco& e) {
        std::printf("%s\n", e.tipo() == TipoErroBanco::Restricao ? "recusado" : "erro");
        std::fprintf(stderr, "%s\n", qPrintable(e.texto()));
    }
    return 0;
}

} // namespace

class TesteDadosConcorrencia : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mesmoCadastro_data();
    void mesmoCadastro();
    void mesmoCodigo();
    void bancoAntigoGanhaIndice();
    void bancoAntigoGanhaCidadeDobrada();

private:
    // Starts both stations, lets them go when both have read, returns their last lines.
    QStringList duasEstacoes(const QStringList& acoes, const QStringList& valores, int id);
    std::unique_ptr<InstalacaoTeste> m_inst;
};

void TesteDadosConcorrencia::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
}

void TesteDadosConcorrencia::cleanup()
{
    if (ModoServidor())
        Servidor::FecharConexoes();
    m_inst.reset();
}

QStringList TesteDadosConcorrencia::duasEstacoes(const QStringList& acoes,
                                                 const QStringList& valores, int id)
{
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--estacao"), m_inst->programa(), m_inst->banco(), acoes.at(i),
                  valores.at(i), QString::number(id)});
        filhos.push_back(std::move(p));
    }
    for (auto& p : filhos) {
        while (!p->canReadLine() && p->state() != QProcess::NotRunning)
            p->waitForReadyRead(30000);
        if (p->readLine().trimmed() != "pronto")
            return {};
    }
    for (auto& p : filhos)
        p->write("\n");
    QStringList r;
    for (auto& p : filhos) {
        if (!p->waitForFinished(60000) || p->exitCode() != 0)
            return {};
        r << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    }
    return r;
}

void TesteDadosConcorrencia::mesmoCadastro_data()
{
    QTest::addColumn<QString>("segundaAcao");
    QTest::addColumn<QString>("segundoResultado");
    QTest::addColumn<QString>("contatoFinal");
    // Different fields: both changes stay. The same field: the second is told, not written.
    QTest::newRow("campos diferentes") << "contato"
                                       << "gravado"
                                       << "Beatriz";
    QTest::newRow("mesmo campo") << "telefones"
                                 << "conflito Telefones"
                                 << "";
}

void TesteDadosConcorrencia::mesmoCadastro()
{
    QFETCH(QString, segundaAcao);
    QFETCH(QString, segundoResultado);
    QFETCH(QString, contatoFinal);
    const int id = InserirClienteTeste(ClienteTeste("Padaria Central").codigo("P1"));
    QVERIFY(id > 0);
    const QStringList r = duasEstacoes({"telefones", segundaAcao}, {"1111", "Beatriz"}, id);
    QCOMPARE(r.size(), 2);
    // Whichever wrote first, exactly one outcome of each kind when they collide.
    QStringList esperados{QStringLiteral("gravado"), segundoResultado};
    QStringList obtidos = r;
    esperados.sort();
    obtidos.sort();
    if (segundoResultado == QLatin1String("gravado"))
        QCOMPARE(obtidos, esperados);
    else
        QVERIFY2(r.count(QStringLiteral("gravado")) == 1 &&
                     r.count(QStringLiteral("conflito Telefones")) == 1,
                 qPrintable(r.join(" | ")));
    const DadosCliente d = *LerCliente(id);
    if (segundoResultado == QLatin1String("gravado")) {
        QCOMPARE(d.telefones, QStringLiteral("1111"));
        QCOMPARE(d.contato, contatoFinal);
    } else {
        // The value of the one that was told "gravado" is the one stored.
        const QString vencedor = r.at(0) == QLatin1String("gravado") ? "1111" : "Beatriz";
        QCOMPARE(d.telefones, vencedor);
    }
}

void TesteDadosConcorrencia::mesmoCodigo()
{
    // Both check the code before either inserts, as two record windows do: the engine's
    // index lets one row in and refuses the other.
    for (int rodada = 0; rodada < 3; ++rodada) {
        const QString codigo = QStringLiteral("C-%1").arg(rodada);
        const QStringList r = duasEstacoes({"codigo", "codigo"}, {codigo, codigo}, 0);
        QCOMPARE(r.size(), 2);
        QVERIFY2(r.count(QStringLiteral("gravado")) == 1 &&
                     r.count(QStringLiteral("recusado")) == 1,
                 qPrintable(r.join(" | ")));
        QCOMPARE(AbrirRegistros(QStringLiteral("Select count(*) from Clientes where blnAtivo = 1 "
                                               "and strCodigo = ?"),
                                BancoClientes, {codigo})
                     .Campo(0)
                     .toInt(),
                 1);
    }
    // An inactive record keeps its code apart from the active ones.
    const int inativo = InserirClienteTeste(ClienteTeste("Antiga").codigo("C-0").ativo(false));
    QVERIFY(inativo > 0);
}

void TesteDadosConcorrencia::bancoAntigoGanhaIndice()
{
    const QString semIndice = QStringLiteral("Drop index ") +
                              (ModoServidor() ? QStringLiteral("clientes.") : QString()) +
                              IndiceCodigoAtivo().nome;
    const QString contar =
        ModoServidor()
            ? QStringLiteral("Select count(*) from pg_indexes where schemaname = 'clientes' and "
                             "indexname = 'idxclientescodigoativo'")
            : QStringLiteral("Select count(*) from sqlite_master where name = "
                             "'idxClientesCodigoAtivo'");
    // As the earlier version left it, with a code twice among active records.
    ExecutarComando(semIndice, BancoClientes);
    const int a = InserirClienteTeste(ClienteTeste("Ana").codigo("D1"));
    const int b = InserirClienteTeste(ClienteTeste("Bia").codigo("d1"));
    QVERIFY(a > 0 && b > 0);
    const auto atualizar = [this] {
        return ModoServidor()
                   ? ExecutarAdmin({"atualizar-base", "--servidor", ServidorEmUso().conexao,
                                    "--programa", m_inst->programa()})
                   : ExecutarAdmin({"atualizar-base", m_inst->banco()});
    };
    if (!ModoServidor()) {
        // It still opens and reads; the index waits until the codes are told apart.
        QVERIFY(!GarantirCodigoUnico());
        QCOMPARE(LerCliente(b)->nome, QStringLiteral("Bia"));
    }
    ExecucaoAdmin e = atualizar();
    QCOMPARE(e.codigo, 1);
    QVERIFY2(e.erro.contains("código d1") || e.erro.contains("código D1"), qPrintable(e.tudo()));
    QCOMPARE(AbrirRegistros(contar, BancoClientes).Campo(0).toInt(), 0);

    ExecutarComando(QStringLiteral("Update Clientes set strCodigo = 'D2' where intID = ?"),
                    BancoClientes, {b});
    e = atualizar();
    QVERIFY2(e.codigo == 0, qPrintable(e.tudo()));
    QCOMPARE(AbrirRegistros(contar, BancoClientes).Campo(0).toInt(), 1);
    if (!ModoServidor()) {
        ExecutarComando(semIndice, BancoClientes);
        QVERIFY(GarantirCodigoUnico());
        QCOMPARE(AbrirRegistros(contar, BancoClientes).Campo(0).toInt(), 1);
    }
}

void TesteDadosConcorrencia::bancoAntigoGanhaCidadeDobrada()
{
    const int a = InserirClienteTeste(ClienteTeste("Ana").cidade("São Paulo"));
    QVERIFY(a > 0);
    const QString indice =
        ModoServidor() ? QStringLiteral("Select indexdef from pg_indexes where schemaname = "
                                        "'clientes' and indexname = 'idxclientescidadetrgm'")
                       : QStringLiteral("Select sql from sqlite_master where name = "
                                        "'idxClientesConsulta'");
    if (ModoServidor()) {
        // As an earlier version left it: the city folded by an expression index only.
        ExecutarComando(QStringLiteral("Drop index clientes.idxClientesCidadeTrgm"), BancoClientes);
        ExecutarComando(QStringLiteral("Create index idxClientesCidadeTrgm on clientes.Clientes "
                                       "using gin (public.dobrar(strCidade) "
                                       "public.gin_trgm_ops)"),
                        BancoClientes);
    } else {
        // The index of an earlier version, without the folded city.
        ExecutarComando(QStringLiteral("Drop index idxClientesConsulta"), BancoClientes);
        ExecutarComando(QStringLiteral("Create index idxClientesConsulta on Clientes "
                                       "(strNomeOrdem, strNome)"),
                        BancoClientes);
        ExecutarComando(QStringLiteral("Update Clientes set strCidadeBusca = null"), BancoClientes);
    }
    // Twice: the second run finds the database up to date and changes nothing.
    for (int vez = 0; vez < 2; ++vez) {
        const ExecucaoAdmin e =
            ModoServidor() ? ExecutarAdmin({"atualizar-base", "--servidor", ServidorEmUso().conexao,
                                            "--programa", m_inst->programa()})
                           : ExecutarAdmin({"atualizar-base", m_inst->banco()});
        QVERIFY2(e.codigo == 0, qPrintable(e.tudo()));
        const QString definicao = AbrirRegistros(indice, BancoClientes).Campo(0).toString();
        QVERIFY2(definicao.contains("strCidadeBusca", Qt::CaseInsensitive), qPrintable(definicao));
    }
    FiltroClientes f;
    f.cidade = QStringLiteral("SAO PAU");
    const SelecaoClientes s = MontarSelecaoClientes(f, QStringLiteral("intID"), 0);
    QCOMPARE(AbrirRegistros(s.sql, BancoClientes, s.parametros).Campo(0).toInt(), a);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 7 && QByteArray(argv[1]) == "--estacao") {
        QStringList a = app.arguments().mid(2);
        return estacao(a);
    }
    TesteDadosConcorrencia t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_dados_concorrencia.moc"
