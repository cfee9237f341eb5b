/*
 * Keeps the list of users beside a detail form, and moves the form between three states: idle,
 * changing a listed user and adding a new one. A click on the grid reads the user from the
 * database into the form and remembers the row as read; saving then writes either an insert or a
 * guarded update that notices changes made by others meanwhile. The caption of cmdSalvar carries
 * the state between the slots. A successful save goes back to idle and reloads the grid, while a
 * refused or failed one leaves the form as it is for another try.
 */
#include "frmSegUsuario.h"
#include "ui_frmSegUsuario.h"

#include "Acessibilidade.h"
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

// These captions are also the form's state: cmdSalvar_Click updates when the button reads Alterar
// and inserts otherwise. Changing a caption elsewhere changes what a save does.
const QString Alterar = QStringLiteral("Alterar");
const QString Incluir = QStringLiteral("Incluir");
const QString Salvar = QStringLiteral("Salvar");
const QString CodigoAdministrador = QStringLiteral("001");

// Pads to at least three digits: 7 gives "007", 1234 stays "1234". Id 1 gives "001", the text that
// CodigoAdministrador is compared with.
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
    PrepararAcessibilidade(this,
                           {{QStringLiteral("grdUsuarios"), QStringLiteral("Usuários Cadastrados")},
                            {QStringLiteral("txtCodigo"), QStringLiteral("Código")}});
    DarMnemonicos(this);
    // The login's rule: every password stored here can be typed there.
    AplicarFiltroSenha(ui->txtSenha);

    connect(ui->grdUsuarios, &QTableWidget::cellClicked, this,
            protegido(this, &frmSegUsuario::grdUsuarios_Click));
    connect(ui->cmdNovo, &QPushButton::clicked, this,
            protegido(this, &frmSegUsuario::cmdNovo_Click));
    connect(ui->cmdCancelar, &QPushButton::clicked, this, &frmSegUsuario::cmdCancelar_Click);
    connect(ui->cmdSalvar, &QPushButton::clicked, this,
            protegido(this, &frmSegUsuario::cmdSalvar_Click));
    // toggled also fires when code changes the mark, so the setChecked(false) calls in the other
    // slots enable the password box again.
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

// Defined here because the header only declares Ui::frmSegUsuario, and unique_ptr needs the
// complete type to delete it.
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
    // Enter or Space opens the current user as a click does.
    AcionarCelulaPorTeclado(g, [this](int linha, int coluna) {
        ExecutarProtegido([=, this] { grdUsuarios_Click(linha, coluna); });
    });
    // After a sort the current cell goes back to the code column of the current row.
    connect(g->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [g](int coluna) {
        // CarregarUsuarios clears the indicator by passing section -1; that is no sort and must
        // not move the current cell.
        if (coluna >= 0 && g->currentRow() >= 0)
            g->setCurrentCell(g->currentRow(), 0);
    });
}

void frmSegUsuario::CarregarUsuarios()
{
    GradeNorvelta* g = ui->grdUsuarios;
    // With sorting on, filling a cell of the sorted column can move its row, and the next setItem
    // for the same row number would land on another user. The earlier setting comes back at the
    // end.
    const bool ordenava = g->isSortingEnabled();
    g->setSortingEnabled(false); // rows keep the order of the query while they are added
    // clear() drops the headings along with the cells, so all three are defined again below.
    g->clear();
    g->setRowCount(0);
    g->setColumnCount(3);
    DefinirCabecalho(g, 0, QStringLiteral("Cód."), Twips(500), Qt::AlignCenter);
    DefinirCabecalho(g, 1, QStringLiteral(" Nome"), Twips(4000), Qt::AlignLeft | Qt::AlignVCenter);
    // The first two columns take 4500 of the grid's 5415 twips and 300 stay free, which leaves 615
    // for this one.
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
        // A null blnAtivo converts to 0 and so shows as "N".
        const bool ativo = rs.Campo(QStringLiteral("blnAtivo")).toLongLong() != 0;
        QTableWidgetItem* celulaAtivo =
            GradeNorvelta::Item(ativo ? QStringLiteral("S") : QStringLiteral("N"));
        celulaAtivo->setTextAlignment(Qt::AlignCenter);
        g->setItem(linha, 2, celulaAtivo);
    }
    // A rebuilt grid shows the query's order, not that of an earlier heading click.
    g->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the indicator's column, so the indicator has to be cleared
    // before this line.
    g->setSortingEnabled(ordenava);
    // An emptied grid has current row -1, so qMax picks the first row. Setting the current cell is
    // not a click: the detail form stays as it was.
    if (g->rowCount() > 0)
        g->setCurrentCell(qMax(0, g->currentRow()), 0);
}

// Takes the user from the code in column 0, never from the row number, because a heading click
// reorders the rows. The record is read again, so the form shows the stored values even when the
// grid is out of date.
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
    // Enabled each time, since an earlier click on the administrator may have left both disabled.
    ui->txtNome->setEnabled(true);
    ui->chkAtivo->setEnabled(true);
    ui->cmdSalvar->setText(Alterar);

    ui->txtCodigo->setText(codigo);
    ui->txtNome->setText(rs.Campo(QStringLiteral("strNome")).toString());
    ui->chkSemSenha->setChecked(false);
    // The stored password is not shown. Leaving the box empty means "keep it" when alterar runs.
    ui->txtSenha->clear();
    ui->chkAtivo->setChecked(rs.Campo(QStringLiteral("blnAtivo")).toLongLong() != 0);
    // Stays empty when the user has gone since the grid was filled. alterar then filters by intID
    // alone, finds no row and reports the user as not found.
    m_lido = rs.Eof() ? QVariantList()
                      : QVariantList{rs.Campo(QStringLiteral("strNome")),
                                     rs.Campo(QStringLiteral("blnAtivo")),
                                     rs.Campo(QStringLiteral("strSenha"))};

    // For the administrator only the password can be changed; name and active mark stay locked.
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
    // Locks the list while a new user is typed: a click there would replace the entry and turn the
    // save into an update.
    ui->fraUsuarios->setEnabled(false);
    DarFoco(ui->txtNome);
}

// Returns the form to idle. Besides the button, cmdSalvar_Click uses it after a successful write.
void frmSegUsuario::cmdCancelar_Click()
{
    // The focus stays in this window: left on a disabled field it would wander to the
    // next child window and bring it to the front.
    ui->fraUsuarios->setEnabled(true);
    // The list must already be enabled here, because after cmdNovo_Click it is disabled and could
    // not take the focus.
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

// Updates the row only if it still holds the values in m_lido, and asks the user what to do when
// it does not. Returns true once the row is written; false means nothing was written and the form
// must stay open.
bool frmSegUsuario::alterar(const QString& id, const QString& nome, bool ativo, bool semSenha,
                            const QString& senha)
{
    // Each pass rebuilds the whole statement, because a conflict replaces m_lido and with it the
    // old password that decides whether strSenha is written.
    for (;;) {
        const QVariant antiga = m_lido.value(2);
        QVariant armazenada;
        bool gravarSenha = true;
        // On a server the password is the role's: the row never holds it.
        if (semSenha)
            armazenada = SemSenhaParaGravar();
        else if (!senha.isEmpty())
            armazenada = SenhaParaGravar(senha);
        // An empty box keeps the password; a clear value of an old database is hashed now
        // so that no password stays in clear.
        else if (antiga.isNull() || SenhaEmHash(antiga))
            gravarSenha = false;
        else
            armazenada = SenhaArmazenada(antiga.toString());

        QString sql = QStringLiteral("Update Usuarios set strNome = ?, blnAtivo = ?");
        QVariantList parametros{nome, ativo};
        if (gravarSenha) {
            sql += QStringLiteral(", strSenha = ?");
            parametros << armazenada;
        }
        sql += QStringLiteral(" where intID = ") + id;
        static const char* const Colunas[] = {"strNome", "blnAtivo", "strSenha"};
        // In SQL "= ?" never matches a null, hence "is null". If the row read had a name, a mark
        // and a null password, the filter is "intID = 7 and strNome = ? and blnAtivo = ? and
        // strSenha is null". Parameters follow the question marks: new values first, then the old
        // ones.
        for (int i = 0; i < 3 && m_lido.size() == 3; ++i) {
            if (m_lido.at(i).isNull()) {
                sql += QStringLiteral(" and %1 is null").arg(QLatin1String(Colunas[i]));
            } else {
                sql += QStringLiteral(" and %1 = ?").arg(QLatin1String(Colunas[i]));
                parametros << m_lido.at(i);
            }
        }
        if (ExecutarComando(sql, BancoSistema, parametros) > 0)
            return true;

        // No row matched, so the user was either deleted or changed; reading it again tells which.
        const RecordSet atual = AbrirRegistros(
            QStringLiteral("Select strNome, blnAtivo, strSenha from Usuarios where intID = ") + id,
            BancoSistema);
        if (atual.Eof()) {
            Mensagem(QStringLiteral("Usuário não localizado! Ele pode ter sido excluído por outro "
                                    "usuário.\r\nNada foi gravado."),
                     Icone::Erro);
            return false;
        }
        const QVariantList agora{atual.Campo(0), atual.Campo(1), atual.Campo(2)};
        static const char* const Nomes[] = {"Nome", "Ativo", "Senha"};
        QStringList campos;
        for (int i = 0; i < 3; ++i)
            if (agora.at(i) != m_lido.value(i))
                campos << QLatin1String(Nomes[i]);
        const int escolha = Escolher(
            QStringLiteral("Este usuário foi alterado por outro usuário depois que você o "
                           "abriu.\r\nCampos alterados por ele: ") +
                campos.join(QStringLiteral(", ")) +
                QStringLiteral(".\r\n\r\nDeseja gravar os seus dados sobre os dele, usar os "
                               "dados gravados por ele ou continuar editando?"),
            {QStringLiteral("Manter os meus"), QStringLiteral("Usar os do outro"),
             QStringLiteral("Continuar editando")});
        // Set before the choice is acted on: a retry, or a later save, is then checked against the
        // row the user has just been told about. Another change in between asks again.
        m_lido = agora;
        if (escolha == 0)
            continue;
        if (escolha == 1) {
            ui->txtNome->setText(agora.at(0).toString());
            ui->chkAtivo->setChecked(agora.at(1).toLongLong() != 0);
            ui->chkSemSenha->setChecked(false);
            ui->txtSenha->clear();
        }
        // Reached by both remaining choices; with "Continuar editando" the typed values stay
        // untouched.
        return false;
    }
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
            // The insert names no intID, as the form has no code for a new user.
            ExecutarComando(
                QStringLiteral(
                    "Insert into Usuarios (strNome, strSenha, blnAtivo) values (?, ?, ?)"),
                BancoSistema,
                {nome, semSenha ? SemSenhaParaGravar() : SenhaParaGravar(senha), ativo});
        } else if (!alterar(QString::number(ui->txtCodigo->text().toInt()), nome, ativo, semSenha,
                            senha)) {
            // alterar has already told the user why, so the form just stays open.
            return;
        }
    } catch (const ErroBanco& erro) {
        Mensagem(erro.mensagem(), Icone::Erro);
        return;
    }
    cmdCancelar_Click();
    // Runs after the reset and outside the try: the write is already done, and an error in
    // reloading must not be shown as a failed save.
    CarregarUsuarios();
}
