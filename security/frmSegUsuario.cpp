#include "frmSegUsuario.h"
#include "ui_frmSegUsuario.h"

#include "GradeNorvelta.h"
#include "JanelaPrincipal.h"
#include "modAplicacao.h"
#include "modDados.h"
#include "modFuncoes.h"
#include "modMensagens.h"
#include "modSeguranca.h"
#include "modSistema.h"
#include "servidor/modPapeis.h"

#include <QHeaderView>

namespace
{

const QString Alterar = QStringLiteral("Alterar");
const QString Incluir = QStringLiteral("Incluir");
const QString Salvar = QStringLiteral("Salvar");
const QString CodigoAdministrador = QStringLiteral("001");

QString codigoTexto(const QVariant& id)
{
    return QStringLiteral("%1").arg(id.toLongLong(), 3, 10, QChar(u'0'));
}

} // namespace

frmSegUsuario::frmSegUsuario(QWidget* parent) : QWidget(parent), ui(new Ui::frmSegUsuario)
{
    ui->setupUi(this);
    AplicarFonteJanela(this);
    AplicarFundoJanela(this);
    prepararGrade();
    // The login's rule: every password stored here can be typed there.
    AplicarFiltroSenha(ui->txtSenha);

    connect(ui->grdUsuarios, &QTableWidget::cellClicked, this,
            protegido(this, &frmSegUsuario::grdUsuarios_Click));
    connect(ui->cmdNovo, &QPushButton::clicked, this,
            protegido(this, &frmSegUsuario::cmdNovo_Click));
    connect(ui->cmdCancelar, &QPushButton::clicked, this, &frmSegUsuario::cmdCancelar_Click);
    connect(ui->cmdSalvar, &QPushButton::clicked, this,
            protegido(this, &frmSegUsuario::cmdSalvar_Click));
    connect(ui->chkSemSenha, &QCheckBox::toggled, this, [this](bool semSenha) {
        // A password typed and "Sem senha" at once would be ambiguous.
        if (semSenha)
            ui->txtSenha->clear();
        ui->txtSenha->setEnabled(!semSenha);
    });

    ui->fraUsuarios->setEnabled(true);
    ui->fraDetalhe->setEnabled(false);
    CarregarUsuarios();
}

frmSegUsuario::~frmSegUsuario() = default;

void frmSegUsuario::prepararGrade()
{
    GradeNorvelta* g = ui->grdUsuarios;
    g->setFixedWidth(Twips(5415));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(Twips(285));
    // After a sort the current cell goes back to the code column of the current row.
    connect(g->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [g](int coluna) {
        if (coluna >= 0 && g->currentRow() >= 0)
            g->setCurrentCell(g->currentRow(), 0);
    });
}

void frmSegUsuario::CarregarUsuarios()
{
    GradeNorvelta* g = ui->grdUsuarios;
    const bool ordenava = g->isSortingEnabled();
    g->setSortingEnabled(false); // rows keep the order of the query while they are added
    g->clear();
    g->setRowCount(0);
    g->setColumnCount(3);
    DefinirCabecalho(g, 0, QStringLiteral("Cód."), Twips(500), Qt::AlignCenter);
    DefinirCabecalho(g, 1, QStringLiteral(" Nome"), Twips(4000), Qt::AlignLeft | Qt::AlignVCenter);
    DefinirCabecalho(g, 2, QStringLiteral("Ativo"), Twips(5415 - 4500 - 300), Qt::AlignCenter);

    RecordSet rs = AbrirRegistros(
        QStringLiteral("Select * from Usuarios order By strNome collate PTBR"), BancoSistema);
    for (; !rs.Eof(); rs.MoveNext()) {
        const int linha = g->rowCount();
        g->insertRow(linha);
        QTableWidgetItem* codigo =
            GradeNorvelta::Item(codigoTexto(rs.Campo(QStringLiteral("intID"))));
        codigo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setItem(linha, 0, codigo);
        QTableWidgetItem* nome =
            GradeNorvelta::Item(rs.Campo(QStringLiteral("strNome")).toString());
        nome->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        g->setItem(linha, 1, nome);
        const bool ativo = rs.Campo(QStringLiteral("blnAtivo")).toLongLong() != 0;
        QTableWidgetItem* celulaAtivo =
            GradeNorvelta::Item(ativo ? QStringLiteral("S") : QStringLiteral("N"));
        celulaAtivo->setTextAlignment(Qt::AlignCenter);
        g->setItem(linha, 2, celulaAtivo);
    }
    // A rebuilt grid shows the query's order, not that of an earlier heading click.
    g->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    g->setSortingEnabled(ordenava);
    if (g->rowCount() > 0)
        g->setCurrentCell(qMax(0, g->currentRow()), 0);
}

void frmSegUsuario::grdUsuarios_Click(int linha, int /*coluna*/)
{
    QTableWidgetItem* celula = ui->grdUsuarios->item(linha, 0);
    if (!celula)
        return;
    const QString codigo = celula->text();
    const RecordSet rs = AbrirRegistros(QStringLiteral("Select * from Usuarios where intID = ") +
                                            QString::number(codigo.toInt()),
                                        BancoSistema);

    ui->fraDetalhe->setEnabled(true);
    ui->txtNome->setEnabled(true);
    ui->chkAtivo->setEnabled(true);
    ui->cmdSalvar->setText(Alterar);

    ui->txtCodigo->setText(codigo);
    ui->txtNome->setText(rs.Campo(QStringLiteral("strNome")).toString());
    ui->chkSemSenha->setChecked(false);
    ui->txtSenha->clear();
    ui->chkAtivo->setChecked(rs.Campo(QStringLiteral("blnAtivo")).toLongLong() != 0);

    if (codigo == CodigoAdministrador) {
        ui->txtNome->setEnabled(false);
        ui->chkAtivo->setEnabled(false);
    }
    DarFoco(ui->txtSenha);
    DarFoco(ui->txtNome);
}

void frmSegUsuario::cmdNovo_Click()
{
    ui->fraDetalhe->setEnabled(true);
    ui->txtNome->setEnabled(true);
    ui->chkAtivo->setEnabled(true);

    ui->txtCodigo->clear();
    ui->txtNome->clear();
    ui->chkSemSenha->setChecked(false);
    ui->txtSenha->clear();
    ui->chkAtivo->setChecked(true);

    ui->cmdSalvar->setText(Incluir);
    ui->fraUsuarios->setEnabled(false);
    DarFoco(ui->txtNome);
}

void frmSegUsuario::cmdCancelar_Click()
{
    // The focus stays in this window: left on a disabled field it would wander to the
    // next child window and bring it to the front.
    ui->fraUsuarios->setEnabled(true);
    if (ui->fraDetalhe->isAncestorOf(window()->focusWidget()))
        DarFoco(ui->grdUsuarios);
    ui->fraDetalhe->setEnabled(false);
    ui->txtCodigo->clear();
    ui->txtNome->clear();
    ui->chkSemSenha->setChecked(false);
    ui->txtSenha->clear();
    ui->chkAtivo->setChecked(true);
    ui->cmdSalvar->setText(Salvar);
    ui->fraUsuarios->setEnabled(true);
}

void frmSegUsuario::cmdSalvar_Click()
{
    const QString nome = ui->txtNome->text().trimmed();
    if (nome.isEmpty()) {
        Mensagem(QStringLiteral("Por favor, informe o nome do Usuário!"), Icone::Aviso);
        DarFoco(ui->txtNome);
        return;
    }
    const QString senha = ui->txtSenha->text().trimmed();
    const bool semSenha = ui->chkSemSenha->isChecked();
    const bool ativo = ui->chkAtivo->isChecked();

    // A failed write keeps everything typed for another try.
    try {
        if (ui->cmdSalvar->text() != Alterar) {
            ExecutarComando(
                QStringLiteral(
                    "Insert into Usuarios (strNome, strSenha, blnAtivo) values (?, ?, ?)"),
                BancoSistema,
                {nome, semSenha ? SemSenhaParaGravar() : SenhaParaGravar(senha), ativo});
        } else {
            const QString id = QString::number(ui->txtCodigo->text().toInt());
            QVariant armazenada;
            bool gravarSenha = true;
            // On a server the password is the role's: the row never holds it.
            if (semSenha) {
                armazenada = SemSenhaParaGravar();
            } else if (!senha.isEmpty()) {
                armazenada = SenhaParaGravar(senha);
            } else {
                // An empty box keeps the password; a clear value of an old database is
                // hashed now so that no password stays in clear.
                const RecordSet atual = AbrirRegistros(
                    QStringLiteral("Select strSenha from Usuarios where intID = ") + id,
                    BancoSistema);
                const QVariant antiga =
                    atual.Eof() ? QVariant() : atual.Campo(QStringLiteral("strSenha"));
                if (antiga.isNull() || SenhaEmHash(antiga))
                    gravarSenha = false;
                else
                    armazenada = SenhaArmazenada(antiga.toString());
            }
            if (gravarSenha)
                ExecutarComando(QStringLiteral("Update Usuarios set strNome = ?, blnAtivo = ?, "
                                               "strSenha = ? where intID = ") +
                                    id,
                                BancoSistema, {nome, ativo, armazenada});
            else
                ExecutarComando(
                    QStringLiteral("Update Usuarios set strNome = ?, blnAtivo = ? where intID = ") +
                        id,
                    BancoSistema, {nome, ativo});
        }
    } catch (const ErroBanco& erro) {
        Mensagem(erro.mensagem(), Icone::Erro);
        return;
    }
    cmdCancelar_Click();
    CarregarUsuarios();
}
