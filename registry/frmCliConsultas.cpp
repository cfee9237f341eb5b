#include "frmCliConsultas.h"
#include "ui_frmCliConsultas.h"

#include "Aparencia.h"
#include "GradeNorvelta.h"
#include "JanelaPrincipal.h"
#include "dados/modCliGlobais.h"
#include "dados/modTabelaClientes.h"
#include "frmClientes.h"
#include "modCliTela.h"
#include "modDados.h"
#include "modFuncoes.h"
#include "modMensagens.h"
#include "modSistema.h"

#include <QHeaderView>

namespace
{

enum Coluna { ColId, ColTipo, ColEmpresa, ColCodigo, ColNome, ColTelefones, ColNascimento };

struct Cabecalho {
    const char* texto;
    int largura; // twips; the last column takes what is left
    Qt::Alignment alinhamento;
};

const Cabecalho Cabecalhos[] = {
    {"", 0, Qt::AlignCenter},
    {"T", 200, Qt::AlignCenter},
    {"E", 200, Qt::AlignCenter},
    {"Código", 800, Qt::AlignCenter},
    {" Nome", 3500, Qt::AlignLeft | Qt::AlignVCenter},
    {"Telefones", 3000, Qt::AlignCenter},
    {"Nascimto.", 0, Qt::AlignCenter},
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

frmCliConsultas::frmCliConsultas(JanelaPrincipal* principal, QWidget* parent)
    : QWidget(parent), ui(new Ui::frmCliConsultas), m_principal(principal)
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
    ui->lblLegenda->setPalette(amarelo);

    for (QLineEdit* caixa : {ui->txtCodigo, ui->txtNome, ui->txtCidade})
        AplicarFiltroTecla(caixa, false);

    GradeNorvelta* grade = ui->grdDados;
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->horizontalHeader()->setMinimumSectionSize(1);
    // Rows as tall as the text, as the grids of the suite show them.
    grade->verticalHeader()->setDefaultSectionSize(grade->fontMetrics().height() + 6);
    if (DireitoAlterar)
        grade->setToolTip(QStringLiteral(" Dê um duplo clique para editar o Cliente/Fornecedor "));

    connect(ui->cmdPesquisar, &QPushButton::clicked, this, &frmCliConsultas::cmdPesquisar_Click);
    connect(ui->cmdLimpar, &QPushButton::clicked, this, &frmCliConsultas::cmdLimpar_Click);
    connect(grade, &QTableWidget::cellDoubleClicked, this, &frmCliConsultas::grdDados_DblClick);

    setWindowTitle(QStringLiteral("Consultas"));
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
        if (Cabecalhos[c].largura > 0)
            grade->setColumnWidth(c, Twips(Cabecalhos[c].largura));
    }
    grade->setColumnHidden(ColId, true);
    grade->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    auto restaurar = qScopeGuard([&] { grade->setSortingEnabled(ordenava); });
    if (!pesquisar)
        return;

    CompletarOrdemNomes();
    const SelecaoClientes selecao =
        MontarSelecaoClientes(Filtro(), ColunasGradeClientes, MaximoLinhas);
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
        QTableWidgetItem* item = GradeNorvelta::Item(textos[c]);
        item->setTextAlignment(Cabecalhos[c].alinhamento);
        grade->setItem(linha, c, item);
    }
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

void frmCliConsultas::cmdLimpar_Click()
{
    limparFiltros();
    DarFoco(ui->txtCodigo);
}

void frmCliConsultas::grdDados_DblClick(int linha, int)
{
    if (!DireitoAlterar)
        return;
    GradeNorvelta* grade = ui->grdDados;
    if (linha < 0 || grade->selectionModel()->selectedRows().isEmpty())
        return;
    const QTableWidgetItem* id = grade->item(linha, ColId);
    if (!id || grade->isRowHidden(linha))
        return;
    AbrirCadastroCliente(m_principal, 1, id->text().toInt());
}
