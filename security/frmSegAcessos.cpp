/*
 * Shows one user's rights in each module as a grid of S and N, and saves them. Choosing a user
 * loads the grid and locks the list; clicks and keys then change only the cells, which hold the
 * edited state until a save or a cancel. A save first compares the stored rights with m_lidos, the
 * text taken at loading, to notice changes made by someone else, and then replaces all the user's
 * rows in one transaction. Both endings go through terminarEdicao, which empties the grid and
 * unlocks the list.
 */
#include "frmSegAcessos.h"
#include "ui_frmSegAcessos.h"

#include "Acessibilidade.h"
#include "GradeNorvelta.h"
#include "JanelaPrincipal.h"
#include "ListaUsuarios.h"
#include "modAplicacao.h"
#include "modDados.h"
#include "modFuncoes.h"
#include "modMensagens.h"
#include "modSeguranca.h"
#include "modSistema.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace
{

// The three rights must stay next to each other: colunaDeDireito tests a range from Novo to
// Alterar, and any column inside it can be toggled.
constexpr int ColunaId = 0;
constexpr int ColunaModulo = 1;
constexpr int ColunaNovo = 2;
constexpr int ColunaLer = 3;
constexpr int ColunaAlterar = 4;

// The cell texts themselves are the data: clicks and the save compare them with Sim, and no other
// copy of the marks exists.
const QString Sim = QStringLiteral("S");
const QString Nao = QStringLiteral("N");

bool colunaDeDireito(int coluna)
{
    return coluna >= ColunaNovo && coluna <= ColunaAlterar;
}

QTableWidgetItem* novaCelula(const QString& texto, Qt::Alignment alinhamento)
{
    QTableWidgetItem* item = GradeNorvelta::Item(texto);
    item->setTextAlignment(alinhamento);
    return item;
}

// A null counts as no right, and any number but zero as one.
QString simNao(const QVariant& valor)
{
    return (!valor.isNull() && valor.toLongLong() != 0) ? Sim : Nao;
}

} // namespace

frmSegAcessos::frmSegAcessos(QWidget* parent) : QWidget(parent), ui(new Ui::frmSegAcessos)
{
    ui->setupUi(this);
    AplicarFonteJanela(this);
    AplicarFundoJanela(this);
    prepararGrade();
    PrepararAcessibilidade(this,
                           {{QStringLiteral("grdAcessos"), QStringLiteral("Acesso aos Módulos")}});
    DarMnemonicos(this);

    ui->cmbUsuario->installEventFilter(this);
    // `activated` comes only from a choice by the user, so the setCurrentIndex(-1) calls in this
    // class do not start a load.
    connect(ui->cmbUsuario, &QComboBox::activated, this,
            protegido(this, &frmSegAcessos::cmbUsuario_Click));
    connect(ui->grdAcessos, &QTableWidget::cellClicked, this,
            protegido(this, &frmSegAcessos::grdAcessos_Click));
    connect(ui->cmdSalvar, &QPushButton::clicked, this,
            protegido(this, &frmSegAcessos::cmdSalvar_Click));
    connect(ui->cmdCancelar, &QPushButton::clicked, this,
            protegido(this, &frmSegAcessos::cmdCancelar_Click));

    CarregarListaUsuarios();
    // With no user chosen there is nothing to edit; cmbUsuario_Click enables the frame.
    ui->fraAcessos->setEnabled(false);
    CarregarAcessos(std::nullopt);
}

frmSegAcessos::~frmSegAcessos() = default;

void frmSegAcessos::prepararGrade()
{
    GradeNorvelta* g = ui->grdAcessos;
    g->setFixedWidth(Twips(4275));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(Twips(285));
    // The rows stay in module order: a heading click changes nothing here.
    g->setSortingEnabled(false);
    g->horizontalHeader()->setSectionsClickable(false);
    g->horizontalHeader()->setCursor(Qt::ArrowCursor);
    // Without tracking, move events come only while a button is held, and the hand cursor of
    // eventFilter would not follow the mouse.
    g->setMouseTracking(true);
    g->viewport()->setMouseTracking(true);
    // The mouse events of a table go to its viewport, so the filter has to sit there and not on
    // the grid.
    g->viewport()->installEventFilter(this);
    // A right switches from the keyboard on the current cell, which shows on its own.
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    AcionarCelulaPorTeclado(g,
                            [this](int linha, int coluna) {
                                // Keys end in the same method as a click, so the link between
                                // reading and changing holds for both.
                                ExecutarProtegido([=, this] { grdAcessos_Click(linha, coluna); });
                            },
                            {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2});
}

bool frmSegAcessos::eventFilter(QObject* objeto, QEvent* evento)
{
    // F5 in the list reads the users again and goes no further. The list is disabled while rights
    // are edited, so this cannot clear the chosen user halfway.
    if (objeto == ui->cmbUsuario && evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F5) {
        ExecutarProtegido([this] { CarregarListaUsuarios(); });
        return true;
    }
    if (objeto == ui->grdAcessos->viewport() && evento->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(evento)->position().toPoint();
        // The position is relative to the viewport, as indexAt expects. Below the last row the
        // index is invalid and the arrow comes back.
        const QModelIndex i = ui->grdAcessos->indexAt(pos);
        // The hand tells that a click toggles the right under it.
        ui->grdAcessos->viewport()->setCursor(
            i.isValid() && colunaDeDireito(i.column()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QWidget::eventFilter(objeto, evento);
}

void frmSegAcessos::CarregarListaUsuarios()
{
    // Inactive users and user 1 are not offered, so their rights cannot be changed from this
    // window.
    RecordSet rs = AbrirRegistros(
        QStringLiteral("Select intID, strNome from Usuarios where blnAtivo = 1 and intID <> 1 "
                       "order by strNome collate PTBR"),
        BancoSistema);
    PreencherCombo(rs, QString(), 0, QStringLiteral("strNome"), ui->cmbUsuario,
                   QStringLiteral("intID"), EntradaNenhuma);
    DistinguirHomonimos(ui->cmbUsuario);
    // Leaves no user chosen after filling; cmdSalvar_Click takes a negative index as nothing to
    // save.
    ui->cmbUsuario->setCurrentIndex(-1);
}

namespace
{

// One line per stored right of the user: module, new, read, change.
QString direitosGravados(int idUsuario)
{
    // A text that two readings can be compared by: module 7 with reading only gives 7:010. The
    // fixed order by module makes equal rights give equal texts, and a user with no rows gives an
    // empty one.
    QString r;
    for (RecordSet rs = AbrirRegistros(
             QStringLiteral("Select intIDModulo, blnNovo, blnLer, blnAlterar from Acessos "
                            "where intIDUsuario = ? order by intIDModulo"),
             BancoSistema, {idUsuario});
         !rs.Eof(); rs.MoveNext())
        r += QStringLiteral("%1:%2%3%4\n")
                 .arg(rs.Campo(0).toLongLong())
                 .arg(rs.Campo(1).toLongLong() != 0)
                 .arg(rs.Campo(2).toLongLong() != 0)
                 .arg(rs.Campo(3).toLongLong() != 0);
    return r;
}

} // namespace

void frmSegAcessos::CarregarAcessos(std::optional<int> idUsuario)
{
    // Taken before the grid's own query. A change by someone else between the two reads then makes
    // the save ask; in the opposite order it would be overwritten unnoticed.
    m_lidos = idUsuario ? direitosGravados(*idUsuario) : QString();
    GradeNorvelta* g = ui->grdAcessos;
    // This also removes the headings, so they are set again below, even when no user is given and
    // the grid stays empty.
    g->clear();
    g->setRowCount(0);
    g->setColumnCount(5);
    DefinirCabecalho(g, ColunaId, QStringLiteral(" "), 0, Qt::AlignCenter);
    // The rights take 700 + 700 + 800 = 2200 of the grid's 4275, and with 300 held back the module
    // is left 1775. A new width for one column has to be made up here.
    DefinirCabecalho(g, ColunaModulo, QStringLiteral(" Módulo"), Twips(4275 - 2200 - 300),
                     Qt::AlignLeft | Qt::AlignVCenter);
    DefinirCabecalho(g, ColunaNovo, QStringLiteral("Novo"), Twips(700), Qt::AlignCenter);
    DefinirCabecalho(g, ColunaLer, QStringLiteral("Ler"), Twips(700), Qt::AlignCenter);
    DefinirCabecalho(g, ColunaAlterar, QStringLiteral("Alterar"), Twips(800), Qt::AlignCenter);
    // Hidden but still filled: the save reads each row's module number from it.
    g->setColumnHidden(ColunaId, true);

    if (!idUsuario) {
        g->setCurrentCell(-1, ColunaId);
        return;
    }
    const QString n = QString::number(*idUsuario);
    // The first half brings the modules with a stored row, whatever their blnAcesso; the second
    // adds those with blnAcesso = 1 and no row, with every right at 0. The "not in" keeps a module
    // from appearing twice.
    RecordSet rs = AbrirRegistros(
        QStringLiteral("Select intIdModulo, strModulo, blnLer, blnNovo, blnAlterar "
                       "from Acessos, Modulos where intIdModulo = intID and intIDUsuario = ") +
            n +
            QStringLiteral(" Union Select intID, strModulo, 0, 0, 0 from Modulos "
                           "where blnAcesso = 1 and intId not in "
                           "(Select intIdModulo from Acessos where intIDUsuario = ") +
            n + QStringLiteral(") Order by 1"),
        BancoSistema);
    for (; !rs.Eof(); rs.MoveNext()) {
        const int linha = g->rowCount();
        g->insertRow(linha);
        // Padded to three digits, so module 7 shows as 007; toInt in the save turns it back into
        // 7.
        const QString id = QStringLiteral("%1").arg(
            rs.Campo(QStringLiteral("intIdModulo")).toLongLong(), 3, 10, QChar(u'0'));
        g->setItem(linha, ColunaId, novaCelula(id, Qt::AlignRight | Qt::AlignVCenter));
        g->setItem(linha, ColunaModulo,
                   novaCelula(rs.Campo(QStringLiteral("strModulo")).toString(),
                              Qt::AlignLeft | Qt::AlignVCenter));
        g->setItem(linha, ColunaNovo,
                   novaCelula(simNao(rs.Campo(QStringLiteral("blnNovo"))), Qt::AlignCenter));
        g->setItem(linha, ColunaLer,
                   novaCelula(simNao(rs.Campo(QStringLiteral("blnLer"))), Qt::AlignCenter));
        g->setItem(linha, ColunaAlterar,
                   novaCelula(simNao(rs.Campo(QStringLiteral("blnAlterar"))), Qt::AlignCenter));
    }
    if (g->rowCount() > 0)
        g->setCurrentCell(0, ColunaId);
}

void frmSegAcessos::cmbUsuario_Click(int indice)
{
    if (indice < 0)
        return;
    CarregarAcessos(ui->cmbUsuario->itemData(indice).toInt());
    ui->fraAcessos->setEnabled(true);
    // The focus stays in this window while the list it was in is disabled.
    DarFoco(ui->grdAcessos);
    // Locked until the save or cancel: the save takes the user from this list, so another choice
    // would give these marks to the wrong person.
    ui->cmbUsuario->setEnabled(false);
}

void frmSegAcessos::grdAcessos_Click(int linha, int coluna)
{
    GradeNorvelta* g = ui->grdAcessos;
    // Clicks on the module name, or where there is no cell, change nothing.
    if (linha < 0 || !colunaDeDireito(coluna) || !g->item(linha, coluna))
        return;
    QTableWidgetItem* celula = g->item(linha, coluna);
    if (celula->text() != Sim) {
        celula->setText(Sim);
        // Who may change records may always read them.
        if (coluna == ColunaAlterar)
            g->item(linha, ColunaLer)->setText(Sim);
    } else {
        celula->setText(Nao);
        // The other side of the same rule: without reading there is no changing. From N and N, a
        // click on Alterar gives S and S, and one on Ler then gives N and N. Taking Alterar away
        // leaves Ler, and Novo stands alone.
        if (coluna == ColunaLer)
            g->item(linha, ColunaAlterar)->setText(Nao);
    }
}

void frmSegAcessos::cmdSalvar_Click()
{
    const int indice = ui->cmbUsuario->currentIndex();
    if (indice < 0)
        return;
    // False means that nothing is to be written now, and the window stays in editing.
    if (!conferirAlheios(ui->cmbUsuario->itemData(indice).toInt()))
        return;
    const QString u = QString::number(ui->cmbUsuario->itemData(indice).toInt());
    GradeNorvelta* g = ui->grdAcessos;
    auto valor = [g](int linha, int coluna) {
        return g->item(linha, coluna)->text() == Sim ? QStringLiteral("1") : QStringLiteral("0");
    };

    QList<Comando> comandos;
    // The old rows go first, so the inserts replace the whole set. A user left without marks ends
    // with no rows.
    comandos << Comando{QStringLiteral("Delete from Acessos where intIDUsuario = ") + u, {}};
    for (int linha = 0; linha < g->rowCount(); ++linha) {
        const bool algum = g->item(linha, ColunaNovo)->text() == Sim ||
                           g->item(linha, ColunaLer)->text() == Sim ||
                           g->item(linha, ColunaAlterar)->text() == Sim;
        // A module without rights gets no row; the second half of the query in CarregarAcessos
        // shows it again with N when its blnAcesso is 1.
        if (!algum)
            continue;
        comandos << Comando{
            QStringLiteral("Insert into Acessos (intIDUsuario,intIDModulo,blnNovo,blnLer,"
                           "blnAlterar) values (") +
                u + QStringLiteral(",") +
                QString::number(g->item(linha, ColunaId)->text().toInt()) + QStringLiteral(",") +
                valor(linha, ColunaNovo) + QStringLiteral(",") + valor(linha, ColunaLer) +
                QStringLiteral(",") + valor(linha, ColunaAlterar) + QStringLiteral(")"),
            {}};
    }
    // All or nothing: a failure part-way keeps the user's previous rights, and the grid
    // keeps the marks for another try.
    try {
        ExecutarTransacao(comandos, BancoSistema);
    } catch (const ErroBanco& erro) {
        Mensagem(erro.mensagem(), Icone::Erro);
        return;
    }

    terminarEdicao();
    // Only a save clears the name. After a cancel it stays in the list, and choosing it again
    // loads the rights anew.
    ui->cmbUsuario->setCurrentIndex(-1);
}

bool frmSegAcessos::conferirAlheios(int idUsuario)
{
    // Read from the database again and compared as text with what was there when the grid was
    // loaded.
    const QString atuais = direitosGravados(idUsuario);
    if (atuais == m_lidos)
        return true;
    const int escolha =
        Escolher(QStringLiteral("Os direitos deste usuário foram alterados por outro usuário "
                                "depois que você os abriu.") +
                     QStringLiteral("\r\n\r\nDeseja gravar os seus direitos sobre os dele, "
                                    "usar os direitos gravados por ele ou continuar editando?"),
                 {QStringLiteral("Manter os meus"), QStringLiteral("Usar os do outro"),
                  QStringLiteral("Continuar editando")});
    // m_lidos is left as it was, so if the write then fails, the next save asks again.
    if (escolha == 0)
        return true;
    // Loading again drops the marks made here and takes a new m_lidos. The save stops all the
    // same, so the user sees the other's rights first.
    if (escolha == 1)
        CarregarAcessos(idUsuario);
    else
        // Seen and kept on editing: the next save asks again only for a newer change.
        m_lidos = atuais;
    return false;
}

void frmSegAcessos::cmdCancelar_Click()
{
    terminarEdicao();
}

void frmSegAcessos::terminarEdicao()
{
    CarregarAcessos(std::nullopt);
    // The list has to be enabled before it can take the focus, and the frame is disabled last so
    // that the focus has left it by then.
    ui->cmbUsuario->setEnabled(true);
    // Focus elsewhere in the window is not moved.
    if (ui->fraAcessos->isAncestorOf(window()->focusWidget()))
        DarFoco(ui->cmbUsuario);
    ui->fraAcessos->setEnabled(false);
}
