// Access rights editor: the user list, the grid of rights, the click rules, saving.

#include "RegistrosTeste.h"
#include "SuporteJanelas.h"

#include "frmSegAcessos.h"
#include "modAplicacao.h"
#include "modDados.h"
#include "modSistema.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace
{

// Adds a module row with a fixed numVersao of 101. The caller picks the id, which must not clash
// with one already present: the tests expect Clientes as 2 and Seguranca as 3, so they use 4, 5
// and 1000. The acesso flag decides whether a user without a row for the module sees it in the
// grid.
void NovoModulo(int id, const QString& nome, bool acesso)
{
    ExecutarComando(QStringLiteral("Insert into Modulos (intID, strModulo, numVersao, blnAcesso) "
                                   "values (?, ?, 101, ?)"),
                    BancoSistema, {id, nome, acesso});
}

// "modulo:NLA" per row of Acessos of a user, by module.
QStringList Direitos(int usuario)
{
    RecordSet rs = AbrirRegistros(
        QStringLiteral("Select * from Acessos where intIDUsuario = ? order by intIDModulo"),
        BancoSistema, {usuario});
    QStringList r;
    // Captures rs by reference, so each call reads the row the loop currently stands on. Any value
    // that converts to a nonzero integer counts as S.
    auto sn = [&](const char* c) {
        return rs.Campo(QString::fromLatin1(c)).toInt() ? QStringLiteral("S") : QStringLiteral("N");
    };
    for (; !rs.Eof(); rs.MoveNext())
        r << rs.Campo(QStringLiteral("intIDModulo")).toString() + u':' + sn("blnNovo") +
                 sn("blnLer") + sn("blnAlterar");
    return r;
}

// The lookup by which the panel offers the registry to a user.
bool PainelOfereceCadastro(int usuario)
{
    return !AbrirRegistros(QStringLiteral("Select blnLer from Acessos, Modulos where "
                                          "Acessos.intIDModulo = Modulos.intID and "
                                          "intIDUsuario = ? and strModulo = 'Clientes'"),
                           BancoSistema, {usuario})
                .Eof();
}

} // namespace

// Each test inserts its users and rights first, then opens the window with abrir(), picks a user
// with escolher() and acts through real mouse and key events. Results are checked twice over:
// linhas() tells what the grid shows, Direitos() what the database holds.
class TesteFrmSegAcessos : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listaSoAtivosSemAdministradorPorNome();
    void f5RecarregaALista();
    void semDireitosMostraModulosComAcesso();
    void linhaMantidaParaModuloSemAcesso();
    void regrasDoClique_data();
    void regrasDoClique();
    void cliquesForaDosDireitosNadaMudam();
    void ponteiroSoSobreOsDireitos();
    void salvarGravaERemoveModuloSemDireito();
    void salvarSemMudancaRegravaIgual();
    void falhaNoSalvarMantemDireitosAntigos();
    void cancelarNaoGrava();
    void alteradosPorOutro_data();
    void alteradosPorOutro();
    void homonimosComCodigo();

private:
    void abrir();
    void escolher(int id);
    QStringList linhas() const; // "id|módulo|NLA" per grid row
    void clicar(int linha, int coluna);
    // The lookups below go through m_janela, so they can be used after abrir() and not before it.
    QTableWidget* grade() const { return Controle<QTableWidget>(m_janela.get(), "grdAcessos"); }
    QComboBox* lista() const { return Controle<QComboBox>(m_janela.get(), "cmbUsuario"); }
    QGroupBox* quadro() const { return Controle<QGroupBox>(m_janela.get(), "fraAcessos"); }
    QPushButton* botao(const char* nome) const
    {
        return Controle<QPushButton>(m_janela.get(), nome);
    }

    // The window is declared last, so it is also destroyed first should the fixture go away
    // without cleanup().
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
    std::unique_ptr<frmSegAcessos> m_janela;
};

// Runs before every test function and every data row, so each one starts from a new installation
// and an empty list of recorded messages. The window is left to abrir(), because it should load
// its list after the test has inserted its users.
void TesteFrmSegAcessos::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_ui = std::make_unique<InterfaceRoteirizada>();
}

// Tears down in the reverse order of creation: the window goes while the scripted interface and
// the installation it was opened on still exist.
void TesteFrmSegAcessos::cleanup()
{
    m_janela.reset();
    m_ui.reset();
    m_inst.reset();
}

void TesteFrmSegAcessos::abrir()
{
    m_janela = std::make_unique<frmSegAcessos>();
    m_janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
}

// Picks the user by the id stored as item data, since the texts may carry a code or be alike.
// setCurrentIndex() alone does not emit activated(), which Qt reserves for a choice made by the
// user, so the signal is sent by hand to make the form load the rights.
void TesteFrmSegAcessos::escolher(int id)
{
    const int i = lista()->findData(id);
    QVERIFY2(i >= 0, "usuário fora da lista");
    lista()->setCurrentIndex(i);
    emit lista()->activated(i);
}

// Column 0 is hidden but its items still hold the module code. Columns 2, 3 and 4 are Novo, Ler
// and Alterar, joined without a separator, so module 2 with just Ler reads "002|Clientes|NSN".
QStringList TesteFrmSegAcessos::linhas() const
{
    QTableWidget* g = grade();
    QStringList r;
    for (int l = 0; l < g->rowCount(); ++l)
        r << g->item(l, 0)->text() + u'|' + g->item(l, 1)->text() + u'|' + g->item(l, 2)->text() +
                 g->item(l, 3)->text() + g->item(l, 4)->text();
    return r;
}

// The event goes to the viewport because that is the widget receiving the mouse in a table, and
// visualItemRect() answers in viewport coordinates. The window must be shown and the cell laid out
// for the point to hit it.
void TesteFrmSegAcessos::clicar(int linha, int coluna)
{
    QTableWidget* g = grade();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualItemRect(g->item(linha, coluna)).center());
}

// The insertion order differs from the expected order on purpose. A plain comparison of character
// codes would put zeca before Ândrea; the list must sort by letter regardless of accent and case.
void TesteFrmSegAcessos::listaSoAtivosSemAdministradorPorNome()
{
    InserirUsuarioTeste(QStringLiteral("zeca"));
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Inativo")).ativo(false));
    InserirUsuarioTeste(QStringLiteral("Ândrea"));
    InserirUsuarioTeste(QStringLiteral("Bia"));
    abrir();
    QCOMPARE(m_janela->windowTitle(), QStringLiteral("Acessos"));
    QStringList nomes;
    for (int i = 0; i < lista()->count(); ++i)
        nomes << lista()->itemText(i);
    QCOMPARE(nomes, (QStringList{QStringLiteral("Ândrea"), QStringLiteral("Bia"),
                                 QStringLiteral("zeca")}));
    // The administrator has id 1, so the four inserts get 2 to 5 and Ândrea, the third of them, is
    // 4. This shows that the item data is the user's id and not the position in the list.
    QCOMPARE(lista()->itemData(0).toInt(), 4);
    // Nothing is chosen at the start: the list waits for a choice, while the frame with the grid
    // stays disabled and empty.
    QCOMPARE(lista()->currentIndex(), -1);
    QVERIFY(lista()->isEnabled());
    QVERIFY(!quadro()->isEnabled());
    QCOMPARE(grade()->rowCount(), 0);
    QCOMPARE(grade()->columnCount(), 5);
    QVERIFY(grade()->isColumnHidden(0));
    QCOMPARE(grade()->horizontalHeaderItem(1)->text(), QStringLiteral(" Módulo"));
    QCOMPARE(grade()->horizontalHeaderItem(4)->text(), QStringLiteral("Alterar"));
}

// Ana is inserted after the window has loaded its list, so she can appear only through the reload.
// She sorts before Bia, and the reload leaves no user selected.
void TesteFrmSegAcessos::f5RecarregaALista()
{
    InserirUsuarioTeste(QStringLiteral("Bia"));
    abrir();
    QCOMPARE(lista()->count(), 1);
    InserirUsuarioTeste(QStringLiteral("Ana"));
    lista()->setFocus();
    QTest::keyClick(lista(), Qt::Key_F5);
    QCOMPARE(lista()->count(), 2);
    QCOMPARE(lista()->itemText(0), QStringLiteral("Ana"));
    QCOMPARE(lista()->currentIndex(), -1);
}

// A user without rows in Acessos is offered each module whose blnAcesso is on, with all rights
// off. Relatorios has it off and is left out. Choosing the user also swaps what is enabled: the
// grid opens and the list locks, so the user cannot change in mid-edit.
void TesteFrmSegAcessos::semDireitosMostraModulosComAcesso()
{
    NovoModulo(5, QStringLiteral("Estoque"), true);
    NovoModulo(4, QStringLiteral("Relatorios"), false);
    const int id = InserirUsuarioTeste(QStringLiteral("Caio"));
    abrir();
    escolher(id);
    QCOMPARE(linhas(),
             (QStringList{QStringLiteral("002|Clientes|NNN"), QStringLiteral("005|Estoque|NNN")}));
    QVERIFY(quadro()->isEnabled());
    QVERIFY(!lista()->isEnabled());
}

// A module with blnAcesso off is still listed when the user already holds a row for it; otherwise
// the right could neither be seen nor taken away here. The rights are inserted with Relatorios
// first, yet the grid shows module 2 before 4.
void TesteFrmSegAcessos::linhaMantidaParaModuloSemAcesso()
{
    NovoModulo(4, QStringLiteral("Relatorios"), false);
    const int id = InserirUsuarioTeste(QStringLiteral("Duda"));
    InserirDireitoTeste(id, QStringLiteral("Relatorios"), false, true, false);
    InserirDireitoTeste(id, QStringLiteral("Clientes"), true, true, true);
    const int outro = InserirUsuarioTeste(QStringLiteral("Enzo"));
    InserirDireitoTeste(outro, QStringLiteral("Seguranca"), true, false,
                        false); // another user's row does not leak in
    abrir();
    escolher(id);
    QCOMPARE(linhas(), (QStringList{QStringLiteral("002|Clientes|SSS"),
                                    QStringLiteral("004|Relatorios|NSN")}));
}

// Each row gives the rights before the click, the column clicked and the rights after it. Ler and
// Alterar are tied: turning Alterar on brings Ler, so NNN becomes NSS, and turning Ler off takes
// Alterar along, so NSS becomes NNN. Novo changes by itself in both directions.
void TesteFrmSegAcessos::regrasDoClique_data()
{
    QTest::addColumn<QString>("antes"); // Novo, Ler, Alterar
    QTest::addColumn<int>("coluna");
    QTest::addColumn<QString>("depois");

    QTest::newRow("alterar liga ler") << "NNN" << 4 << "NSS";
    QTest::newRow("ler desligado desliga alterar") << "NSS" << 3 << "NNN";
    QTest::newRow("alterar desligado deixa ler") << "NSS" << 4 << "NSN";
    QTest::newRow("ler ligado sozinho") << "NNN" << 3 << "NSN";
    QTest::newRow("novo liga só ele") << "NNN" << 2 << "SNN";
    QTest::newRow("novo desliga só ele") << "SSS" << 2 << "NSS";
}

void TesteFrmSegAcessos::regrasDoClique()
{
    QFETCH(QString, antes);
    QFETCH(int, coluna);
    QFETCH(QString, depois);
    const int id = InserirUsuarioTeste(QStringLiteral("Fia"));
    // For NNN no row is inserted, because a user without rights is stored as having no row. The
    // final check relies on it: 0 rows for NNN and 1 for the other cases, unchanged by the click.
    if (antes != QStringLiteral("NNN"))
        InserirDireitoTeste(id, QStringLiteral("Clientes"), antes[0] == u'S', antes[1] == u'S',
                            antes[2] == u'S');
    abrir();
    escolher(id);
    QCOMPARE(linhas().value(0), QStringLiteral("002|Clientes|") + antes);
    clicar(0, coluna);
    QCOMPARE(linhas().value(0), QStringLiteral("002|Clientes|") + depois);
    QVERIFY(Direitos(id).size() == (antes == QStringLiteral("NNN") ? 0 : 1)); // not yet saved
}

// The module name and the column headers must not toggle a right or reorder the rows. Agenda has
// the code 1000, so it also shows that a code longer than three digits is kept whole and that the
// rows follow the code, as by name Agenda would come first.
void TesteFrmSegAcessos::cliquesForaDosDireitosNadaMudam()
{
    const int id = InserirUsuarioTeste(QStringLiteral("Gabi"));
    InserirDireitoTeste(id, QStringLiteral("Clientes"), true, false, false);
    NovoModulo(1000, QStringLiteral("Agenda"), true);
    abrir();
    escolher(id);
    const QStringList antes = linhas();
    clicar(0, 1);
    QHeaderView* cab = grade()->horizontalHeader();
    // Starts at 1 because section 0 is hidden and has no area to click.
    for (int c = 1; c <= 4; ++c)
        QTest::mouseClick(cab->viewport(), Qt::LeftButton, {},
                          QPoint(cab->sectionViewportPosition(c) + 5, cab->height() / 2));
    QCOMPARE(linhas(), antes);
    QCOMPARE(linhas().value(1), QStringLiteral("1000|Agenda|NNN"));
}

void TesteFrmSegAcessos::ponteiroSoSobreOsDireitos()
{
    const int id = InserirUsuarioTeste(QStringLiteral("Hana"));
    abrir();
    escolher(id);
    QTableWidget* g = grade();
    // Moves the mouse to the middle of a cell of the first row and lets pending events run before
    // reading the shape, since the cursor is set in response to the movement.
    auto ponteiroEm = [g](int coluna) {
        QTest::mouseMove(g->viewport(), g->visualItemRect(g->item(0, coluna)).center());
        QCoreApplication::processEvents();
        return g->viewport()->cursor().shape();
    };
    // The order matters: from a right to the name and back to a right, so that the hand has to be
    // both set and withdrawn.
    QCOMPARE(ponteiroEm(3), Qt::PointingHandCursor);
    QCOMPARE(ponteiroEm(1), Qt::ArrowCursor);
    QCOMPARE(ponteiroEm(4), Qt::PointingHandCursor);
    QCOMPARE(g->horizontalHeader()->cursor().shape(), Qt::ArrowCursor);
}

// Clientes goes from NSN to NNN when Ler is turned off, and its row must disappear. Estoque goes
// from NNN to NSS with the click on Alterar and to SSS with Novo, and gets a new row. The single
// entry "5:SSS" proves both.
void TesteFrmSegAcessos::salvarGravaERemoveModuloSemDireito()
{
    NovoModulo(5, QStringLiteral("Estoque"), true);
    const int id = InserirUsuarioTeste(QStringLiteral("Hugo"));
    InserirDireitoTeste(id, QStringLiteral("Clientes"), false, true, false);
    QVERIFY(PainelOfereceCadastro(id));
    abrir();
    escolher(id);
    clicar(0, 3); // Clientes: Ler off, nothing left
    clicar(1, 4); // Estoque: Alterar on, Ler with it
    clicar(1, 2); // Estoque: Novo on
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    // On failure the recorded messages are printed, which tells why the save was refused.
    QVERIFY2(m_ui->eventos.isEmpty(), qPrintable(m_ui->mensagens().join(u'/')));
    QCOMPARE(Direitos(id), QStringList{QStringLiteral("5:SSS")});
    QVERIFY(!PainelOfereceCadastro(id));

    // After a save the window is back to its opening state, with no user selected.
    QVERIFY(lista()->isEnabled());
    QCOMPARE(lista()->currentIndex(), -1);
    QVERIFY(!quadro()->isEnabled());
    QCOMPARE(grade()->rowCount(), 0);
}

// A save without edits must leave the same rights. The NNS row could not be made by clicking,
// since Alterar brings Ler, so its survival shows that the click rules are applied neither on
// loading nor on saving. Joel's row checks that the delete is limited to the chosen user.
void TesteFrmSegAcessos::salvarSemMudancaRegravaIgual()
{
    const int id = InserirUsuarioTeste(QStringLiteral("Iara"));
    const int outro = InserirUsuarioTeste(QStringLiteral("Joel"));
    InserirDireitoTeste(id, QStringLiteral("Clientes"), true, true, false);
    InserirDireitoTeste(id, QStringLiteral("Seguranca"), false, false,
                        true); // a row only Alterar: kept as it is
    InserirDireitoTeste(outro, QStringLiteral("Clientes"), true, true, true);
    abrir();
    escolher(id);
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QCOMPARE(Direitos(id), (QStringList{QStringLiteral("2:SSN"), QStringLiteral("3:NNS")}));
    QCOMPARE(Direitos(outro), QStringList{QStringLiteral("2:SSS")});
}

// A save deletes the user's rows and inserts the new ones, and this must happen as a whole or not
// at all. If the steps were stored one by one, the failure would leave Kaio with module 2 alone.
void TesteFrmSegAcessos::falhaNoSalvarMantemDireitosAntigos()
{
    NovoModulo(5, QStringLiteral("Estoque"), true);
    const int id = InserirUsuarioTeste(QStringLiteral("Kaio"));
    InserirDireitoTeste(id, QStringLiteral("Clientes"), true, true, true);
    InserirDireitoTeste(id, QStringLiteral("Estoque"), false, true, false);
    // The second insert of a save fails inside the engine, after the delete and the
    // first insert have run.
    const QString gatilho =
        RecusarEscritaTeste(QStringLiteral("Acessos"), QStringLiteral("Insert"),
                            QStringLiteral("falha no disco simulada"), BancoSistema,
                            QStringLiteral("(Select count(*) from Acessos where intIDUsuario = "
                                           "New.intIDUsuario) >= 1"));
    abrir();
    escolher(id);
    // Novo off turns Clientes from SSS to NSS, and Alterar on turns Estoque from NSN to NSS. These
    // differ from the stored values, so old and new rights cannot be confused below.
    clicar(0, 2);
    clicar(1, 4);
    const QStringList editado = linhas();
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QCOMPARE(m_ui->eventos.size(), 1);
    QCOMPARE(m_ui->eventos[0].icone, Icone::Erro);
    QVERIFY(m_ui->eventos[0].texto.contains(QStringLiteral("falha no disco simulada")));
    QCOMPARE(Direitos(id), (QStringList{QStringLiteral("2:SSS"), QStringLiteral("5:NSN")}));
    // The edit is still there to try again.
    QVERIFY(quadro()->isEnabled());
    QVERIFY(!lista()->isEnabled());
    QCOMPARE(linhas(), editado);

    // With the trigger gone, the same click on Salvar must work on the edit still in the grid. An
    // empty event list also means that the failed attempt is not mistaken for a change by somebody
    // else.
    PermitirEscritaTeste(gatilho, QStringLiteral("Acessos"), BancoSistema);
    m_ui->limpar();
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QVERIFY(m_ui->eventos.isEmpty());
    QCOMPARE(Direitos(id), (QStringList{QStringLiteral("2:NSS"), QStringLiteral("5:NSS")}));
}

// Cancelling drops the edit and empties the grid but, unlike saving, keeps the user selected in
// the list. Choosing the same index again must still load the rights, which works through
// activated(), as the current index does not change.
void TesteFrmSegAcessos::cancelarNaoGrava()
{
    const int id = InserirUsuarioTeste(QStringLiteral("Lia"));
    abrir();
    escolher(id);
    const int indice = lista()->currentIndex();
    clicar(0, 4);
    QTest::mouseClick(botao("cmdCancelar"), Qt::LeftButton);
    QVERIFY(Direitos(id).isEmpty());
    QCOMPARE(grade()->rowCount(), 0);
    QVERIFY(lista()->isEnabled());
    QVERIFY(!quadro()->isEnabled());
    QCOMPARE(lista()->currentIndex(), indice); // the user stays shown
    // Choosing him again reloads his rights as stored.
    escolher(id);
    QCOMPARE(linhas(), QStringList{QStringLiteral("002|Clientes|NNN")});
}

// The stored right starts as NSN and the grid is edited to NSS. The other user's update turns the
// stored row into SSN, his delete removes it. The column escolha is the position of the answer
// among the three buttons, with -1 where no question is expected.
void TesteFrmSegAcessos::alteradosPorOutro_data()
{
    QTest::addColumn<QString>("sqlOutro");
    QTest::addColumn<int>("escolha");
    QTest::addColumn<QStringList>("gravados");
    QTest::addColumn<QString>("clientes"); // Clientes' row after the save, empty once closed
    const QString muda = "Update Acessos set blnNovo = 1 where intIDUsuario = %1";
    const QString tira = "Delete from Acessos where intIDUsuario = %1";
    // Nobody else: the user's marks are saved without a question.
    QTest::newRow("ninguém") << "" << -1 << QStringList{"2:NSS"} << "";
    QTest::newRow("manter os meus") << muda << 0 << QStringList{"2:NSS"} << "";
    QTest::newRow("usar os do outro") << muda << 1 << QStringList{"2:SSN"} << "SSN";
    QTest::newRow("continuar editando") << muda << 2 << QStringList{"2:SSN"} << "NSS";
    // All rights taken away by the other counts as a change as well.
    QTest::newRow("tirados: manter os meus") << tira << 0 << QStringList{"2:NSS"} << "";
    QTest::newRow("tirados: usar os do outro") << tira << 1 << QStringList{} << "NNN";
}

// The window has to notice that the stored rights are no longer those it loaded, and ask before
// overwriting them. Each answer is checked in the database, in the grid and in a following save.
void TesteFrmSegAcessos::alteradosPorOutro()
{
    QFETCH(QString, sqlOutro);
    QFETCH(int, escolha);
    QFETCH(QStringList, gravados);
    QFETCH(QString, clientes);
    const int id = InserirUsuarioTeste(QStringLiteral("Nina"));
    InserirDireitoTeste(id, QStringLiteral("Clientes"), false, true, false);
    abrir();
    escolher(id);
    clicar(0, 4); // Clientes: Alterar on
    // Another workstation saves this user's rights while the grid is open.
    if (!sqlOutro.isEmpty())
        ExecutarComando(sqlOutro.arg(id), BancoSistema);
    // The answer is queued before the click because the question comes up while the save is
    // running.
    if (escolha >= 0)
        m_ui->escolhas.enqueue(escolha);
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);

    QCOMPARE(Direitos(id), gravados);
    if (escolha < 0) {
        QVERIFY2(m_ui->eventos.isEmpty(), qPrintable(m_ui->mensagens().join(u'/')));
    } else {
        QCOMPARE(m_ui->eventos.size(), 1);
        QCOMPARE(m_ui->eventos[0].tipo, EventoInterface::Pergunta);
        QVERIFY(m_ui->eventos[0].texto.startsWith(
            "Os direitos deste usuário foram alterados por outro usuário"));
        QCOMPARE(m_ui->eventos[0].argumentos,
                 (QStringList{"Manter os meus", "Usar os do outro", "Continuar editando"}));
    }
    // An empty clientes stands for a finished save, with the frame disabled and the grid empty.
    // The other cases stay in edit, so the test goes on to save a second time.
    QCOMPARE(quadro()->isEnabled(), !clientes.isEmpty());
    if (clientes.isEmpty()) {
        QCOMPARE(grade()->rowCount(), 0);
        return;
    }
    QCOMPARE(linhas().first(), "002|Clientes|" + clientes);
    // The other's rights seen, the next save is the user's own: no second question.
    m_ui->limpar();
    QTest::mouseClick(botao("cmdSalvar"), Qt::LeftButton);
    QVERIFY2(m_ui->eventos.isEmpty(), qPrintable(m_ui->mensagens().join(u'/')));
    // The second save writes what the grid shows. After "Usar os do outro" on removed rights that
    // is NNN, which is stored as no row at all; after "Continuar editando" it is the user's own
    // NSS.
    QCOMPARE(Direitos(id), clientes == "NNN" ? QStringList{} : QStringList{"2:" + clientes});
}

// Ana and "ana " count as the same name, since case and outer blanks are disregarded, so both get
// their code in brackets. Bia stays plain: her namesake is inactive and not in the list. The blank
// in "ana " is kept, hence the two blanks before the bracket.
void TesteFrmSegAcessos::homonimosComCodigo()
{
    const int a = InserirUsuarioTeste(QStringLiteral("Ana"));
    const int b = InserirUsuarioTeste(QStringLiteral("ana "));
    InserirUsuarioTeste(QStringLiteral("Bia"));
    InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Bia")).ativo(false));
    abrir();
    // Pads to three digits, so 2 gives "002".
    const auto codigo = [](int id) { return QStringLiteral("%1").arg(id, 3, 10, QChar(u'0')); };
    QCOMPARE(lista()->count(), 3);
    QCOMPARE(lista()->itemText(lista()->findData(a)), QStringLiteral("Ana (") + codigo(a) + u')');
    QCOMPARE(lista()->itemText(lista()->findData(b)), QStringLiteral("ana  (") + codigo(b) + u')');
    QVERIFY(lista()->findText(QStringLiteral("Bia")) >= 0);
    // F5 reloads with the same marks.
    lista()->setFocus();
    QTest::keyClick(lista(), Qt::Key_F5);
    QCOMPARE(lista()->itemText(lista()->findData(a)), QStringLiteral("Ana (") + codigo(a) + u')');
}

// The application object has to exist before any widget is created. qExec() returns the number of
// failed tests, so the exit code is 0 when everything passed.
int main(int argc, char** argv)
{
    AplicacaoNorvelta app(argc, argv);
    TesteFrmSegAcessos t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_frmSegAcessos.moc"
