// Launch protocol: argument text, launch credential, start-up check, window titles.
#include "SuporteTestes.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// One character of the text replaced by another that keeps the format.
QString Trocar(QString texto, int posicao)
{
    // The result differs from the original at that position. A 9 steps down to 8 and an f to e,
    // because the next characters, ':' and 'g', would no longer be a digit or a hexadecimal
    // letter. Any other character moves up by one, such as 4 to 5 or C to D, so a refusal cannot
    // be put down to a broken field alone.
    const QChar c = texto.at(posicao);
    QChar novo = c;
    if (c == u'.' || c == u'N' || c == u'V')
        novo = u'X';
    else if (c == u'9')
        novo = u'8';
    else if (c == u'f')
        novo = u'e';
    else if (c.isDigit())
        novo = QChar(c.unicode() + 1);
    else
        novo = QChar(c.unicode() + 1);
    texto[posicao] = novo;
    return texto;
}

} // namespace

// Follows a credential from EmitirCredencial, through DefinirCredencial, to VerificarEntrada in
// the started program, and then the programs that one starts itself. The slots work on the process
// environment and on the one SessaoPrograma(), which outlive a slot, so init and cleanup bring
// both back to a known state around each row. The installation is new for each row too, which lets
// slots rewrite its ini, delete it or update its tables. InterfaceRoteirizada records messages and
// program starts in place of showing or running them.
class TesteLancamento : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tags();
    void argumento_data();
    void argumento();
    void lerIdMalformado_data();
    void lerIdMalformado();
    void entrada_data();
    void entrada();
    void credencialAdulterada();
    void credencialAlvo_data();
    void credencialAlvo();
    void credencialValidade();
    void entradaLimpaAmbiente();
    void credencialDeOutraInstalacao();
    void credencialSemConfiguracao();
    void credenciaisUnicas();
    void credencialUsadaUmaVez();
    void lugarDoRegistro_data();
    void lugarDoRegistro();
    void iniciarModulo();
    void chaveEntregueSoComCredencial();
    void iniciarLogin();
    void nomesDePrograma();
    void tituloModulo();

private:
    // Owned from init to cleanup. Paths and configuration used by a slot belong to this
    // installation, so it must outlive the slot body.
    std::unique_ptr<InstalacaoTeste> m_inst;
};

// Qt Test calls this before every row, not just once for each slot. If the check of the
// installation fails, the row itself is not run.
void TesteLancamento::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    QVERIFY(m_inst->valida());
    DefinirCredencial(QString());
    // A value no credential carries. An entry that is refused must leave it as it is, which tells
    // "not written" apart from "written as 0".
    SessaoPrograma().idUsuario = -7;
}

// Runs after a failed row as well, so a credential left by a check that stopped halfway does not
// reach the next row.
void TesteLancamento::cleanup()
{
    DefinirCredencial(QString());
    m_inst.reset();
}

// A tag is the part of the argument that names the target program. It must not contain the
// separator, or the argument could be cut in the wrong place.
void TesteLancamento::tags()
{
    const QList<Programa> alvos = {Programa::Painel, Programa::Clientes, Programa::Seguranca};
    QSet<QString> vistas;
    QStringEncoder para1252("windows-1252");
    QStringDecoder de1252("windows-1252");
    for (Programa p : alvos) {
        const QString tag = TagPrograma(p);
        QCOMPARE(tag.size(), 3);
        QVERIFY(!tag.contains(SeparadorArgumento));
        vistas.insert(tag);
        // Whether this encoding is available depends on how Qt was built, so the byte checks are
        // left out where it is missing.
        if (para1252.isValid()) {
            const QByteArray bytes = para1252.encode(tag);
            QCOMPARE(bytes.size(), 3);
            // Three characters must become three bytes, all above ASCII. The cast matters where
            // char is signed: there a byte such as 0xE9 would be negative and fail the comparison.
            for (char b : bytes)
                QVERIFY(uchar(b) >= 128);
            QCOMPARE(QString(de1252.decode(bytes)), tag);
        }
    }
    // The set drops duplicates, so a size of 3 means the three tags differ.
    QCOMPARE(vistas.size(), 3);
    // The login program is not started with an argument of this kind and has no tag.
    QVERIFY(TagPrograma(Programa::Norvelta).isEmpty());
}

// The ids surround the 16-bit limit, 32767 and 40000, and reach the largest 32-bit int. Five ids
// by three programs give fifteen rows.
void TesteLancamento::argumento_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("alvo");
    for (int id : {1, 5, 32767, 40000, 2147483647})
        for (Programa p : {Programa::Painel, Programa::Clientes, Programa::Seguranca})
            QTest::addRow("%d-%d", id, int(p)) << id << int(p);
}

void TesteLancamento::argumento()
{
    QFETCH(int, id);
    QFETCH(int, alvo);
    const Programa p = Programa(alvo);
    const QString texto = MontarArgumento(id, p);
    // The whole format spelled out: decimal id, character 0xA0, tag. The separator is written as a
    // number here, so a change to the constant SeparadorArgumento is noticed.
    QCOMPARE(texto, QString::number(id) + QChar(0xA0) + TagPrograma(p));
    QCOMPARE(LerIdArgumento(texto), id);
    // The argument alone opens nothing. Without a matching credential the entry below would be
    // refused, as the row "sem credencial" of entrada shows.
    CredenciarUsuario(id, p);
    InterfaceRoteirizada ui;
    QVERIFY(VerificarEntrada(p, {texto}, SessaoPrograma()));
    QCOMPARE(SessaoPrograma().idUsuario, id);
    // An accepted entry is silent: no message and no program start.
    QVERIFY(ui.eventos.isEmpty());
}

// LerIdArgumento answers 0 for text without a usable id, which works as "none" because no user has
// id 0.
void TesteLancamento::lerIdMalformado_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("id");
    const QString sep(SeparadorArgumento);
    QTest::newRow("vazio") << QString() << 0;
    // Digits without a separator after them are not read as an id.
    QTest::newRow("sem separador") << "12" << 0;
    QTest::newRow("letras") << "abc" + sep << 0;
    // Reading stops at the first separator, so "3", separator, "4", separator gives 3 and not 34.
    QTest::newRow("primeiro separador") << "3" + sep + "4" + sep << 3;
    QTest::newRow("nada antes") << sep + "5" << 0;
}

void TesteLancamento::lerIdMalformado()
{
    QFETCH(QString, texto);
    QFETCH(int, id);
    QCOMPARE(LerIdArgumento(texto), id);
}

// The column credencial is a code that entrada turns into a real credential: a number issues one
// for that user and the program under test, a word picks a special case, and empty text leaves the
// state set by init. An id of 0 means the entry must be refused.
void TesteLancamento::entrada_data()
{
    QTest::addColumn<int>("proprio");
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("credencial");
    QTest::addColumn<int>("id");
    const QString sep(SeparadorArgumento);
    const QString tagCli = TagPrograma(Programa::Clientes);
    const int cli = int(Programa::Clientes);
    QTest::newRow("5 com credencial") << cli << QStringList{"5" + sep + tagCli} << "5" << 5;
    QTest::newRow("painel") << int(Programa::Painel)
                            << QStringList{MontarArgumento(1, Programa::Painel)} << "1" << 1;
    QTest::newRow("seguranca") << int(Programa::Seguranca)
                               << QStringList{MontarArgumento(9, Programa::Seguranca)} << "9" << 9;
    QTest::newRow("sem argumento") << cli << QStringList{} << "5" << 0;
    QTest::newRow("argumento vazio") << cli << QStringList{QString()} << "5" << 0;
    // Credential and user fit, but the tag belongs to another program. The next row repeats this
    // with the panel as the receiver.
    QTest::newRow("tag do painel")
        << cli << QStringList{MontarArgumento(5, Programa::Painel)} << "5" << 0;
    QTest::newRow("tag da seguranca no painel")
        << int(Programa::Painel) << QStringList{MontarArgumento(5, Programa::Seguranca)} << "5"
        << 0;
    QTest::newRow("sem credencial") << cli << QStringList{"5" + sep + tagCli} << "" << 0;
    QTest::newRow("credencial vazia") << cli << QStringList{"5" + sep + tagCli} << "vazia" << 0;
    QTest::newRow("credencial de outro usuario")
        << cli << QStringList{"5" + sep + tagCli} << "6" << 0;
    // Being user 1 gives no way in as user 5: the id in the credential must equal the one in the
    // argument.
    QTest::newRow("credencial do administrador")
        << cli << QStringList{"5" + sep + tagCli} << "1" << 0;
    QTest::newRow("credencial adulterada")
        << cli << QStringList{"5" + sep + tagCli} << "adulterada" << 0;
    QTest::newRow("credencial inventada")
        << cli << QStringList{"1" + sep + tagCli} << "inventada" << 0;
    // The argument must be exactly the text MontarArgumento builds. "05" and "+5" also read as 5
    // in a number conversion, yet both are refused.
    QTest::newRow("zero a esquerda") << cli << QStringList{"05" + sep + tagCli} << "5" << 0;
    QTest::newRow("sem separador") << cli << QStringList{"5" + tagCli} << "5" << 0;
    QTest::newRow("sinal") << cli << QStringList{"+5" + sep + tagCli} << "5" << 0;
    QTest::newRow("texto depois da tag")
        << cli << QStringList{"5" + sep + tagCli + "x"} << "5" << 0;
    // The right text split over two arguments is not joined again.
    QTest::newRow("dois argumentos") << cli << QStringList{"5", sep + tagCli} << "5" << 0;
    QTest::newRow("usuario zero") << cli << QStringList{"0" + sep + tagCli} << "0" << 0;
    QTest::newRow("so a tag") << cli << QStringList{tagCli} << "5" << 0;
    QTest::newRow("credencial do painel no cadastro")
        << cli << QStringList{"5" + sep + tagCli} << "painel" << 0;
    QTest::newRow("formato antigo sem alvo")
        << cli << QStringList{"5" + sep + tagCli} << "antiga" << 0;
}

// Prepares the credential the row asks for, then runs the start-up check once and compares both
// the answer and what it left behind.
void TesteLancamento::entrada()
{
    QFETCH(int, proprio);
    QFETCH(QStringList, argumentos);
    QFETCH(QString, credencial);
    QFETCH(int, id);
    const Programa alvo = Programa(proprio);
    // The altered case changes index 4, the first letter after "NV2.", so "Clientes" becomes
    // "Dlientes". The row for user 0 needs text written by hand, because EmitirCredencial gives
    // nothing for that id.
    if (credencial == QLatin1String("vazia"))
        DefinirCredencial(QStringLiteral(""));
    else if (credencial == QLatin1String("adulterada"))
        DefinirCredencial(Trocar(EmitirCredencial(5, alvo), 4));
    else if (credencial == QLatin1String("inventada"))
        DefinirCredencial(QStringLiteral("NV2.Clientes.1.1700000000.") + QString(32, u'0') + u'.' +
                          QString(64, u'a'));
    else if (credencial == QLatin1String("painel"))
        DefinirCredencial(EmitirCredencial(5, Programa::Painel));
    else if (credencial == QLatin1String("antiga"))
        // What the previous format looked like: user, time, nonce, HMAC; no target.
        DefinirCredencial(QStringLiteral("NV1.5.") +
                          QString::number(QDateTime::currentSecsSinceEpoch()) + u'.' +
                          QString(32, u'0') + u'.' + QString(64, u'a'));
    else if (!credencial.isEmpty())
        DefinirCredencial(credencial == QLatin1String("0")
                              ? QStringLiteral("NV2.Clientes.0.1.x")
                              : EmitirCredencial(credencial.toInt(), alvo));
    InterfaceRoteirizada ui;
    const bool ok = VerificarEntrada(Programa(proprio), argumentos, SessaoPrograma());
    // The expected answer follows from the id column: any id other than 0 is an accepted entry.
    QCOMPARE(ok, id != 0);
    if (ok) {
        QCOMPARE(SessaoPrograma().idUsuario, id);
        QVERIFY(ui.eventos.isEmpty());
    } else {
        // On refusal the session keeps the mark set by init.
        QCOMPARE(SessaoPrograma().idUsuario, -7);
        // One error message with the same text for every refused row, whichever condition failed.
        QCOMPARE(ui.eventos.size(), 1);
        QCOMPARE(ui.eventos.at(0).tipo, EventoInterface::Mensagem);
        QCOMPARE(ui.eventos.at(0).texto, EntradaRecusada);
        QCOMPARE(ui.eventos.at(0).icone, Icone::Erro);
    }
}

void TesteLancamento::credencialAdulterada()
{
    const QString c = EmitirCredencial(5, Programa::Clientes);
    // The starting point: the untouched credential verifies, so each refusal below comes from the
    // change made to it. VerificarCredencial does not use it up and can be called many times.
    QVERIFY(VerificarCredencial(c, 5, Programa::Clientes));
    // Covers every position: version, target, user, time, nonce, signature and the dots between
    // them. The failure message is the index of the character that could be changed unnoticed.
    for (int i = 0; i < c.size(); ++i)
        QVERIFY2(!VerificarCredencial(Trocar(c, i), 5, Programa::Clientes),
                 qPrintable(QString::number(i)));
    // Length, letter case and surrounding blanks count as well. Upper case alters both the target
    // name and the hexadecimal fields.
    QVERIFY(!VerificarCredencial(c + u'0', 5, Programa::Clientes));
    QVERIFY(!VerificarCredencial(c.left(c.size() - 1), 5, Programa::Clientes));
    QVERIFY(!VerificarCredencial(c.toUpper(), 5, Programa::Clientes));
    QVERIFY(!VerificarCredencial(u' ' + c, 5, Programa::Clientes));
    QVERIFY(!VerificarCredencial(QString(), 5, Programa::Clientes));
    QVERIFY(!VerificarCredencial(QStringLiteral("5"), 5, Programa::Clientes));
    // Neither the user nor the target can be moved with the same signature.
    QString outro = c;
    // The user is a field of its own between dots, so this turns user 5 into 1 and leaves the rest
    // alone. It is then checked for user 1, so that only the signature can refuse it.
    outro.replace(QStringLiteral(".5."), QStringLiteral(".1."));
    QVERIFY(!VerificarCredencial(outro, 1, Programa::Clientes));
    QString seguranca = c;
    seguranca.replace(QStringLiteral("NV2.Clientes."), QStringLiteral("NV2.Seguranca."));
    QVERIFY(!VerificarCredencial(seguranca, 5, Programa::Seguranca));
    // Nothing is issued for the login program or for user 0, and the answer is empty text, not an
    // exception.
    QVERIFY(EmitirCredencial(5, Programa::Norvelta).isEmpty());
    QVERIFY(EmitirCredencial(0, Programa::Painel).isEmpty());
}

// All pairs of issued and used target, nine rows, of which only the three with equal programs are
// accepted.
void TesteLancamento::credencialAlvo_data()
{
    QTest::addColumn<int>("emitida");
    QTest::addColumn<int>("usada");
    const QList<Programa> alvos = {Programa::Painel, Programa::Clientes, Programa::Seguranca};
    for (Programa e : alvos)
        for (Programa u : alvos)
            QTest::addRow("%d-%d", int(e), int(u)) << int(e) << int(u);
}

void TesteLancamento::credencialAlvo()
{
    // A credential read from a running program starts no other program.
    QFETCH(int, emitida);
    QFETCH(int, usada);
    const QString c = EmitirCredencial(1, Programa(emitida));
    // The same rule is checked twice: on the credential directly, then through the start-up check.
    // The argument there is the right one for the used program, leaving the credential as the only
    // thing that can fail.
    QCOMPARE(VerificarCredencial(c, 1, Programa(usada)), emitida == usada);
    DefinirCredencial(c);
    InterfaceRoteirizada ui;
    QCOMPARE(
        VerificarEntrada(Programa(usada), {MontarArgumento(1, Programa(usada))}, SessaoPrograma()),
        emitida == usada);
}

void TesteLancamento::credencialValidade()
{
    const QString c = EmitirCredencial(3, Programa::Painel);
    // The issue time the credential carries, not a second read of the clock: a pause
    // between the two on a busy machine would shift every limit below.
    const qint64 agora = c.section(u'.', 3, 3).toLongLong();
    // The time is the fourth field, after version, target and user. toLongLong gives 0 when the
    // field is not a number, so this also guards the position.
    QVERIFY(agora > 0);
    QVERIFY(VerificarCredencial(c, 3, Programa::Painel, agora + 30));
    // Two seconds inside the limit is accepted and two seconds past it refused. The exact second
    // of the limit is left open.
    QVERIFY(VerificarCredencial(c, 3, Programa::Painel, agora + ValidadeCredencialSegundos - 2));
    QVERIFY(!VerificarCredencial(c, 3, Programa::Painel, agora + ValidadeCredencialSegundos + 2));
    QVERIFY(!VerificarCredencial(c, 3, Programa::Painel, agora + 3600));
    QVERIFY(!VerificarCredencial(c, 3, Programa::Painel, agora + 12 * 3600));
    // One machine, one clock: a second or two of difference, an issue in the future not.
    QVERIFY(VerificarCredencial(c, 3, Programa::Painel, agora - 2));
    QVERIFY(!VerificarCredencial(c, 3, Programa::Painel, agora - 60));
}

// Runs one accepted and one refused entry, since the clean-up must not depend on the result.
void TesteLancamento::entradaLimpaAmbiente()
{
    // Whatever the outcome, neither the credential nor the key stays for programs that
    // this one may start outside the suite (a browser, a mail client).
    for (bool valida : {true, false}) {
        DefinirCredencial(valida ? EmitirCredencial(4, Programa::Clientes) : QStringLiteral("x"));
        // Set again in each pass, because the entry of the pass before has removed it.
        qputenv(qPrintable(VariavelChaveBanco), ChaveBancoParaEntrega(BancoSistema));
        InterfaceRoteirizada ui;
        QCOMPARE(VerificarEntrada(Programa::Clientes, {MontarArgumento(4, Programa::Clientes)},
                                  SessaoPrograma()),
                 valida);
        QVERIFY(!qEnvironmentVariableIsSet(qPrintable(VariavelCredencial)));
        QVERIFY(!qEnvironmentVariableIsSet(qPrintable(VariavelChaveBanco)));
        // Programs started through QProcess get this view of the environment by default, so the
        // key must be gone from here too.
        QVERIFY(!QProcessEnvironment::systemEnvironment().contains(VariavelChaveBanco));
    }
}

// Ties a credential to the installation password: once that changes, credentials issued before
// stop verifying although they are not yet old.
void TesteLancamento::credencialDeOutraInstalacao()
{
    const QString c = EmitirCredencial(2, Programa::Painel);
    QVERIFY(VerificarCredencial(c, 2, Programa::Painel));
    {
        // The inner block matters: QSettings writes its changes to disk when destroyed, so the
        // file is complete before the next check reads it.
        QSettings ini(CaminhoConfigInstalacao(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Instalacao/SenhaBanco"), QStringLiteral("outra senha"));
    }
    QVERIFY(!VerificarCredencial(c, 2, Programa::Painel));
    DefinirCredencial(c);
    InterfaceRoteirizada ui;
    // Seen from the start-up check, the mismatch is an ordinary refusal with the usual message,
    // not a configuration error.
    QVERIFY(!VerificarEntrada(Programa::Painel, {MontarArgumento(2, Programa::Painel)},
                              SessaoPrograma()));
    QCOMPARE(ui.mensagens(), QStringList{EntradaRecusada});
    // A credential of this installation verifies again.
    QVERIFY(VerificarCredencial(EmitirCredencial(2, Programa::Painel), 2, Programa::Painel));
}

// Without the ini the two directions differ: checking a credential answers false, while issuing
// one throws ErroConfiguracao. The credential must therefore be issued before the file is removed.
void TesteLancamento::credencialSemConfiguracao()
{
    const QString c = EmitirCredencial(2, Programa::Painel);
    QVERIFY(QFile::remove(CaminhoConfigInstalacao()));
    QVERIFY(!VerificarCredencial(c, 2, Programa::Painel));
    QVERIFY_THROWS_EXCEPTION(ErroConfiguracao, EmitirCredencial(2, Programa::Painel));
}

// Same user, same target and most likely the same second, so the nonce has to make the two differ.
void TesteLancamento::credenciaisUnicas()
{
    const QString a = EmitirCredencial(4, Programa::Clientes);
    const QString b = EmitirCredencial(4, Programa::Clientes);
    QVERIFY(a != b);
    QVERIFY(a.startsWith(QStringLiteral("NV2.Clientes.4.")));
    QVERIFY(VerificarCredencial(a, 4, Programa::Clientes));
    // Both stay valid: issuing the second does not cancel the first.
    QVERIFY(VerificarCredencial(b, 4, Programa::Clientes));
}

// A used credential leaves a record, a file named after its time and nonce, and that record is
// what refuses a second use while the credential itself is still in date.
void TesteLancamento::credencialUsadaUmaVez()
{
    const QString execucao = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QVERIFY(!execucao.isEmpty());
    // The folder for records lies in the runtime folder of the user, outside the program and
    // database folders of the installation.
    const QString pasta = execucao + "/norvelta-credenciais";
    QDir().mkpath(pasta);
    // A record past its keeping time goes; what is not a record stays.
    const QString vencido = pasta + "/" +
                            QString::number(QDateTime::currentSecsSinceEpoch() - 3600) + "-" +
                            QString(32, u'a');
    // This name does not have the form time, hyphen, nonce, so the tidying of old records must
    // pass over it.
    const QString alheio = pasta + "/anotacao";
    for (const QString& f : {vencido, alheio}) {
        QFile arquivo(f);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
    }
    // The argument list is kept for both attempts, so that the second differs from the first in
    // nothing but the record.
    const QString c = EmitirCredencial(6, Programa::Clientes);
    const QStringList argumentos{MontarArgumento(6, Programa::Clientes)};
    {
        DefinirCredencial(c);
        InterfaceRoteirizada ui;
        QVERIFY(VerificarEntrada(Programa::Clientes, argumentos, SessaoPrograma()));
        QVERIFY(ui.eventos.isEmpty());
    }
    // Splitting "NV2.Clientes.6.time.nonce.signature" puts the time at 3 and the nonce at 4, the
    // two parts of the file name.
    const QStringList partes = c.split(u'.');
    const QFileInfo registro(pasta + "/" + partes.at(3) + "-" + partes.at(4));
    QVERIFY(registro.isFile());
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(registro.filePath()).constData(), &st), 0);
    // The mask keeps the permission bits and drops the file type. The record must be readable and
    // writable by its owner only.
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(::stat(QFile::encodeName(pasta).constData(), &st), 0);
    // 0077 selects the bits of group and others, and none of them may remain on the folder.
    QCOMPARE(st.st_mode & 0077, 0u);
    // The accepted entry also cleared the record that was an hour old.
    QVERIFY(!QFileInfo::exists(vencido));
    QVERIFY(QFileInfo::exists(alheio));
    // Taken away by hand, because it is a leftover of this slot in a folder that cleanup does not
    // obviously cover.
    QFile::remove(alheio);
    // The same credential again, while it is still valid: a copy starts nothing.
    SessaoPrograma().idUsuario = -7;
    // The first entry removed the credential from the environment, so it has to be put back for
    // the second attempt.
    DefinirCredencial(c);
    InterfaceRoteirizada ui;
    QVERIFY(!VerificarEntrada(Programa::Clientes, argumentos, SessaoPrograma()));
    QCOMPARE(SessaoPrograma().idUsuario, -7);
    QCOMPARE(ui.eventos.size(), 1);
    QCOMPARE(ui.eventos.at(0).texto, EntradaRecusada);
    QCOMPARE(ui.eventos.at(0).icone, Icone::Erro);
}

void TesteLancamento::lugarDoRegistro_data()
{
    // What the runtime folder, or the folder of records inside it, is before the start.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("aceita");
    QTest::newRow("pasta de registros ainda nao existe") << "nova" << true;
    // Qt then names its own private folder in /tmp instead: the record goes there.
    QTest::newRow("pasta de execucao e um link") << "execucao link" << true;
    // This row and the other one ending in "alheia" need root to hand a folder to another user,
    // and are skipped otherwise.
    QTest::newRow("pasta de execucao de outro usuario") << "execucao alheia" << true;
    QTest::newRow("pasta de registros e um link") << "registros link" << false;
    QTest::newRow("pasta de registros de outro usuario") << "registros alheia" << false;
    QTest::newRow("pasta de registros aberta a todos") << "registros aberta" << false;
    QTest::newRow("pasta de registros e um arquivo") << "registros arquivo" << false;
    QTest::newRow("registro ja existe como link") << "registro link" << false;
}

// Builds the runtime folder described by the row, points XDG_RUNTIME_DIR at it and tries one
// start. If the record cannot be kept in a private folder, the start must be refused, since a
// second use could not be noticed.
void TesteLancamento::lugarDoRegistro()
{
    QFETCH(QString, caso);
    QFETCH(bool, aceita);
    if (caso.endsWith("alheia") && ::geteuid() != 0)
        QSKIP("dar a pasta a outro usuário pede root");
    QTemporaryDir raiz;
    QVERIFY(raiz.isValid());
    const QString privada = raiz.filePath("execucao");
    QVERIFY(QDir().mkdir(privada));
    // Qt takes a runtime folder only if it belongs to the user and has mode 0700, so the base case
    // is given just that.
    QVERIFY(QFile::setPermissions(privada, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
    QString execucao = privada;
    const QString registros = privada + "/norvelta-credenciais";
    // The links of the cases below lead here. It must still be empty at the end, which shows that
    // no link was followed for writing.
    const QString alvo = raiz.filePath("outra");
    QVERIFY(QDir().mkdir(alvo));
    ::chmod(QFile::encodeName(alvo).constData(), 0700);
    // Issued before the folders are arranged, because the last case needs the time and nonce to
    // occupy the name of the record in advance.
    const QString c = EmitirCredencial(6, Programa::Clientes);
    const QStringList partes = c.split(u'.');
    if (caso == "execucao link") {
        execucao = raiz.filePath("link");
        QVERIFY(QFile::link(privada, execucao));
    } else if (caso == "execucao alheia") {
        // User and group 65534 stand for someone other than the user running the test.
        QCOMPARE(::chown(QFile::encodeName(privada).constData(), 65534, 65534), 0);
    } else if (caso == "registros link") {
        QVERIFY(QFile::link(alvo, registros));
    } else if (caso.startsWith("registros ") && caso != "registros arquivo") {
        // Two cases arrive here, since the link was handled above and the plain file is excluded:
        // a folder given to another user, and one opened to everybody with 0777.
        QVERIFY(QDir().mkdir(registros));
        if (caso == "registros alheia")
            QCOMPARE(::chown(QFile::encodeName(registros).constData(), 65534, 65534), 0);
        else
            ::chmod(QFile::encodeName(registros).constData(), 0777);
    } else if (caso == "registros arquivo") {
        // A plain file takes the name of the folder, so the folder can be neither created nor
        // used.
        QFile f(registros);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (caso == "registro link") {
        QVERIFY(QDir().mkdir(registros));
        ::chmod(QFile::encodeName(registros).constData(), 0700);
        // The link points to a name that does not exist yet. Creating the record through it would
        // make the file "x" in the other folder.
        QVERIFY(QFile::link(alvo + "/x", registros + "/" + partes.at(3) + "-" + partes.at(4)));
    }
    const QByteArray antes = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao));
    // Restores the variable and the owners even when a comparison below returns early. It is
    // declared after raiz and so runs before the temporary folder is deleted.
    const auto restaurar = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", antes);
        ::chown(QFile::encodeName(privada).constData(), ::geteuid(), ::getegid());
        ::chown(QFile::encodeName(registros).constData(), ::geteuid(), ::getegid());
    });
    DefinirCredencial(c);
    InterfaceRoteirizada ui;
    QCOMPARE(VerificarEntrada(Programa::Clientes, {MontarArgumento(6, Programa::Clientes)},
                              SessaoPrograma()),
             aceita);
    // A refusal gives exactly one message, and an accepted start gives none.
    QCOMPARE(ui.eventos.size(), aceita ? 0 : 1);
    // When the runtime folder itself is unsuitable, nothing may be created under it, not even
    // through the link that leads to it.
    if (caso.startsWith("execucao"))
        QVERIFY(!QFileInfo::exists(registros));
    // Nothing was written through a link.
    QVERIFY(
        QDir(alvo).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
    // The accepted rows use the credential a second time. The refusal shows that the record was
    // really kept, wherever it went.
    if (aceita) {
        DefinirCredencial(c);
        QVERIFY(!VerificarEntrada(Programa::Clientes, {MontarArgumento(6, Programa::Clientes)},
                                  SessaoPrograma()));
        QCOMPARE(ui.eventos.size(), 1);
    }
}

// Follows what a program hands on when it starts another: first before its own start was verified,
// then after.
void TesteLancamento::iniciarModulo()
{
    InterfaceRoteirizada ui;
    const QString dada = EmitirCredencial(8, Programa::Painel);
    // A credential passed by the caller travels as it is, here from a process that has no verified
    // start of its own.
    QVERIFY(IniciarModulo(Programa::Painel, 8, dada));
    // A process that did not verify its own start hands over nothing of its own.
    DefinirCredencial(EmitirCredencial(5, Programa::Clientes));
    QVERIFY(IniciarModulo(Programa::Clientes, 5));
    // From here the scripted interface reports a failed start. IniciarModulo must pass that on as
    // false, and the attempt is still recorded, which is why three programs are counted below.
    ui.programaIniciaComSucesso = false;
    QVERIFY(!IniciarModulo(Programa::Seguranca, 5, EmitirCredencial(5, Programa::Seguranca)));

    const QList<EventoInterface> p = ui.programas();
    QCOMPARE(p.size(), 3);
    QCOMPARE(p[0].texto, m_inst->programa() + QStringLiteral("/Painel"));
    QCOMPARE(p[0].argumentos, QStringList{MontarArgumento(8, Programa::Painel)});
    QCOMPARE(p[0].ambiente.value(VariavelCredencial), dada);
    // The key of config.nv travels with the credential, in the environment only.
    const QString chave = p[0].ambiente.value(VariavelChaveBanco);
    QCOMPARE(chave.size(), 96);
    QCOMPARE(chave.toLatin1(), ChaveBancoParaEntrega(BancoSistema));
    QCOMPARE(p[1].texto, m_inst->programa() + QStringLiteral("/Clientes"));
    // The default "ausente" tells a variable that is missing from one that is set to empty text.
    // It must be present and empty, so that the new program does not inherit the value of this
    // process.
    QCOMPARE(p[1].ambiente.value(VariavelCredencial, QStringLiteral("ausente")), QString());
    QCOMPARE(p[1].ambiente.value(VariavelChaveBanco, QStringLiteral("ausente")), QString());
    QCOMPARE(p[2].texto, m_inst->programa() + QStringLiteral("/Seguranca"));
    // Command lines can be read in the process list, so neither the credential, whose text starts
    // with "NV", nor the key may appear in one. The tags hold no ASCII letters and cannot match by
    // accident.
    for (const EventoInterface& e : p) {
        const QString linha = e.argumentos.join(u' ');
        QVERIFY(!linha.contains(QStringLiteral("NV")));
        QVERIFY(!linha.contains(chave));
    }

    // What the target receives passes its start-up check.
    DefinirCredencial(p[0].ambiente.value(VariavelCredencial));
    // From this call on, the process counts as verified for user 8, and the second half of the
    // slot depends on it.
    QVERIFY(VerificarEntrada(Programa::Painel, p[0].argumentos, SessaoPrograma()));
    QCOMPARE(SessaoPrograma().idUsuario, 8);

    // The verified panel hands each module a fresh credential for that module and its
    // own user, so modules still start after its own credential has aged out; another
    // user gets nothing.
    ui.limpar();
    ui.programaIniciaComSucesso = true;
    QVERIFY(IniciarModulo(Programa::Clientes, 8));
    QVERIFY(IniciarModulo(Programa::Seguranca, 8));
    // For user 9 the program is still started and the answer is true, but credential and key go
    // out empty.
    QVERIFY(IniciarModulo(Programa::Clientes, 9));
    const QList<EventoInterface> q = ui.programas();
    QCOMPARE(q.size(), 3);
    const QString cli = q[0].ambiente.value(VariavelCredencial);
    // The fresh credential names the module being started, not the panel that issued it, and does
    // not fit the other module.
    QVERIFY(VerificarCredencial(cli, 8, Programa::Clientes));
    QVERIFY(!VerificarCredencial(cli, 8, Programa::Seguranca));
    QVERIFY(VerificarCredencial(q[1].ambiente.value(VariavelCredencial), 8, Programa::Seguranca));
    QCOMPARE(q[0].ambiente.value(VariavelChaveBanco).size(), 96);
    QCOMPARE(q[2].ambiente.value(VariavelCredencial), QString());
    QCOMPARE(q[2].ambiente.value(VariavelChaveBanco), QString());
}

// The order matters: the right key is offered with a forged credential, the entry is refused, and
// only then is the password spoiled. If the refused entry had kept the key, the last open would
// succeed.
void TesteLancamento::chaveEntregueSoComCredencial()
{
    // A key offered with a refused entry is never taken: with a wrong password in the
    // ini the file then does not open (the received key would have opened it).
    const QByteArray chave = ChaveBancoParaEntrega(BancoSistema);
    // An exact copy of config.nv, which the offered key would fit.
    const QString copia = m_inst->raiz() + QStringLiteral("/copia");
    QVERIFY(QDir().mkpath(copia));
    QVERIFY(QFile::copy(m_inst->banco() + QStringLiteral("/config.nv"),
                        copia + QStringLiteral("/config.nv")));
    // Points the session to the copy, so that the open at the end works on it.
    SessaoPrograma().diretorioBanco = copia;
    DefinirCredencial(QStringLiteral("forjada"));
    qputenv(qPrintable(VariavelChaveBanco), chave);
    InterfaceRoteirizada ui;
    QVERIFY(!VerificarEntrada(Programa::Clientes, {MontarArgumento(4, Programa::Clientes)},
                              SessaoPrograma()));
    {
        // The block ends before the open, so the spoiled password is on disk by then.
        QSettings ini(CaminhoConfigInstalacao(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Instalacao/SenhaBanco"), QStringLiteral("nao-abre"));
    }
    QVERIFY_THROWS_EXCEPTION(
        ErroBanco, AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema));
}

// The login program gets neither credential nor key. A credential is put in place first, to show
// that it is not passed along.
void TesteLancamento::iniciarLogin()
{
    DefinirCredencial(EmitirCredencial(5, Programa::Painel));
    InterfaceRoteirizada ui;
    QVERIFY(IniciarLogin(QStringLiteral("-system")));
    QVERIFY(IniciarLogin());
    const QList<EventoInterface> p = ui.programas();
    QCOMPARE(p.size(), 2);
    QCOMPARE(p[0].texto, m_inst->programa() + QStringLiteral("/Norvelta"));
    // An option is handed over unchanged. Without one the list is empty, not a list holding an
    // empty text.
    QCOMPARE(p[0].argumentos, QStringList{QStringLiteral("-system")});
    QCOMPARE(p[1].argumentos, QStringList{});
    QCOMPARE(p[0].ambiente.value(VariavelCredencial, QStringLiteral("ausente")), QString());
    // Present but empty, as for a module started by an unverified process.
    QCOMPARE(p[0].ambiente.value(VariavelChaveBanco, QStringLiteral("ausente")), QString());
}

// Only the ending ".exe" is dropped, in any letter case. "Painel.new" stays whole, so cutting at
// the last dot would be wrong.
void TesteLancamento::nomesDePrograma()
{
    QCOMPARE(NomeArquivoPrograma(QStringLiteral("Painel.exe")), QStringLiteral("Painel"));
    QCOMPARE(NomeArquivoPrograma(QStringLiteral("Clientes.EXE")), QStringLiteral("Clientes"));
    QCOMPARE(NomeArquivoPrograma(QStringLiteral("Painel")), QStringLiteral("Painel"));
    QCOMPARE(NomeArquivoPrograma(QStringLiteral("Painel.new")), QStringLiteral("Painel.new"));
    QCOMPARE(NomeArquivoPrograma(Programa::Norvelta), QStringLiteral("Norvelta"));
    QCOMPARE(NomeArquivoPrograma(Programa::Seguranca), QStringLiteral("Seguranca"));
    // The path is the program folder, a slash and the bare name, with no ending.
    QCOMPARE(CaminhoPrograma(Programa::Painel), DiretorioPrograma() + QStringLiteral("/Painel"));
}

// The version is stored as a whole number of hundredths and shown with two decimals: 120 becomes
// 1.20 and 110 becomes 1.10, zeros kept. The title begins with a space.
void TesteLancamento::tituloModulo()
{
    QCOMPARE(TituloModulo(QStringLiteral("Painel")),
             QString::fromUtf8(" Painel > Norvelta - versão 1.01"));
    // Changes the row in the system database of this installation, so the next title must be read
    // from there.
    ExecutarComando(
        QStringLiteral("Update Modulos set numVersao = 120 where strModulo = 'Clientes'"),
        BancoSistema);
    QCOMPARE(TituloModulo(QStringLiteral("Clientes")),
             QString::fromUtf8(" Clientes > Norvelta - versão 1.20"));
    // A module without a row gives an empty title.
    QCOMPARE(TituloModulo(QStringLiteral("Inexistente")), QString());
    // The quotes must stay part of the name that is looked up. Pasted raw into the condition, this
    // text would match every row and a title would come back.
    QCOMPARE(TituloModulo(QStringLiteral("x' or '1'='1")), QString());

    // A record set built in memory. This overload takes name and version from the row given to it,
    // and 110 need not match what the table holds for the module.
    const RecordSet linha(
        {QStringLiteral("intID"), QStringLiteral("strModulo"), QStringLiteral("numVersao")},
        {{7, QStringLiteral("Seguranca"), 110}});
    QCOMPARE(TituloModulo(linha), QString::fromUtf8(" Seguranca > Norvelta - versão 1.10"));
}

// Creates a core application without a graphical part, so the suite also runs where there is no
// display.
QTEST_GUILESS_MAIN(TesteLancamento)
#include "test_lancamento.moc"
