#include "frmCliConsultas.h"
#include "ui_frmCliConsultas.h"

#include "Acessibilidade.h"
#include "Aparencia.h"
#include "GradeNorvelta.h"
#include "JanelaPrincipal.h"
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

enum Coluna { ColId, ColTipo, ColEmpresa, ColCodigo, ColNome, ColTelefones, ColNascimento };

struct Cabecalho {
    const char* texto;
    // The widest value the column holds, measured in the grid's font; empty: the
    // width in twips below (the name column takes what is left).
    const char* maiorValor;
    int largura;
    Qt::Alignment alinhamento;
};

const Cabecalho Cabecalhos[] = {
    {"", "", 0, Qt::AlignCenter},
    {"T", "A", 0, Qt::AlignCenter},
    {"E", "J", 0, Qt::AlignCenter},
    {"Código", "0000000000", 0, Qt::AlignCenter},
    {" Nome", "", 0, Qt::AlignLeft | Qt::AlignVCenter},
    {"Telefones", "", 3000, Qt::AlignCenter},
    {"Nascimto.", "00/00/0000", 0, Qt::AlignCenter},
};

// A birth date sorts by day, month and year; rows without one come first.
class ItemData : public QTableWidgetItem
{
public:
    explicit ItemData(const QDate& data)
        : QTableWidgetItem(data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy"))
                                          : QString()),
          m_data(data)
    {
    }
    QTableWidgetItem* clone() const override { return new ItemData(*this); }
    bool operator<(const QTableWidgetItem& outro) const override
    {
        const auto* o = dynamic_cast<const ItemData*>(&outro);
        if (!o)
            return QTableWidgetItem::operator<(outro);
        if (m_data.isValid() != o->m_data.isValid())
            return !m_data.isValid();
        return m_data < o->m_data;
    }

private:
    QDate m_data;
};

QString letraTipo(const QString& tipo)
{
    if (tipo == u"1")
        return QStringLiteral("C");
    if (tipo == u"2")
        return QStringLiteral("F");
    return QStringLiteral("A");
}

QString textoCampo(const RecordSet& rs, const char* coluna)
{
    const QVariant v = rs.Campo(QLatin1String(coluna));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

frmCliConsultas::frmCliConsultas(const Sessao& sessao, QWidget* parent)
    : QWidget(parent), ui(new Ui::frmCliConsultas), m_sessao(sessao)
{
    ui->setupUi(this);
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

    GradeNorvelta* grade = ui->grdDados;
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
    connect(grade, &QTableWidget::cellDoubleClicked, this,
            protegido(this, &frmCliConsultas::grdDados_DblClick));
    connect(ui->cmdExportar, &QPushButton::clicked, this,
            protegido(this, &frmCliConsultas::cmdExportar_Click));
    // Enter on a row opens it as a double click does.
    grade->installEventFilter(this);

    setWindowTitle(QStringLiteral("Consultas"));
    PrepararAcessibilidade(this,
                           {{QStringLiteral("grdDados"), QStringLiteral("Resultado da Consulta")}});
    limparFiltros();
    CarregarGrade(false);
}

frmCliConsultas::~frmCliConsultas() = default;

GradeNorvelta* frmCliConsultas::Grade() const
{
    return ui->grdDados;
}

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

void frmCliConsultas::CarregarGrade(bool pesquisar)
{
    GradeNorvelta* grade = ui->grdDados;
    // Rows are added in the selection's order; a heading click sorts them afterwards.
    const bool ordenava = grade->isSortingEnabled();
    grade->setSortingEnabled(false);
    grade->clear();
    grade->setRowCount(0);
    grade->setColumnCount(7);
    for (int c = 0; c < 7; ++c) {
        auto* cab = new QTableWidgetItem(QString::fromUtf8(Cabecalhos[c].texto));
        QFont f = cab->font();
        f.setBold(true);
        cab->setFont(f);
        cab->setTextAlignment(Cabecalhos[c].alinhamento);
        grade->setHorizontalHeaderItem(c, cab);
    }
    ajustarColunas();
    grade->setColumnHidden(ColId, true);
    grade->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    auto restaurar = qScopeGuard([&] { grade->setSortingEnabled(ordenava); });
    if (!pesquisar)
        return;

    CompletarOrdemNomes();
    m_filtroPesquisa = Filtro();
    const SelecaoClientes selecao =
        MontarSelecaoClientes(*m_filtroPesquisa, ColunasGradeClientes, MaximoLinhas);
    RecordSet rs;
    try {
        rs = AbrirRegistros(selecao.sql, BancoClientes, selecao.parametros);
    } catch (const ErroBanco& erro) {
        Mensagem(QStringLiteral("Não foi possível realizar a pesquisa!") + QStringLiteral("\r\n") +
                     erro.mensagem(),
                 Icone::Erro);
        return;
    }

    grade->setRowCount(qMin(rs.RecordCount(), MaximoLinhas));
    int linha = 0;
    for (; !rs.Eof() && linha < MaximoLinhas; rs.MoveNext(), ++linha) {
        grade->setItem(
            linha, ColId,
            GradeNorvelta::Item(QString::number(rs.Campo(QStringLiteral("intID")).toLongLong())));
        const QVariant emp = rs.Campo(QStringLiteral("blnEmpresa"));
        preencherLinha(linha, textoCampo(rs, "strTipo"), !emp.isNull() && emp.toLongLong() != 0,
                       textoCampo(rs, "strCodigo"), textoCampo(rs, "strNome"),
                       textoCampo(rs, "strTelefones"),
                       QDate::fromString(textoCampo(rs, "datNascimento").left(10), Qt::ISODate));
    }
    if (linha == 0)
        return;
    grade->setCurrentCell(linha - 1, ColNome);
    grade->selectRow(linha - 1);
    // The last row stays selected, but the list is read from its first row.
    grade->scrollToTop();
    if (linha >= MaximoLinhas)
        Mensagem(QStringLiteral("Pesquisa com muitos resultados!\r\n"
                                "Máximo de exibição simultânea são 100 registros!\r\n"
                                "Se necessário refine sua pesquisa!"),
                 Icone::Informacao);
}

void frmCliConsultas::preencherLinha(int linha, const QString& tipo, bool empresa,
                                     const QString& codigo, const QString& nome,
                                     const QString& telefones, const QDate& nascimento)
{
    GradeNorvelta* grade = ui->grdDados;
    const QString textos[] = {
        QString(),
        letraTipo(tipo),
        empresa ? QStringLiteral("J") : QStringLiteral("F"),
        codigo,
        nome,
        telefones,
        nascimento.isValid() ? nascimento.toString(QStringLiteral("dd/MM/yyyy")) : QString()};
    for (int c = ColTipo; c <= ColNascimento; ++c) {
        QTableWidgetItem* item =
            c == ColNascimento ? new ItemData(nascimento) : GradeNorvelta::Item(textos[c]);
        item->setTextAlignment(Cabecalhos[c].alinhamento);
        grade->setItem(linha, c, item);
    }
}

void frmCliConsultas::ajustarColunas()
{
    GradeNorvelta* grade = ui->grdDados;
    const QFontMetrics valores(grade->font());
    QFont negrito = grade->horizontalHeader()->font();
    negrito.setBold(true);
    const QFontMetrics cabecalhos(negrito);
    // Room for the cell's margins; the heading shows no sort mark (the order is always
    // ascending by the clicked column).
    const int margem =
        2 * grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 8;
    QHeaderView* cab = grade->horizontalHeader();
    for (int c = ColTipo; c <= ColNascimento; ++c) {
        const Cabecalho& h = Cabecalhos[c];
        if (c == ColNome) {
            cab->setSectionResizeMode(c, QHeaderView::Stretch);
            continue;
        }
        int largura = Twips(h.largura);
        if (*h.maiorValor)
            largura = qMax(valores.horizontalAdvance(QString::fromUtf8(h.maiorValor)) + margem,
                           cabecalhos.horizontalAdvance(QString::fromUtf8(h.texto)) + margem);
        grade->setColumnWidth(c, largura);
    }
}

bool frmCliConsultas::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == ui->grdDados && evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            if (ui->grdDados->currentRow() >= 0)
                ExecutarProtegido(
                    [this] { grdDados_DblClick(ui->grdDados->currentRow(), ColNome); });
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

QList<int> frmCliConsultas::IdsVisiveis() const
{
    QList<int> ids;
    for (int r = 0; r < ui->grdDados->rowCount(); ++r)
        if (const QTableWidgetItem* item = ui->grdDados->item(r, ColId);
            item && !ui->grdDados->isRowHidden(r))
            ids << item->text().toInt();
    return ids;
}

void frmCliConsultas::cmdExportar_Click()
{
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
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".csv");
    GuardarUltimaPasta(QStringLiteral("Csv"), arquivo);
    if (QFileInfo::exists(arquivo) &&
        !Perguntar(QStringLiteral("O arquivo já existe. Deseja substituí-lo?")))
        return;
    ProgressoTrocaJanela progresso(this, QStringLiteral("Exportando cadastros..."));
    ResultadoExportacao r;
    try {
        r = ExportarClientes(*m_filtroPesquisa, arquivo, FormatoDoArquivo(arquivo),
                             progresso.funcao());
    } catch (const ErroNorvelta& erro) {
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
    const QString id = QString::number(intID);
    for (int r = 0; r < ui->grdDados->rowCount(); ++r)
        if (const QTableWidgetItem* item = ui->grdDados->item(r, ColId); item && item->text() == id)
            return r;
    return -1;
}

void frmCliConsultas::AtualizarLinha(int intID, const DadosCliente& dados)
{
    const int linha = LinhaDoCliente(intID);
    if (linha < 0)
        return;
    GradeNorvelta* grade = ui->grdDados;
    // The row keeps its place: no new sort now, nor when sorting is switched back on.
    const bool ordenava = grade->isSortingEnabled();
    grade->setSortingEnabled(false);
    preencherLinha(linha, dados.tipo, dados.empresa, dados.codigo, dados.nome, dados.telefones,
                   dados.nascimento);
    grade->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grade->setSortingEnabled(ordenava);
}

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

void frmCliConsultas::cmdLimpar_Click()
{
    limparFiltros();
    DarFoco(ui->txtCodigo);
}

void frmCliConsultas::grdDados_DblClick(int linha, int)
{
    if (!m_sessao.direitos.alterar)
        return;
    GradeNorvelta* grade = ui->grdDados;
    if (linha < 0 || grade->selectionModel()->selectedRows().isEmpty())
        return;
    const QTableWidgetItem* id = grade->item(linha, ColId);
    if (!id || grade->isRowHidden(linha))
        return;
    emit edicaoPedida(id->text().toInt());
}
