// Backup and restore as the panel menus run them, through the scripted seam.

#include "CopiaTeste.h"
#include "SuporteTestes.h"
#include "copia/FormatoCopia.h"
#include "copia/modCopiaSeguranca.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace
{

// Every file under a directory with its bytes, to show that nothing changed.
QMap<QString, QByteArray> fotografia(const QString& diretorio)
{
    QMap<QString, QByteArray> r;
    QDir d(diretorio);
    for (const QString& n : d.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        r.insert(n, LerArquivo(d.filePath(n)));
    return r;
}

const QString InsercaoCliente = QStringLiteral(
    "insert into Clientes (strNome, strTipo, strEndereco, strCidade, strEstado, strExtras)"
    " values (?, 'C', 'Rua A', 'Recife', 'PE', ?)");

} // namespace

class TesteCopiaSeguranca : public QObject
{
    Q_OBJECT

    QString pastaCopia(const InstalacaoTeste& inst) { return inst.programa() + "/Backup"; }
    QString pastaRestauracao(const InstalacaoTeste& inst) { return inst.programa() + "/Restore"; }

private slots:
    void copiaSalvaSoOsMdbEmOrdem()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        GravarArquivo(b + "/ARQUIVO.MDB", "maiusculas");
        GravarArquivo(b + "/arquivo.mdb.bak", "nao");
        GravarArquivo(b + "/Notas.txt", "nao");
        GravarArquivo(b + "/vazio.mdb", {});
        GravarArquivo(b + "/zeta.Mdb", "z");
        QDir(b).mkdir("pasta.mdb");
        GravarArquivo(b + "/pasta.mdb/dentro.mdb", "nao");
        InterfaceRoteirizada ui;
        const QString destino = inst.raiz() + "/Norvelta.bck";
        ui.arquivos.enqueue(destino);
        FazerCopiaSeguranca();

        QCOMPARE(ui.eventos.size(), 2);
        QCOMPARE(ui.eventos[0].tipo, EventoInterface::DialogoSalvar);
        QCOMPARE(ui.eventos[0].texto, QStringLiteral("Salvar Arquivo de Backup do Norvelta"));
        QCOMPARE(ui.eventos[0].argumentos,
                 QStringList({b, "Norvelta.bck", "Arquivos de Backups|*.bck"}));
        QCOMPARE(ui.eventos[1].texto, QStringLiteral("Cópia de Segurança Realizada com Sucesso!"));
        QCOMPARE(ui.eventos[1].icone, Icone::Informacao);

        const auto registros = RegistrosDaCopia(destino);
        QCOMPARE(NomesDaCopia(registros),
                 QStringList({"ARQUIVO.MDB", "dbClientes.mdb", "vazio.mdb", "zeta.Mdb"}));
        QCOMPARE(registros[0].first.size(), 200);
        QCOMPARE(registros[0].second, QByteArray("maiusculas"));
        QVERIFY(MesmasPaginas(registros[1].second, LerArquivo(b + "/dbClientes.mdb")));
        QVERIFY(registros[2].second.isEmpty());
        QCOMPARE(registros[3].second, QByteArray("z"));
        QVERIFY(!QFileInfo::exists(pastaCopia(inst)));
    }

    void nomeComAcentoVaiEmWindows1252()
    {
        InstalacaoTeste inst;
        GravarArquivo(inst.banco() + "/Relatório.mdb", "r");
        InterfaceRoteirizada ui;
        const QString destino = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Concluida);
        const auto registros = RegistrosDaCopia(destino);
        QCOMPARE(registros.first().first.trimmed(), QByteArray("Relat\xf3rio.mdb"));
    }

    // Names the format cannot carry are left out and named; the rest is saved.
    void nomeQueNaoCabeFicaDeFora()
    {
        InstalacaoTeste inst;
        const QString longo = QString(197, u'n') + ".mdb";
        GravarArquivo(inst.banco() + "/" + longo, "longo");
        GravarArquivo(inst.banco() + "/名前.mdb", "cjk");
        GravarArquivo(inst.banco() + "/" + QString(196, u'c') + ".mdb", "cabe");
        InterfaceRoteirizada ui;
        const QString destino = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Concluida);
        QCOMPARE(ui.mensagens(), QStringList({MsgArquivoDeixado(longo),
                                              MsgArquivoDeixado("名前.mdb"), MsgCopiaRealizada}));
        QCOMPARE(ui.eventos[0].icone, Icone::Aviso);
        QCOMPARE(NomesDaCopia(RegistrosDaCopia(destino)),
                 QStringList({QString(196, u'c') + ".mdb", "dbClientes.mdb"}));
    }

    // A name that a restore would refuse to write is named when the backup is made,
    // instead of being saved and then skipped without a word at the restore.
    void nomeQueARestauracaoRecusa_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("dois pontos") << QStringLiteral("dados 12:30.mdb");
        QTest::newRow("barra invertida") << QStringLiteral("a\\b.mdb");
        QTest::newRow("quebra de linha") << QStringLiteral("linha\nnova.mdb");
    }
    void nomeQueARestauracaoRecusa()
    {
        QFETCH(QString, nome);
        InstalacaoTeste inst;
        const QString b = inst.banco();
        GravarArquivo(b + "/" + nome, "dados");
        InterfaceRoteirizada ui;
        const QString destino = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Concluida);
        // Shown without its control characters.
        QString exibido = nome;
        exibido.replace(u'\n', QChar(0xFFFD));
        QCOMPARE(ui.mensagens(), QStringList({MsgArquivoDeixado(exibido), MsgCopiaRealizada}));
        QCOMPARE(ui.eventos[0].icone, Icone::Aviso);
        QCOMPARE(NomesDaCopia(RegistrosDaCopia(destino)), QStringList({"dbClientes.mdb"}));

        // What the backup holds all comes back.
        QVERIFY(QFile::remove(b + "/dbClientes.mdb"));
        ui.limpar();
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(destino), ResultadoCopia::Concluida);
        QVERIFY(QFileInfo::exists(b + "/dbClientes.mdb"));
    }

    void sobreposicao_data()
    {
        QTest::addColumn<bool>("resposta");
        QTest::newRow("recusada") << false;
        QTest::newRow("aceita") << true;
    }
    void sobreposicao()
    {
        QFETCH(bool, resposta);
        InstalacaoTeste inst;
        const QString destino = inst.raiz() + "/Norvelta.bck";
        GravarArquivo(destino, "copia antiga");
        InterfaceRoteirizada ui;
        ui.arquivos.enqueue(destino);
        ui.respostas.enqueue(resposta);
        FazerCopiaSeguranca();
        QCOMPARE(ui.eventos[1].tipo, EventoInterface::Pergunta);
        QCOMPARE(ui.eventos[1].texto,
                 QStringLiteral("Você Confirma Sobreposição de Arquivo de Cópia de Segurança?"));
        QVERIFY(!ui.eventos[1].naoPadrao); // Yes is the preselected answer
        if (resposta) {
            QCOMPARE(NomesDaCopia(RegistrosDaCopia(destino)), QStringList({"dbClientes.mdb"}));
        } else {
            QCOMPARE(ui.eventos.size(), 2);
            QCOMPARE(LerArquivo(destino), QByteArray("copia antiga"));
        }
        QVERIFY(!QFileInfo::exists(pastaCopia(inst)));
    }

    void nadaAFazer_data()
    {
        QTest::addColumn<QString>("escolha");
        QTest::newRow("cancelado") << QString();
        QTest::newRow("sem diretorio") << QStringLiteral("Norvelta.bck");
    }
    void nadaAFazer()
    {
        QFETCH(QString, escolha);
        InstalacaoTeste inst;
        const auto antes = fotografia(inst.banco());
        InterfaceRoteirizada ui;
        if (!escolha.isNull())
            ui.arquivos << escolha << escolha;
        FazerCopiaSeguranca();
        RestaurarCopiaSeguranca();
        QCOMPARE(ui.eventos.size(), 2);
        QCOMPARE(ui.eventos[0].tipo, EventoInterface::DialogoSalvar);
        QCOMPARE(ui.eventos[1].tipo, EventoInterface::DialogoAbrir);
        QVERIFY(!QFileInfo::exists(pastaCopia(inst)));
        QVERIFY(!QFileInfo::exists(pastaRestauracao(inst)));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("Norvelta.bck")));
        QCOMPARE(fotografia(inst.banco()), antes);
    }

    void dialogosAbremNaUltimaPasta()
    {
        InstalacaoTeste inst;
        InterfaceRoteirizada ui;
        const QString pasta = inst.raiz() + QStringLiteral("/copias");
        QVERIFY(QDir().mkpath(pasta));
        ui.arquivos << pasta + QStringLiteral("/Norvelta.bck");
        FazerCopiaSeguranca();
        QCOMPARE(ui.eventos.first().argumentos.value(0), inst.banco());
        ui.limpar();
        FazerCopiaSeguranca(); // cancelled: the folder stays
        RestaurarCopiaSeguranca();
        QCOMPARE(ui.eventos.size(), 2);
        QCOMPARE(ui.eventos[0].argumentos.value(0), pasta);
        QCOMPARE(ui.eventos[1].argumentos.value(0), pasta);
    }

    void copiaQueFalha_data()
    {
        QTest::addColumn<bool>("semMdb");
        QTest::newRow("sem arquivo mdb") << true;
        QTest::newRow("destino inacessivel") << false;
    }
    void copiaQueFalha()
    {
        QFETCH(bool, semMdb);
        InstalacaoTeste inst;
        if (semMdb)
            QVERIFY(QFile::remove(inst.banco() + "/dbClientes.mdb"));
        const QString destino = semMdb ? inst.raiz() + "/a.bck" : inst.raiz() + "/nao/existe/a.bck";
        InterfaceRoteirizada ui;
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens(), QStringList({"Unidade/Diretório Indisponível no Momento!"}));
        QCOMPARE(ui.eventos[0].icone, Icone::Erro);
        QCOMPARE(ui.ocupado, 0); // the busy pointer is given back on failure too
        QVERIFY(!QFileInfo::exists(destino));
        QVERIFY(!QFileInfo::exists(pastaCopia(inst)));
    }

    // Saved files come back byte for byte; what the backup does not hold stays.
    void idaEVolta()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        SessaoPrograma().diretorioBanco = b;
        ExecutarComando(InsercaoCliente, BancoClientes, {QStringLiteral("Antes"), QString()});
        GravarArquivo(b + "/vazio.mdb", {});
        GravarArquivo(b + "/ARQUIVO.MDB", QByteArray(5000, 'a'));
        const auto salvo = fotografia(b);
        InterfaceRoteirizada ui;
        const QString destino = b + "/Norvelta.bck";
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Concluida);

        // The database grows, other files change, a new one appears.
        for (int i = 0; i < 300; ++i)
            ExecutarComando(InsercaoCliente, BancoClientes,
                            {QStringLiteral("Depois %1").arg(i), QString(500, u'x')});
        QVERIFY(QFileInfo(b + "/dbClientes.mdb").size() > salvo["dbClientes.mdb"].size());
        GravarArquivo(b + "/vazio.mdb", "agora cheio");
        GravarArquivo(b + "/ARQUIVO.MDB", "curto");
        GravarArquivo(b + "/novo.mdb", "novo");
        const QByteArray sistema = LerArquivo(b + "/config.nv");

        ui.limpar();
        ui.arquivos.enqueue(destino);
        ui.respostas.enqueue(true);
        RestaurarCopiaSeguranca();
        QCOMPARE(ui.eventos[0].tipo, EventoInterface::DialogoAbrir);
        QCOMPARE(ui.eventos[0].texto, QStringLiteral("Selecione o Arquivo de Backup do Norvelta"));
        QCOMPARE(ui.eventos[0].argumentos,
                 QStringList({b, QString(), "Arquivos de Backups|*.bck"}));
        QCOMPARE(ui.mensagens(),
                 QStringList({"Você Confirma Restauração da Cópia de Segurança?",
                              "Restauração da Cópia de Segurança Realizada com Sucesso!"}));
        QCOMPARE(ui.eventos.last().icone, Icone::Informacao);
        QVERIFY(MesmasPaginas(LerArquivo(b + "/dbClientes.mdb"), salvo["dbClientes.mdb"]));
        QCOMPARE(LerArquivo(b + "/dbClientes.mdb"), RegistrosDaCopia(destino)[1].second);
        for (const QString n : {"vazio.mdb", "ARQUIVO.MDB"})
            QCOMPARE(LerArquivo(b + "/" + n), salvo[n]);
        QCOMPARE(LerArquivo(b + "/config.nv"), sistema);
        QCOMPARE(LerArquivo(b + "/novo.mdb"), QByteArray("novo"));
        QCOMPARE(AbrirRegistros("select count(*) as n from Clientes", BancoClientes).Campo("n"),
                 QVariant(1));
        QVERIFY(!QFileInfo::exists(pastaRestauracao(inst)));
        QStringList esperados = salvo.keys();
        esperados << "Norvelta.bck"
                  << "novo.mdb";
        esperados.sort();
        QCOMPARE(QDir(b).entryList(QDir::Files, QDir::Name), esperados);
    }

    void restauracaoDeArquivoInvalido_data()
    {
        QTest::addColumn<QByteArray>("arquivo");
        const QByteArray bom = ArquivoCopia(RegistroCopia("dbClientes.mdb", "novo conteudo"));
        QByteArray semZeros = bom;
        semZeros[semZeros.size() - 17] = 'x';
        QByteArray danificado = bom;
        danificado[10] = char(danificado[10] ^ 0x01);
        QByteArray semDigitos = bom;
        semDigitos.replace(semDigitos.size() - 12, 12, QByteArray(12, '\0'));
        QTest::newRow("trailer sem cinco zeros") << semZeros;
        QTest::newRow("byte danificado") << danificado;
        QTest::newRow("dez bytes") << QByteArray("0123456789");
        QTest::newRow("trailer sem digitos") << semDigitos;
        QTest::newRow("vazio") << QByteArray();
    }
    void restauracaoDeArquivoInvalido()
    {
        QFETCH(QByteArray, arquivo);
        InstalacaoTeste inst;
        const QString copia = inst.raiz() + "/backup.bck";
        GravarArquivo(copia, arquivo);
        const auto antes = fotografia(inst.banco());
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens(), QStringList({"Arquivo de Cópia de Segurança Inválida!"}));
        QCOMPARE(ui.eventos[0].icone, Icone::Erro);
        QCOMPARE(ui.ocupado, 0);
        QCOMPARE(fotografia(inst.banco()), antes);
        QVERIFY(!QFileInfo::exists(pastaRestauracao(inst)));
    }

    void copiaNaoLocalizada()
    {
        InstalacaoTeste inst;
        InterfaceRoteirizada ui;
        ui.arquivos.enqueue(inst.raiz() + "/nao.bck");
        RestaurarCopiaSeguranca();
        QCOMPARE(ui.mensagens(), QStringList({"Arquivo de Cópia de Segurança Não Localizado!"}));
        QCOMPARE(ui.eventos[1].icone, Icone::Erro);
        QVERIFY(!QFileInfo::exists(pastaRestauracao(inst)));
    }

    void confirmacaoRecusada()
    {
        InstalacaoTeste inst;
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("dbClientes.mdb", "x") +
                                          RegistroCopia("outro.mdb", "y")));
        const auto antes = fotografia(inst.banco());
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(false);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Desistencia);
        QCOMPARE(ui.mensagens(), QStringList({"Você Confirma Restauração da Cópia de Segurança?"}));
        QVERIFY(ui.eventos.last().naoPadrao); // No is the preselected answer
        QCOMPARE(fotografia(inst.banco()), antes);
        QVERIFY(!QFileInfo::exists(pastaRestauracao(inst)));
    }

    // Names that are not plain file names are skipped; the records after them restore.
    void nomesQueNaoSaoArquivos()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        QDir(b).mkdir("x");
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia,
                      ArquivoCopia(RegistroCopia("..\\x.mdb", "1") + RegistroCopia("x/y.mdb", "2") +
                                   RegistroCopia("../fora.mdb", "3") + RegistroCopia("...", "4") +
                                   RegistroCopia("", "5") + RegistroCopia("c:z.mdb", "6") +
                                   RegistroCopia("  ok.mdb  ", "certo")));
        const auto raiz = fotografia(inst.raiz());
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(LerArquivo(b + "/ok.mdb"), QByteArray("certo"));
        QCOMPARE(QDir(b).entryList(QDir::Files),
                 QStringList({"config.nv", "dbClientes.mdb", "ok.mdb"}));
        QVERIFY(QDir(b + "/x").entryList(QDir::Files).isEmpty());
        QCOMPARE(fotografia(inst.raiz()).keys(), raiz.keys());
    }

    // A hand-made record that lies about its length ends the restore there; the
    // records before it stay restored and the user is told which file failed.
    void registroDefeituoso_data()
    {
        QTest::addColumn<QByteArray>("defeito");
        QByteArray letra = RegistroCopia("b.mdb", "bbb");
        letra.replace(200, 9, "00000003x");
        QTest::newRow("tamanho nao numerico") << letra;
        QTest::newRow("alem do fim") << RegistroCopia("b.mdb", "bbbb").chopped(2);
    }
    void registroDefeituoso()
    {
        QFETCH(QByteArray, defeito);
        InstalacaoTeste inst;
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("a.mdb", "aaa") + defeito));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens().last(), MsgArquivoNaoRestaurado("b.mdb"));
        QCOMPARE(ui.mensagens().last(),
                 QStringLiteral("Não Foi Possível Restaurar o Arquivo b.mdb!"));
        QCOMPARE(ui.eventos.last().icone, Icone::Erro);
        QCOMPARE(ui.ocupado, 0);
        QCOMPARE(LerArquivo(inst.banco() + "/a.mdb"), QByteArray("aaa"));
        QVERIFY(!QFileInfo::exists(inst.banco() + "/b.mdb"));
        QVERIFY(!QFileInfo::exists(pastaRestauracao(inst)));
    }

    // Only databases come back: any other record of a hand-made backup is skipped and
    // named, and the files of those names stay as they are.
    void restauracaoSoDeBancos()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        const QByteArray sistema = LerArquivo(b + "/config.nv");
        const QStringList estranhos = {
            "Painel.new", "config.nv", "../x.mdb", "norvelta.ini", "dbClientes.mdb-journal",
            "Norvelta",   "x.mdb.bak"};
        QByteArray corpo;
        for (const QString& n : estranhos)
            corpo += RegistroCopia(n.toLatin1(), "#!/bin/sh\nexit 0\n");
        corpo += RegistroCopia("Ok.MDB", "certo");
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, ArquivoCopia(corpo));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QStringList esperadas{MsgConfirmaRestauracao};
        for (const QString& n : estranhos)
            esperadas << MsgArquivoNaoEBanco(n);
        esperadas << MsgRestauracaoRealizada;
        QCOMPARE(ui.mensagens(), esperadas);
        QCOMPARE(
            MsgArquivoNaoEBanco("Painel.new"),
            QStringLiteral("O Arquivo Painel.new Não É um Banco de Dados e Não Foi Restaurado!"));
        QCOMPARE(ui.eventos[2].icone, Icone::Aviso);
        QCOMPARE(LerArquivo(b + "/Ok.MDB"), QByteArray("certo"));
        QCOMPARE(LerArquivo(b + "/config.nv"), sistema);
        QCOMPARE(QDir(b).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"config.nv", "dbClientes.mdb", "Ok.MDB"}));
        QVERIFY(!QFileInfo::exists(inst.raiz() + "/x.mdb"));
    }

    // A link in the database directory is never followed: the backup leaves it out
    // and names it, the restore replaces the link itself with the restored file.
    void ligacoesNaoSaoSeguidas()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        const QString segredo = inst.raiz() + "/segredo";
        GravarArquivo(segredo, "linha secreta do sistema");
        QVERIFY(QFile::link(segredo, b + "/shadow.mdb"));
        QVERIFY(QFile::link(inst.raiz() + "/nada", b + "/quebrado.mdb"));
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        QCOMPARE(ui.mensagens(), QStringList({MsgArquivoDeixado("quebrado.mdb"),
                                              MsgArquivoDeixado("shadow.mdb"), MsgCopiaRealizada}));
        QCOMPARE(NomesDaCopia(RegistrosDaCopia(copia)), QStringList({"dbClientes.mdb"}));
        QVERIFY(!DescompactarDados(LerArquivo(copia))->contains("linha secreta"));
        // The backup holds the system's data: its owner's alone.
        QCOMPARE(QFileInfo(copia).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        const QString fora = inst.raiz() + "/fora.mdb";
        GravarArquivo(fora, "de fora");
        QVERIFY(QFile::remove(b + "/dbClientes.mdb"));
        QVERIFY(QFile::link(fora, b + "/dbClientes.mdb"));
        ui.limpar();
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(LerArquivo(fora), QByteArray("de fora"));
        QVERIFY(!QFileInfo(b + "/dbClientes.mdb").isSymLink());
        QCOMPARE(LerArquivo(b + "/dbClientes.mdb"), RegistrosDaCopia(copia).first().second);
    }

    // Too large for the nine-digit field: a message of its own, not the drive's.
    void arquivoGrandeDemais_data()
    {
        QTest::addColumn<bool>("sozinho");
        QTest::newRow("com outro banco") << false;
        QTest::newRow("sozinho") << true;
    }
    void arquivoGrandeDemais()
    {
        QFETCH(bool, sozinho);
        InstalacaoTeste inst;
        if (sozinho)
            QVERIFY(QFile::remove(inst.banco() + "/dbClientes.mdb"));
        QFile enorme(inst.banco() + "/enorme.mdb");
        QVERIFY(enorme.open(QIODevice::WriteOnly));
        QVERIFY(enorme.resize(TamanhoMaximoArquivo + 1));
        enorme.close();
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia),
                 sozinho ? ResultadoCopia::Falha : ResultadoCopia::Concluida);
        QCOMPARE(ui.mensagens(),
                 QStringList({MsgArquivoGrandeDemais("enorme.mdb"),
                              sozinho ? MsgNenhumBancoIncluido : MsgCopiaRealizada}));
        QCOMPARE(ui.mensagens().first(),
                 QStringLiteral("O Arquivo enorme.mdb Tem Mais de 999.999.999 Bytes e Não Cabe "
                                "na Cópia de Segurança!"));
        QCOMPARE(QFileInfo::exists(copia), !sozinho);
    }

    void corpoGrandeDemais()
    {
        InstalacaoTeste inst;
        for (const char* n : {"a.mdb", "b.mdb", "c.mdb"}) {
            QFile f(inst.banco() + "/" + n);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(800'000'000));
        }
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens(), QStringList({MsgCorpoGrandeDemais}));
        QVERIFY(!QFileInfo::exists(copia));
        QCOMPARE(ui.ocupado, 0);
    }

    // The restore lists "*.bck" only: a name typed without extension gets it.
    void extensaoDoNome_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("sem extensao") << "semana"
                                      << "semana.bck";
        QTest::newRow("ponto final") << "semana."
                                     << "semana.bck";
        QTest::newRow("com extensao") << "semana.bck"
                                      << "semana.bck";
        QTest::newRow("outra extensao") << "semana.copia"
                                        << "semana.copia";
    }
    void extensaoDoNome()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, gravado);
        InstalacaoTeste inst;
        InterfaceRoteirizada ui;
        ui.arquivos.enqueue(inst.raiz() + "/" + digitado);
        FazerCopiaSeguranca();
        QCOMPARE(ui.mensagens(), QStringList({MsgCopiaRealizada}));
        QCOMPARE(NomesDaCopia(RegistrosDaCopia(inst.raiz() + "/" + gravado)),
                 QStringList({"dbClientes.mdb"}));
        if (digitado != gravado)
            QVERIFY(!QFileInfo::exists(inst.raiz() + "/" + digitado));
    }

    // An installed program directory cannot be written: the working folders and their
    // locks go to the user's cache, with the same results and messages.
    void diretorioDoProgramaSomenteLeitura()
    {
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const auto restaurar = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
        InstalacaoTeste inst;
        QCOMPARE(BaseAreaTrabalho(inst.programa()), inst.programa());
        const QString alternativa = cache.path() + "/norvelta";
        // Root writes anywhere: a folder that does not exist stands for one it cannot write.
        QCOMPARE(BaseAreaTrabalho(inst.raiz() + "/nao/existe"), alternativa);
        QCOMPARE(QFileInfo(alternativa).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (::geteuid() == 0)
            QSKIP("running as root, who writes into a read-only directory");

        QVERIFY(QFile::setPermissions(inst.programa(),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        const auto devolver = qScopeGuard([&inst] {
            QFile::setPermissions(inst.programa(), QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
        });
        QCOMPARE(BaseAreaTrabalho(inst.programa()), alternativa);
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(ui.mensagens(),
                 QStringList({MsgCopiaRealizada, MsgConfirmaRestauracao, MsgRestauracaoRealizada}));
        QCOMPARE(QDir(alternativa).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Another run of the same installation holds the working folder: this one says
    // so and leaves that run's files alone.
    void areaDeTrabalhoOcupada()
    {
        InstalacaoTeste inst;
        QDir(inst.programa()).mkdir("Backup");
        GravarArquivo(inst.programa() + "/Backup/~temp.bck", "corpo de outra execucao");
        QLockFile outra(inst.programa() + "/Backup.lck");
        QVERIFY(outra.tryLock());
        QLockFile outraRestauracao(inst.programa() + "/Restore.lck");
        QVERIFY(outraRestauracao.tryLock());
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("dbClientes.mdb", "x")));
        const auto antes = fotografia(inst.banco());
        InterfaceRoteirizada ui;
        ui.respostas << true << true;
        QCOMPARE(FazerCopiaSegurancaEm(copia, OpcoesCopia{200}), ResultadoCopia::Falha);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia, OpcoesCopia{200}), ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens(),
                 QStringList({MsgSobreporCopia, MsgUnidadeIndisponivel, MsgUnidadeIndisponivel}));
        QCOMPARE(ui.ocupado, 0);
        QCOMPARE(LerArquivo(inst.programa() + "/Backup/~temp.bck"),
                 QByteArray("corpo de outra execucao"));
        QCOMPARE(fotografia(inst.banco()), antes);
        QVERIFY(!QFileInfo::exists(pastaRestauracao(inst)));

        outra.unlock();
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        QVERIFY(!QFileInfo::exists(inst.programa() + "/Backup.lck"));
    }

    // A backup written by another implementation of the format, kept in tests/data.
    void copiaDeOutroEscritor()
    {
        InstalacaoTeste inst;
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(DadosTeste("copia/independente.bck")),
                 ResultadoCopia::Concluida);
        QByteArray esperado("SQLite format 3", 16);
        for (int i = 0; i < 8; ++i)
            for (int c = 0; c < 256; ++c)
                esperado += char(c);
        QCOMPARE(LerArquivo(inst.banco() + "/dbClientes.mdb"), esperado);
        QCOMPARE(LerArquivo(inst.banco() + "/Relatório.mdb"), QStringLiteral("relatório").toUtf8());
        QVERIFY(QFileInfo::exists(inst.banco() + "/vazio.mdb"));
        QCOMPARE(QFileInfo(inst.banco() + "/vazio.mdb").size(), 0);
        QVERIFY(!QFileInfo::exists(inst.raiz() + "/fora.mdb"));
    }

    // From a case-blind file system: the record replaces the file of the same name
    // in another case instead of writing a twin beside it.
    void nomeEmOutraCaixa()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        GravarArquivo(b + "/notas.mdb", "notas daqui");
        const QString copia = inst.raiz() + "/a.bck";
        // Both names in the backup: each one is its own file, as saved.
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("DBCLIENTES.MDB", "de outro sistema") +
                                          RegistroCopia("Notas.mdb", "N") +
                                          RegistroCopia("notas.MDB", "n")));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(LerArquivo(b + "/dbClientes.mdb"), QByteArray("de outro sistema"));
        QCOMPARE(
            QDir(b).entryList(QDir::Files, QDir::Name),
            QStringList({"Notas.mdb", "config.nv", "dbClientes.mdb", "notas.MDB", "notas.mdb"}));
        QCOMPARE(LerArquivo(b + "/Notas.mdb"), QByteArray("N"));
        QCOMPARE(LerArquivo(b + "/notas.MDB"), QByteArray("n"));
        QCOMPARE(LerArquivo(b + "/notas.mdb"), QByteArray("notas daqui"));
    }

    // Files that are not databases of the engine, or that it cannot open, are saved
    // as they stand.
    void arquivoQualquerSalvoComoEsta_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::newRow("jet") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) +
                                    QByteArray(2000, '\x07');
        QTest::newRow("cabecalho sqlite truncado")
            << QByteArray("SQLite format 3", 16) + QByteArray(84, '\x01');
        QTest::newRow("cabecalho sqlite e lixo")
            << QByteArray("SQLite format 3", 16) + QByteArray(8192, '\xff');
        QTest::newRow("quinze bytes") << QByteArray("SQLite format 3");
    }
    void arquivoQualquerSalvoComoEsta()
    {
        QFETCH(QByteArray, conteudo);
        InstalacaoTeste inst;
        GravarArquivo(inst.banco() + "/antigo.mdb", conteudo);
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        const auto registros = RegistrosDaCopia(copia);
        QCOMPARE(NomesDaCopia(registros).first(), QStringLiteral("antigo.mdb"));
        QCOMPARE(registros.first().second, conteudo);
        QCOMPARE(LerArquivo(inst.banco() + "/antigo.mdb"), conteudo);
    }

    // A protected file is read with the installation's database password.
    void arquivoProtegido()
    {
        InstalacaoTeste inst;
        const QString protegido = inst.banco() + "/reserva.nv.mdb";
        CriarBancoSistema(protegido);
        const QByteArray conteudo = LerArquivo(protegido);
        QVERIFY(!conteudo.startsWith("SQLite format 3"));
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        const auto registros = RegistrosDaCopia(copia);
        QCOMPARE(NomesDaCopia(registros), QStringList({"dbClientes.mdb", "reserva.nv.mdb"}));
        QCOMPARE(registros[1].second, conteudo);
    }

    // The replaced file keeps the access rights the installation gave it, and a
    // journal left beside it goes before the new file appears.
    void arquivoSubstituidoMantemPermissoesESemDiario()
    {
        InstalacaoTeste inst;
        const QString alvo = inst.banco() + "/dbClientes.mdb";
        const auto permissoes = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ReadGroup | QFileDevice::WriteGroup;
        QVERIFY(QFile::setPermissions(alvo, permissoes));
        const auto antes = QFile::permissions(alvo);
        GravarArquivo(alvo + "-journal", QByteArray(512, '\0'));
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("dbClientes.mdb", "restaurado")));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(LerArquivo(alvo), QByteArray("restaurado"));
        QCOMPARE(QFile::permissions(alvo), antes);
        QVERIFY(!QFileInfo::exists(alvo + "-journal"));
        QCOMPARE(QDir(inst.banco()).entryList(QDir::Files),
                 QStringList({"config.nv", "dbClientes.mdb"}));
    }
};

QTEST_MAIN(TesteCopiaSeguranca)
#include "test_copia_seguranca.moc"
