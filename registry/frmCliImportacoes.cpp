/*
 * Lists the registered imports and undoes the one the user selects, deleting the records it wrote.
 * CarregarLista fills the table and stores in hidden item data what the other code needs: the
 * identifier in the number column, and in the situation column whether the import can still be
 * undone. Moving to another row reads that flag to enable the button, and cmdDesfazer_Click reads
 * the identifier. After a successful undo the list is read again and cadastrosImportados is
 * emitted, so that listeners can refresh.
 */
#include "frmCliImportacoes.h"

#include "Acessibilidade.h"
#include "Sessao.h"
#include "modAplicacao.h"
#include "modCliTela.h"
#include "modErros.h"
#include "modMensagens.h"
#include "modSistema.h"
#include "troca/modRegistroImportacoes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// The order must match the heading labels set in the constructor, and the number of values the six
// columns created there.
enum Coluna { ColNumero, ColQuando, ColUsuario, ColOrigem, ColLinhas, ColSituacao };
}

frmCliImportacoes::frmCliImportacoes(const Sessao& sessao, QWidget* parent)
    : QWidget(parent), m_sessao(sessao)
{
    setObjectName(QStringLiteral("frmCliImportacoes"));
    // Closing destroys the window, so a plain pointer kept elsewhere is no longer valid after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Desfazer Importação"));

    auto* principal = new QVBoxLayout(this);
    auto* rotulo = new QLabel(QStringLiteral("&Importações registradas:"), this);
    rotulo->setObjectName(QStringLiteral("lblImportacoes"));
    principal->addWidget(rotulo);
    m_grdImportacoes = new QTableWidget(0, 6, this);
    m_grdImportacoes->setObjectName(QStringLiteral("grdImportacoes"));
    m_grdImportacoes->setHorizontalHeaderLabels(
        {QStringLiteral("Nº"), QStringLiteral("Data"), QStringLiteral("Usuário"),
         QStringLiteral("Arquivo"), QStringLiteral("Linhas"), QStringLiteral("Situação")});
    m_grdImportacoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdImportacoes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdImportacoes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdImportacoes->setTabKeyNavigation(false);
    m_grdImportacoes->verticalHeader()->hide();
    m_grdImportacoes->horizontalHeader()->setSectionResizeMode(ColOrigem, QHeaderView::Stretch);
    m_grdImportacoes->setMinimumSize(480, 160);
    principal->addWidget(m_grdImportacoes, 1);

    auto* botoes = new QHBoxLayout;
    m_cmdDesfazer = new QPushButton(QStringLiteral("&Desfazer"), this);
    m_cmdDesfazer->setObjectName(QStringLiteral("cmdDesfazer"));
    m_cmdDesfazer->setToolTip(
        QStringLiteral(" Exclui todos os cadastros da importação escolhida, se nenhum foi "
                       "alterado desde então "));
    auto* cmdFechar = new QPushButton(QStringLiteral("Fec&har"), this);
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    botoes->addWidget(m_cmdDesfazer);
    botoes->addStretch();
    botoes->addWidget(cmdFechar);
    principal->addLayout(botoes);

    AplicarFundoCadastro(this);
    AplicarFonteCadastro(this);
    connect(m_cmdDesfazer, &QPushButton::clicked, this,
            protegido(this, &frmCliImportacoes::cmdDesfazer_Click));
    connect(cmdFechar, &QPushButton::clicked, this, protegido([this] {
                // Inside a parent, the parent is what gets closed; closing only this widget would
                // leave its frame standing empty.
                if (QWidget* moldura = parentWidget())
                    moldura->close();
                else
                    close();
            }));
    // Connected before CarregarLista is called below, because selecting the first row there is
    // what sets the button's initial state. With no current row, linha is -1, item returns null
    // and the button is disabled. Undoing asks for the right to create records (novo), not the one
    // to change them.
    connect(m_grdImportacoes, &QTableWidget::currentCellChanged, this, [this](int linha) {
        const QTableWidgetItem* s = m_grdImportacoes->item(linha, ColSituacao);
        m_cmdDesfazer->setEnabled(m_sessao.direitos.novo && s && s->data(Qt::UserRole).toBool());
    });
    rotulo->setBuddy(m_grdImportacoes);
    PrepararAcessibilidade(
        this, {{QStringLiteral("grdImportacoes"), QStringLiteral("Importações registradas")}});
    CarregarLista();
}

// The imports are read before the table is emptied, so an exception from the reading leaves the
// previous list in place.
void frmCliImportacoes::CarregarLista()
{
    const QList<ImportacaoRegistrada> lista = ListarImportacoes();
    m_grdImportacoes->setRowCount(0);
    for (const ImportacaoRegistrada& i : lista) {
        const int linha = m_grdImportacoes->rowCount();
        m_grdImportacoes->insertRow(linha);
        auto* numero = new QTableWidgetItem(QString::number(i.id));
        // The number is kept as data beside its text, so that the undo does not have to parse what
        // is displayed.
        numero->setData(Qt::UserRole, i.id);
        m_grdImportacoes->setItem(linha, ColNumero, numero);
        m_grdImportacoes->setItem(
            linha, ColQuando,
            new QTableWidgetItem(i.quando.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        // When the user's name is empty the identifier is shown instead: user 7 without a name
        // appears as "7".
        m_grdImportacoes->setItem(
            linha, ColUsuario,
            new QTableWidgetItem(i.usuario.isEmpty() ? QString::number(i.idUsuario) : i.usuario));
        m_grdImportacoes->setItem(linha, ColOrigem, new QTableWidgetItem(i.origem));
        auto* linhas = new QTableWidgetItem(QString::number(i.linhas));
        linhas->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grdImportacoes->setItem(linha, ColLinhas, linhas);
        auto* situacao = new QTableWidgetItem(
            i.desfeita.isValid() ? QStringLiteral("Desfeita em ") +
                                       i.desfeita.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                 : QStringLiteral("Importada"));
        // True while the import has no undo date. The row change handler reads this flag, not the
        // visible text, so the wording can change freely.
        situacao->setData(Qt::UserRole, !i.desfeita.isValid());
        m_grdImportacoes->setItem(linha, ColSituacao, situacao);
    }
    // ColOrigem is left out because it stretches over the space the others leave.
    for (int c : {ColNumero, ColQuando, ColUsuario, ColLinhas, ColSituacao})
        m_grdImportacoes->resizeColumnToContents(c);
    // Done after the loop, when the items of row 0 exist: the handler reads its situation to
    // decide on the button. An empty table has no row to select, so the button is disabled
    // directly.
    if (m_grdImportacoes->rowCount() > 0)
        m_grdImportacoes->setCurrentCell(0, ColNumero);
    else
        m_cmdDesfazer->setEnabled(false);
}

void frmCliImportacoes::cmdDesfazer_Click()
{
    const int linha = m_grdImportacoes->currentRow();
    if (linha < 0) {
        Mensagem(QStringLiteral("Escolha na lista a importação a desfazer."), Icone::Informacao);
        return;
    }
    // Identifier and texts are taken from the row before the question is asked; CarregarLista
    // later destroys these items.
    const qint64 id = m_grdImportacoes->item(linha, ColNumero)->data(Qt::UserRole).toLongLong();
    const QString quando = m_grdImportacoes->item(linha, ColQuando)->text();
    const QString linhas = m_grdImportacoes->item(linha, ColLinhas)->text();
    if (!PerguntarNaoPadrao(
            QStringLiteral("Desfazer a importação nº %1 de %2?").arg(id).arg(quando) +
            QStringLiteral("\r\n") +
            QStringLiteral("Os %1 cadastro(s) que ela gravou serão excluídos.").arg(linhas)))
        return;
    qint64 excluidos = 0;
    try {
        // On failure only the message is shown: the list is not read again and no signal goes out,
        // so the selection stays for another try.
        excluidos = DesfazerImportacao(id, m_sessao.direitos);
    } catch (const ErroNorvelta& erro) {
        Mensagem(erro.mensagem(), Icone::Erro);
        return;
    }
    // Reloading first means the table already shows the import as undone when listeners run and
    // the message opens. The selection returns to the first row.
    CarregarLista();
    // The signal is sent for a removal too, despite its name: here it tells listeners that records
    // have gone away in bulk.
    emit cadastrosImportados();
    Mensagem(QStringLiteral("Importação desfeita: %1 cadastro(s) excluído(s).").arg(excluidos),
             Icone::Informacao);
}
