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
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace
{
// The tool reads and writes the installation's per-user settings and, for the commands
// that key databases, its norvelta.ini.
ExecucaoAdmin admin(const InstalacaoTeste& inst, QStringList argumentos)
{
    // usar-base and base-atual work on the per-user settings and go without --programa; other
    // commands are pointed at the installation's own program directory, the one ini() looks in.
    // value(0) gives an empty string for an empty list, so a call without a command does not read
    // past the end.
    if (argumentos.value(0) != QLatin1String("usar-base") &&
        argumentos.value(0) != QLatin1String("base-atual"))
        argumentos << "--programa" << inst.programa();
    // usarBase() finds what the tool saved under inst.raiz(), so it is this environment that keeps
    // the child process away from the settings of whoever runs the tests.
    return ExecutarAdmin(argumentos, inst.ambiente());
}

// Written to the ini by tests that need an installation still on the factory password. It must
// stay equal to the value the program recognises as such, because senhaPropria() expects the
// warning about it.
const QString SenhaFabrica = QStringLiteral("qorbit7731vemplaxtun");

// Works from inst.programa(), the same directory admin() passes with --programa, so the tests look
// at the very file the tool was told to use.
QString ini(const InstalacaoTeste& inst)
{
    return inst.programa() + "/norvelta.ini";
}

// Saves the password and checks that this process reads it back at once, since databases created
// afterwards are keyed with what SenhaBanco() returns. Call it before creating a file that must
// carry the password; an existing config.nv keeps its old key, which trocarSenhaRecusa() uses on
// purpose.
void definirSenha(const InstalacaoTeste& inst, const QString& senha)
{
    GravarConfigInstalacao({{"SenhaBanco", senha}});
    QCOMPARE(SenhaBanco(), senha);
    Q_UNUSED(inst);
}

// What the stock shell reads from config.nv with a passphrase ("" when it cannot).
QString empresaPeloShell(const QString& arquivo, const QString& senha)
{
    // A shell that cannot be started yields a readable text instead of a company name, so a failed
    // comparison shows the cause.
    QProcess p;
    p.start("sqlcipher", {arquivo});
    if (!p.waitForStarted(5000))
        return QStringLiteral("sem sqlcipher");
    // As the README opens it: the key, then the 3.x format (which SQLCipher 3 ignores).
    p.write(("PRAGMA key = '" + senha +
             "';\nPRAGMA cipher_compatibility = 3;\nselect strEmpresa from Configuracao;\n")
                .toUtf8());
    // End of input makes the shell leave after the last statement; with the channel open it would
    // wait for more and the next line would use up its 20 seconds.
    p.closeWriteChannel();
    p.waitForFinished(20000);
    // Trimming first removes the final line break. An output of "ok", line break, "Minha Empresa"
    // then loses its first 3 characters below and leaves "Minha Empresa".
    QString saida = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // SQLCipher 4 answers the key with a line "ok".
    if (saida.startsWith(QStringLiteral("ok\n")))
        saida.remove(0, 3);
    return saida;
}

// The ini made unwritable, or writable again; root ignores modes, so it gets the
// immutable flag instead.
bool travarIni(const InstalacaoTeste& inst, bool travar)
{
    // The result tells whether the lock or unlock took effect: callers skip the test when locking
    // fails and fail it when unlocking does. Unlocking gives the owner read and write again, not
    // the mode the file had before.
    if (::geteuid() != 0)
        return QFile(ini(inst)).setPermissions(
            travar ? QFileDevice::ReadOwner : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // execute() gives the exit status, or a negative number when chattr cannot be started or
    // crashes, so a system without it counts as not locked. The flag must come off again, as an
    // immutable file cannot be deleted even by root.
    return QProcess::execute("chattr", {travar ? "+i" : "-i", ini(inst)}) == 0;
}

// Permission bits of the path itself: lstat does not follow a link, and the mask 07777 drops the
// file type. A regular file of mode 0660 has st_mode 0100660 and gives 0660. A missing path gives
// mode_t(-1), which matches no expected mode.
mode_t modo(const QString& caminho)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? (st.st_mode & 07777)
                                                                     : mode_t(-1);
}

// Taken before and after a command, equal digests show that the whole file kept its content, not
// just the rows a query would look at.
QByteArray resumo(const QString& arquivo)
{
    return QCryptographicHash::hash(LerArquivo(arquivo), QCryptographicHash::Sha256);
}

} // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data feeds rows to its
// namesake instead of running as a test. Each test builds its own installation, so none relies on
// files left by another. SessaoPrograma() and DefinirServidor() are shared by the whole process,
// however, so a test sets the directory or server it reads and the server tests put the latter
// back.
class TesteCriarBase : public QObject
{
    Q_OBJECT
private slots:
    void diretorioVazio();
    void recusaSobrescrever();
    void exemplos();
    void usarBase();
    void programaSomenteLeitura();
    void permissoes_data();
    void permissoes();
    void senhaPropria_data();
    void senhaPropria();
    void trocarSenha();
    void trocarSenhaRecusa_data();
    void trocarSenhaRecusa();
    void trocaInterrompida();
    void trocaInterrompidaAntesDaTroca();
    void criarBaseNoServidor();
    void comandosNoQueLhesFoiDado();
};

void TesteCriarBase::diretorioVazio()
{
    InstalacaoTeste inst(false);
    // Neither novo nor dados exists yet, so the command has to create both levels.
    const QString dir = inst.raiz() + "/novo/dados";
    const ExecucaoAdmin r = admin(inst, {"criar-base", dir});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    // From here the queries of this process go to the directory the tool has just made. Without
    // this line they would look at whatever database was chosen before.
    SessaoPrograma().diretorioBanco = dir;
    // SQLite's own tables, such as the sqlite_sequence that holds the counters, are left out by
    // the name filter, so the list compares just the program's tables.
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
    // The first user starts with a NULL password, not an empty text; Nulo() tells the two apart
    // where toString() would not.
    QVERIFY(adm.Nulo("strSenha"));
    QVERIFY(adm.Campo("blnAtivo").toBool());
    // Each module is folded into one text of name, version and access flag, so one comparison
    // covers names, values and order: "Clientes:101:1" is version 101 with access granted.
    QCOMPARE(Textos("Select strModulo || ':' || numVersao || ':' || blnAcesso "
                    "from Modulos order by intID",
                    BancoSistema),
             (QStringList{"Painel:101:0", "Clientes:101:1", "Seguranca:101:0"}));
    QCOMPARE(AbrirRegistros("Select * from Etiqueta", BancoSistema).RecordCount(), 1);
    QCOMPARE(AbrirRegistros("Select * from Clientes", BancoClientes).RecordCount(), 0);
    QCOMPARE(Textos("Select name from sqlite_master where type = 'index' and "
                    "tbl_name = 'Clientes' order by name",
                    BancoClientes),
             (QStringList{"idxClientesCnpjCpf", "idxClientesCodigo", "idxClientesCodigoAtivo",
                          "idxClientesConsulta", "idxClientesNome"}));
    // config.nv is encrypted, dbClientes.mdb is a plain file.
    QFile nv(dir + "/config.nv"), mdb(dir + "/dbClientes.mdb");
    // An unencrypted SQLite file opens with a fixed 16-byte header, the text "SQLite format 3" and
    // a zero byte. SQLCipher keeps a random salt in those bytes, so the text cannot be expected
    // there. Both files must open first, or an empty read would pass as encrypted.
    QVERIFY(nv.open(QIODevice::ReadOnly) && mdb.open(QIODevice::ReadOnly));
    QVERIFY(!nv.read(16).startsWith("SQLite format 3"));
    QVERIFY(mdb.read(16).startsWith("SQLite format 3"));
}

void TesteCriarBase::recusaSobrescrever()
{
    InstalacaoTeste inst; // inst.banco() already holds both files
    // The changed name sets config.nv apart from a newly created one, so a file replaced by a
    // fresh database could not go unnoticed.
    ExecutarComando("Update Configuracao set strEmpresa = 'Minha'", BancoSistema);
    // The digests are taken after the update above; taken earlier, they would differ for a reason
    // that has nothing to do with the command.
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
    // Bad arguments are refused too: no directory at all, and then a sample size that is not a
    // number.
    QVERIFY(admin(inst, {"criar-base"}).codigo != 0);
    QVERIFY(admin(inst, {"criar-base", so + "/x", "--exemplo", "muitos"}).codigo != 0);
}

void TesteCriarBase::exemplos()
{
    InstalacaoTeste inst(false);
    const QString dir = inst.raiz() + "/exemplo";
    const ExecucaoAdmin r = admin(inst, {"criar-base", dir, "--exemplo", "2000"});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    SessaoPrograma().diretorioBanco = dir;
    // A comparison in SQLite is 1 or 0, so sum(condition) counts the rows where it holds, and one
    // query gathers every figure checked below. substr(datNascimento, 6, 2) takes the month:
    // "1980-02-29" gives "02".
    RecordSet rs = AbrirRegistros(
        "Select count(*) as n, sum(blnAtivo = 0) as inativos, count(distinct strEstado) as ufs, "
        "count(distinct strTipo) as tipos, count(distinct substr(datNascimento, 6, 2)) as meses, "
        "sum(blnEmpresa) as empresas, sum(strNome <> trim(strNome)) as brancos, "
        "sum(strNome like '%ã%' or strNome like '%ç%' or strNome like '%é%') as acentos, "
        "count(distinct strCodigo) as codigos, max(length(strCodigo)) as tamanhoCodigo "
        "from Clientes",
        BancoClientes);
    QCOMPARE(rs.Campo("n").toInt(), 2000);
    QVERIFY(rs.Campo("inativos").toInt() > 0);
    // The sample has to cover the whole range of choices: 27 states, 3 client types and all 12
    // birth months, with at least one inactive client, one company and one accented name.
    QCOMPARE(rs.Campo("ufs").toInt(), 27);
    QCOMPARE(rs.Campo("tipos").toInt(), 3);
    QCOMPARE(rs.Campo("meses").toInt(), 12);
    QVERIFY(rs.Campo("empresas").toInt() > 0);
    QCOMPARE(rs.Campo("brancos").toInt(), 0);
    QVERIFY(rs.Campo("acentos").toInt() > 0);
    // Each record has its own reference code, within the field's 10 characters.
    QCOMPARE(rs.Campo("codigos").toInt(), 2000);
    QVERIFY(rs.Campo("tamanhoCodigo").toInt() <= 10);
    // Numbers: a CNPJ in its stored 15-digit form or a CPF of 11 digits, check digits right.
    RecordSet nums = AbrirRegistros("Select blnEmpresa, strCnpjCpf from Clientes where "
                                    "strCnpjCpf <> ''",
                                    BancoClientes);
    // Some sample rows have no number and the query leaves them out. The lower bound keeps the
    // loop below from passing on a handful of rows, or none.
    QVERIFY(nums.RecordCount() > 1500);
    // Computes one check digit from the digits before it, modulo 11. pesoInicial matters for a CPF
    // alone; the CNPJ branch works out its own weights, which is why its callers pass 0.
    auto digito = [](const QString& n, int pesoInicial, bool cnpj) {
        int soma = 0, peso = 2;
        if (cnpj) {
            // Weights run from the right as 2 to 9 and then start again at 2. For 0112223330001
            // the sum is 102, 102 % 11 is 3 and the digit is 11 - 3 = 8. The stored leading zero
            // adds nothing to the sum, so it need not be removed first.
            for (int i = int(n.size()) - 1; i >= 0; --i) {
                soma += peso * n[i].digitValue();
                peso = peso == 9 ? 2 : peso + 1;
            }
        } else {
            // Weights fall from pesoInicial to 2, left to right. For 111444777 with 10 the sum is
            // 162, 162 % 11 is 8 and the digit is 3; with that 3 appended and 11 as the first
            // weight, the sum is 204 and the digit is 5.
            for (int i = 0; i < n.size(); ++i)
                soma += (pesoInicial - i) * n[i].digitValue();
        }
        const int r = soma % 11;
        // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0.
        return r < 2 ? 0 : 11 - r;
    };
    for (; !nums.Eof(); nums.MoveNext()) {
        const QString n = nums.Campo("strCnpjCpf").toString();
        if (nums.Campo("blnEmpresa").toBool()) {
            // The length is checked before the indexes below are used, since a shorter text would
            // be read out of bounds.
            QCOMPARE(n.size(), 15);
            QCOMPARE(n[0], QChar(u'0'));
            QCOMPARE(n[13].digitValue(), digito(n.left(13), 0, true));
            // The second check digit also covers the first one, hence 14 digits here against 13 on
            // the line above. The CPF branch does the same with 9 and then 10.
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
    // The output is compared whole, line break included: a script reads it as the path, so no
    // label or extra line may be added.
    QCOMPARE(atual.saida, inst.banco() + "\n");
    // The file is read directly, not through the tool, which fixes the place and the key as well
    // as the value. A change to either would lose the choice users have already saved.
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
    // QFile::copy carries the file mode over, so the copied program can still be started from its
    // new place.
    for (const char* f : {"norvelta-admin", "norvelta.ini"})
        QVERIFY(QFile::copy(DiretorioProgramasCompilados() + "/" + f, programa + "/" + f));
    QFile::setPermissions(programa, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    // Listed after the copies are in place, hidden entries included, so that a temporary or
    // settings file created by the run shows up in the comparison.
    const QStringList antes = QDir(programa).entryList(QDir::AllEntries | QDir::Hidden);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", inst.raiz() + "/usuario");
    p.setProcessEnvironment(env);
    // The directory is given below as plain "dados", so it must be resolved against this working
    // directory and not against the place of the program.
    p.setWorkingDirectory(inst.raiz());
    // With both channels merged, readAll() in the check below shows error messages as well as
    // normal output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa + "/norvelta-admin", {"criar-base", "dados", "--exemplo", "5"});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    QVERIFY(QFile::exists(inst.raiz() + "/dados/config.nv"));
    QCOMPARE(QDir(programa).entryList(QDir::AllEntries | QDir::Hidden), antes);
    // Entries of a directory can be removed only while it is writable, so the mode is put back
    // before the installation is cleaned up.
    QFile::setPermissions(programa,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TesteCriarBase::permissoes_data()
{
    QTest::addColumn<int>("mascara");
    // Under 022 a plain mkdir with 0777 gives 0755, and the group cannot write. Under 077 it gives
    // 0700 and shuts the group out; under 000 it gives 0777 and lets everyone in. None of the
    // three leads to 0770 by itself.
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 077") << 077;
    QTest::newRow("umask 000") << 000;
}

void TesteCriarBase::permissoes()
{
    // Owner and group only, whatever the umask of whoever runs it.
    QFETCH(int, mascara);
    InstalacaoTeste inst(false);
    const QString pai = inst.raiz() + "/novo";
    const QString dir = pai + "/dados";
    // A child process inherits the umask, so it is changed here, around the call. It is restored
    // before the first check, because a failing QVERIFY2 returns at once and would leave the mask
    // to the tests that follow.
    const mode_t antes = ::umask(mode_t(mascara));
    const ExecucaoAdmin r = admin(inst, {"criar-base", dir});
    ::umask(antes);
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    // The parent is checked too: it was created on the way to dados and has to let the same group
    // through.
    QCOMPARE(modo(pai), mode_t(0770));
    QCOMPARE(modo(dir), mode_t(0770));
    QCOMPARE(modo(dir + "/config.nv"), mode_t(0660));
    QCOMPARE(modo(dir + "/dbClientes.mdb"), mode_t(0660));
}

void TesteCriarBase::senhaPropria_data()
{
    QTest::addColumn<bool>("fabrica");
    QTest::addColumn<bool>("iniGravavel");
    QTest::addColumn<bool>("outraBaseDeFabrica");
    QTest::addColumn<bool>("trocada");
    // criar-base never rewrites norvelta.ini: it only warns (nova-senha-banco does it).
    QTest::newRow("senha de fábrica") << true << true << false << false;
    // This row leaves the password as the installation came with it, and the test then does not
    // look for the warning.
    QTest::newRow("já tem senha própria") << false << true << false << false;
    QTest::newRow("ini sem escrita") << true << false << false << false;
    QTest::newRow("outra base usa a de fábrica") << true << true << true << false;
}

void TesteCriarBase::senhaPropria()
{
    QFETCH(bool, fabrica);
    QFETCH(bool, iniGravavel);
    QFETCH(bool, outraBaseDeFabrica);
    QFETCH(bool, trocada);
    InstalacaoEmUso inst(false);
    // The password is set before anything is created, so the user's directory made next is keyed
    // with it.
    if (fabrica)
        definirSenha(inst, SenhaFabrica);
    if (outraBaseDeFabrica)
        CriarDiretorioBanco(inst.banco()); // the user's database directory
    const QString antes = SenhaBanco();
    // Read after definirSenha(), so the comparison further down sees only what criar-base did to
    // the file.
    const QByteArray iniAntes = LerArquivo(ini(inst));
    // The lock is attempted just for the row that needs it, because && stops at the first false
    // operand. Where the file system cannot lock the file the row is skipped, as a pass would
    // prove nothing.
    if (!iniGravavel && !travarIni(inst, true))
        QSKIP("o sistema de arquivos não permite travar o arquivo");
    const QString dir = inst.raiz() + "/nova";
    const ExecucaoAdmin r = admin(inst, {"criar-base", dir});
    // Unlocked before the checks on the command: a failing check returns at once and would leave a
    // file that cannot be written or removed.
    if (!iniGravavel)
        QVERIFY(travarIni(inst, false));
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    QCOMPARE(SenhaBanco() != antes, trocada);
    // The password must not reach the terminal, where logs and other people could pick it up.
    QVERIFY(!r.tudo().contains(SenhaBanco()));
    if (trocada) {
        QVERIFY(!SenhaBancoDeFabrica());
        QCOMPARE(SenhaBanco().size(), 20);
        // Every other line of the file as it was.
        QStringList a = QString::fromUtf8(iniAntes).split('\n');
        QStringList b = QString::fromUtf8(LerArquivo(ini(inst))).split('\n');
        QCOMPARE(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
            if (!a[i].startsWith("SenhaBanco="))
                QCOMPARE(b[i], a[i]);
    } else {
        // Compared byte for byte, so a rewrite that kept the values but changed order or spacing
        // would be noticed as well.
        QCOMPARE(LerArquivo(ini(inst)), iniAntes);
        if (fabrica)
            QVERIFY2(r.erro.contains("senha de fábrica"), qPrintable(r.tudo()));
    }
    // The new files are keyed with what the ini says, and the stock shell opens them.
    SessaoPrograma().diretorioBanco = dir;
    QCOMPARE(AbrirRegistros("Select * from Configuracao", BancoSistema).RecordCount(), 1);
    QCOMPARE(empresaPeloShell(dir + "/config.nv", SenhaBanco()),
             QStringLiteral("Nome da sua Empresa"));
    if (outraBaseDeFabrica) {
        // The directory that was there before must still open with the password in the ini; a
        // changed password would have cut the user off from it.
        SessaoPrograma().diretorioBanco = inst.banco();
        QCOMPARE(AbrirRegistros("Select * from Configuracao", BancoSistema).RecordCount(), 1);
    }
}

void TesteCriarBase::trocarSenha()
{
    InstalacaoTeste inst;
    definirSenha(inst, SenhaFabrica);
    // The config.nv that came with the installation is replaced by one created under the password
    // just written. Otherwise the ini and the file would not match, a case trocarSenhaRecusa()
    // expects to be refused.
    QFile::remove(inst.banco() + "/config.nv");
    CriarBancoSistema(inst.banco() + "/config.nv");
    ExecutarComando("Update Configuracao set strEmpresa = 'Minha Empresa'", BancoSistema);
    // The group may read the ini here, a mode unlike a plain 0600 or 0644. Finding 0640 again
    // afterwards shows that the rewrite kept the mode instead of taking a default.
    QVERIFY(QFile(ini(inst)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup));
    const QByteArray iniAntes = LerArquivo(ini(inst));

    const ExecucaoAdmin r = admin(inst, {"trocar-senha-banco", inst.banco()});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    const QString nova = SenhaBanco();
    QVERIFY(nova != SenhaFabrica);
    QVERIFY(!r.tudo().contains(nova));
    QCOMPARE(modo(ini(inst)), mode_t(0640));
    QCOMPARE(modo(inst.banco() + "/config.nv"), mode_t(0660));
    // The change works through these two names beside config.nv. Neither may stay behind: they
    // hold the data a second time, and a later run could take them for an interrupted change.
    QVERIFY(!QFile::exists(inst.banco() + "/config.nv.nova"));
    QVERIFY(!QFile::exists(inst.banco() + "/config.nv.anterior"));
    QVERIFY(!QString::fromUtf8(LerArquivo(ini(inst))).contains("Pendente"));
    // The size can stay the same only if the new password is as long as the old one and no other
    // line was added or lost.
    QCOMPARE(LerArquivo(ini(inst)).size(), iniAntes.size());
    // The data stay; the stock shell opens the file with the new password only.
    QCOMPARE(empresaPeloShell(inst.banco() + "/config.nv", nova), QStringLiteral("Minha Empresa"));
    // The test is for inequality, not for an empty text, since a shell that answers the key with
    // "ok" and then fails to read leaves that word as its output.
    QVERIFY(empresaPeloShell(inst.banco() + "/config.nv", SenhaFabrica) != "Minha Empresa");
    QCOMPARE(AbrirRegistros("Select strEmpresa from Configuracao", BancoSistema).Campo(0),
             QVariant("Minha Empresa"));
    // Nothing left of the shipped password: the login no longer warns.
    QVERIFY(!SenhaBancoDeFabrica());
}

void TesteCriarBase::trocarSenhaRecusa_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("ini sem escrita") << "ini";
    QTest::newRow("sem config.nv") << "ausente";
    QTest::newRow("senha do ini não abre") << "senha";
    QTest::newRow("config.nv é um link") << "link";
}

void TesteCriarBase::trocarSenhaRecusa()
{
    // Refused before anything changes: both files stay byte for byte.
    QFETCH(QString, caso);
    InstalacaoTeste inst;
    const QString config = inst.banco() + "/config.nv";
    if (caso == "ausente")
        QVERIFY(QFile::remove(config));
    // The ini now names a password that config.nv was not created with, so the command cannot open
    // the file it is asked to change.
    if (caso == "senha")
        definirSenha(inst, "outra-senha");
    if (caso == "link") {
        // config.nv becomes a link to a real database outside the directory. Putting a new file in
        // place by renaming would replace the link and leave the real database on the old
        // password.
        QVERIFY(QFile::rename(config, inst.raiz() + "/real.nv"));
        QVERIFY(QFile::link(inst.raiz() + "/real.nv", config));
    }
    const QByteArray iniAntes = LerArquivo(ini(inst));
    const QByteArray bancoAntes = LerArquivo(config);
    if (caso == "ini" && !travarIni(inst, true))
        QSKIP("o sistema de arquivos não permite travar o arquivo");
    const ExecucaoAdmin r = admin(inst, {"trocar-senha-banco", inst.banco()});
    if (caso == "ini")
        QVERIFY(travarIni(inst, false));
    QCOMPARE(r.codigo, 1);
    QVERIFY(!r.erro.isEmpty());
    QCOMPARE(LerArquivo(ini(inst)), iniAntes);
    QCOMPARE(LerArquivo(config), bancoAntes);
    // One file is left when config.nv was removed for the test, otherwise two. A larger number
    // would mean that a refused run left a working copy behind.
    QCOMPARE(QDir(inst.banco()).entryList(QDir::Files | QDir::System).size(),
             caso == "ausente" ? 1 : 2);
}

void TesteCriarBase::trocaInterrompida()
{
    // Killed between replacing config.nv and writing the ini: the next run finishes it.
    InstalacaoTeste inst;
    ExecutarComando("Update Configuracao set strEmpresa = 'Minha Empresa'", BancoSistema);
    const QString antes = SenhaBanco();
    QProcess p;
    QProcessEnvironment env = inst.ambiente();
    // With this variable set, the tool stops at the critical point and writes "pausa" to standard
    // error, which gives the test a moment to kill it.
    env.insert("NORVELTA_TESTE_PAUSA_TROCA", "1");
    p.setProcessEnvironment(env);
    p.start(CaminhoAdmin(), {"trocar-senha-banco", inst.banco(), "--programa", inst.programa()});
    QVERIFY(p.waitForStarted(5000));
    QString erro;
    // Standard error may arrive in pieces, so it is gathered until the word is complete. 100
    // rounds of at most 200 ms limit the wait to about 20 seconds.
    for (int i = 0; i < 100 && !erro.contains("pausa"); ++i) {
        p.waitForReadyRead(200);
        erro += QString::fromUtf8(p.readAllStandardError());
    }
    QVERIFY2(erro.contains("pausa"), qPrintable(erro));
    ::kill(pid_t(p.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the tool gets no chance to tidy up. Waiting for its end also
    // makes sure that the second run does not meet a live process.
    QVERIFY(p.waitForFinished(5000));
    // The ini still gives the old password although config.nv was already replaced; this confirms
    // that the kill landed between the two steps.
    QCOMPARE(SenhaBanco(), antes);

    const ExecucaoAdmin r = admin(inst, {"trocar-senha-banco", inst.banco()});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    QVERIFY2(r.saida.contains("concluída"), qPrintable(r.tudo()));
    QVERIFY(SenhaBanco() != antes);
    QVERIFY(!QString::fromUtf8(LerArquivo(ini(inst))).contains("Pendente"));
    // config.nv and dbClientes.mdb, with no copy left from either run.
    QCOMPARE(QDir(inst.banco()).entryList(QDir::Files).size(), 2);
    QCOMPARE(empresaPeloShell(inst.banco() + "/config.nv", SenhaBanco()),
             QStringLiteral("Minha Empresa"));
}

void TesteCriarBase::trocaInterrompidaAntesDaTroca()
{
    // Killed after the ini learnt the pending password but before config.nv was replaced:
    // the next run undoes it and then changes the password as asked.
    InstalacaoTeste inst;
    const QString antes = SenhaBanco();
    // The interrupted state is built by hand here: a pending password in the ini and an unfinished
    // copy that is no database, beside a config.nv that still opens with the old password.
    GravarConfigInstalacao({{"SenhaBancoPendente", "abcdefghij0123456789"}});
    GravarArquivo(inst.banco() + "/config.nv.nova", "meia cópia");
    const ExecucaoAdmin r = admin(inst, {"trocar-senha-banco", inst.banco()});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    QVERIFY2(r.saida.contains("desfeita"), qPrintable(r.tudo()));
    QVERIFY(SenhaBanco() != antes);
    // The leftover pending password must not be adopted: it belongs to the change that was undone,
    // and the new run picks its own.
    QVERIFY(SenhaBanco() != QLatin1String("abcdefghij0123456789"));
    QVERIFY(!QFile::exists(inst.banco() + "/config.nv.nova"));
    QCOMPARE(AbrirRegistros("Select * from Configuracao", BancoSistema).RecordCount(), 1);
}

void TesteCriarBase::criarBaseNoServidor()
{
    InstalacaoTeste inst(false);
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    // A database of its own, because the command refuses one that already holds the program's
    // tables.
    const QString conexao = pg.conexao(pg.novaBase());
    QProcessEnvironment env = inst.ambiente();
    // Without a password the server refuses: the message names it and hides nothing.
    env.remove("PGPASSWORD");
    // Called through ExecutarAdmin and not admin(), since the environment differs from run to run:
    // first without PGPASSWORD, then with it.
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
    // Runs on any way out, a failing check included. Connections are closed before the server is
    // unset, so the next test starts with neither.
    const auto restaurar = qScopeGuard([] {
        Servidor::FecharConexoes();
        DefinirServidor(std::nullopt);
    });
    QCOMPARE(AbrirRegistros("Select count(*) as n from Clientes", BancoClientes).Campo("n").toInt(),
             300);
    QCOMPARE(AbrirRegistros("Select * from Modulos", BancoSistema).RecordCount(), 3);
    // Every sample row has its folded name, and the "contains" searches on the name and
    // the city have their indexes.
    QCOMPARE(AbrirRegistros("Select count(*) as n from Clientes where strNomeOrdem is null or "
                            "strNomeOrdem <> dobrar(strNome)",
                            BancoClientes)
                 .Campo("n")
                 .toInt(),
             0);
    // PostgreSQL's gin_trgm_ops is the operator class that lets a trigram index serve a search for
    // text anywhere in a value; a normal index helps with the beginning alone.
    QCOMPARE(AbrirRegistros("Select indexname from pg_indexes where schemaname = 'clientes' "
                            "and indexdef like '%gin_trgm_ops%'",
                            BancoClientes)
                 .RecordCount(),
             2);

    // A second creation refuses and leaves the rows as they were.
    r = ExecutarAdmin({"criar-base", "--servidor", conexao, "--exemplo", "5"}, env);
    // The refused run asked for 5 rows. A count still at 300 rules out both an addition, which
    // would give 305, and a fresh start, which would give 5.
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erro.contains("já contém as tabelas do Norvelta"), qPrintable(r.erro));
    QCOMPARE(AbrirRegistros("Select count(*) as n from Clientes", BancoClientes).Campo("n").toInt(),
             300);
}

void TesteCriarBase::comandosNoQueLhesFoiDado()
{
    // norvelta.ini sends the windows to a server; a command given a directory works on
    // that directory, and one given the server on the server.
    InstalacaoTeste inst(false);
    ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
    const QString conexao = pg.conexao(pg.novaBase());
    QProcessEnvironment env = inst.ambiente();
    env.insert("PGPASSWORD", pg.senha());
    ExecucaoAdmin r = ExecutarAdmin({"criar-base", "--servidor", conexao}, env);
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    {
        // The block matters: QSettings may hold changes back until it is destroyed, and the
        // commands below must find them in the file.
        QSettings config(ini(inst), QSettings::IniFormat);
        config.setValue("Instalacao/Servidor", conexao);
        config.setValue("Instalacao/SenhaServidor", pg.senha());
    }
    DefinirServidor(ServidorBanco{conexao, pg.senha()});
    const auto restaurar = qScopeGuard([] {
        Servidor::FecharConexoes();
        DefinirServidor(std::nullopt);
    });
    // Counts on whichever database is in force when it is called, so the server has to be set
    // again before it is used after the directory has been read.
    auto noServidor = [] { return ContarLinhas("Clientes", BancoClientes); };

    const QString dir = inst.raiz() + "/local";
    r = admin(inst, {"criar-base", dir, "--exemplo", "20"});
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    // The ini names the server, yet its table must stay empty: the 20 rows belong in the directory
    // given on the command line.
    QCOMPARE(noServidor(), 0);
    // An empty ServidorBanco turns the reads of this process to the directory for the next count,
    // and the server is put back right after it.
    DefinirServidor(ServidorBanco{});
    SessaoPrograma().diretorioBanco = dir;
    QCOMPARE(ContarLinhas("Clientes", BancoClientes), 20);
    DefinirServidor(ServidorBanco{conexao, pg.senha()});

    const QString copia = inst.raiz() + "/local.bck";
    r = ExecutarAdmin({"copia", dir, copia, "--sim"}, env);
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    // A password inside the connection text is refused as wrong usage with code 2. The server
    // still has no rows and the output does not repeat the password; the same restore without it
    // succeeds below.
    r = ExecutarAdmin({"restaurar", copia, conexao + " password=" + pg.senha(), "--sim"}, env);
    QCOMPARE(r.codigo, 2);
    QVERIFY(!r.tudo().contains(pg.senha()));
    QCOMPARE(noServidor(), 0);
    r = ExecutarAdmin({"restaurar", copia, conexao, "--sim"}, env);
    QVERIFY2(r.codigo == 0, qPrintable(r.tudo()));
    // Connections opened before the restore are dropped, so the count is made over a new one.
    Servidor::FecharConexoes();
    QCOMPARE(noServidor(), 20);
}

// Supplies main() and runs the slots. The moc output is included after it because the Q_OBJECT
// class is declared in this .cpp and not in a header.
QTEST_MAIN(TesteCriarBase)
#include "test_criar_base.moc"
