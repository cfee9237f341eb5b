// norvelta-admin criar-base and usar-base, run as the real program.

#include "RegistrosTeste.h"
#include "ServidorPostgresTeste.h"
#include "SuporteTestes.h"

#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace
{
// The tool reads and writes the installation's per-user settings.
ExecucaoAdmin admin(const InstalacaoTeste& inst, const QStringList& argumentos)
{
    return ExecutarAdmin(argumentos, inst.ambiente());
}

QByteArray resumo(const QString& arquivo)
{
    return QCryptographicHash::hash(LerArquivo(arquivo), QCryptographicHash::Sha256);
}

} // namespace

class TesteCriarBase : public QObject
{
    Q_OBJECT
private slots:
    void diretorioVazio();
    void recusaSobrescrever();
    void exemplos();
    void usarBase();
    void programaSomenteLeitura();
    void criarBaseNoServidor();
};

void TesteCriarBase::diretorioVazio()
{
    InstalacaoTeste inst(false);
    const QString dir = inst.raiz() + "/novo/dados";
    const ExecucaoAdmin r = admin(inst, {"criar-base", dir});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    DiretorioBanco = dir;
    QCOMPARE(Textos("Select name from sqlite_master where type = 'table' and "
                    "name not like 'sqlite%' order by name",
                    BancoSistema),
             (QStringList{"Acessos", "Configuracao", "Etiqueta", "Modulos", "Usuarios"}));
    RecordSet cfg = AbrirRegistros("Select * from Configuracao", BancoSistema);
    QCOMPARE(cfg.RecordCount(), 1);
    QCOMPARE(cfg.Campo("MultiUsuario").toInt(), 0);
    QCOMPARE(cfg.Campo("strEmpresa").toString(), QStringLiteral("Nome da sua Empresa"));
    RecordSet adm = AbrirRegistros("Select * from Usuarios", BancoSistema);
    QCOMPARE(adm.RecordCount(), 1);
    QCOMPARE(adm.Campo("intID").toInt(), 1);
    QVERIFY(adm.Nulo("strSenha"));
    QVERIFY(adm.Campo("blnAtivo").toBool());
    QCOMPARE(Textos("Select strModulo || ':' || numVersao || ':' || blnAcesso "
                    "from Modulos order by intID",
                    BancoSistema),
             (QStringList{"Painel:101:0", "Clientes:101:1", "Seguranca:101:0"}));
    QCOMPARE(AbrirRegistros("Select * from Etiqueta", BancoSistema).RecordCount(), 1);
    QCOMPARE(AbrirRegistros("Select * from Clientes", BancoClientes).RecordCount(), 0);
    QCOMPARE(Textos("Select name from sqlite_master where type = 'index' and "
                    "tbl_name = 'Clientes' order by name",
                    BancoClientes),
             (QStringList{"idxClientesCodigo", "idxClientesConsulta", "idxClientesNome"}));
    // config.nv is encrypted, dbClientes.mdb is a plain file.
    QFile nv(dir + "/config.nv"), mdb(dir + "/dbClientes.mdb");
    QVERIFY(nv.open(QIODevice::ReadOnly) && mdb.open(QIODevice::ReadOnly));
    QVERIFY(!nv.read(16).startsWith("SQLite format 3"));
    QVERIFY(mdb.read(16).startsWith("SQLite format 3"));
}

void TesteCriarBase::recusaSobrescrever()
{
    InstalacaoTeste inst; // inst.banco() already holds both files
    ExecutarComando("Update Configuracao set strEmpresa = 'Minha'", BancoSistema);
    const QByteArray antes = resumo(inst.banco() + "/config.nv");
    const QByteArray antesClientes = resumo(inst.banco() + "/dbClientes.mdb");
    const ExecucaoAdmin r = admin(inst, {"criar-base", inst.banco()});
    QVERIFY(r.codigo != 0);
    QVERIFY2(r.tudo().contains("já existe"), qPrintable(r.tudo()));
    QCOMPARE(resumo(inst.banco() + "/config.nv"), antes);
    QCOMPARE(resumo(inst.banco() + "/dbClientes.mdb"), antesClientes);
    // Only config.nv present: refused as well, and no dbClientes.mdb appears.
    const QString so = inst.raiz() + "/so-config";
    QDir().mkpath(so);
    QFile::copy(inst.banco() + "/config.nv", so + "/config.nv");
    QVERIFY(admin(inst, {"criar-base", so}).codigo != 0);
    QVERIFY(!QFile::exists(so + "/dbClientes.mdb"));
    QVERIFY(admin(inst, {"criar-base"}).codigo != 0);
    QVERIFY(admin(inst, {"criar-base", so + "/x", "--exemplo", "muitos"}).codigo != 0);
}

void TesteCriarBase::exemplos()
{
    InstalacaoTeste inst(false);
    const QString dir = inst.raiz() + "/exemplo";
    const ExecucaoAdmin r = admin(inst, {"criar-base", dir, "--exemplo", "2000"});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    DiretorioBanco = dir;
    RecordSet rs = AbrirRegistros(
        "Select count(*) as n, sum(blnAtivo = 0) as inativos, count(distinct strEstado) as ufs, "
        "count(distinct strTipo) as tipos, count(distinct substr(datNascimento, 6, 2)) as meses, "
        "sum(blnEmpresa) as empresas, sum(strNome <> trim(strNome)) as brancos, "
        "sum(strNome like '%ã%' or strNome like '%ç%' or strNome like '%é%') as acentos "
        "from Clientes",
        BancoClientes);
    QCOMPARE(rs.Campo("n").toInt(), 2000);
    QVERIFY(rs.Campo("inativos").toInt() > 0);
    QCOMPARE(rs.Campo("ufs").toInt(), 27);
    QCOMPARE(rs.Campo("tipos").toInt(), 3);
    QCOMPARE(rs.Campo("meses").toInt(), 12);
    QVERIFY(rs.Campo("empresas").toInt() > 0);
    QCOMPARE(rs.Campo("brancos").toInt(), 0);
    QVERIFY(rs.Campo("acentos").toInt() > 0);
    // Numbers: a CNPJ in its stored 15-digit form or a CPF of 11 digits, check digits right.
    RecordSet nums = AbrirRegistros("Select blnEmpresa, strCnpjCpf from Clientes where "
                                    "strCnpjCpf <> ''",
                                    BancoClientes);
    QVERIFY(nums.RecordCount() > 1500);
    auto digito = [](const QString& n, int pesoInicial, bool cnpj) {
        int soma = 0, peso = 2;
        if (cnpj) {
            for (int i = int(n.size()) - 1; i >= 0; --i) {
                soma += peso * n[i].digitValue();
                peso = peso == 9 ? 2 : peso + 1;
            }
        } else {
            for (int i = 0; i < n.size(); ++i)
                soma += (pesoInicial - i) * n[i].digitValue();
        }
        const int r = soma % 11;
        return r < 2 ? 0 : 11 - r;
    };
    for (; !nums.Eof(); nums.MoveNext()) {
        const QString n = nums.Campo("strCnpjCpf").toString();
        if (nums.Campo("blnEmpresa").toBool()) {
            QCOMPARE(n.size(), 15);
            QCOMPARE(n[0], QChar(u'0'));
            QCOMPARE(n[13].digitValue(), digito(n.left(13), 0, true));
            QCOMPARE(n[14].digitValue(), digito(n.left(14), 0, true));
        } else {
            QCOMPARE(n.size(), 11);
            QCOMPARE(n[9].digitValue(), digito(n.left(9), 10, false));
            QCOMPARE(n[10].digitValue(), digito(n.left(10), 11, false));
        }
    }
}

void TesteCriarBase::usarBase()
{
    InstalacaoTeste inst;
    // No choice yet: base-atual says nothing, so a start script knows to offer one.
    ExecucaoAdmin atual = admin(inst, {"base-atual"});
    QCOMPARE(atual.codigo, 0);
    QCOMPARE(atual.saida, QString());
    const ExecucaoAdmin r = admin(inst, {"usar-base", inst.banco()});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    atual = admin(inst, {"base-atual"});
    QCOMPARE(atual.codigo, 0);
    QCOMPARE(atual.saida, inst.banco() + "\n");
    QSettings s(inst.raiz() + "/usuario/Norvelta/Norvelta.ini", QSettings::IniFormat);
    QCOMPARE(s.value("Config/DataBase").toString(), inst.banco());
    QVERIFY(admin(inst, {"usar-base", inst.raiz()}).codigo != 0); // no config.nv there
}

void TesteCriarBase::programaSomenteLeitura()
{
    // An installed program directory, not writable: a database directory made from it
    // goes where it is told, and nothing appears beside the programs.
    InstalacaoTeste inst(false);
    const QString programa = inst.raiz() + "/instalado";
    QVERIFY(QDir().mkpath(programa));
    for (const char* f : {"norvelta-admin", "norvelta.ini"})
        QVERIFY(QFile::copy(DiretorioProgramasCompilados() + "/" + f, programa + "/" + f));
    QFile::setPermissions(programa, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    const QStringList antes = QDir(programa).entryList(QDir::AllEntries | QDir::Hidden);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", inst.raiz() + "/usuario");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(inst.raiz());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa + "/norvelta-admin", {"criar-base", "dados", "--exemplo", "5"});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    QVERIFY(QFile::exists(inst.raiz() + "/dados/config.nv"));
    QCOMPARE(QDir(programa).entryList(QDir::AllEntries | QDir::Hidden), antes);
    QFile::setPermissions(programa,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TesteCriarBase::criarBaseNoServidor()
{
    InstalacaoTeste inst(false);
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    const QString conexao = pg.conexao(pg.novaBase());
    QProcessEnvironment env = inst.ambiente();
    // Without a password the server refuses: the message names it and hides nothing.
    env.remove("PGPASSWORD");
    ExecucaoAdmin r = ExecutarAdmin({"criar-base", "--servidor", conexao}, env);
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains("Não foi possível conectar ao servidor de banco de dados") &&
                 r.erro.contains("(usuário norvelta)"),
             qPrintable(r.tudo()));

    env.insert("PGPASSWORD", pg.senha());
    r = ExecutarAdmin({"criar-base", "--servidor", conexao, "--exemplo", "300"}, env);
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    QVERIFY2(r.saida.contains("Banco de dados criado no servidor"), qPrintable(r.saida));
    QVERIFY(!r.tudo().contains(pg.senha()));

    DefinirServidor(ServidorBanco{conexao, pg.senha()});
    const auto restaurar = qScopeGuard([] {
        Servidor::FecharConexoes();
        DefinirServidor(std::nullopt);
    });
    QCOMPARE(AbrirRegistros("Select count(*) as n from Clientes", BancoClientes).Campo("n").toInt(),
             300);
    QCOMPARE(AbrirRegistros("Select * from Modulos", BancoSistema).RecordCount(), 3);
    // Every sample row has its folded name, and the "contains" search has its index.
    QCOMPARE(AbrirRegistros("Select count(*) as n from Clientes where strNomeOrdem is null or "
                            "strNomeOrdem <> dobrar(strNome)",
                            BancoClientes)
                 .Campo("n")
                 .toInt(),
             0);
    QCOMPARE(AbrirRegistros("Select indexname from pg_indexes where schemaname = 'clientes' "
                            "and indexdef like '%gin_trgm_ops%'",
                            BancoClientes)
                 .RecordCount(),
             1);

    // A second creation refuses and leaves the rows as they were.
    r = ExecutarAdmin({"criar-base", "--servidor", conexao, "--exemplo", "5"}, env);
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains("já contém as tabelas do Norvelta"), qPrintable(r.erro));
    QCOMPARE(AbrirRegistros("Select count(*) as n from Clientes", BancoClientes).Campo("n").toInt(),
             300);
}

QTEST_MAIN(TesteCriarBase)
#include "test_criar_base.moc"
