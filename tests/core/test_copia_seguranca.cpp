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
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Only strNome and strExtras are bound. The round trip uses strExtras as ballast to make the
// database grow.
const QString InsercaoCliente = QStringLiteral(
    "insert into Clientes (strNome, strTipo, strEndereco, strCidade, strEstado, strExtras)"
    " values (?, 'C', 'Rua A', 'Recife', 'PE', ?)");

} // namespace

// Each test builds its own installation and a scripted interface. Answers and paths are queued
// before the call, and what was shown is read back from it afterwards. FazerCopiaSeguranca and
// RestaurarCopiaSeguranca go through the file dialog, which takes the first event, while the
// variants ending in Em and De receive the path and return a ResultadoCopia. mensagens() holds
// messages and questions but not dialogs, so its indexes can differ from those of eventos.
class TesteCopiaSeguranca : public QObject
{
    Q_OBJECT

    // No working folder or file of a run is left anywhere the runs work.
    bool semRestos(const InstalacaoTeste& inst)
    {
        // Hidden is needed for the ".~" folders, whose names start with a dot. The search does not
        // descend into subfolders, and QDir matches these patterns without regard to case.
        for (const QString& d : {inst.programa(), inst.banco(), inst.raiz()})
            if (!QDir(d)
                     .entryList({".~*", "Backup", "Restore", "*.lck"},
                                QDir::AllEntries | QDir::Hidden | QDir::System)
                     .isEmpty())
                return false;
        return true;
    }

private slots:
    // The extension counts in any case, but only at the end of the name and only for files:
    // "arquivo.mdb.bak" and the folder "pasta.mdb" with its contents stay out. An empty .mdb still
    // gets a record, with zero bytes of data.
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
        // This is the path the save dialog will return. Nothing exists there yet, so no overwrite
        // question comes between the dialog and the final message.
        ui.arquivos.enqueue(destino);
        FazerCopiaSeguranca();

        QCOMPARE(ui.eventos.size(), 2);
        QCOMPARE(ui.eventos[0].tipo, EventoInterface::DialogoSalvar);
        QCOMPARE(ui.eventos[0].texto, QStringLiteral("Salvar Arquivo de Backup do Norvelta"));
        // The arguments are the starting folder, the suggested name and the filter.
        QCOMPARE(ui.eventos[0].argumentos,
                 QStringList({b, "Norvelta.bck", "Arquivos de Backups|*.bck"}));
        QCOMPARE(ui.eventos[1].texto, QStringLiteral("Cópia de Segurança Realizada com Sucesso!"));
        QCOMPARE(ui.eventos[1].icone, Icone::Informacao);

        const auto registros = RegistrosDaCopia(destino);
        QCOMPARE(NomesDaCopia(registros),
                 QStringList({"ARQUIVO.MDB", "dbClientes.mdb", "vazio.mdb", "zeta.Mdb"}));
        // The name field is compared raw: it stays 200 bytes wide however short the name is, while
        // NomesDaCopia yields the names without the padding.
        QCOMPARE(registros[0].first.size(), 200);
        QCOMPARE(registros[0].second, QByteArray("maiusculas"));
        QVERIFY(MesmasPaginas(registros[1].second, LerArquivo(b + "/dbClientes.mdb")));
        QVERIFY(registros[2].second.isEmpty());
        QCOMPARE(registros[3].second, QByteArray("z"));
        QVERIFY(semRestos(inst));
    }

    void nomeComAcentoVaiEmWindows1252()
    {
        InstalacaoTeste inst;
        GravarArquivo(inst.banco() + "/Relatório.mdb", "r");
        InterfaceRoteirizada ui;
        const QString destino = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Concluida);
        const auto registros = RegistrosDaCopia(destino);
        // The "ó" must take the single byte F3. In UTF-8 it would be the two bytes C3 B3.
        // trimmed() drops the padding of the fixed-width field.
        QCOMPARE(registros.first().first.trimmed(), QByteArray("Relat\xf3rio.mdb"));
    }

    // Names the format cannot carry are left out and named; the rest is saved.
    void nomeQueNaoCabeFicaDeFora()
    {
        InstalacaoTeste inst;
        // 197 letters plus ".mdb" make 201 bytes, one more than the name field holds. The name
        // with 196 letters makes exactly 200 and must be saved, which pins the limit from both
        // sides.
        const QString longo = QString(197, u'n') + ".mdb";
        GravarArquivo(inst.banco() + "/" + longo, "longo");
        // These characters have no code in Windows-1252, so the name is refused for its encoding
        // although it is short.
        GravarArquivo(inst.banco() + "/名前.mdb", "cjk");
        GravarArquivo(inst.banco() + "/" + QString(196, u'c') + ".mdb", "cabe");
        InterfaceRoteirizada ui;
        const QString destino = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Concluida);
        // A name left out is a warning and not a failure: the result is still Concluida, and the
        // success message follows the warnings.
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
        // The file system here accepts all three names, so the files can really be created. It is
        // the restore that turns such names down.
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
        // The replacement is one for one, and only the row with the line break changes. In the
        // other two rows the message shows the name as it is.
        exibido.replace(u'\n', QChar(0xFFFD));
        QCOMPARE(ui.mensagens(), QStringList({MsgArquivoDeixado(exibido), MsgCopiaRealizada}));
        QCOMPARE(ui.eventos[0].icone, Icone::Aviso);
        QCOMPARE(NomesDaCopia(RegistrosDaCopia(destino)), QStringList({"dbClientes.mdb"}));

        // What the backup holds all comes back.
        QVERIFY(QFile::remove(b + "/dbClientes.mdb"));
        // Without this the events of the backup would stay in front of those of the restore.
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
    // The destination already exists, so the question comes right after the save dialog, as the
    // second event.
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
            // A refusal ends the run there, with no further message and the old backup intact to
            // the byte.
            QCOMPARE(ui.eventos.size(), 2);
            QCOMPARE(LerArquivo(destino), QByteArray("copia antiga"));
        }
        QVERIFY(semRestos(inst));
    }

    // A null choice stands for a cancelled dialog, and a bare file name for a choice without a
    // folder. Both must end the run without a word.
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
        const auto antes = FotografiaDiretorio(inst.banco());
        InterfaceRoteirizada ui;
        // The path is queued twice, once for the save dialog and once for the open dialog. In the
        // cancelled row the queue stays empty.
        if (!escolha.isNull())
            ui.arquivos << escolha << escolha;
        FazerCopiaSeguranca();
        RestaurarCopiaSeguranca();
        // One dialog for each call and nothing else: neither a question nor an error message is
        // shown.
        QCOMPARE(ui.eventos.size(), 2);
        QCOMPARE(ui.eventos[0].tipo, EventoInterface::DialogoSalvar);
        QCOMPARE(ui.eventos[1].tipo, EventoInterface::DialogoAbrir);
        QVERIFY(semRestos(inst));
        QVERIFY(semRestos(inst));
        // A bare name would resolve against the current folder, so that is where a wrongly written
        // backup would turn up.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("Norvelta.bck")));
        QCOMPARE(FotografiaDiretorio(inst.banco()), antes);
    }

    // The two dialogs share one remembered folder. It starts as the database folder, moves to the
    // folder of a completed backup, and a cancelled dialog leaves it alone.
    void dialogosAbremNaUltimaPasta()
    {
        InstalacaoTeste inst;
        InterfaceRoteirizada ui;
        const QString pasta = inst.raiz() + QStringLiteral("/copias");
        // The folder has to exist beforehand, because a backup does not create the path of its
        // destination.
        QVERIFY(QDir().mkpath(pasta));
        ui.arquivos << pasta + QStringLiteral("/Norvelta.bck");
        FazerCopiaSeguranca();
        QCOMPARE(ui.eventos.first().argumentos.value(0), inst.banco());
        // This clears only what the interface recorded. The folder remembered by the program
        // outlives it, and that is what the next two calls look at.
        ui.limpar();
        FazerCopiaSeguranca(); // cancelled: the folder stays
        RestaurarCopiaSeguranca();
        QCOMPARE(ui.eventos.size(), 2);
        QCOMPARE(ui.eventos[0].argumentos.value(0), pasta);
        QCOMPARE(ui.eventos[1].argumentos.value(0), pasta);
    }

    // Two unrelated causes, no database to save and a destination folder that does not exist, end
    // in the same message and the same result.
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
        // Each row breaks one thing only: without databases the destination is good, and with the
        // bad destination the database is in place.
        const QString destino = semMdb ? inst.raiz() + "/a.bck" : inst.raiz() + "/nao/existe/a.bck";
        InterfaceRoteirizada ui;
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens(), QStringList({"Unidade/Diretório Indisponível no Momento!"}));
        QCOMPARE(ui.eventos[0].icone, Icone::Erro);
        QCOMPARE(ui.ocupado, 0); // the busy pointer is given back on failure too
        QVERIFY(!QFileInfo::exists(destino));
        QVERIFY(semRestos(inst));
    }

    // Saved files come back byte for byte; what the backup does not hold stays.
    void idaEVolta()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        // The commands below name BancoClientes and not a path, so the session must point at this
        // folder first. The size check further down confirms that they reached this file.
        SessaoPrograma().diretorioBanco = b;
        // This is the only client at the time of the backup. The count of 1 at the end therefore
        // shows that the 300 later rows are gone and this one is back.
        ExecutarComando(InsercaoCliente, BancoClientes, {QStringLiteral("Antes"), QString()});
        GravarArquivo(b + "/vazio.mdb", BancoTeste("vazio"));
        GravarArquivo(b + "/ARQUIVO.MDB", BancoTeste(QByteArray(5000, 'a')));
        // The picture is taken after the setup and before the backup, so it holds the state the
        // restore must bring back.
        const auto salvo = FotografiaDiretorio(b);
        InterfaceRoteirizada ui;
        // The backup goes into the database folder itself. It does not end in .mdb, so it is not a
        // candidate for its own contents, and it appears in the final listing.
        const QString destino = b + "/Norvelta.bck";
        QCOMPARE(FazerCopiaSegurancaEm(destino), ResultadoCopia::Concluida);

        // The database grows, other files change, a new one appears.
        for (int i = 0; i < 300; ++i)
            ExecutarComando(InsercaoCliente, BancoClientes,
                            {QStringLiteral("Depois %1").arg(i), QString(500, u'x')});
        // Without this check the test could pass with inserts that never left the memory or went
        // elsewhere. 300 rows of 500 letters add at least 150,000 characters, so the file must be
        // larger.
        QVERIFY(QFileInfo(b + "/dbClientes.mdb").size() > salvo["dbClientes.mdb"].size());
        GravarArquivo(b + "/vazio.mdb", "agora cheio");
        GravarArquivo(b + "/ARQUIVO.MDB", "curto");
        // Created after the backup, so no record names it. It must come through the restore
        // unchanged.
        GravarArquivo(b + "/novo.mdb", "novo");
        const QByteArray sistema = LerArquivo(b + "/config.nv");

        ui.limpar();
        ui.arquivos.enqueue(destino);
        ui.respostas.enqueue(true);
        RestaurarCopiaSeguranca();
        QCOMPARE(ui.eventos[0].tipo, EventoInterface::DialogoAbrir);
        QCOMPARE(ui.eventos[0].texto, QStringLiteral("Selecione o Arquivo de Backup do Norvelta"));
        // The open dialog suggests no name, unlike the save dialog, but uses the same filter.
        QCOMPARE(ui.eventos[0].argumentos,
                 QStringList({b, QString(), "Arquivos de Backups|*.bck"}));
        QCOMPARE(ui.mensagens(),
                 QStringList({"Você Confirma Restauração da Cópia de Segurança?",
                              "Restauração da Cópia de Segurança Realizada com Sucesso!"}));
        QCOMPARE(ui.eventos.last().icone, Icone::Informacao);
        QVERIFY(MesmasPaginas(LerArquivo(b + "/dbClientes.mdb"), salvo["dbClientes.mdb"]));
        // The records are in the order ARQUIVO.MDB, dbClientes.mdb, vazio.mdb, so index 1 is the
        // client database. What was restored must equal the record byte for byte, while the
        // comparison with the file as it was before the backup goes through MesmasPaginas.
        QCOMPARE(LerArquivo(b + "/dbClientes.mdb"), RegistrosDaCopia(destino)[1].second);
        for (const QString n : {"vazio.mdb", "ARQUIVO.MDB"})
            QVERIFY2(MesmasPaginas(LerArquivo(b + "/" + n), salvo[n]), qPrintable(n));
        QCOMPARE(LerArquivo(b + "/config.nv"), sistema);
        QCOMPARE(LerArquivo(b + "/novo.mdb"), QByteArray("novo"));
        QCOMPARE(AbrirRegistros("select count(*) as n from Clientes", BancoClientes).Campo("n"),
                 QVariant(1));
        QVERIFY(semRestos(inst));
        // The expected names are those of the picture plus the backup and the new file, so both a
        // lost file and an extra one fail here.
        QStringList esperados = salvo.keys();
        esperados << "Norvelta.bck"
                  << "novo.mdb";
        esperados.sort();
        // An explicit QDir::Name sorts with regard to case, which matches the sort() of the
        // expected list. The default order of QDir would ignore case and put ARQUIVO.MDB
        // elsewhere.
        QCOMPARE(QDir(b).entryList(QDir::Files, QDir::Name), esperados);
    }

    // A trailer is checked before the question, the stream after it.
    void restauracaoDeArquivoInvalido_data()
    {
        QTest::addColumn<QByteArray>("arquivo");
        QTest::addColumn<bool>("pergunta");
        const QByteArray bom = ArquivoCopia(RegistroCopia("dbClientes.mdb", BancoTeste("novo")));
        QByteArray semZeros = bom;
        // Position size - 17 is the first of the five zeros. The digits after it stay good, so
        // this row fails for the zeros alone.
        semZeros[semZeros.size() - 17] = 'x';
        QByteArray danificado = bom;
        // One flipped bit near the start of the stream leaves the trailer whole. The question is
        // therefore asked, and the damage only shows once the stream is read.
        danificado[10] = char(danificado[10] ^ 0x01);
        QByteArray semDigitos = bom;
        // The last twelve bytes become NUL while the five zeros before them stay, so only the
        // check on the digits can refuse the file.
        semDigitos.replace(semDigitos.size() - 12, 12, QByteArray(12, '\0'));
        QTest::newRow("trailer sem cinco zeros") << semZeros << false;
        QTest::newRow("byte danificado") << danificado << true;
        // Ten bytes are fewer than the 17 of a trailer, so the length must be checked before
        // anything is read from the end. The empty row is the extreme of the same case.
        QTest::newRow("dez bytes") << QByteArray("0123456789") << false;
        QTest::newRow("trailer sem digitos") << semDigitos << false;
        QTest::newRow("vazio") << QByteArray() << false;
    }
    void restauracaoDeArquivoInvalido()
    {
        QFETCH(QByteArray, arquivo);
        QFETCH(bool, pergunta);
        InstalacaoTeste inst;
        const QString copia = inst.raiz() + "/backup.bck";
        GravarArquivo(copia, arquivo);
        const auto antes = FotografiaDiretorio(inst.banco());
        InterfaceRoteirizada ui;
        // The yes is queued in every row, but a bad trailer ends the run before anything asks for
        // it.
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
        QStringList esperadas{"Arquivo de Cópia de Segurança Inválida!"};
        // The question comes first because the damage in the stream is found after the user has
        // confirmed.
        if (pergunta)
            esperadas.prepend(MsgConfirmaRestauracao);
        QCOMPARE(ui.mensagens(), esperadas);
        QCOMPARE(ui.eventos.last().icone, Icone::Erro);
        QCOMPARE(ui.ocupado, 0);
        QCOMPARE(FotografiaDiretorio(inst.banco()), antes);
        QVERIFY(semRestos(inst));
    }

    // The existence of the file is checked before the question. The only events are the dialog and
    // the error, which is why the icon is read at index 1.
    void copiaNaoLocalizada()
    {
        InstalacaoTeste inst;
        InterfaceRoteirizada ui;
        ui.arquivos.enqueue(inst.raiz() + "/nao.bck");
        RestaurarCopiaSeguranca();
        QCOMPARE(ui.mensagens(), QStringList({"Arquivo de Cópia de Segurança Não Localizado!"}));
        QCOMPARE(ui.eventos[1].icone, Icone::Erro);
        QVERIFY(semRestos(inst));
    }

    void confirmacaoRecusada()
    {
        InstalacaoTeste inst;
        const QString copia = inst.raiz() + "/a.bck";
        // The contents "x" and "y" are no databases, but with a no they are not judged: the
        // question is the only message, and the result is Desistencia and not Falha.
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("dbClientes.mdb", "x") +
                                          RegistroCopia("outro.mdb", "y")));
        const auto antes = FotografiaDiretorio(inst.banco());
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(false);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Desistencia);
        QCOMPARE(ui.mensagens(), QStringList({"Você Confirma Restauração da Cópia de Segurança?"}));
        QVERIFY(ui.eventos.last().naoPadrao); // No is the preselected answer
        QCOMPARE(FotografiaDiretorio(inst.banco()), antes);
        QVERIFY(semRestos(inst));
    }

    // Names that are not plain file names are skipped; the records after them restore.
    void nomesQueNaoSaoArquivos()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        // The folder "x" exists so that "x/y.mdb" would have somewhere to land. If it did not, the
        // write could fail by itself and the test would prove nothing.
        QDir(b).mkdir("x");
        GravarArquivo(b + "/ok.mdb", "antigo");
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia,
                      ArquivoCopia(RegistroCopia("..\\x.mdb", "1") + RegistroCopia("x/y.mdb", "2") +
                                   RegistroCopia("../fora.mdb", "3") + RegistroCopia("...", "4") +
                                   RegistroCopia("", "5") + RegistroCopia("c:z.mdb", "6") +
                                   RegistroCopia("  ok.mdb  ", BancoTeste("certo"))));
        // "../fora.mdb" aims outside the database folder, so the names under the root are compared
        // as well.
        const auto raiz = FotografiaDiretorio(inst.raiz());
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(LerArquivo(b + "/ok.mdb"), BancoTeste("certo"));
        QCOMPARE(QDir(b).entryList(QDir::Files),
                 QStringList({"config.nv", "dbClientes.mdb", "ok.mdb"}));
        QVERIFY(QDir(b + "/x").entryList(QDir::Files).isEmpty());
        QCOMPARE(FotografiaDiretorio(inst.raiz()).keys(), raiz.keys());
    }

    // A hand-made record that lies about its length ends the restore before anything
    // is replaced, and the user is told which record failed.
    void registroDefeituoso_data()
    {
        QTest::addColumn<QByteArray>("defeito");
        QByteArray letra = RegistroCopia("b.mdb", "bbb");
        // The nine bytes from position 200 are the length field, right behind the 200-byte name.
        // "00000003x" keeps its width but ends in a letter, so it is not a number.
        letra.replace(200, 9, "00000003x");
        QTest::newRow("tamanho nao numerico") << letra;
        // The length field says 4, but with the last two bytes cut off only 2 follow it.
        QTest::newRow("alem do fim") << RegistroCopia("b.mdb", "bbbb").chopped(2);
    }
    void registroDefeituoso()
    {
        QFETCH(QByteArray, defeito);
        InstalacaoTeste inst;
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(inst.banco() + "/a.mdb", "antigo");
        // The good record stands before the bad one. If records were written as they are read,
        // a.mdb would already be replaced when b.mdb fails, so "antigo" surviving shows that the
        // whole body is checked first.
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("a.mdb", BancoTeste("aaa")) + defeito));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens().last(), MsgArquivoNaoRestaurado("b.mdb"));
        // The line above would pass with whatever text the function builds. This one pins the
        // words the user reads.
        QCOMPARE(ui.mensagens().last(),
                 QStringLiteral("Não Foi Possível Restaurar o Arquivo b.mdb!"));
        QCOMPARE(ui.eventos.last().icone, Icone::Erro);
        QCOMPARE(ui.ocupado, 0);
        // The first record was valid and was still not applied: a restore that fails here leaves
        // the folder as it was.
        QCOMPARE(LerArquivo(inst.banco() + "/a.mdb"), QByteArray("antigo"));
        QVERIFY(!QFileInfo::exists(inst.banco() + "/b.mdb"));
        QVERIFY(semRestos(inst));
    }

    // Only databases come back: any other record of a hand-made backup is skipped and
    // named, and the files of those names stay as they are.
    void restauracaoSoDeBancos()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        const QByteArray sistema = LerArquivo(b + "/config.nv");
        // Several names come close to passing: "dbClientes.mdb-journal" and "x.mdb.bak" contain
        // .mdb without ending in it, and "../x.mdb" ends in it but carries a path.
        const QStringList estranhos = {
            "Painel.new", "config.nv", "../x.mdb", "norvelta.ini", "dbClientes.mdb-journal",
            "Norvelta",   "x.mdb.bak"};
        QByteArray corpo;
        for (const QString& n : estranhos)
            corpo += RegistroCopia(n.toLatin1(), "#!/bin/sh\nexit 0\n");
        // The good record comes last, so it only returns if the skipped ones before it do not stop
        // the restore. Its capital extension is accepted as it is in a backup.
        corpo += RegistroCopia("Ok.MDB", BancoTeste("certo"));
        GravarArquivo(b + "/Ok.MDB", "antigo");
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, ArquivoCopia(corpo));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        // The question comes first, then one warning for each skipped record in the order of the
        // backup, then the success message.
        QStringList esperadas{MsgConfirmaRestauracao};
        for (const QString& n : estranhos)
            esperadas << MsgArquivoNaoEBanco(n);
        esperadas << MsgRestauracaoRealizada;
        QCOMPARE(ui.mensagens(), esperadas);
        QCOMPARE(
            MsgArquivoNaoEBanco("Painel.new"),
            QStringLiteral("O Arquivo Painel.new Não É um Banco de Dados e Não Foi Restaurado!"));
        // Event 0 is the question and event 1 the first warning, so index 2 is the warning for
        // "config.nv".
        QCOMPARE(ui.eventos[2].icone, Icone::Aviso);
        QCOMPARE(LerArquivo(b + "/Ok.MDB"), BancoTeste("certo"));
        QCOMPARE(LerArquivo(b + "/config.nv"), sistema);
        // No sort flag is given, so the default order of QDir applies. It ignores case, and
        // "Ok.MDB" comes after "dbClientes.mdb" although its capital letter has the lower code.
        QCOMPARE(QDir(b).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"config.nv", "dbClientes.mdb", "Ok.MDB"}));
        // The record "../x.mdb" would have landed outside the database folder.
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
        // One link leads to a real file and the other to nothing. The broken one must be reported
        // too, though an existence check that follows links would say it is not there.
        QVERIFY(QFile::link(segredo, b + "/shadow.mdb"));
        QVERIFY(QFile::link(inst.raiz() + "/nada", b + "/quebrado.mdb"));
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        QCOMPARE(ui.mensagens(), QStringList({MsgArquivoDeixado("quebrado.mdb"),
                                              MsgArquivoDeixado("shadow.mdb"), MsgCopiaRealizada}));
        QCOMPARE(NomesDaCopia(RegistrosDaCopia(copia)), QStringList({"dbClientes.mdb"}));
        // The whole unpacked body is searched, so the text of the link's target would be found
        // even under another name or in the wrong place.
        QVERIFY(!DescompactarDados(LerArquivo(copia))->contains("linha secreta"));
        // The backup holds the system's data: its owner's alone.
        QCOMPARE(QFileInfo(copia).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        const QString fora = inst.raiz() + "/fora.mdb";
        GravarArquivo(fora, "de fora");
        QVERIFY(QFile::remove(b + "/dbClientes.mdb"));
        QVERIFY(QFile::link(fora, b + "/dbClientes.mdb"));
        // The target is made read-only for its owner. If the restore copied the rights through the
        // link, the new file would show 0x4000 and not the 0x6060 expected below.
        QVERIFY(QFile::setPermissions(fora, QFileDevice::ReadOwner));
        ui.limpar();
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(LerArquivo(fora), QByteArray("de fora"));
        QVERIFY(!QFileInfo(b + "/dbClientes.mdb").isSymLink());
        // A link has no rights worth keeping, so the new file gets read and write for owner and
        // group. A regular file that is replaced keeps its own, as
        // arquivoSubstituidoMantemPermissoesESemDiario checks.
        QCOMPARE(QFileInfo(b + "/dbClientes.mdb").permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::WriteGroup);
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
        // One byte past the limit is the smallest size that must be refused. resize() sets the
        // length without writing data, so the test stays quick where the file system supports
        // holes.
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

    // Each file of 800,000,000 bytes fits the nine-digit field, so none is refused on its own. The
    // three together reach 2,400,000,000 bytes, and it is the total that ends the run.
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
        // The message about the total is the only one: no file is blamed by name and nothing is
        // saved in part.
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
        // The final dot is taken as the start of the extension, so the result has one dot and not
        // "semana..bck". An extension the user typed, as in the last row, is kept.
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
        // The result is looked for under the completed name, so the extension must have been added
        // before the file was created.
        QCOMPARE(ui.mensagens(), QStringList({MsgCopiaRealizada}));
        QCOMPARE(NomesDaCopia(RegistrosDaCopia(inst.raiz() + "/" + gravado)),
                 QStringList({"dbClientes.mdb"}));
        // Where a name was completed, nothing may remain under the typed one. In the other rows
        // both names are the same file, which has to exist.
        if (digitado != gravado)
            QVERIFY(!QFileInfo::exists(inst.raiz() + "/" + digitado));
    }

    // An installed program directory cannot be written: nothing of a run goes there,
    // nor anywhere but the run's own folders, which go with it.
    void diretorioDoProgramaSomenteLeitura()
    {
        QTemporaryDir cache;
        // Points the cache folder at a temporary one before any work starts. The variable belongs
        // to the whole process, so the guard below removes it for the tests that follow.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const auto restaurar = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
        InstalacaoTeste inst;
        if (::geteuid() == 0)
            QSKIP("running as root, who writes into a read-only directory");
        // Without the write right for owner and group, an attempt to create a file or folder in
        // the program directory fails, and with it the backup or the restore.
        QVERIFY(QFile::setPermissions(inst.programa(),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        // Declared after the installation, this guard runs before the installation is destroyed.
        // The folder is writable again by then, which its removal needs.
        const auto devolver = qScopeGuard([&inst] {
            QFile::setPermissions(inst.programa(), QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
        });
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        // The interface is not cleared between the two runs, so the list holds the messages of
        // both in order.
        QCOMPARE(ui.mensagens(),
                 QStringList({MsgCopiaRealizada, MsgConfirmaRestauracao, MsgRestauracaoRealizada}));
        QVERIFY(semRestos(inst));
    }

    // A run killed half-way leaves its folder: the next run removes it once no live
    // process holds its lock, and never touches one that is held.
    void restosDeExecucoesAnteriores()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        // Two leftovers of this user: one of a dead run, one of a live one.
        const QString morta = b + "/.~norvelta-restauracao.morta1";
        const QString viva = b + "/.~norvelta-restauracao.viva01";
        for (const QString& d : {morta, viva}) {
            QVERIFY(QDir().mkdir(d));
            GravarArquivo(d + "/.trava", {});
            GravarArquivo(d + "/arquivo.Ab12Cd", "clientes em claro");
        }
        // A folder inside the leftover makes sure that the removal goes all the way down: a folder
        // that is not empty cannot be removed by itself.
        QVERIFY(QDir().mkdir(morta + "/servidor.x"));
        GravarArquivo(morta + "/servidor.x/dbClientes.mdb", "clientes");
        // This lock belongs to the open descriptor and not to the process. Test and restore run in
        // the same process, where an ordinary fcntl lock would not stand in the way of a second
        // attempt. A lock held by a descriptor does, as that of another process would.
        const int fd = ::open(QFile::encodeName(viva + "/.trava").constData(), O_RDWR);
        QVERIFY(fd >= 0);
        // Closing the descriptor releases the lock, so it has to stay open until the restore is
        // over. The guard closes it even when a check fails.
        const auto fechar = qScopeGuard([fd] { ::close(fd); });
        // The empty braces set every field to zero. The process field must be zero for this kind
        // of lock, and a start and length of zero cover the whole file.
        struct flock fl {
        };
        fl.l_type = F_WRLCK;
        QVERIFY(::fcntl(fd, F_OFD_SETLK, &fl) == 0);
        // The working folders of earlier versions, their run gone.
        QDir(inst.programa()).mkdir("Restore");
        GravarArquivo(inst.programa() + "/Restore/~temp.rst", "corpo");
        // The text has the layout of a QLockFile: process number, program and host. The host must
        // be this machine, because a process number can only be looked up where it belongs.
        GravarArquivo(inst.programa() + "/Restore.lck",
                      "999999\nnorvelta\n" + QSysInfo::machineHostName().toUtf8() + "\n");

        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("dbClientes.mdb", BancoTeste("x"))));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QVERIFY(!QFileInfo::exists(morta));
        // The held folder must keep its contents as well as its name, since a partial cleanup
        // would already harm a run in progress.
        QCOMPARE(LerArquivo(viva + "/arquivo.Ab12Cd"), QByteArray("clientes em claro"));
        QVERIFY(!QFileInfo::exists(inst.programa() + "/Restore"));
        QVERIFY(!QFileInfo::exists(inst.programa() + "/Restore.lck"));
        // Neither the dead run's folder nor one from the restore just finished may be here, so the
        // live one is the whole list.
        QCOMPARE(QDir(b).entryList({".~*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList({".~norvelta-restauracao.viva01"}));
    }

    // A backup written by another implementation of the format, kept in tests/data: its
    // records are not databases of the engine, so nothing of it is written.
    void copiaDeOutroEscritor()
    {
        InstalacaoTeste inst;
        const auto antes = FotografiaDiretorio(inst.banco());
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        // The name ends in .mdb, so the record is not skipped like those in restauracaoSoDeBancos.
        // Its contents are what fail, and that ends the restore with nothing replaced.
        QCOMPARE(RestaurarCopiaSegurancaDe(DadosTeste("copia/independente.bck")),
                 ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens().last(), MsgBancoInvalido("dbClientes.mdb"));
        QCOMPARE(FotografiaDiretorio(inst.banco()), antes);
        QVERIFY(!QFileInfo::exists(inst.raiz() + "/fora.mdb"));
        QVERIFY(semRestos(inst));
    }

    // From a case-blind file system: the record replaces the file of the same name
    // in another case instead of writing a twin beside it.
    void nomeEmOutraCaixa()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        // This file differs from both records below only in the case of its letters, so either
        // could claim it.
        GravarArquivo(b + "/notas.mdb", "notas daqui");
        const QString copia = inst.raiz() + "/a.bck";
        // Both names in the backup: each one is its own file, as saved.
        GravarArquivo(copia,
                      ArquivoCopia(RegistroCopia("DBCLIENTES.MDB", BancoTeste("de outro sistema")) +
                                   RegistroCopia("Notas.mdb", BancoTeste("N")) +
                                   RegistroCopia("notas.MDB", BancoTeste("n"))));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        // The file keeps the spelling it has here, and the spelling in the backup only serves to
        // find it.
        QCOMPARE(LerArquivo(b + "/dbClientes.mdb"), BancoTeste("de outro sistema"));
        // Two records for one file here: neither is paired, and neither name is known.
        QCOMPARE(ui.mensagens(),
                 QStringList({MsgConfirmaRestauracao, MsgArquivoDesconhecido("Notas.mdb"),
                              MsgArquivoDesconhecido("notas.MDB"), MsgRestauracaoRealizada}));
        QCOMPARE(QDir(b).entryList(QDir::Files, QDir::Name),
                 QStringList({"config.nv", "dbClientes.mdb", "notas.mdb"}));
        QCOMPARE(LerArquivo(b + "/notas.mdb"), QByteArray("notas daqui"));
    }

    // Files that are not databases of the engine, or that it cannot open, are saved
    // as they stand.
    void arquivoQualquerSalvoComoEsta_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        // The length 20 is given because the text holds NUL bytes, and the array would otherwise
        // end before its first character.
        QTest::newRow("jet") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) +
                                    QByteArray(2000, '\x07');
        // The 16 counts the closing NUL, which is part of the SQLite signature. With 84 more bytes
        // the file has just the 100 bytes of the database header, so it looks right at the start
        // and holds no complete page.
        QTest::newRow("cabecalho sqlite truncado")
            << QByteArray("SQLite format 3", 16) + QByteArray(84, '\x01');
        // The signature is good but the rest is not, so a check of the first bytes alone would
        // take it for a database. It must be saved even though the engine fails on it.
        QTest::newRow("cabecalho sqlite e lixo")
            << QByteArray("SQLite format 3", 16) + QByteArray(8192, '\xff');
        // These are the letters of the signature without its NUL, one byte too short to be
        // compared with all sixteen.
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
        // The backup may only read the source. An attempt to open it as a database must not have
        // changed it.
        QCOMPARE(LerArquivo(inst.banco() + "/antigo.mdb"), conteudo);
    }

    // A protected file is read with the installation's database password.
    void arquivoProtegido()
    {
        InstalacaoTeste inst;
        // The name ends in .mdb so that the backup takes it. "config.nv" does not and stays out.
        const QString protegido = inst.banco() + "/reserva.nv.mdb";
        CriarBancoSistema(protegido);
        const QByteArray conteudo = LerArquivo(protegido);
        // A plain SQLite file begins with this text, so its absence shows that the file really is
        // encrypted and the test is not running on an open one.
        QVERIFY(!conteudo.startsWith("SQLite format 3"));
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        const auto registros = RegistrosDaCopia(copia);
        QCOMPARE(NomesDaCopia(registros), QStringList({"dbClientes.mdb", "reserva.nv.mdb"}));
        // The record equals the file on disk byte for byte, so the data stays encrypted inside the
        // backup.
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
        // The rights are read back and not compared with the constant, because Qt adds those of
        // the current user to what it reports.
        const auto antes = QFile::permissions(alvo);
        // Stands for the journal of the replaced database. SQLite would take it for that of the
        // new file, which has the same name.
        GravarArquivo(alvo + "-journal", QByteArray(512, '\0'));
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia,
                      ArquivoCopia(RegistroCopia("dbClientes.mdb", BancoTeste("restaurado"))));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(LerArquivo(alvo), BancoTeste("restaurado"));
        // A new file would get rights from its creation, so equal rights mean that those of the
        // old file were carried over.
        QCOMPARE(QFile::permissions(alvo), antes);
        QVERIFY(!QFileInfo::exists(alvo + "-journal"));
        QCOMPARE(QDir(inst.banco()).entryList(QDir::Files),
                 QStringList({"config.nv", "dbClientes.mdb"}));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the code generated by moc has to be included
// below it. QTEST_MAIN defines main(), which makes this file a test program of its own.
QTEST_MAIN(TesteCopiaSeguranca)
#include "test_copia_seguranca.moc"
