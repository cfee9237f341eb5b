// The query window's "Exportar": the rows shown, every column of the customer table, as
// a CSV file that spreadsheets under Brazilian settings open as they are.
#include "GradeNorvelta.h"
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "mfrmCliPrincipal.h"
#include "modExportarCsv.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TesteExportarCsv : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void campos_data();
    void campos();
    void linhasMostradas();
    void semLinhas();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
};

void TesteExportarCsv::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    SessaoPrograma().direitos = {true, true, true};
}

void TesteExportarCsv::cleanup()
{
    FecharJanelas();
    m_iu.reset();
    m_inst.reset();
}

void TesteExportarCsv::campos_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("campo");
    QTest::newRow("simples") << "Ana"
                             << "Ana";
    QTest::newRow("ponto e vírgula") << "a;b"
                                     << "\"a;b\"";
    QTest::newRow("aspas") << "o \"Zé\""
                           << "\"o \"\"Zé\"\"\"";
    QTest::newRow("linhas") << "a\r\nb"
                            << "\"a\r\nb\"";
    QTest::newRow("fórmula") << "=HYPERLINK(\"x\")"
                             << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("mais") << "+55 11 3333"
                          << "'+55 11 3333";
    QTest::newRow("arroba") << "@soma"
                            << "'@soma";
    QTest::newRow("vazio") << ""
                           << "";
}

void TesteExportarCsv::campos()
{
    QFETCH(QString, valor);
    QFETCH(QString, campo);
    QCOMPARE(CampoCsv(valor), campo);
}

void TesteExportarCsv::linhasMostradas()
{
    InserirClienteTeste(ClienteTeste("Bruno; Filhos")
                            .empresa(true)
                            .codigo("007")
                            .cnpjCpf("011222333000181")
                            .cep("01310100")
                            .nascimento("1980-03-07")
                            .extras("linha 1\r\nlinha 2"));
    InserirClienteTeste(ClienteTeste("Ana").cnpjCpf("11144477735").telefones("2"));
    const int apagado = InserirClienteTeste(ClienteTeste("Carla").telefones("1"));
    InserirClienteTeste(ClienteTeste("Xavier").ativo(false));

    mfrmCliPrincipal principal(SessaoPrograma());
    principal.show();
    principal.consultas_Click();
    auto* consulta = principal.Filha<frmCliConsultas>();
    Controle<QPushButton>(consulta, "cmdPesquisar")->click();
    consulta->OcultarLinha(apagado);
    // In the order shown: by telephone (numbers first), Ana before Bruno.
    consulta->Grade()->sortItems(5);
    const QString arquivo = QDir(m_inst->raiz()).filePath("saida/clientes");
    QDir().mkpath(QFileInfo(arquivo).path());
    m_iu->arquivos.enqueue(arquivo);
    Controle<QPushButton>(consulta, "cmdExportar")->click();
    QCOMPARE(m_iu->mensagens(), QStringList{"Exportação Realizada com Sucesso!"});
    QCOMPARE(m_iu->eventos.first().argumentos.value(0), QDir::homePath());

    QFile f(arquivo + ".csv");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList linhas = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    QCOMPARE(linhas.value(0),
             QString("intID;blnAtivo;strCodigo;blnEmpresa;strNome;datNascimento;strTipo;"
                     "strCnpjCpf;strIeRg;strDocs;strEndereco;strBairro;strCidade;strEstado;"
                     "strCep;strTelefones;strContato;strEmail;strSite;strBanco;strAgencia;"
                     "strConta;strExtras"));
    // Heading, Ana, Bruno (two lines in its notes), the end; Carla deleted, Xavier inactive.
    QCOMPARE(linhas.size(), 5);
    QVERIFY2(linhas[1].endsWith(";S;;N;Ana;;1;111.444.777-35;;;Rua das Flores, 10;;Santos;SP;;2;;"
                                ";;;;;"),
             qPrintable(linhas[1]));
    QVERIFY2(linhas[2].contains(";S;007;S;\"Bruno; Filhos\";07/03/1980;1;11.222.333/0001-81;;;"
                                "Rua das Flores, 10;;Santos;SP;01310-100;;;;;;;;\"linha 1"),
             qPrintable(linhas[2]));
    QCOMPARE(linhas[3], QString("linha 2\""));
    QCOMPARE(linhas[4], QString());

    // The next export opens in the folder used.
    m_iu->limpar();
    Controle<QPushButton>(consulta, "cmdExportar")->click();
    QCOMPARE(m_iu->eventos.first().argumentos.value(0), QFileInfo(arquivo).path());
}

void TesteExportarCsv::semLinhas()
{
    mfrmCliPrincipal principal(SessaoPrograma());
    principal.consultas_Click();
    auto* consulta = principal.Filha<frmCliConsultas>();
    Controle<QPushButton>(consulta, "cmdExportar")->click();
    QCOMPARE(m_iu->eventos.size(), 1);
    QCOMPARE(m_iu->eventos.first().tipo, EventoInterface::Mensagem);
    QCOMPARE(m_iu->eventos.first().icone, Icone::Informacao);
}

QTEST_MAIN(TesteExportarCsv)
#include "test_exportar_csv.moc"
