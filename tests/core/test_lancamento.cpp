// Launch protocol: argument text, launch credential, start-up check, window titles.
#include "SuporteTestes.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

namespace
{

// One character of the text replaced by another that keeps the format.
QString Trocar(QString texto, int posicao)
{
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
    void credencialValidade();
    void credencialDeOutraInstalacao();
    void credencialSemConfiguracao();
    void credenciaisUnicas();
    void iniciarModulo();
    void iniciarLogin();
    void nomesDePrograma();
    void tituloModulo();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
};

void TesteLancamento::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    QVERIFY(m_inst->valida());
    DefinirCredencial(QString());
    IdUsuario = -7;
}

void TesteLancamento::cleanup()
{
    DefinirCredencial(QString());
    m_inst.reset();
}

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
        if (para1252.isValid()) {
            const QByteArray bytes = para1252.encode(tag);
            QCOMPARE(bytes.size(), 3);
            for (char b : bytes)
                QVERIFY(uchar(b) >= 128);
            QCOMPARE(QString(de1252.decode(bytes)), tag);
        }
    }
    QCOMPARE(vistas.size(), 3);
    QVERIFY(TagPrograma(Programa::Norvelta).isEmpty());
}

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
    QCOMPARE(texto, QString::number(id) + QChar(0xA0) + TagPrograma(p));
    QCOMPARE(LerIdArgumento(texto), id);
    CredenciarUsuario(id);
    InterfaceRoteirizada ui;
    QVERIFY(VerificarEntrada(p, {texto}));
    QCOMPARE(IdUsuario, id);
    QVERIFY(ui.eventos.isEmpty());
}

void TesteLancamento::lerIdMalformado_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("id");
    const QString sep(SeparadorArgumento);
    QTest::newRow("vazio") << QString() << 0;
    QTest::newRow("sem separador") << "12" << 0;
    QTest::newRow("letras") << "abc" + sep << 0;
    QTest::newRow("primeiro separador") << "3" + sep + "4" + sep << 3;
    QTest::newRow("nada antes") << sep + "5" << 0;
}

void TesteLancamento::lerIdMalformado()
{
    QFETCH(QString, texto);
    QFETCH(int, id);
    QCOMPARE(LerIdArgumento(texto), id);
}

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
    QTest::newRow("tag do painel")
        << cli << QStringList{MontarArgumento(5, Programa::Painel)} << "5" << 0;
    QTest::newRow("tag da seguranca no painel")
        << int(Programa::Painel) << QStringList{MontarArgumento(5, Programa::Seguranca)} << "5"
        << 0;
    QTest::newRow("sem credencial") << cli << QStringList{"5" + sep + tagCli} << "" << 0;
    QTest::newRow("credencial vazia") << cli << QStringList{"5" + sep + tagCli} << "vazia" << 0;
    QTest::newRow("credencial de outro usuario")
        << cli << QStringList{"5" + sep + tagCli} << "6" << 0;
    QTest::newRow("credencial do administrador")
        << cli << QStringList{"5" + sep + tagCli} << "1" << 0;
    QTest::newRow("credencial adulterada")
        << cli << QStringList{"5" + sep + tagCli} << "adulterada" << 0;
    QTest::newRow("credencial inventada")
        << cli << QStringList{"1" + sep + tagCli} << "inventada" << 0;
    QTest::newRow("zero a esquerda") << cli << QStringList{"05" + sep + tagCli} << "5" << 0;
    QTest::newRow("sem separador") << cli << QStringList{"5" + tagCli} << "5" << 0;
    QTest::newRow("sinal") << cli << QStringList{"+5" + sep + tagCli} << "5" << 0;
    QTest::newRow("texto depois da tag")
        << cli << QStringList{"5" + sep + tagCli + "x"} << "5" << 0;
    QTest::newRow("dois argumentos") << cli << QStringList{"5", sep + tagCli} << "5" << 0;
    QTest::newRow("usuario zero") << cli << QStringList{"0" + sep + tagCli} << "0" << 0;
    QTest::newRow("so a tag") << cli << QStringList{tagCli} << "5" << 0;
}

void TesteLancamento::entrada()
{
    QFETCH(int, proprio);
    QFETCH(QStringList, argumentos);
    QFETCH(QString, credencial);
    QFETCH(int, id);
    if (credencial == QLatin1String("vazia"))
        DefinirCredencial(QStringLiteral(""));
    else if (credencial == QLatin1String("adulterada"))
        DefinirCredencial(Trocar(EmitirCredencial(5), 4));
    else if (credencial == QLatin1String("inventada"))
        DefinirCredencial(QStringLiteral("NV1.1.1700000000.") + QString(32, u'0') + u'.' +
                          QString(64, u'a'));
    else if (!credencial.isEmpty())
        DefinirCredencial(credencial == QLatin1String("0") ? QStringLiteral("NV1.0.1.x")
                                                           : EmitirCredencial(credencial.toInt()));
    InterfaceRoteirizada ui;
    const bool ok = VerificarEntrada(Programa(proprio), argumentos);
    QCOMPARE(ok, id != 0);
    if (ok) {
        QCOMPARE(IdUsuario, id);
        QVERIFY(ui.eventos.isEmpty());
    } else {
        QCOMPARE(IdUsuario, -7);
        QCOMPARE(ui.eventos.size(), 1);
        QCOMPARE(ui.eventos.at(0).tipo, EventoInterface::Mensagem);
        QCOMPARE(ui.eventos.at(0).texto, EntradaRecusada);
        QCOMPARE(ui.eventos.at(0).icone, Icone::Erro);
    }
}

void TesteLancamento::credencialAdulterada()
{
    const QString c = EmitirCredencial(5);
    QVERIFY(VerificarCredencial(c, 5));
    for (int i = 0; i < c.size(); ++i)
        QVERIFY2(!VerificarCredencial(Trocar(c, i), 5), qPrintable(QString::number(i)));
    QVERIFY(!VerificarCredencial(c + u'0', 5));
    QVERIFY(!VerificarCredencial(c.left(c.size() - 1), 5));
    QVERIFY(!VerificarCredencial(c.toUpper(), 5));
    QVERIFY(!VerificarCredencial(u' ' + c, 5));
    QVERIFY(!VerificarCredencial(QString(), 5));
    QVERIFY(!VerificarCredencial(QStringLiteral("5"), 5));
    // The user id cannot be moved to another user with the same signature.
    QString outro = c;
    outro.replace(QStringLiteral("NV1.5."), QStringLiteral("NV1.1."));
    QVERIFY(!VerificarCredencial(outro, 1));
}

void TesteLancamento::credencialValidade()
{
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    const QString c = EmitirCredencial(3);
    QVERIFY(VerificarCredencial(c, 3, agora + 11 * 3600));
    QVERIFY(VerificarCredencial(c, 3, agora + ValidadeCredencialSegundos - 60));
    QVERIFY(!VerificarCredencial(c, 3, agora + ValidadeCredencialSegundos + 60));
    QVERIFY(!VerificarCredencial(c, 3, agora + 30 * 24 * 3600));
    // A little clock difference between programs is tolerated, an issue in the future not.
    QVERIFY(VerificarCredencial(c, 3, agora - 60));
    QVERIFY(!VerificarCredencial(c, 3, agora - 3600));
}

void TesteLancamento::credencialDeOutraInstalacao()
{
    const QString c = EmitirCredencial(2);
    QVERIFY(VerificarCredencial(c, 2));
    {
        QSettings ini(CaminhoConfigInstalacao(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Instalacao/SenhaBanco"), QStringLiteral("outra senha"));
    }
    QVERIFY(!VerificarCredencial(c, 2));
    DefinirCredencial(c);
    InterfaceRoteirizada ui;
    QVERIFY(!VerificarEntrada(Programa::Painel, {MontarArgumento(2, Programa::Painel)}));
    QCOMPARE(ui.mensagens(), QStringList{EntradaRecusada});
    // A credential of this installation verifies again.
    QVERIFY(VerificarCredencial(EmitirCredencial(2), 2));
}

void TesteLancamento::credencialSemConfiguracao()
{
    const QString c = EmitirCredencial(2);
    QVERIFY(QFile::remove(CaminhoConfigInstalacao()));
    QVERIFY(!VerificarCredencial(c, 2));
    QVERIFY_THROWS_EXCEPTION(ErroConfiguracao, EmitirCredencial(2));
}

void TesteLancamento::credenciaisUnicas()
{
    const QString a = EmitirCredencial(4);
    const QString b = EmitirCredencial(4);
    QVERIFY(a != b);
    QVERIFY(a.startsWith(QStringLiteral("NV1.4.")));
    QVERIFY(VerificarCredencial(a, 4));
    QVERIFY(VerificarCredencial(b, 4));
}

void TesteLancamento::iniciarModulo()
{
    const QString recebida = EmitirCredencial(5);
    DefinirCredencial(recebida);
    InterfaceRoteirizada ui;
    QVERIFY(IniciarModulo(Programa::Clientes, 5));
    const QString dada = EmitirCredencial(8);
    QVERIFY(IniciarModulo(Programa::Painel, 8, dada));
    ui.programaIniciaComSucesso = false;
    QVERIFY(!IniciarModulo(Programa::Seguranca, 5));

    const QList<EventoInterface> p = ui.programas();
    QCOMPARE(p.size(), 3);
    QCOMPARE(p[0].texto, m_inst->programa() + QStringLiteral("/Clientes"));
    QCOMPARE(p[0].argumentos, QStringList{MontarArgumento(5, Programa::Clientes)});
    QVERIFY(VerificarCredencial(p[0].ambiente.value(VariavelCredencial), 5));
    QCOMPARE(p[1].texto, m_inst->programa() + QStringLiteral("/Painel"));
    QCOMPARE(p[1].argumentos, QStringList{MontarArgumento(8, Programa::Painel)});
    QCOMPARE(p[1].ambiente.value(VariavelCredencial), dada);
    QCOMPARE(p[2].texto, m_inst->programa() + QStringLiteral("/Seguranca"));
    // Never on the command line, which every local user can read.
    for (const EventoInterface& e : p)
        QVERIFY(!e.argumentos.join(u' ').contains(QStringLiteral("NV1")));

    // What the target receives passes its start-up check.
    DefinirCredencial(p[1].ambiente.value(VariavelCredencial));
    QVERIFY(VerificarEntrada(Programa::Painel, p[1].argumentos));
    QCOMPARE(IdUsuario, 8);

    // A verified panel hands its modules a fresh credential of its own user, so modules
    // still start after its own credential has aged out; another user gets nothing new.
    ui.limpar();
    ui.programaIniciaComSucesso = true;
    QVERIFY(IniciarModulo(Programa::Clientes, 8));
    QVERIFY(IniciarModulo(Programa::Clientes, 9));
    const QList<EventoInterface> q = ui.programas();
    QCOMPARE(q.size(), 2);
    const QString nova = q[0].ambiente.value(VariavelCredencial);
    QVERIFY(nova != p[1].ambiente.value(VariavelCredencial));
    QVERIFY(VerificarCredencial(nova, 8));
    QCOMPARE(q[1].ambiente.value(VariavelCredencial), p[1].ambiente.value(VariavelCredencial));
    QVERIFY(!VerificarCredencial(q[1].ambiente.value(VariavelCredencial), 9));
}

void TesteLancamento::iniciarLogin()
{
    DefinirCredencial(EmitirCredencial(5));
    InterfaceRoteirizada ui;
    QVERIFY(IniciarLogin(QStringLiteral("-system")));
    QVERIFY(IniciarLogin());
    const QList<EventoInterface> p = ui.programas();
    QCOMPARE(p.size(), 2);
    QCOMPARE(p[0].texto, m_inst->programa() + QStringLiteral("/Norvelta"));
    QCOMPARE(p[0].argumentos, QStringList{QStringLiteral("-system")});
    QCOMPARE(p[1].argumentos, QStringList{});
    QCOMPARE(p[0].ambiente.value(VariavelCredencial, QStringLiteral("ausente")), QString());
}

void TesteLancamento::nomesDePrograma()
{
    QCOMPARE(NomeArquivoPrograma(QStringLiteral("Painel.exe")), QStringLiteral("Painel"));
    QCOMPARE(NomeArquivoPrograma(QStringLiteral("Clientes.EXE")), QStringLiteral("Clientes"));
    QCOMPARE(NomeArquivoPrograma(QStringLiteral("Painel")), QStringLiteral("Painel"));
    QCOMPARE(NomeArquivoPrograma(QStringLiteral("Painel.new")), QStringLiteral("Painel.new"));
    QCOMPARE(NomeArquivoPrograma(Programa::Norvelta), QStringLiteral("Norvelta"));
    QCOMPARE(NomeArquivoPrograma(Programa::Seguranca), QStringLiteral("Seguranca"));
    QCOMPARE(CaminhoPrograma(Programa::Painel), DiretorioPrograma() + QStringLiteral("/Painel"));
}

void TesteLancamento::tituloModulo()
{
    QCOMPARE(TituloModulo(QStringLiteral("Painel")),
             QString::fromUtf8(" Painel > Norvelta - versão 1.01"));
    ExecutarComando(
        QStringLiteral("Update Modulos set numVersao = 120 where strModulo = 'Clientes'"),
        BancoSistema);
    QCOMPARE(TituloModulo(QStringLiteral("Clientes")),
             QString::fromUtf8(" Clientes > Norvelta - versão 1.20"));
    QCOMPARE(TituloModulo(QStringLiteral("Inexistente")), QString());
    QCOMPARE(TituloModulo(QStringLiteral("x' or '1'='1")), QString());

    const RecordSet linha(
        {QStringLiteral("intID"), QStringLiteral("strModulo"), QStringLiteral("numVersao")},
        {{7, QStringLiteral("Seguranca"), 110}});
    QCOMPARE(TituloModulo(linha), QString::fromUtf8(" Seguranca > Norvelta - versão 1.10"));
}

QTEST_GUILESS_MAIN(TesteLancamento)
#include "test_lancamento.moc"
