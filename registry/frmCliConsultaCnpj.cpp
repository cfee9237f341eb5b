/*
 * Builds a dialog that compares values found for a CNPJ with those of the record and lets the user
 * pick which to take. The constructor turns each differing field into a grid row and keeps its
 * name and check box in m_caixas, the only state that the other methods read. TemDiferencas can
 * therefore be asked before the dialog is shown, and Aceitos after it closes. The dialog changes
 * no record itself; it only hands back field names.
 */
#include "frmCliConsultaCnpj.h"

#include "modCliTela.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmCliConsultaCnpj::frmCliConsultaCnpj(const QList<CampoAchado>& campos, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCliConsultaCnpj"));
    setWindowTitle(QStringLiteral("Dados do CNPJ"));
    auto* geral = new QVBoxLayout(this);
    auto* aviso = new QLabel(QStringLiteral("Marque os dados que devem ir para o cadastro:"), this);
    aviso->setObjectName(QStringLiteral("lblAviso"));
    geral->addWidget(aviso);

    auto* grade = new QGridLayout;
    grade->setHorizontalSpacing(12);
    auto cabecalho = [&](const QString& texto, int coluna) {
        auto* l = new QLabel(texto, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        grade->addWidget(l, 0, coluna);
    };
    cabecalho(QStringLiteral("Campo"), 0);
    cabecalho(QStringLiteral("No cadastro"), 1);
    cabecalho(QStringLiteral("Encontrado"), 2);
    // Row 0 holds the headings. The counter advances only for offered fields, so skipped ones
    // leave no gap in the grid.
    int linha = 1;
    for (const CampoAchado& c : campos) {
        // The comparison is exact: "Rua A" against "RUA A" counts as a difference and is offered.
        if (c.achado.isEmpty() || c.achado == c.atual)
            continue;
        auto* caixa = new QCheckBox(c.rotulo, this);
        caixa->setObjectName(QStringLiteral("chk") + c.nome);
        // An empty field takes what was found; a typed value is replaced only when ticked.
        caixa->setChecked(c.atual.trimmed().isEmpty());
        auto* atual = new QLabel(c.atual.isEmpty() ? QStringLiteral("(vazio)") : c.atual, this);
        atual->setObjectName(QStringLiteral("lblAtual") + c.nome);
        // Without PlainText, QLabel guesses the format, and a value containing something like
        // "<b>" would be shown as markup instead of as it is.
        atual->setTextFormat(Qt::PlainText);
        auto* achado = new QLabel(c.achado, this);
        achado->setObjectName(QStringLiteral("lblAchado") + c.nome);
        achado->setTextFormat(Qt::PlainText);
        for (QLabel* l : {atual, achado}) {
            l->setMaximumWidth(320);
            l->setWordWrap(true);
        }
        grade->addWidget(caixa, linha, 0);
        grade->addWidget(atual, linha, 1);
        grade->addWidget(achado, linha, 2);
        m_caixas.append({c.nome, caixa});
        ++linha;
    }
    geral->addLayout(grade);

    auto* botoes = new QDialogButtonBox(this);
    auto* aplicar = botoes->addButton(QStringLiteral("Aplicar"), QDialogButtonBox::AcceptRole);
    aplicar->setObjectName(QStringLiteral("cmdAplicar"));
    aplicar->setToolTip(QStringLiteral(" Levar os dados marcados para o cadastro "));
    aplicar->setDefault(true);
    auto* cancelar = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cancelar->setToolTip(QStringLiteral(" Fechar sem alterar o cadastro "));
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    geral->addWidget(botoes);
    AplicarFonteCadastro(this);
}

// Names come in the order of the list given to the constructor. The ticks are read whether the
// dialog was accepted or cancelled, so the caller must check the dialog's result first.
QStringList frmCliConsultaCnpj::Aceitos() const
{
    QStringList nomes;
    for (const auto& [nome, caixa] : m_caixas)
        if (caixa->isChecked())
            nomes << nome;
    return nomes;
}
