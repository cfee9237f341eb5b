// The import window driven as a user would: a CSV chosen through the dialog, one column
// matched by hand, the preview's counts and refusals, the write, the query window
// searching again, the undo; the menu by the "Novo" right; a cancelled import.
#include "ArvoreAcessivel.h"
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "frmCliImportacoes.h"
#include "frmCliImportar.h"
#include "mfrmCliPrincipal.h"
#include "modDados.h"
#include "modSistema.h"
#include "troca/modMapasImportacao.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// The main window with its rights applied directly, as its start-up does.
class Principal : public mfrmCliPrincipal
{
public:
    using mfrmCliPrincipal::Habilitar;
    using mfrmCliPrincipal::mfrmCliPrincipal;
};

// The figure comes from the database, not from a window, so a test sees what was really written. A
// count(*) query yields one row even on an empty table, which is why field 0 is read without
// asking whether there is a row.
qint64 contar()
{
    return AbrirRegistros("select count(*) from Clientes", BancoClientes).Campo(0).toLongLong();
}

// Finds the entry by the text the user reads. When the text is absent the function leaves before
// touching the combo, but QVERIFY2 returns from this helper alone: the test is marked as failed
// and the caller still goes on to its next line.
void escolherCampo(QComboBox* combo, const QString& texto)
{
    const int i = combo->findText(texto);
    QVERIFY2(i >= 0, qPrintable(texto));
    combo->setCurrentIndex(i);
}

} // namespace

// QtTest calls init() before and cleanup() after every test function, and again for each data row,
// so no test inherits records, files or windows from the one before. Most tests enter through
// abrirImportacao(), which leaves the import window open with a CSV already loaded.
class TesteImportarJanela : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void conferirImportarDesfazer();
    void menuPeloDireitoNovo_data();
    void menuPeloDireitoNovo();
    void cancelarNaoGrava();
    void mapaSalvoReaplicado();
    void bancoAccessPelaJanela();
    void mnemonicosSemConflito();

private:
    frmCliImportar* abrirImportacao(const QByteArray& csv);
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the other fixtures, so that even without cleanup() it would be destroyed
    // before them.
    std::unique_ptr<Principal> m_principal;
};

// The session is shared by the whole program, so its user and rights are set again here:
// menuPeloDireitoNovo() changes the rights, and the next test must not start from what it left.
void TesteImportarJanela::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    m_dir = std::make_unique<QTemporaryDir>();
    SessaoPrograma().idUsuario = 1;
    SessaoPrograma().direitos = {true, true, true};
}

// Takes things down in the reverse order of init(): the main window and whatever windows remain go
// first, while the scripted interface and the installation they were opened on still exist.
void TesteImportarJanela::cleanup()
{
    m_principal.reset();
    FecharJanelas();
    m_dir.reset();
    m_iu.reset();
    m_inst.reset();
}

// Takes the same road as a user: main window, menu entry, file button. Returns null when the menu
// entry opened no window, so callers check the pointer before using it. The window is reached
// through m_principal and must not be used once that is reset. The CSV stays in the temporary
// folder as "clientes.csv", a name that later checks look for.
frmCliImportar* TesteImportarJanela::abrirImportacao(const QByteArray& csv)
{
    const QString arquivo = m_dir->filePath("clientes.csv");
    GravarArquivo(arquivo, csv);
    m_principal = std::make_unique<Principal>(SessaoPrograma());
    m_principal->show();
    m_principal->Habilitar(SessaoPrograma().direitos);
    m_principal->findChild<QAction*>("importar")->trigger();
    auto* janela = m_principal->Filha<frmCliImportar>();
    if (!janela)
        return nullptr;
    // The answer is queued before the click, because click() runs the whole handler before
    // returning and a path added afterwards would come too late for the dialog.
    m_iu->arquivos.enqueue(arquivo);
    Controle<QPushButton>(janela, "cmdEscolher")->click();
    return janela;
}

// One pass through the whole cycle on three records. The second has the state "XX", which is
// refused, so the expected figures all follow from 3 - 1 = 2: two announced by the preview, two
// written, two shown by the query window, two listed in the import and two removed by the undo.
void TesteImportarJanela::conferirImportarDesfazer()
{
    frmCliImportar* janela = abrirImportacao("Nome;Endereço;Cidade;UF;Apelido\r\n"
                                             "Ana Lima;Rua A;Santos;SP;Aninha\r\n"
                                             "Beto Reis;Rua B;Santos;XX;Bê\r\n"
                                             "Caio Dias;Rua C;Rio de Janeiro;RJ;Cacá\r\n");
    QVERIFY(janela);
    QCOMPARE(janela->windowTitle(), QString("Importar Clientes/Fornecedores"));
    // The query window is opened and searched while the table is still empty. The test does not
    // search by itself again, so any rows seen there later were brought by the import window's own
    // notice.
    m_principal->findChild<QAction*>("consultas")->trigger();
    auto* consulta = m_principal->Filha<frmCliConsultas>();
    QVERIFY(consulta);
    consulta->cmdPesquisar_Click();
    QVERIFY(consulta->IdsVisiveis().isEmpty());

    // The automatic match, and the column no heading rule knows left out.
    QComboBox* apelido = janela->CampoDaColunaArquivo("Apelido");
    QVERIFY(apelido);
    QCOMPARE(janela->CampoDaColunaArquivo("Nome")->currentData().toString(), QString("strNome"));
    QCOMPARE(janela->CampoDaColunaArquivo("UF")->currentData().toString(), QString("strEstado"));
    QCOMPARE(apelido->currentText(), QString("(não importar)"));

    // One field for two columns is stopped before anything runs.
    escolherCampo(apelido, "Nome");
    m_iu->limpar();
    Controle<QPushButton>(janela, "cmdConferir")->click();
    QCOMPARE(m_iu->mensagens().size(), 1);
    QVERIFY2(m_iu->mensagens()[0].contains("foi escolhido para duas colunas"),
             qPrintable(m_iu->mensagens()[0]));
    // No result at all, rather than one with errors, shows that the duplicate field was caught
    // before the preview ran.
    QVERIFY(!janela->UltimoResultado());

    // Moving "Apelido" to another field ends the clash over "Nome". The choice is followed to the
    // table further down, where Ana Lima's contact must read "Aninha".
    escolherCampo(apelido, "Contato");
    m_iu->limpar();
    Controle<QPushButton>(janela, "cmdConferir")->click();
    QVERIFY2(m_iu->mensagens().isEmpty(), qPrintable(m_iu->mensagens().join('|')));
    const QString resumo = Controle<QLabel>(janela, "lblResultado")->text();
    QVERIFY2(resumo.contains("2 cadastro(s) serão importado(s)") &&
                 resumo.contains("1 linha(s) recusada(s)"),
             qPrintable(resumo));
    auto* recusadas = Controle<QTableWidget>(janela, "grdRecusadas");
    QCOMPARE(recusadas->rowCount(), 1);
    QCOMPARE(recusadas->item(0, 0)->text(), QString("3"));
    QVERIFY(!recusadas->item(0, 1)->text().isEmpty());
    // The preview has counted two good records, yet the table must still be empty: checking does
    // not write.
    QCOMPARE(contar(), 0);

    // The refused row saved to correct: the file's heading, its values and the reason.
    const QString arquivoRecusadas = m_dir->filePath("recusadas.csv");
    m_iu->arquivos.enqueue(arquivoRecusadas);
    Controle<QPushButton>(janela, "cmdSalvarRecusadas")->click();
    const QString salvo = QString::fromUtf8(LerArquivo(arquivoRecusadas));
    // "Linha" and "Motivo" are added after the file's last heading, hence the search for
    // "Apelido;Linha;Motivo". Ana Lima's absence shows that accepted rows are not copied along.
    QVERIFY2(salvo.contains("Apelido;Linha;Motivo") && salvo.contains("Beto Reis") &&
                 !salvo.contains("Ana Lima"),
             qPrintable(salvo));

    m_iu->limpar();
    Controle<QPushButton>(janela, "cmdImportar")->click();
    QCOMPARE(m_iu->mensagens().size(), 1);
    QCOMPARE(m_iu->mensagens()[0],
             QString("Importação Realizada com Sucesso!\r\n2 cadastro(s) importado(s)."));
    QCOMPARE(contar(), 2);
    QCOMPARE(
        AbrirRegistros("select strContato from Clientes where strNome = 'Ana Lima'", BancoClientes)
            .Campo(0)
            .toString(),
        QString("Aninha"));
    // From no rows to two without a click on search here: the import made the open query window
    // search again.
    QCOMPARE(consulta->IdsVisiveis().size(), 2);

    m_principal->findChild<QAction*>("desfazerImportacao")->trigger();
    auto* importacoes = m_principal->Filha<frmCliImportacoes>();
    QVERIFY(importacoes);
    QTableWidget* lista = importacoes->Grade();
    QCOMPARE(lista->rowCount(), 1);
    // In this list column 3 names the file, column 4 holds the number of records and column 5
    // tells the state of the import.
    QCOMPARE(lista->item(0, 4)->text(), QString("2"));
    QVERIFY2(lista->item(0, 3)->text().contains("clientes.csv"),
             qPrintable(lista->item(0, 3)->text()));
    // Answered No: nothing changes.
    Controle<QPushButton>(importacoes, "cmdDesfazer")->click();
    QCOMPARE(contar(), 2);
    // Nothing was queued for the question above, and that counted as No. A queued true is a Yes
    // for the next question.
    m_iu->respostas.enqueue(true);
    m_iu->limpar();
    Controle<QPushButton>(importacoes, "cmdDesfazer")->click();
    QCOMPARE(contar(), 0);
    // The confirmation question is entry 0, so the outcome is entry 1. value() gives an empty
    // string when there is no such entry, and the comparison then fails without reading past the
    // list.
    QCOMPARE(m_iu->mensagens().value(1),
             QString("Importação desfeita: 2 cadastro(s) excluído(s)."));
    QVERIFY(consulta->IdsVisiveis().isEmpty());
    QVERIFY(!Controle<QPushButton>(importacoes, "cmdDesfazer")->isEnabled());
    QVERIFY(lista->item(0, 5)->text().startsWith("Desfeita em "));

    // The core's refusal reaches the user as it is.
    m_iu->respostas.enqueue(true);
    m_iu->limpar();
    // Called directly, because the button is disabled by now and click() on a disabled button does
    // nothing.
    importacoes->cmdDesfazer_Click();
    QVERIFY2(m_iu->mensagens().value(1).contains("já foi desfeita"),
             qPrintable(m_iu->mensagens().join('|')));
}

// The rows with one right alone tie each menu to its own right: if both menus followed the same
// one, "só ler" or "só novo" would fail.
void TesteImportarJanela::menuPeloDireitoNovo_data()
{
    QTest::addColumn<bool>("novo");
    QTest::addColumn<bool>("ler");
    QTest::newRow("novo e ler") << true << true;
    QTest::newRow("só ler") << false << true;
    QTest::newRow("só novo") << true << false;
}

// The reports menu must follow the right to read and the import menu the right to create. The slot
// is then called without the menu, so with "novo" false the refusal has to come from the slot
// itself and not from the disabled entry.
void TesteImportarJanela::menuPeloDireitoNovo()
{
    QFETCH(bool, novo);
    QFETCH(bool, ler);
    SessaoPrograma().direitos = {novo, ler, false};
    m_principal = std::make_unique<Principal>(SessaoPrograma());
    m_principal->Habilitar(SessaoPrograma().direitos);
    auto* relatorios = m_principal->findChild<QMenu*>("relatorios");
    auto* importacao = m_principal->findChild<QMenu*>("importacao");
    QVERIFY(relatorios && importacao);
    QCOMPARE(relatorios->menuAction()->isEnabled(), ler);
    QCOMPARE(importacao->menuAction()->isEnabled(), novo);
    // A shortcut reaching the hidden entry opens nothing.
    m_principal->importar_Click();
    QCOMPARE(m_principal->Filha<frmCliImportar>() != nullptr, novo);
}

// A cancelled import must be all or nothing. The 2500 rows give the write enough length to report
// progress, and cancelling midway must leave neither records nor an entry in the list of imports.
void TesteImportarJanela::cancelarNaoGrava()
{
    QByteArray csv = "Nome;Endereço;Cidade;UF\r\n";
    for (int i = 0; i < 2500; ++i)
        csv += "Cliente " + QByteArray::number(i) + ";Rua A;Santos;SP\r\n";
    frmCliImportar* janela = abrirImportacao(csv);
    QVERIFY(janela);
    // Cancelled at the first report of progress that finds the window, mid-write.
    bool cancelou = false;
    // A timer of interval 0 fires whenever events are processed. The import runs inside click(),
    // so the timer can reach the progress dialog only when the import lets events through while it
    // works. The timer stops after the first hit, so cancel() is called once.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, janela, [janela, &cancelou, &vigia] {
        if (auto* p = janela->findChild<QProgressDialog*>("frmProgressoTroca")) {
            p->cancel();
            cancelou = true;
            vigia.stop();
        }
    });
    vigia.start(0);
    m_iu->limpar();
    Controle<QPushButton>(janela, "cmdImportar")->click();
    // Guards the checks below: without it, a run in which the progress dialog was not found would
    // be harder to tell from a wrong message.
    QVERIFY(cancelou);
    QCOMPARE(m_iu->mensagens().value(0),
             QString("Importação cancelada. Nenhum cadastro foi gravado."));
    QCOMPARE(contar(), 0);
    QVERIFY(ListarImportacoes().isEmpty());
}

// "Razão" and "Morada" are headings the automatic match does not know, while "UF" is one it does.
// A field on the first two can therefore come only from a choice by hand or a saved mapping, and
// this is how the test tells the two sources apart.
void TesteImportarJanela::mapaSalvoReaplicado()
{
    frmCliImportar* janela = abrirImportacao("Razão;Morada;Cidade;UF;Apelido\r\n"
                                             "Ana Lima;Rua A;Santos;SP;Aninha\r\n");
    QVERIFY(janela);
    auto* mapa = Controle<QComboBox>(janela, "cmbMapa");
    auto* salvar = Controle<QPushButton>(janela, "cmdSalvarMapa");
    escolherCampo(janela->CampoDaColunaArquivo("Razão"), "Nome");
    escolherCampo(janela->CampoDaColunaArquivo("Morada"), "Endereço");
    m_iu->limpar();
    salvar->click();
    // With no name typed, saving is refused and the message says where to type one.
    QVERIFY2(m_iu->mensagens().value(0).contains("Digite em \"Mapeamento\""),
             qPrintable(m_iu->mensagens().join('|')));
    mapa->setEditText("Contador");
    m_iu->limpar();
    salvar->click();
    QCOMPARE(m_iu->mensagens(), QStringList{"Mapeamento \"Contador\" salvo."});
    // The saved mapping is at index 1 because entry 0 stands for no mapping, the one chosen below
    // to return to the headings.
    QCOMPARE(mapa->findText("Contador"), 1);

    // The same headings in another order: the mapping comes back by itself.
    const QString outro = m_dir->filePath("outro.csv");
    GravarArquivo(outro, "UF;Apelido;Cidade;Morada;Razão\r\nRJ;Bê;Rio;Rua B;Beto Reis\r\n");
    QVERIFY(janela->CarregarArquivo(outro));
    // "Razão" moved from the first column to the last, so a mapping kept by position would put the
    // name on the wrong column; it has to be found by heading.
    QCOMPARE(janela->CampoDaColunaArquivo("Razão")->currentData().toString(), QString("strNome"));
    QCOMPARE(janela->CampoDaColunaArquivo("Morada")->currentData().toString(),
             QString("strEndereco"));
    QCOMPARE(mapa->currentText(), QString("Contador"));
    QVERIFY(Controle<QLabel>(janela, "lblResultado")->text().contains("\"Contador\" aplicado"));

    // Back to the headings alone, then the mapping chosen again by hand.
    mapa->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it.
    emit mapa->activated(0);
    QCOMPARE(janela->CampoDaColunaArquivo("Razão")->currentText(), QString("(não importar)"));
    QCOMPARE(janela->CampoDaColunaArquivo("UF")->currentData().toString(), QString("strEstado"));

    // Another file: the mapping is offered, not applied; chosen, what it lacks is told.
    const QString curto = m_dir->filePath("curto.csv");
    GravarArquivo(curto, "Razão;Cidade;UF\r\nCaio;Rio;RJ\r\n");
    QVERIFY(janela->CarregarArquivo(curto));
    QCOMPARE(mapa->currentIndex(), 0);
    QCOMPARE(janela->CampoDaColunaArquivo("Razão")->currentText(), QString("(não importar)"));
    m_iu->limpar();
    mapa->setCurrentIndex(1);
    emit mapa->activated(1);
    // The mapping is still applied to the columns that do exist; the missing "Morada" is reported
    // and does not cancel the rest.
    QCOMPARE(janela->CampoDaColunaArquivo("Razão")->currentData().toString(), QString("strNome"));
    QCOMPARE(m_iu->mensagens().size(), 1);
    QVERIFY2(m_iu->mensagens()[0].contains("cita colunas que este arquivo não tem") &&
                 m_iu->mensagens()[0].contains("Morada"),
             qPrintable(m_iu->mensagens()[0]));

    // A damaged file of mappings: told once, the window still imports by headings.
    GravarArquivo(ArquivoMapasImportacao(), "{\"versao\":1,\"mapas\":[{\"nome\":");
    m_iu->limpar();
    // The warning comes while the window is being built, before any file is loaded. The count is
    // checked again after loading, to show that it is not repeated.
    frmCliImportar nova(SessaoPrograma());
    QCOMPARE(m_iu->mensagens().size(), 1);
    QVERIFY2(m_iu->mensagens()[0].contains("Alguns mapeamentos salvos não podem ser usados") &&
                 m_iu->mensagens()[0].contains("danificado"),
             qPrintable(m_iu->mensagens()[0]));
    QVERIFY(nova.CarregarArquivo(outro));
    QCOMPARE(m_iu->mensagens().size(), 1);
    QCOMPARE(nova.CampoDaColunaArquivo("UF")->currentData().toString(), QString("strEstado"));
}

// Goes from a CSV to an Access database and back in the same window, since the label, the list of
// tables and the encoding box have to change both ways. The sample database may not be present,
// and the test is then skipped instead of failing.
void TesteImportarJanela::bancoAccessPelaJanela()
{
    const QString nwind =
        QDir(QStringLiteral(NORVELTA_FIXTURES_ACCESS)).filePath(QStringLiteral("nwind.mdb"));
    if (!QFile::exists(nwind))
        QSKIP(qPrintable(QStringLiteral("Banco Access de teste ausente: %1").arg(nwind)));
    frmCliImportar* janela = abrirImportacao("Nome;Endereço;Cidade;UF\r\nAna;Rua A;Santos;SP\r\n");
    QVERIFY(janela);
    m_iu->arquivos.enqueue(nwind);
    Controle<QPushButton>(janela, "cmdEscolher")->click();

    // The tables stand where a spreadsheet's sheets do; the encoding is the file's own.
    auto* tabelas = Controle<QComboBox>(janela, "cmbFolha");
    QVERIFY(tabelas->isEnabled());
    QVERIFY(!Controle<QComboBox>(janela, "cmbCodificacao")->isEnabled());
    // The ampersand marks the shortcut letter in the label. The accessible name, read aloud, has
    // to come without it.
    QCOMPARE(Controle<QLabel>(janela, "lblFolha")->text(), QString("Tabe&la:"));
    QCOMPARE(tabelas->accessibleName(), QString("Tabela"));
    QVERIFY(tabelas->findText("Orders") >= 0);
    escolherCampo(tabelas, "Customers");
    // The column boxes are asked for after the table is chosen, because they belong to the columns
    // of the table being shown.
    QComboBox* empresa = janela->CampoDaColunaArquivo("CompanyName");
    QVERIFY(empresa);
    escolherCampo(empresa, "Nome");
    escolherCampo(janela->CampoDaColunaArquivo("Address"), "Endereço");
    escolherCampo(janela->CampoDaColunaArquivo("City"), "Cidade");
    escolherCampo(janela->CampoDaColunaArquivo("Region"), "Estado");
    m_iu->limpar();
    Controle<QPushButton>(janela, "cmdConferir")->click();
    QVERIFY2(m_iu->mensagens().isEmpty(), qPrintable(m_iu->mensagens().join('|')));
    // The Brazilian customers (a valid state) come in, the others are refused by state.
    const QString resumo = Controle<QLabel>(janela, "lblResultado")->text();
    // The number is taken out of the sentence by the capture group and held to a lower bound, so
    // the test does not depend on the exact total of the sample.
    const QRegularExpressionMatch m =
        QRegularExpression("(\\d+) cadastro\\(s\\) serão importado\\(s\\)").match(resumo);
    QVERIFY2(m.hasMatch() && m.captured(1).toInt() >= 9, qPrintable(resumo));
    QVERIFY2(resumo.contains("recusad"), qPrintable(resumo));

    // A spreadsheet after it gives the label back.
    m_iu->arquivos.enqueue(m_dir->filePath("clientes.csv"));
    Controle<QPushButton>(janela, "cmdEscolher")->click();
    QCOMPARE(Controle<QLabel>(janela, "lblFolha")->text(), QString("Fo&lha:"));
    // A CSV has no sheets to choose from, so the list is disabled again.
    QVERIFY(!tabelas->isEnabled());
}

// The whole main window is activated, not the import window inside it, so the shortcuts are
// examined in the state in which the menu entry left the window.
void TesteImportarJanela::mnemonicosSemConflito()
{
    frmCliImportar* janela = abrirImportacao("Nome;Endereço;Cidade;UF\r\nAna;Rua A;Santos;SP\r\n");
    QVERIFY(janela);
    // As opened: no click into the window first.
    QVERIFY(Ativar(m_principal.get()));
    NENHUM(ProblemasMnemonicos(janela));
}

// The .moc file is included because the class with Q_OBJECT is declared in a .cpp; without it the
// program would not link.
NORVELTA_MAIN_PTBR(TesteImportarJanela)
#include "test_frmCliImportar.moc"
