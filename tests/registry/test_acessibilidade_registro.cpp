// The registry's windows as a screen reader and a dark desktop see them: every control
// named, the texts readable on the background the window fixes.

#include "ArvoreAcessivel.h"
#include "RegistrosTeste.h"
#include "SuporteJanelas.h"

#include "Sessao.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "mfrmCliPrincipal.h"
#include "modAplicacao.h"
#include "relatorios/frmCliEtiquetas.h"
#include "relatorios/frmCliListagem.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace
{

// Each data row carries one of these instead of a widget, since the windows exist only after the
// test body has built the main window.
enum class Janela { Cadastro, Consulta, Etiquetas, Listagem };

// Goes through the main window's own click handlers, then fetches the child by its type. The
// result can be null, so a test checks the pointer before it uses it.
QWidget* abrir(mfrmCliPrincipal& principal, Janela qual)
{
    switch (qual) {
    case Janela::Cadastro:
        principal.novos_Click();
        return principal.Filha<frmClientes>();
    case Janela::Consulta:
        principal.consultas_Click();
        return principal.Filha<frmCliConsultas>();
    case Janela::Etiquetas:
        principal.etiquetas_Click();
        return principal.Filha<frmCliEtiquetas>();
    case Janela::Listagem:
        principal.listagem_Click();
        return principal.Filha<frmCliListagem>();
    }
    // Every enumerator returns inside the switch; this line only serves a value outside the enum.
    return nullptr;
}

} // namespace

// Every test here is driven by data: the _data slot fills the rows, and Qt Test runs init, the
// test body and cleanup again for each row. No window, palette or customer is therefore meant to
// carry over from one row to the next. The bodies share one pattern: build the main window from
// the session, open a child with abrir, then hand that child to the checking helpers.
class TesteAcessibilidadeRegistro : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlesNomeados_data();
    void controlesNomeados();
    void nomesDosRotulosEMedidas_data();
    void nomesDosRotulosEMedidas();
    void textosLegiveis_data();
    void textosLegiveis();
    void mnemonicos_data();
    void mnemonicos();

private:
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
    // Built by the test bodies and not by init, because textosLegiveis has to set the palette
    // first. Declared last, it is also destroyed first, before the scripted interface and the
    // installation.
    std::unique_ptr<mfrmCliPrincipal> m_principal;
};

void TesteAcessibilidadeRegistro::init()
{
    m_inst = std::make_unique<InstalacaoTeste>();
    m_ui = std::make_unique<InterfaceRoteirizada>();
    // The session is set up before a test body constructs the main window from it, so all three
    // rights are already on when the menus' handlers are called.
    SessaoPrograma().direitos = {true, true, true};
    InserirClienteTeste(ClienteTeste("Ana Souza").codigo("10").cidade("São Paulo"));
}

void TesteAcessibilidadeRegistro::cleanup()
{
    // The reverse of init: the windows go while the scripted interface and the installation still
    // exist. A test that stopped early leaves a null pointer here, and resetting that does
    // nothing.
    m_principal.reset();
    m_ui.reset();
    m_inst.reset();
}

void TesteAcessibilidadeRegistro::controlesNomeados_data()
{
    QTest::addColumn<Janela>("janela");
    QTest::addColumn<int>("focaveis");
    // The number is the exact count of focusable controls, so a control added to or removed from a
    // window needs its row changed here as well.
    QTest::newRow("cadastro") << Janela::Cadastro << 27; // with "Consultar CNPJ"
    QTest::newRow("consulta") << Janela::Consulta << 12;
    QTest::newRow("etiquetas") << Janela::Etiquetas << 20;
    QTest::newRow("listagem") << Janela::Listagem << 10;
}

void TesteAcessibilidadeRegistro::controlesNomeados()
{
    QFETCH(Janela, janela);
    QFETCH(int, focaveis);
    m_principal = std::make_unique<mfrmCliPrincipal>(SessaoPrograma());
    m_principal->show();
    QWidget* w = abrir(*m_principal, janela);
    QVERIFY(w);
    NENHUM(ControlesSemNome(w));
    // Complements the check above: a search that reached no controls at all would also report none
    // without a name.
    QCOMPARE(ControlesFocaveis(w), focaveis);
}

void TesteAcessibilidadeRegistro::nomesDosRotulosEMedidas_data()
{
    QTest::addColumn<Janela>("janela");
    QTest::addColumn<QString>("controle");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("descricao");
    QTest::newRow("cadastro, nome") << Janela::Cadastro << "txtNome"
                                    << "Nome"
                                    << "Nome/Razão Social/Nome Fantasia do cadastro";
    QTest::newRow("cadastro, nascimento") << Janela::Cadastro << "txtDtNasc"
                                          << "Nasc."
                                          << "Data de nascimento";
    QTest::newRow("cadastro, buscar") << Janela::Cadastro << "cmdBuscar"
                                      << "Buscar"
                                      << "Buscar Código do Último Cliente do Cadastro";
    QTest::newRow("cadastro, estado") << Janela::Cadastro << "cmbEstado"
                                      << "Estado"
                                      << "Sigla do estado";
    // Named after its label, not after the frame around it.
    QTest::newRow("consulta, cidade") << Janela::Consulta << "txtCidade"
                                      << "Cidade"
                                      << "Parte ou total do nome da cidade";
    // This combo box has no label of its own, so the same text is expected as its name and as its
    // description.
    QTest::newRow("consulta, sem rótulo") << Janela::Consulta << "cmbTipoEmp"
                                          << "Tipo da empresa"
                                          << "Tipo da empresa";
    // The measures of the labels window expect no description. A null QString compares equal to an
    // empty one, so either form passes.
    QTest::newRow("etiquetas, margem") << Janela::Etiquetas << "txtMgLat"
                                       << "Margens Laterais (cm)" << QString();
    QTest::newRow("etiquetas, largura") << Janela::Etiquetas << "txtLargura"
                                        << "Largura (cm)" << QString();
    QTest::newRow("listagem, código") << Janela::Listagem << "txtCodigo"
                                      << "Código"
                                      << "Parte ou total do código";
}

void TesteAcessibilidadeRegistro::nomesDosRotulosEMedidas()
{
    QFETCH(Janela, janela);
    QFETCH(QString, controle);
    QFETCH(QString, nome);
    QFETCH(QString, descricao);
    m_principal = std::make_unique<mfrmCliPrincipal>(SessaoPrograma());
    m_principal->show();
    QWidget* w = abrir(*m_principal, janela);
    QVERIFY(w);
    QAccessibleInterface* i = InterfaceDe(w, controle);
    // Checked first because the description below is read straight from this pointer.
    QVERIFY(i);
    QCOMPARE(NomeLido(w, controle), nome);
    QCOMPARE(i->text(QAccessible::Description), descricao);
}

void TesteAcessibilidadeRegistro::textosLegiveis_data()
{
    QTest::addColumn<Janela>("janela");
    QTest::addColumn<bool>("escura");
    // Crosses the four windows with the two palettes, giving eight rows such as "cadastro, clara".
    // addRow formats its name in printf style, hence the plain C string.
    for (bool escura : {false, true}) {
        const char* esquema = escura ? "escura" : "clara";
        QTest::addRow("cadastro, %s", esquema) << Janela::Cadastro << escura;
        QTest::addRow("consulta, %s", esquema) << Janela::Consulta << escura;
        QTest::addRow("etiquetas, %s", esquema) << Janela::Etiquetas << escura;
        QTest::addRow("listagem, %s", esquema) << Janela::Listagem << escura;
    }
}

void TesteAcessibilidadeRegistro::textosLegiveis()
{
    QFETCH(Janela, janela);
    QFETCH(bool, escura);
    const QPalette antes = QApplication::palette();
    // The palette belongs to the whole application and would leak into later rows. The guard puts
    // it back on every way out, including the early return of a failed QVERIFY.
    auto volta = qScopeGuard([&] { QApplication::setPalette(antes); });
    if (escura)
        QApplication::setPalette(PaletaEscura());
    // Created after the palette is set, so the main window and its child start out under the
    // colours being tested.
    m_principal = std::make_unique<mfrmCliPrincipal>(SessaoPrograma());
    m_principal->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_principal.get()));
    QWidget* w = abrir(*m_principal, janela);
    QVERIFY(w);
    // The cast gives null for the other windows, so at most one of these two blocks runs. They put
    // real text into the name box before the colours are judged.
    if (auto* consulta = qobject_cast<frmCliConsultas*>(w))
        Controle<QLineEdit>(consulta, "txtNome")->setText(QStringLiteral("Ana"));
    if (auto* cadastro = qobject_cast<frmClientes*>(w))
        Controle<QLineEdit>(cadastro, "txtNome")->setText(QStringLiteral("Ana Souza"));
    NENHUM(TextosIlegiveis(w));
}

void TesteAcessibilidadeRegistro::mnemonicos_data()
{
    QTest::addColumn<Janela>("janela");
    QTest::newRow("cadastro") << Janela::Cadastro;
    QTest::newRow("consulta") << Janela::Consulta;
    QTest::newRow("etiquetas") << Janela::Etiquetas;
    QTest::newRow("listagem") << Janela::Listagem;
}

void TesteAcessibilidadeRegistro::mnemonicos()
{
    QFETCH(Janela, janela);
    m_principal = std::make_unique<mfrmCliPrincipal>(SessaoPrograma());
    m_principal->show();
    // The checks below depend on which window is active, so showing the main window is not enough
    // here.
    QVERIFY(Ativar(m_principal.get()));
    QWidget* w = abrir(*m_principal, janela);
    QVERIFY(w);
    // Inside the main window: its menus keep their letters.
    const QStringList rotulos = MnemonicosDosRotulos(w);
    // With no label mnemonics at all, the checks that follow could pass without having examined
    // anything.
    QVERIFY(!rotulos.isEmpty());
    NENHUM(ProblemasMnemonicos(w));
    // Another window open beside it with the same letters: the active one's count.
    QWidget* outra =
        abrir(*m_principal, janela == Janela::Listagem ? Janela::Etiquetas : Janela::Listagem);
    // The second window is the listing, except on the listing's own row, where the labels window
    // takes its place; the two are never the same.
    QVERIFY(outra);
    NENHUM(ProblemasMnemonicos(outra));
    // Brings the first window back to the front. Its result is not needed: w still comes from the
    // first call, which relies on that window having stayed open beside the other.
    abrir(*m_principal, janela);
    NENHUM(ProblemasMnemonicos(w));
}

NORVELTA_MAIN_PTBR(TesteAcessibilidadeRegistro)
#include "test_acessibilidade_registro.moc"
