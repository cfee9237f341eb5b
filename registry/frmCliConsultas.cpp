/*
 * Runs the customer search and acts on its rows: edit, export, and refresh after a change or
 * deletion. CarregarGrade is the centre: it reads the filters through Filtro, keeps them in
 * m_filtroPesquisa, and loads the model behind the grid. Export works from those kept filters and
 * not from the fields on screen. Editing is only requested, through the signal edicaoPedida;
 * AtualizarLinha and OcultarLinha then bring single rows up to date without a new search. A hidden
 * row stays in the model, so code that walks the rows must ask the grid whether each one is
 * visible.
 */
#include "frmCliConsultas.h"
#include "ui_frmCliConsultas.h"

#include "Acessibilidade.h"
#include "Aparencia.h"
#include "GradeNorvelta.h"
#include "JanelaPrincipal.h"
#include "ModeloGradeClientes.h"
#include "Sessao.h"
#include "dados/modTabelaClientes.h"
#include "modAplicacao.h"
#include "modCliTela.h"
#include "modDados.h"
#include "modExportarCsv.h"
#include "modFuncoes.h"
#include "modMensagens.h"
#include "modProgressoTroca.h"
#include "modSistema.h"
#include "modUltimaPasta.h"
#include "relatorios/modFiltrosRelatorio.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyle>

namespace
{

using Coluna = ModeloGradeClientes::Coluna;

// The widest value each column holds, measured in the grid's font; empty: the width in
// twips (the name column takes what is left).
struct Largura {
    // An empty text, not a null pointer, selects the fixed width, because ajustarColunas reads the
    // first character without a null check.
    const char* maiorValor;
    int largura;
};

// Indexed by the model's column number, so the entries must follow the order of Coluna. A column
// added to the model needs an entry here: a missing one would be filled with a null text, which
// ajustarColunas would dereference.
const Largura Larguras[ModeloGradeClientes::Colunas] = {
    {"A", 0}, {"J", 0}, {"0000000000", 0}, {"", 0}, {"", 3000}, {"00/00/0000", 0},
};

} // namespace

frmCliConsultas::frmCliConsultas(const Sessao& sessao, QWidget* parent)
    : QWidget(parent), ui(new Ui::frmCliConsultas), m_sessao(sessao),
      m_modelo(new ModeloGradeClientes(this))
{
    ui->setupUi(this);
    // Closing the window destroys it, so a plain pointer kept elsewhere is no longer valid after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    AplicarFundoCadastro(this);
    AplicarFundoCadastro(ui->fraParametros);
    AplicarFundoCadastro(ui->fraUsuarios);
    AplicarFonteCadastro(this);
    ui->lblLegenda->setFont(FonteNorvelta(true, TamanhoLegenda));
    QPalette amarelo = ui->lblLegenda->palette();
    amarelo.setColor(QPalette::Window, CorFundoLegenda);
    amarelo.setColor(QPalette::WindowText, CorTextoSobre(CorFundoLegenda));
    ui->lblLegenda->setPalette(amarelo);

    for (QLineEdit* caixa : {ui->txtCodigo, ui->txtNome, ui->txtCidade})
        AplicarFiltroTecla(caixa, false);
    EnterPesquisa(ui->fraParametros, ui->cmdPesquisar);

    GradeRegistros* grade = ui->grdDados;
    // The model must be set before CarregarGrade runs below, since ajustarColunas sets the resize
    // mode and width of sections that exist only once the grid has a model.
    grade->setModel(m_modelo);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(false);
    grade->horizontalHeader()->setMinimumSectionSize(1);
    grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grade->horizontalHeader()->setSortIndicatorShown(false);
    // Rows as tall as the text, as the grids of the suite show them.
    grade->verticalHeader()->setDefaultSectionSize(grade->fontMetrics().height() + 6);
    if (m_sessao.direitos.alterar)
        grade->setToolTip(QStringLiteral(" Dê um duplo clique para editar o Cliente/Fornecedor "));

    connect(ui->cmdPesquisar, &QPushButton::clicked, this,
            protegido(this, &frmCliConsultas::cmdPesquisar_Click));
    connect(ui->cmdLimpar, &QPushButton::clicked, this, &frmCliConsultas::cmdLimpar_Click);
    connect(grade, &QAbstractItemView::doubleClicked, this,
            protegido([this](const QModelIndex& i) { grdDados_DblClick(i.row(), i.column()); }));
    connect(ui->cmdExportar, &QPushButton::clicked, this,
            protegido(this, &frmCliConsultas::cmdExportar_Click));
    // Enter on a row opens it as a double click does.
    grade->installEventFilter(this);

    setWindowTitle(QStringLiteral("Consultas"));
    PrepararAcessibilidade(this,
                           {{QStringLiteral("grdDados"), QStringLiteral("Resultado da Consulta")}});
    DarMnemonicos(this);
    // The window opens with default filters and an empty grid. No search has run yet, so
    // m_filtroPesquisa is empty, and both export and RepetirPesquisa have nothing to work on.
    limparFiltros();
    CarregarGrade(false);
}

// Defined here because the header only declares Ui::frmCliConsultas, and unique_ptr needs the
// complete type to delete it.
frmCliConsultas::~frmCliConsultas() = default;

void frmCliConsultas::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // A show event comes again each time the window reappears; the flag keeps later ones from
    // taking the focus away from where the user left it.
    if (!m_focoInicial) {
        m_focoInicial = true;
        DarFoco(ui->txtCodigo);
    }
}

GradeRegistros* frmCliConsultas::Grade() const
{
    return ui->grdDados;
}

// Touches only the filter fields: the rows in the grid and m_filtroPesquisa stay as the last
// search left them. The defaults are found by their visible text, and a text missing from the list
// would give index -1, an empty choice.
void frmCliConsultas::limparFiltros()
{
    ui->cmbTipo->setCurrentIndex(ui->cmbTipo->findText(QStringLiteral("Todos")));
    ui->cmbTipoEmp->setCurrentIndex(ui->cmbTipoEmp->findText(QStringLiteral("Física/Jurídica")));
    ui->cmbAtivo->setCurrentIndex(ui->cmbAtivo->findText(QStringLiteral("Ativos")));
    ui->txtCodigo->clear();
    ui->txtCnpj->clear();
    ui->txtNome->clear();
    ui->txtCidade->clear();
    ui->cmbEstado->setCurrentIndex(-1);
}

// The choices are recognised by the text shown in the combo boxes, so renaming an item in the form
// also means changing the text compared here. For the active state, only "Desativos" selects
// inactive records; another text, or no choice, means active ones.
FiltroClientes frmCliConsultas::Filtro() const
{
    FiltroClientes f;
    f.ativos = ui->cmbAtivo->currentText() != QStringLiteral("Desativos");
    f.tipo = FiltroClientes::TipoDoTexto(ui->cmbTipo->currentText());
    f.empresa = FiltroClientes::EmpresaDoTexto(ui->cmbTipoEmp->currentText());
    f.codigo = ui->txtCodigo->text();
    f.cnpjCpf = ui->txtCnpj->text();
    f.nome = ui->txtNome->text();
    f.cidade = ui->txtCidade->text();
    f.estado = ui->cmbEstado->currentIndex() < 0 ? QString() : ui->cmbEstado->currentText();
    return f;
}

// A search takes the filters from the window at the time of the call. With pesquisar false the
// rows are cleared but m_filtroPesquisa keeps its value.
void frmCliConsultas::CarregarGrade(bool pesquisar)
{
    GradeRegistros* grade = ui->grdDados;
    // A reset keeps the header's hidden sections: the rows of deleted records come back.
    for (int r = 0; r < m_modelo->rowCount(); ++r)
        if (grade->isRowHidden(r))
            grade->setRowHidden(r, false);
    ajustarColunas();
    // The rows come in the selection's order; a heading click sorts them afterwards.
    grade->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (!pesquisar) {
        m_modelo->Limpar();
        return;
    }

    // Whatever stops the search leaves no rows of the one before under the new filters.
    auto vazia = qScopeGuard([this] { m_modelo->Limpar(); });
    // Must come before the selection, which orders by the folded name: rows written by other tools
    // may still lack it.
    CompletarOrdemNomes();
    // Kept before the database is read, so it describes this search even when the reading fails.
    // Export still refuses in that case, as the grid is then empty.
    m_filtroPesquisa = Filtro();
    const SelecaoClientes selecao =
        MontarSelecaoClientes(*m_filtroPesquisa, ColunasGradeClientes, MaximoLinhas);
    RecordSet rs;
    try {
        rs = AbrirRegistros(selecao.sql, BancoClientes, selecao.parametros);
    } catch (const ErroBanco& erro) {
        // The guard would empty the grid only on leaving the method, after the message; clearing
        // here removes the old rows before it appears. Exceptions of other types are not caught
        // here and rely on the guard.
        m_modelo->Limpar();
        Mensagem(QStringLiteral("Não foi possível realizar a pesquisa!") + QStringLiteral("\r\n") +
                     erro.mensagem(),
                 Icone::Erro);
        return;
    }
    m_modelo->Carregar(rs, MaximoLinhas);
    // From here on the rows belong to the new filters, so the guard must no longer clear them.
    vazia.dismiss();
    const int linhas = m_modelo->rowCount();
    if (linhas == 0)
        return;
    grade->setCurrentIndex(m_modelo->index(linhas - 1, Coluna::ColNome));
    grade->selectRow(linhas - 1);
    // The last row stays selected, but the list is read from its first row.
    grade->scrollToTop();
    // 99 rows give no message, 100 do. The text spells out the number, so it has to change
    // together with MaximoLinhas.
    if (linhas >= MaximoLinhas)
        Mensagem(QStringLiteral("Pesquisa com muitos resultados!\r\n"
                                "Máximo de exibição simultânea são 100 registros!\r\n"
                                "Se necessário refine sua pesquisa!"),
                 Icone::Informacao);
}

// Measures the columns only when the fonts or the margin differ from those in m_medida, then
// applies the widths on each call. A column with a sample text gets the wider of sample and
// heading, plus the margin: sample 70, heading 48 and margin 14 give max(84, 62) = 84 pixels.
void frmCliConsultas::ajustarColunas()
{
    GradeRegistros* grade = ui->grdDados;
    const QFont valores = grade->font();
    QFont negrito = grade->horizontalHeader()->font();
    negrito.setBold(true);
    // Room for the cell's margins; the heading shows no sort mark (the order is always
    // ascending by the clicked column).
    const int margem =
        2 * grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 8;
    if (m_medida.larguras.isEmpty() || m_medida.margem != margem || m_medida.valores != valores ||
        m_medida.cabecalhos != negrito) {
        const QFontMetrics medidaValores(valores);
        const QFontMetrics medidaCabecalhos(negrito);
        QList<int> larguras;
        for (int c = 0; c < ModeloGradeClientes::Colunas; ++c) {
            const Largura& h = Larguras[c];
            int largura = Twips(h.largura);
            // True when the sample text has at least one character; otherwise the width converted
            // from twips above stands.
            if (*h.maiorValor)
                largura =
                    qMax(medidaValores.horizontalAdvance(QString::fromUtf8(h.maiorValor)) + margem,
                         medidaCabecalhos.horizontalAdvance(
                             m_modelo->headerData(c, Qt::Horizontal).toString()) +
                             margem);
            larguras << largura;
        }
        // The values are matched by position to the fields of MedidaColunas. Swapping the two
        // fonts would still compile, but the comparison above would then fail whenever they differ
        // and measure again each time.
        m_medida = {valores, negrito, margem, larguras};
    }
    QHeaderView* cab = grade->horizontalHeader();
    for (int c = 0; c < ModeloGradeClientes::Colunas; ++c) {
        // The name column stretches over the remaining space, so its entry in larguras is not
        // used.
        if (c == Coluna::ColNome) {
            cab->setSectionResizeMode(c, QHeaderView::Stretch);
            continue;
        }
        grade->setColumnWidth(c, m_medida.larguras[c]);
    }
}

// Enter is consumed even when no row is current. The column passed on has no effect, since
// grdDados_DblClick ignores it.
bool frmCliConsultas::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == ui->grdDados && evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            if (ui->grdDados->LinhaAtual() >= 0)
                ExecutarProtegido(
                    [this] { grdDados_DblClick(ui->grdDados->LinhaAtual(), Coluna::ColNome); });
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

// Rows hidden by OcultarLinha are still in the model, hence the check of each row against the
// grid.
QList<int> frmCliConsultas::IdsVisiveis() const
{
    QList<int> ids;
    for (int r = 0; r < m_modelo->rowCount(); ++r)
        if (!ui->grdDados->isRowHidden(r))
            ids << int(m_modelo->Id(r));
    return ids;
}

void frmCliConsultas::cmdExportar_Click()
{
    // Needs both a search already made and at least one visible row.
    if (!m_filtroPesquisa || IdsVisiveis().isEmpty()) {
        Mensagem(QStringLiteral("Nenhum cadastro na grade para exportar!") +
                     QStringLiteral("\r\n") + QStringLiteral("Faça uma pesquisa primeiro."),
                 Icone::Informacao);
        return;
    }
    QString arquivo = DialogoSalvar(
        QStringLiteral("Exportar Consulta"), UltimaPasta(QStringLiteral("Csv"), PastaDocumentos()),
        QStringLiteral("Clientes.csv"),
        QStringLiteral("Arquivos CSV (*.csv);;Planilhas Excel (*.xlsx)"));
    if (arquivo.isEmpty())
        return;
    // "Clientes" becomes "Clientes.csv", while a name that already has some extension is left
    // alone. This comes before the existence check and FormatoDoArquivo, so both work on the final
    // name.
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".csv");
    GuardarUltimaPasta(QStringLiteral("Csv"), arquivo);
    if (QFileInfo::exists(arquivo) &&
        !Perguntar(QStringLiteral("O arquivo já existe. Deseja substituí-lo?")))
        return;
    ProgressoTrocaJanela progresso(this, QStringLiteral("Exportando cadastros..."));
    ResultadoExportacao r;
    try {
        // Exports by filter, not by grid row, so the result is not tied to the rows on screen.
        // Filters edited since the search have no effect.
        r = ExportarClientes(*m_filtroPesquisa, arquivo, FormatoDoArquivo(arquivo),
                             progresso.funcao());
    } catch (const ErroNorvelta& erro) {
        // The progress window is closed before each message, on failure as on success, so that the
        // two are not open together.
        progresso.fechar();
        Mensagem(erro.mensagem(), Icone::Erro);
        return;
    }
    progresso.fechar();
    if (r.cancelada) {
        Mensagem(QStringLiteral("Exportação cancelada. Nenhum arquivo foi gravado."),
                 Icone::Informacao);
        return;
    }
    Mensagem(QStringLiteral("Exportação Realizada com Sucesso!") + QStringLiteral("\r\n") +
                 QStringLiteral("%1 cadastro(s) exportado(s).").arg(r.linhas),
             Icone::Informacao);
}

int frmCliConsultas::LinhaDoCliente(int intID) const
{
    return m_modelo->LinhaDoId(intID);
}

// The new values are not checked against the filters: a record that no longer matches them stays
// listed until the next search. A record not in the grid is ignored.
void frmCliConsultas::AtualizarLinha(int intID, const DadosCliente& dados)
{
    const int linha = LinhaDoCliente(intID);
    if (linha < 0)
        return;
    LinhaGradeCliente l;
    l.id = intID;
    l.tipo = ModeloGradeClientes::LetraTipo(dados.tipo);
    l.empresa = dados.empresa;
    l.codigo = dados.codigo;
    l.nome = dados.nome;
    l.telefones = dados.telefones;
    l.nascimento = dados.nascimento;
    // The row keeps its place: the heading no longer claims an order.
    m_modelo->Substituir(linha, l);
    ui->grdDados->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

// Hiding instead of removing leaves the row numbers of the other records unchanged. The next
// CarregarGrade makes the row visible again for new contents.
void frmCliConsultas::OcultarLinha(int intID)
{
    const int linha = LinhaDoCliente(intID);
    if (linha >= 0)
        ui->grdDados->setRowHidden(linha, true);
}

void frmCliConsultas::cmdPesquisar_Click()
{
    CarregarGrade(true);
}

void frmCliConsultas::RepetirPesquisa()
{
    if (m_filtroPesquisa)
        CarregarGrade(true);
}

// The grid keeps its rows, and an export after this still uses the filters of the last search.
void frmCliConsultas::cmdLimpar_Click()
{
    limparFiltros();
    DarFoco(ui->txtCodigo);
}

void frmCliConsultas::grdDados_DblClick(int linha, int)
{
    // The double click and Enter are connected whatever the user's rights, so the right is checked
    // here at the moment of use.
    if (!m_sessao.direitos.alterar)
        return;
    GradeRegistros* grade = ui->grdDados;
    // A row hidden after a deletion can still be the current one, and Enter would otherwise ask to
    // edit a record that is gone.
    if (linha < 0 || linha >= m_modelo->rowCount() ||
        grade->selectionModel()->selectedRows().isEmpty() || grade->isRowHidden(linha))
        return;
    emit edicaoPedida(int(m_modelo->Id(linha)));
}
