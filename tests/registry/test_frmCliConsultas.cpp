// The query window: opening, filters through the window, the 100-row limit, sorting by a
// heading and opening the record, rights, clearing, a failing selection.
#include "ArvoreAcessivel.h"
#include "GradeNorvelta.h"
#include "ModeloGradeClientes.h"
#include "RegistrosTeste.h"
#include "Sessao.h"
#include "SuporteJanelas.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "mfrmCliPrincipal.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

// Each test starts from the same four records, opens the query window through the main window and
// works it by its controls, by mouse and key, or by its own methods. Results are read from the
// grid's model, and messages from the scripted interface. nomes and escolher use m_consulta, so
// abrirConsulta has to run before them.
class TesteConsultas : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void abertura();
    void filtros_data();
    void filtros();
    void letrasEDatas();
    void limiteDeLinhas_data();
    void limiteDeLinhas();
    void ordenarEAbrir();
    void semDireitoDeAlterar();
    void limparMantemLinhas();
    void selecaoQueFalha();
    void colunasCabem();
    void nascimentoPorData();
    void primeiraLinhaNoTopo();
    void enterPesquisa_data();
    void enterPesquisa();
    void enterAbreLinha();
    void ordenarSegueOsCadastros();
    void novaPesquisaMostraTodas();
    void leitorDeTelaSemIdentificador();

private:
    frmCliConsultas* abrirConsulta();
    QStringList nomes() const;
    void escolher(const char* combo, const QString& texto);

    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_iu;
    std::unique_ptr<mfrmCliPrincipal> m_principal;
    // A plain pointer to a window found among those of m_principal; it is valid only as long as
    // that main window lives.
    frmCliConsultas* m_consulta = nullptr;
    // Record ids by name, filled by init, so that the tests need not assume which ids the database
    // hands out.
    QMap<QString, int> m_ids;
};

void TesteConsultas::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_iu = std::make_unique<InterfaceRoteirizada>();
    // Gives back the right to change records, which some tests take from the shared session.
    SessaoPrograma().direitos = {true, true, true};
    // The values are chosen so that each order differs. By name it is Ana, Ângela, Bruno; by
    // telephone Ângela, Bruno, Ana. The codes 9, 10 and 100 would sort as 10, 100, 9 if taken as
    // text. The fourth record is inactive and stays out of a default search.
    const QList<ClienteTeste> clientes{
        ClienteTeste("Ana Souza")
            .codigo("10")
            .cnpjCpf("11144477735")
            .cidade("São Paulo")
            .telefones("3333")
            .nascimento("1980-03-07"),
        ClienteTeste("Ângela Lima")
            .tipo("2")
            .codigo("9")
            .cidade("Rio de Janeiro")
            .estado("RJ")
            .telefones("1111"),
        ClienteTeste("Bruno Andrade Ltda")
            .tipo("3")
            .empresa(true)
            .codigo("100")
            .cnpjCpf("011222333000181")
            .cidade("Curitiba")
            .estado("PR")
            .telefones("2222"),
        ClienteTeste("Xavier Inativo").ativo(false).cidade("Recife").estado("PE"),
    };
    // Ids kept from the previous test would belong to another database.
    m_ids.clear();
    for (const ClienteTeste& c : clientes)
        m_ids[c.nome()] = InserirClienteTeste(c);
}

// The main window goes first and takes the query window with it; only then are the scripted
// interface and the installation released.
void TesteConsultas::cleanup()
{
    m_principal.reset();
    m_consulta = nullptr;
    m_iu.reset();
    m_inst.reset();
}

frmCliConsultas* TesteConsultas::abrirConsulta()
{
    m_principal = std::make_unique<mfrmCliPrincipal>(SessaoPrograma());
    m_principal->show();
    m_principal->consultas_Click();
    m_consulta = m_principal->Filha<frmCliConsultas>();
    // Records the failure but does not leave the function, so the result is null in that case.
    if (!m_consulta)
        QTest::qFail("janela de consultas não abriu", __FILE__, __LINE__);
    return m_consulta;
}

// Reads the name column, index 3, from the model and not from the view. Rows the grid hides are
// therefore included, in the order of the current sort.
QStringList TesteConsultas::nomes() const
{
    QStringList r;
    const QAbstractItemModel* m = m_consulta->Grade()->model();
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, 3).data().toString();
    return r;
}

void TesteConsultas::escolher(const char* combo, const QString& texto)
{
    auto* c = Controle<QComboBox>(m_consulta, combo);
    const int i = c->findText(texto);
    // A text the list does not offer fails the test here; the check returns from this helper, not
    // from the test that called it.
    QVERIFY2(i >= 0, qPrintable(texto));
    c->setCurrentIndex(i);
}

void TesteConsultas::abertura()
{
    frmCliConsultas* w = abrirConsulta();
    QCOMPARE(w->windowTitle(), QString("Consultas"));
    GradeRegistros* g = Controle<GradeRegistros>(w, "grdDados");
    const QAbstractItemModel* m = g->model();
    QCOMPARE(m->columnCount(), 6);
    // Opening the window does not search: the headings are there but no rows.
    QCOMPARE(m->rowCount(), 0);
    QStringList cabecalhos;
    for (int c = 0; c < m->columnCount(); ++c) {
        cabecalhos << m->headerData(c, Qt::Horizontal).toString();
        QVERIFY(!g->isColumnHidden(c));
    }
    QCOMPARE(cabecalhos, (QStringList{"T", "E", "Código", " Nome", "Telefones", "Nascimto."}));
    QVERIFY(m->headerData(3, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    QCOMPARE(Controle<QComboBox>(w, "cmbTipo")->currentText(), QString("Todos"));
    QCOMPARE(Controle<QComboBox>(w, "cmbTipoEmp")->currentText(), QString("Física/Jurídica"));
    QCOMPARE(Controle<QComboBox>(w, "cmbAtivo")->currentText(), QString("Ativos"));
    auto* estado = Controle<QComboBox>(w, "cmbEstado");
    // Nothing is chosen at first, which is not the same as the empty entry at index 0.
    QCOMPARE(estado->currentIndex(), -1);
    // The empty entry and 27 others.
    QCOMPARE(estado->count(), 28);
    QCOMPARE(estado->itemText(0), QString());
    QCOMPARE(g->toolTip(), QString(" Dê um duplo clique para editar o Cliente/Fornecedor "));
    // Opening shows no message.
    QVERIFY(m_iu->eventos.isEmpty());
}

// Each row names a list with its choice, or a text box with its text. An empty name leaves that
// control alone, so each case tries one filter on top of the defaults.
void TesteConsultas::filtros_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("escolha");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperado");

    const QStringList ativos{"Ana Souza", "Ângela Lima", "Bruno Andrade Ltda"};
    QTest::newRow("padrao") << ""
                            << ""
                            << ""
                            << "" << ativos;
    // A single letter matches only the beginning of the name: Bruno Andrade Ltda has an "a" but is
    // not found.
    QTest::newRow("uma letra comeca") << ""
                                      << ""
                                      << "txtNome"
                                      << "a" << QStringList{"Ana Souza", "Ângela Lima"};
    // From two letters on the text may stand anywhere, so "an" also finds Andrade. Ângela matches
    // because accents are ignored.
    QTest::newRow("duas letras contem")
        << ""
        << ""
        << "txtNome"
        << "an" << QStringList{"Ana Souza", "Ângela Lima", "Bruno Andrade Ltda"};
    QTest::newRow("acento e caixa") << ""
                                    << ""
                                    << "txtNome"
                                    << "ANGELA" << QStringList{"Ângela Lima"};
    QTest::newRow("cliente") << "cmbTipo"
                             << "Cliente"
                             << ""
                             << "" << QStringList{"Ana Souza"};
    QTest::newRow("fornecedor") << "cmbTipo"
                                << "Fornecedor"
                                << ""
                                << "" << QStringList{"Ângela Lima"};
    QTest::newRow("ambos") << "cmbTipo"
                           << "Cliente/Fornecedor"
                           << ""
                           << "" << QStringList{"Bruno Andrade Ltda"};
    QTest::newRow("juridica") << "cmbTipoEmp"
                              << "Jurídica"
                              << ""
                              << "" << QStringList{"Bruno Andrade Ltda"};
    // The list picks one group or the other: the three active records disappear when the inactive
    // one is shown.
    QTest::newRow("desativos") << "cmbAtivo"
                               << "Desativos"
                               << ""
                               << "" << QStringList{"Xavier Inativo"};
    QTest::newRow("estado") << "cmbEstado"
                            << "RJ"
                            << ""
                            << "" << QStringList{"Ângela Lima"};
    // Typed as displayed, with dots, slash and dash. The stored value is 011222333000181, and the
    // typed digits 11222333000181 are found in it after its leading zero.
    QTest::newRow("cnpj exibido") << ""
                                  << ""
                                  << "txtCnpj"
                                  << "11.222.333/0001-81" << QStringList{"Bruno Andrade Ltda"};
    // Without the punctuation this is 11144477735, exactly as stored.
    QTest::newRow("cpf exibido") << ""
                                 << ""
                                 << "txtCnpj"
                                 << "111.444.777-35" << QStringList{"Ana Souza"};
    QTest::newRow("cidade sem acento") << ""
                                       << ""
                                       << "txtCidade"
                                       << "sao" << QStringList{"Ana Souza"};
    QTest::newRow("cidade sem resultado") << ""
                                          << ""
                                          << "txtCidade"
                                          << "Manaus" << QStringList{};
    // "10" is contained in 10 and 100 but not in 9.
    QTest::newRow("codigo contem") << ""
                                   << ""
                                   << "txtCodigo"
                                   << "10" << QStringList{"Ana Souza", "Bruno Andrade Ltda"};
}

void TesteConsultas::filtros()
{
    QFETCH(QString, combo);
    QFETCH(QString, escolha);
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperado);
    frmCliConsultas* w = abrirConsulta();
    if (!combo.isEmpty())
        escolher(qPrintable(combo), escolha);
    if (!campo.isEmpty())
        Controle<QLineEdit>(w, campo)->setText(texto);
    Controle<QPushButton>(w, "cmdPesquisar")->click();
    // The comparison covers the order too, so each case also checks the sort by name.
    QCOMPARE(nomes(), esperado);
    QVERIFY(m_iu->eventos.isEmpty());
    GradeRegistros* g = w->Grade();
    // Without a result there is no row to be current or selected.
    if (!esperado.isEmpty()) {
        // The last row is left selected over its full width.
        QCOMPARE(g->LinhaAtual(), esperado.size() - 1);
        QCOMPARE(g->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(g->selectionModel()->selectedRows().first().row(), esperado.size() - 1);
    }
}

void TesteConsultas::letrasEDatas()
{
    frmCliConsultas* w = abrirConsulta();
    w->CarregarGrade(true);
    const QAbstractItemModel* m = w->Grade()->model();
    // The identifier is a role of every cell of the row, never a text of the grid.
    auto linha = [&](int r) {
        QStringList l;
        for (int c = 0; c < m->columnCount(); ++c) {
            l << m->index(r, c).data().toString();
            // A cell whose id differs from that of the first cell adds an extra text, which makes
            // the comparison of the row fail.
            if (m->index(r, c).data(ModeloGradeClientes::PapelId) !=
                m->index(r, 0).data(ModeloGradeClientes::PapelId))
                l << "id diferente";
        }
        // The id goes in front of the six texts, so the expected lists below start with it.
        return QStringList{m->index(r, 0).data(ModeloGradeClientes::PapelId).toString()} + l;
    };
    // Type 1 is shown as C and a person as F; the stored 1980-03-07 appears as 07/03/1980.
    QCOMPARE(linha(0), (QStringList{QString::number(m_ids["Ana Souza"]), "C", "F", "10",
                                    "Ana Souza", "3333", "07/03/1980"}));
    // Type 2 is shown as F, and a missing date of birth as an empty text.
    QCOMPARE(linha(1), (QStringList{QString::number(m_ids["Ângela Lima"]), "F", "F", "9",
                                    "Ângela Lima", "1111", ""}));
    // Type 3 is shown as A, and a company as J.
    QCOMPARE(linha(2), (QStringList{QString::number(m_ids["Bruno Andrade Ltda"]), "A", "J", "100",
                                    "Bruno Andrade Ltda", "2222", ""}));
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(w->LinhaDoCliente(m_ids["Bruno Andrade Ltda"]), 2);
    // The inactive record was not matched by this search, and a record without a row gives -1.
    QCOMPARE(w->LinhaDoCliente(m_ids["Xavier Inativo"]), -1);
}

// The three active records of init count as well: 96 extras make 99 rows, 97 make 100 and 147 make
// 150. The notice already appears at exactly 100, although no row is left out there.
void TesteConsultas::limiteDeLinhas_data()
{
    QTest::addColumn<int>("extras");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<bool>("aviso");
    QTest::newRow("99") << 96 << 99 << false;
    QTest::newRow("100") << 97 << 100 << true;
    QTest::newRow("150") << 147 << 100 << true;
}

void TesteConsultas::limiteDeLinhas()
{
    QFETCH(int, extras);
    QFETCH(int, linhas);
    QFETCH(bool, aviso);
    QList<Comando> comandos;
    for (int i = 0; i < extras; ++i)
        comandos << Comando{"insert into Clientes (strNome, strTipo, strEndereco, strCidade, "
                            "strEstado) values (?, '1', 'Rua', 'Lins', 'SP')",
                            {QString("Cliente %1").arg(i, 3, 10, QChar('0'))}};
    // One transaction for all the inserts, run before the window opens.
    ExecutarTransacao(comandos, BancoClientes);

    frmCliConsultas* w = abrirConsulta();
    Controle<QPushButton>(w, "cmdPesquisar")->click();
    QCOMPARE(w->Grade()->model()->rowCount(), linhas);
    // The last row shown is the current one, also when the limit cuts the result.
    QCOMPARE(w->Grade()->LinhaAtual(), linhas - 1);
    const QStringList esperadas =
        aviso ? QStringList{"Pesquisa com muitos resultados!\r\n"
                            "Máximo de exibição simultânea são 100 registros!\r\n"
                            "Se necessário refine sua pesquisa!"}
              : QStringList{};
    QCOMPARE(m_iu->mensagens(), esperadas);
    if (aviso) {
        QCOMPARE(m_iu->eventos.first().icone, Icone::Informacao);
        // The first 100 by name: "Ana", "Ângela", "Bruno", then "Cliente 000" onwards.
        QCOMPARE(nomes().first(), QString("Ana Souza"));
        // Three names come before the numbered ones, which leaves 97 places: 000 to 096.
        QCOMPARE(nomes().last(), QString("Cliente 096"));
    }
}

// Sorts by code and by telephone, then opens a record from the sorted grid, which shows that the
// id moves with its row.
void TesteConsultas::ordenarEAbrir()
{
    frmCliConsultas* w = abrirConsulta();
    Ativar(m_principal.get());
    w->CarregarGrade(true);
    GradeRegistros* g = w->Grade();
    QHeaderView* cab = g->horizontalHeader();

    // Clicks five pixels inside the left edge of the column, at half the height of the heading.
    // The position is asked for at each click, so changed column widths do no harm.
    auto clicarCabecalho = [&](int coluna) {
        const QPoint p(cab->sectionViewportPosition(coluna) + 5, cab->height() / 2);
        QTest::mouseClick(cab->viewport(), Qt::LeftButton, {}, p);
    };

    // Codes as numbers: 9, 10, 100.
    clicarCabecalho(2);
    QCOMPARE(nomes(), (QStringList{"Ângela Lima", "Ana Souza", "Bruno Andrade Ltda"}));
    // Clicked again: still ascending.
    clicarCabecalho(2);
    QCOMPARE(nomes(), (QStringList{"Ângela Lima", "Ana Souza", "Bruno Andrade Ltda"}));

    // By telephone: 1111, 2222, 3333.
    clicarCabecalho(4);
    QCOMPARE(nomes(), (QStringList{"Ângela Lima", "Bruno Andrade Ltda", "Ana Souza"}));

    // A double click on the heading row opens nothing.
    QTest::mouseDClick(cab->viewport(), Qt::LeftButton, {},
                       QPoint(cab->sectionViewportPosition(3) + 5, cab->height() / 2));
    // Two quick clicks on a heading are meant for sorting and must not reach a record.
    QVERIFY(m_principal->findChildren<frmClientes*>().isEmpty());

    // After the sort by telephone, row 1 is Bruno; in name order it would be Ângela. The id
    // checked below tells the two apart.
    const QRect celula = g->visualRect(g->model()->index(1, 3));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celula.center());
    const QList<frmClientes*> abertas = m_principal->findChildren<frmClientes*>();
    QCOMPARE(abertas.size(), 1);
    QCOMPARE(abertas.first()->IdCliente(), m_ids["Bruno Andrade Ltda"]);
    // The form opens on the existing record, not as a new one.
    QVERIFY(!abertas.first()->ModoNovo());
    QCOMPARE(Controle<QLineEdit>(abertas.first(), "txtNome")->text(),
             QString("Bruno Andrade Ltda"));
}

void TesteConsultas::semDireitoDeAlterar()
{
    // Taken away before the window is built, so the tool tip that offers editing is absent from
    // the start. init restores the right for the next test.
    SessaoPrograma().direitos.alterar = false;
    frmCliConsultas* w = abrirConsulta();
    QCOMPARE(w->Grade()->toolTip(), QString());
    w->CarregarGrade(true);
    GradeRegistros* g = w->Grade();
    const QRect celula = g->visualRect(g->model()->index(0, 3));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celula.center());
    QVERIFY(m_principal->findChildren<frmClientes*>().isEmpty());
    // The double click is ignored silently, without a notice about rights.
    QVERIFY(m_iu->eventos.isEmpty());
}

void TesteConsultas::limparMantemLinhas()
{
    frmCliConsultas* w = abrirConsulta();
    Ativar(m_principal.get());
    // These four filters together match only the inactive record, so the rows shown can be told
    // from those of a default search.
    escolher("cmbTipo", "Cliente");
    escolher("cmbAtivo", "Desativos");
    escolher("cmbEstado", "PE");
    Controle<QLineEdit>(w, "txtNome")->setText("Xa");
    Controle<QPushButton>(w, "cmdPesquisar")->click();
    QCOMPARE(nomes(), QStringList{"Xavier Inativo"});

    Controle<QPushButton>(w, "cmdLimpar")->click();
    // Clearing resets the filters but does not search again: the old result stays although it no
    // longer fits the fields.
    QCOMPARE(nomes(), QStringList{"Xavier Inativo"});
    QCOMPARE(Controle<QComboBox>(w, "cmbTipo")->currentText(), QString("Todos"));
    QCOMPARE(Controle<QComboBox>(w, "cmbAtivo")->currentText(), QString("Ativos"));
    // Back to no choice at all, as on opening, not to the empty entry.
    QCOMPARE(Controle<QComboBox>(w, "cmbEstado")->currentIndex(), -1);
    QCOMPARE(Controle<QLineEdit>(w, "txtNome")->text(), QString());
    // The focus may change only once events are processed, so the check is repeated until it holds
    // or time runs out.
    QTRY_COMPARE(QApplication::focusWidget(), Controle<QWidget>(w, "txtCodigo"));
}

void TesteConsultas::selecaoQueFalha()
{
    frmCliConsultas* w = abrirConsulta();
    // Fills the grid first, so that the empty grid checked below comes from the failure and not
    // from the opening.
    w->CarregarGrade(true);
    RemoverBancoTeste(BancoClientes);
    Controle<QPushButton>(w, "cmdPesquisar")->click();
    // One failure gives one message, with the error icon.
    QCOMPARE(m_iu->eventos.size(), 1);
    QCOMPARE(m_iu->eventos[0].icone, Icone::Erro);
    // The rows of the earlier search must not stay on screen as if they were the new result; the
    // six columns remain.
    QCOMPARE(w->Grade()->model()->rowCount(), 0);
    QCOMPARE(w->Grade()->model()->columnCount(), 6);
}

void TesteConsultas::colunasCabem()
{
    // Adds a ten-digit code and a full date, the widest values for their columns.
    InserirClienteTeste(ClienteTeste("Dora").codigo("9999999999").nascimento("2005-12-28"));
    frmCliConsultas* w = abrirConsulta();
    GradeRegistros* g = w->Grade();
    const QAbstractItemModel* m = g->model();
    // Measured for the font the grid has at each search, also once it has changed.
    for (const int maisPontos : {0, 3}) {
        QFont fonte = g->font();
        // QFontInfo gives the size really in use; the font's own point size is -1 when it was set
        // in pixels.
        fonte.setPointSize(QFontInfo(fonte).pointSize() + maisPontos);
        g->setFont(fonte);
        g->horizontalHeader()->setFont(fonte);
        // The widths are measured by the search, so it has to come after the font change.
        Controle<QPushButton>(w, "cmdPesquisar")->click();
        // Lets the pending layout work finish before the widths are read.
        QCoreApplication::processEvents();
        const QFontMetrics fm(g->font());
        QFont negrito = g->horizontalHeader()->font();
        // Headings are measured in bold, which may need more room than the grid's normal font.
        negrito.setBold(true);
        const QFontMetrics fmCab(negrito);
        // Each narrow column holds its widest value and its heading.
        const struct {
            int coluna;
            const char* valor;
        } casos[] = {{0, "A"}, {1, "J"}, {2, "9999999999"}, {5, "28/12/2005"}};
        for (const auto& c : casos) {
            // The four pixels are a margin beyond the bare width of the text.
            QVERIFY2(g->columnWidth(c.coluna) >=
                         fm.horizontalAdvance(QString::fromUtf8(c.valor)) + 4,
                     c.valor);
            QVERIFY(g->columnWidth(c.coluna) >=
                    fmCab.horizontalAdvance(m->headerData(c.coluna, Qt::Horizontal).toString()) +
                        4);
        }
        // The name takes the rest, and nothing runs past the grid.
        int soma = 0;
        for (int c = 0; c < m->columnCount(); ++c)
            soma += g->isColumnHidden(c) ? 0 : g->columnWidth(c);
        // The columns must fill the visible width exactly: less leaves a gap, more calls for the
        // scroll bar ruled out below.
        QCOMPARE(soma, g->viewport()->width());
        QVERIFY(g->columnWidth(3) > g->columnWidth(2));
        QVERIFY(!g->horizontalScrollBar()->isVisible());
    }
}

void TesteConsultas::nascimentoPorData()
{
    // With Ana's 07/03/1980 the order by date is Fábio, Ana, Edu, Dora. Ângela and Bruno have no
    // date and come first, so the comparison skips two rows and leaves their mutual order open.
    InserirClientesTeste({ClienteTeste("Dora").nascimento("1999-01-31"),
                          ClienteTeste("Edu").nascimento("1980-12-01"),
                          ClienteTeste("Fábio").nascimento("1980-02-15")});
    frmCliConsultas* w = abrirConsulta();
    Ativar(m_principal.get());
    w->CarregarGrade(true);
    QHeaderView* cab = w->Grade()->horizontalHeader();
    QTest::mouseClick(cab->viewport(), Qt::LeftButton, {},
                      QPoint(cab->sectionViewportPosition(5) + 5, cab->height() / 2));
    // As text, 01/12/1980 would come first and 31/01/1999 last but one.
    QCOMPARE(nomes().mid(2), (QStringList{"Fábio", "Ana Souza", "Edu", "Dora"}));
}

void TesteConsultas::primeiraLinhaNoTopo()
{
    QList<ClienteTeste> muitos;
    // With the three active records of init this makes 63 rows, meant to be more than the grid can
    // show at once.
    for (int i = 0; i < 60; ++i)
        muitos << ClienteTeste(QString("Cliente %1").arg(i, 2, 10, QChar('0')));
    InserirClientesTeste(muitos);
    frmCliConsultas* w = abrirConsulta();
    // The second turn searches with a grid that is already filled and has its last row current.
    for (int vez = 0; vez < 2; ++vez) {
        Controle<QPushButton>(w, "cmdPesquisar")->click();
        QCoreApplication::processEvents();
        GradeRegistros* g = w->Grade();
        // Making the last row current would normally scroll the grid down to it, yet the view has
        // to stay at the top.
        QCOMPARE(g->LinhaAtual(), g->model()->rowCount() - 1);
        QCOMPARE(g->rowAt(0), 0);
        QCOMPARE(g->verticalScrollBar()->value(), 0);
    }
}

// One case for each of the eight filter controls, since lists and text boxes treat the Enter key
// differently.
void TesteConsultas::enterPesquisa_data()
{
    QTest::addColumn<QString>("campo");
    for (const char* c : {"txtCodigo", "txtCnpj", "txtNome", "txtCidade", "cmbTipo", "cmbTipoEmp",
                          "cmbAtivo", "cmbEstado"})
        QTest::newRow(c) << c;
}

void TesteConsultas::enterPesquisa()
{
    QFETCH(QString, campo);
    frmCliConsultas* w = abrirConsulta();
    QVERIFY(Ativar(m_principal.get()));
    // Being the default button is what lets Enter in another control press it.
    QVERIFY(Controle<QPushButton>(w, "cmdPesquisar")->isDefault());
    QWidget* controle = Controle<QWidget>(w, campo);
    controle->setFocus();
    // The key is sent only after the focus has really arrived, as in actual use.
    QTRY_COMPARE(QApplication::focusWidget(), controle);
    QTest::keyClick(controle, Qt::Key_Return);
    QCOMPARE(nomes(), (QStringList{"Ana Souza", "Ângela Lima", "Bruno Andrade Ltda"}));
    // The key never reaches the text.
    if (auto* caixa = qobject_cast<QLineEdit*>(controle))
        QCOMPARE(caixa->text(), QString());
    // Enter on the number pad is a separate key in Qt, so it is tried on its own.
    QTest::keyClick(controle, Qt::Key_Enter, Qt::KeypadModifier);
    // Three rows and not six: a further search replaces the rows.
    QCOMPARE(w->Grade()->model()->rowCount(), 3);
}

void TesteConsultas::enterAbreLinha()
{
    frmCliConsultas* w = abrirConsulta();
    QVERIFY(Ativar(m_principal.get()));
    w->CarregarGrade(true);
    GradeRegistros* g = w->Grade();
    g->setFocus();
    // After the search the last row, index 2, is current; one step up leads to index 1, Ângela.
    QTest::keyClick(g, Qt::Key_Up);
    QCOMPARE(g->LinhaAtual(), 1);
    QTest::keyClick(g, Qt::Key_Return);
    const QList<frmClientes*> abertas = m_principal->findChildren<frmClientes*>();
    QCOMPARE(abertas.size(), 1);
    QCOMPARE(abertas.first()->IdCliente(), m_ids["Ângela Lima"]);

    // Without the right to change, Enter opens nothing either.
    abertas.first()->Fechar();
    // The closed form has to be gone before the children are counted again, otherwise the last
    // check would still find it.
    ProcessarExclusoes();
    // The right is withdrawn while the query window is open, so it must be looked up when the key
    // is pressed, not just when the window is built.
    SessaoPrograma().direitos.alterar = false;
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Return);
    QVERIFY(m_principal->findChildren<frmClientes*>().isEmpty());
}

// A sort moves the current row, the selection and a deleted (hidden) row with their
// records; Enter then opens the record under the cursor.
void TesteConsultas::ordenarSegueOsCadastros()
{
    frmCliConsultas* w = abrirConsulta();
    QVERIFY(Ativar(m_principal.get()));
    w->CarregarGrade(true);
    GradeRegistros* g = w->Grade();
    // Ana, Ângela, Bruno; the last row is current.
    w->OcultarLinha(m_ids["Ana Souza"]);
    QHeaderView* cab = g->horizontalHeader();
    // Telephones: Ângela (1111), Bruno (2222), Ana (3333).
    QTest::mouseClick(cab->viewport(), Qt::LeftButton, {},
                      QPoint(cab->sectionViewportPosition(4) + 5, cab->height() / 2));
    QCOMPARE(nomes(), (QStringList{"Ângela Lima", "Bruno Andrade Ltda", "Ana Souza"}));
    // The row of a record has to be looked up again after each sort: Ana was at row 0 and is now
    // at row 2.
    QCOMPARE(w->LinhaDoCliente(m_ids["Ana Souza"]), 2);
    // Qt hides a row by its number, not by its content, so a sort has to carry the hidden state
    // over to the record's new row.
    QVERIFY(g->isRowHidden(2));
    QVERIFY(!g->isRowHidden(0) && !g->isRowHidden(1));
    // The hidden record is left out, and the others follow the order on screen.
    QCOMPARE(w->IdsVisiveis(), (QList<int>{m_ids["Ângela Lima"], m_ids["Bruno Andrade Ltda"]}));
    // Bruno was current at row 2 and still is, now at row 1.
    QCOMPARE(g->LinhaAtual(), 1);
    QCOMPARE(g->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(g->selectionModel()->selectedRows().first().row(), 1);

    g->setFocus();
    QTest::keyClick(g, Qt::Key_Return);
    QList<frmClientes*> abertas = m_principal->findChildren<frmClientes*>();
    QCOMPARE(abertas.size(), 1);
    QCOMPARE(abertas.first()->IdCliente(), m_ids["Bruno Andrade Ltda"]);
    abertas.first()->Fechar();
    // Clears away the closed form, so that the checks below count only forms opened after it.
    ProcessarExclusoes();

    // A hidden row opens nothing, by keyboard or by mouse.
    g->setCurrentIndex(g->model()->index(2, 3));
    QTest::keyClick(g, Qt::Key_Return);
    // Called directly, because a hidden row has no place on screen to click.
    w->grdDados_DblClick(2, 3);
    QVERIFY(m_principal->findChildren<frmClientes*>().isEmpty());
    // The rows are 0 to 2, so 3 is the first number without a record.
    w->grdDados_DblClick(3, 3); // past the last row
    QVERIFY(m_principal->findChildren<frmClientes*>().isEmpty());
}

// The rows hidden after a deletion come back with the next search, as many rows as
// before or not.
void TesteConsultas::novaPesquisaMostraTodas()
{
    frmCliConsultas* w = abrirConsulta();
    w->CarregarGrade(true);
    w->OcultarLinha(m_ids["Ângela Lima"]);
    QVERIFY(w->Grade()->isRowHidden(1));
    // Ângela was hidden in the grid but never deleted from the database, so repeating the search
    // brings back three rows, and row 1 must not stay hidden.
    w->RepetirPesquisa();
    QCOMPARE(w->Grade()->model()->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        QVERIFY(!w->Grade()->isRowHidden(r));
    // The ids are checked as well as the view, since they leave out rows marked as hidden.
    QCOMPARE(w->IdsVisiveis().size(), 3);
    // The headings alone leave no row behind.
    w->CarregarGrade(false);
    // Loading without a search empties the grid and the list of visible ids together.
    QCOMPARE(w->Grade()->model()->rowCount(), 0);
    QVERIFY(w->IdsVisiveis().isEmpty());
}

// A screen reader walks the grid's cells: the visible columns and nothing else.
void TesteConsultas::leitorDeTelaSemIdentificador()
{
    frmCliConsultas* w = abrirConsulta();
    w->CarregarGrade(true);
    // Goes through Qt's accessibility layer, the way a screen reader does, and not through the
    // model.
    QAccessibleInterface* i = InterfaceDe(w, QStringLiteral("grdDados"));
    QVERIFY(i);
    QAccessibleTableInterface* tabela = i->tableInterface();
    QVERIFY(tabela);
    // Six as in the model: the id has no column that could be read out.
    QCOMPARE(tabela->columnCount(), 6);
    QCOMPARE(tabela->rowCount(), 3);
    QStringList lidos;
    for (int c = 0; c < tabela->columnCount(); ++c) {
        // Row 0 is the first record, not the heading.
        QAccessibleInterface* cab = tabela->cellAt(0, c);
        QVERIFY(cab);
        lidos << cab->text(QAccessible::Name);
    }
    // The same texts as the first row in letrasEDatas, without the id in front.
    QCOMPARE(lidos, (QStringList{"C", "F", "10", "Ana Souza", "3333", "07/03/1980"}));
}

// Makes a main with QApplication, which the windows need.
QTEST_MAIN(TesteConsultas)
#include "test_frmCliConsultas.moc"
