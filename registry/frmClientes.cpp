/*
 * Moves one DadosCliente between the database functions and a form's controls. AbrirJanela sets
 * the mode first, since loading, testing and saving branch on it, then fills or empties the form.
 * A save passes testarCampos, dadosDosCampos and gravar; in edit mode alterar merges it with what
 * others stored, measured against m_lido, the record as last read. CNPJ and CEP go through
 * ExibicaoCampo, because their boxes may show a formatted text instead of the value. A change or
 * deletion is signalled before the window closes; an insert keeps the window open and clears it.
 */
#include "frmClientes.h"
#include "ui_frmClientes.h"

#include "Acessibilidade.h"
#include "JanelaPrincipal.h"
#include "dados/modExibicaoClientes.h"
#include "modAplicacao.h"
#include "modCliTela.h"
#include "modClientes.h"
#include "modConsultasCadastro.h"
#include "modDados.h"
#include "modFuncoes.h"
#include "modMensagens.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QStatusBar>

namespace
{

const QString QuebraLinha = QStringLiteral("\r\n");

// The notes hold at most this many characters.
constexpr int MaximoExtras = 65535;
// Shared by the typing filter and testarCampos, so both refusals read the same.
const QString TextoLimiteExtras =
    QStringLiteral("As Informações Extras aceitam no máximo 65.535 caracteres!");

// Blanks only: the line breaks inside and at the ends stay.
QString aparaExtras(const QString& extras)
{
    // Moves the two ends inwards: two blanks, "a", a blank and a line break give ini 2 and fim 5,
    // so only the leading blanks go. In a text of blanks alone ini reaches fim and the result is
    // empty.
    qsizetype ini = 0, fim = extras.size();
    while (ini < fim && extras.at(ini) == u' ')
        ++ini;
    while (fim > ini && extras.at(fim - 1) == u' ')
        --fim;
    return extras.mid(ini, fim - ini);
}

// Day/month/four-digit year; only dates that exist in the calendar.
QDate lerData(const QString& texto)
{
    // The second form takes days and months without the leading zero, as in 5/3/1980. Text that
    // fits neither, an empty one included, gives an invalid date, so testarCampos has to tell an
    // empty box from a wrong date by itself.
    for (const char* formato : {"dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(texto, QLatin1String(formato));
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace

// A box that shows its value in the form people read it while it does not have the
// focus, and the value as typed (and stored) while it is edited.
class ExibicaoCampo : public QObject
{
public:
    using Formato = QString (*)(const QString&);
    // The box becomes the QObject parent and deletes this object with itself, so frmClientes keeps
    // plain pointers.
    ExibicaoCampo(QLineEdit* caixa, Formato formato)
        : QObject(caixa), m_caixa(caixa), m_formato(formato)
    {
        caixa->installEventFilter(this);
    }

    // The value as typed, whichever form the box shows.
    QString Valor() const
    {
        const QString texto = m_caixa->text();
        // The raw value counts only while the box still holds the exact text exibir put there.
        // When code changes the box meanwhile, as optPessoa_Click does with clear(), the box text
        // wins over the outdated m_bruto.
        return !m_exibido.isEmpty() && texto == m_exibido ? m_bruto : texto;
    }
    // Without the focus the box gets the display form at once; with it, the raw value, which the
    // next FocusOut formats.
    void Definir(const QString& valor)
    {
        m_bruto = valor;
        m_exibido.clear();
        if (!m_caixa->hasFocus())
            exibir();
        else
            m_caixa->setText(valor);
    }

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::FocusOut) {
            // The text is taken as the new raw value before exibir runs, since exibir formats
            // m_bruto and replaces what the box holds.
            m_bruto = m_caixa->text();
            exibir();
        } else if (evento->type() == QEvent::FocusIn && !m_exibido.isEmpty() &&
                   m_caixa->text() == m_exibido) {
            // Putting the raw value back is not typing either, so textChanged stays silent.
            // Clearing m_exibido afterwards makes Valor read the box while it is edited.
            const QSignalBlocker bloqueio(m_caixa);
            m_caixa->setText(m_bruto);
            m_exibido.clear();
        }
        // The event is only observed; the box still needs it to draw its cursor and selection.
        return false;
    }

private:
    void exibir()
    {
        const QString forma = m_formato(m_bruto);
        // The display form is not typed text: the box's own filters stay out of it.
        const QSignalBlocker bloqueio(m_caixa);
        m_caixa->setText(forma);
        // Empty when formatting changed nothing: the box then holds the raw value itself and Valor
        // reads it directly.
        m_exibido = forma == m_bruto ? QString() : forma;
    }

    QLineEdit* m_caixa;
    Formato m_formato;
    // The value as last set or as the box was last left; behind the box while the user types.
    QString m_bruto;
    // The formatted text now in the box; empty while the box holds the raw value.
    QString m_exibido;
};

frmClientes::frmClientes(JanelaPrincipal* principal, QWidget* parent)
    : QWidget(parent), ui(new Ui::frmClientes), m_principal(principal)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    AplicarFundoCadastro(this);
    AplicarFonteCadastro(this);
    ui->cmdBuscar->setIcon(IconeLupa());
    // Must come before configurarConsultas, whose callbacks use the two ExibicaoCampo objects
    // created here.
    configurarCampos();
    configurarConsultas();
    PrepararAcessibilidade(this, {{QStringLiteral("cmdBuscar"), QStringLiteral("Buscar")}});
    DarMnemonicos(this);

    connect(ui->cmdSalvar, &QPushButton::clicked, this,
            protegido(this, &frmClientes::cmdSalvar_Click));
    connect(ui->cmdExcluir, &QPushButton::clicked, this,
            protegido(this, &frmClientes::cmdExcluir_Click));
    connect(ui->cmdBuscar, &QPushButton::clicked, this,
            protegido(this, &frmClientes::cmdBuscar_Click));
    connect(ui->cmdCancelar, &QPushButton::clicked, this, &frmClientes::cmdCancelar_Click);
    // clicked answers the user only: setChecked in LimparCampos and mostrarDados does not raise
    // it, so showing a record does not wipe its number through optPessoa_Click.
    connect(ui->optJuridica, &QRadioButton::clicked, this, &frmClientes::optPessoa_Click);
    connect(ui->optFisica, &QRadioButton::clicked, this, &frmClientes::optPessoa_Click);
    connect(ui->txtCnpj, &QLineEdit::textChanged, this, &frmClientes::filtrarCnpj);
}

// Defined here because the unique_ptr needs the complete Ui::frmClientes, which the header only
// declares.
frmClientes::~frmClientes() = default;

void frmClientes::configurarCampos()
{
    // The kind is the position plus one, so index 0 carries 1; mostrarDados subtracts the one
    // again.
    for (int i = 0; i < ui->cmbTipo->count(); ++i)
        ui->cmbTipo->setItemData(i, i + 1);

    for (QLineEdit* caixa : {ui->txtCodigo, ui->txtNome, ui->txtIe, ui->txtDocs, ui->txtBairro,
                             ui->txtCidade, ui->txtTelefones, ui->txtContato, ui->txtEmail,
                             ui->txtSite, ui->txtBanco, ui->txtAgencia, ui->txtCC})
        AplicarFiltroTecla(caixa, false);
    // An address copied from a letter or a page comes in several lines.
    AplicarFiltroTecla(ui->txtEndereco, false);
    AplicarFiltroTecla(ui->txtCEP, true);
    AplicarFiltroData(ui->txtDtNasc);
    AplicarFiltroTecla(ui->txtExtras, MaximoExtras,
                       [] { Mensagem(TextoLimiteExtras, Icone::Aviso); });
    // Installed before the window's own filter, so that the CNPJ/CPF test on leaving the
    // field sees the number as typed and the display form comes after it.
    m_exibeCnpj = new ExibicaoCampo(ui->txtCnpj, &ExibirCnpjCpf);
    m_exibeCep = new ExibicaoCampo(ui->txtCEP, &ExibirCep);

    // The window sees the keys of every control first (Enter as Tab, no Escape); the
    // notes box alone keeps its keys, so Enter breaks the line there.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w != ui->txtExtras)
            w->installEventFilter(this);
    // No state is preselected: testarCampos refuses -1, so the user has to choose one rather than
    // save the first of the list by oversight.
    ui->cmbEstado->setCurrentIndex(-1);
}

void frmClientes::configurarConsultas()
{
    CamposConsulta c;
    c.janela = this;
    c.optJuridica = ui->optJuridica;
    c.txtNome = ui->txtNome;
    c.txtCnpj = ui->txtCnpj;
    c.txtIe = ui->txtIe;
    c.txtEndereco = ui->txtEndereco;
    c.txtBairro = ui->txtBairro;
    c.txtCidade = ui->txtCidade;
    c.cmbEstado = ui->cmbEstado;
    c.txtCEP = ui->txtCEP;
    c.txtTelefones = ui->txtTelefones;
    c.txtEmail = ui->txtEmail;
    c.cmdConsultarCnpj = ui->cmdConsultarCnpj;
    // The lookups read and write these two values through ExibicaoCampo, since the boxes handed
    // over above may show the formatted text.
    c.lerCnpj = [this] { return m_exibeCnpj->Valor(); };
    c.lerCep = [this] { return m_exibeCep->Valor(); };
    c.definirCep = [this](const QString& cep) { m_exibeCep->Definir(cep); };
    m_consultas = new ConsultasCadastro(c, this);
    connect(m_consultas, &ConsultasCadastro::nota, this, &frmClientes::mostrarNota);
}

void frmClientes::mostrarNota(const QString& texto)
{
    // The note stays for ten seconds; a window opened without a main window has no status bar for
    // it and drops it.
    if (m_principal)
        m_principal->statusBar()->showMessage(texto, 10000);
}

void frmClientes::AbrirJanela(unsigned char bytTipo, int intID)
{
    // Set before the rest, because ModoNovo reads it. A new record gets id 0 whatever the caller
    // passed.
    m_bytTipo = bytTipo;
    m_intID = bytTipo == 0 ? 0 : intID;
    if (ModoNovo()) {
        setWindowTitle(QStringLiteral("Novos"));
        ui->cmdSalvar->setText(QStringLiteral("Incluir"));
        ui->cmdExcluir->hide();
    } else {
        setWindowTitle(QStringLiteral("Alteração Cadastro"));
        ui->cmdSalvar->setText(QStringLiteral("Alterar"));
        ui->cmdExcluir->show();
    }
    if (m_principal) {
        // A closed record window leaves no empty frame behind.
        if (QMdiSubWindow* moldura = m_principal->MostrarFilha(this))
            moldura->setAttribute(Qt::WA_DeleteOnClose);
    } else
        showMaximized();
    // Filled once the window is shown, so the focus LimparCampos gives to txtCodigo goes to a
    // visible control.
    if (ModoNovo())
        LimparCampos();
    else
        CarregarCliente();
}

void frmClientes::LimparCampos()
{
    ui->cmbTipo->setCurrentIndex(0);
    ui->optJuridica->setChecked(true);
    ui->chkAtivo->setChecked(true);
    for (QLineEdit* caixa :
         {ui->txtCodigo, ui->txtNome, ui->txtDtNasc, ui->txtDocs, ui->txtEndereco, ui->txtBairro,
          ui->txtCidade, ui->txtTelefones, ui->txtContato, ui->txtEmail, ui->txtSite, ui->txtBanco,
          ui->txtAgencia, ui->txtCC})
        caixa->clear();
    // These two are emptied through Definir, so that the raw value kept beside the box goes as
    // well.
    m_exibeCnpj->Definir(QString());
    m_exibeCep->Definir(QString());
    m_consultas->DefinirIe(QString());
    ui->txtExtras->clear();
    ui->cmbEstado->setCurrentIndex(-1);
    DarFoco(ui->txtCodigo);
}

void frmClientes::CarregarCliente()
{
    // The record is kept as read: alterar later compares both the form and the stored record with
    // it to tell who changed what.
    m_lido = LerClienteGravado(m_intID);
    if (!m_lido)
        return;
    mostrarDados(m_lido->dados);
}

void frmClientes::mostrarDados(const DadosCliente& d)
{
    // Text that is no number gives 0 and so falls to index 2, while "2" gives index 1.
    const int tipo = d.tipo.toInt();
    // Any kind other than '1' and '2' stands for both.
    ui->cmbTipo->setCurrentIndex(tipo == 1 || tipo == 2 ? tipo - 1 : 2);
    (d.empresa ? ui->optJuridica : ui->optFisica)->setChecked(true);
    ui->chkAtivo->setChecked(d.ativo);
    ui->txtCodigo->setText(d.codigo);
    ui->txtDtNasc->setText(
        d.nascimento.isValid() ? d.nascimento.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    ui->txtNome->setText(d.nome);
    // Comes after the company or person choice is set: with the focus in the box, Definir raises
    // textChanged, and filtrarCnpj would strip the letters of a company's number if the person
    // button were still checked.
    m_exibeCnpj->Definir(d.cnpjCpf);
    m_consultas->DefinirIe(d.ieRg);
    ui->txtDocs->setText(d.docs);
    ui->txtEndereco->setText(d.endereco);
    ui->txtBairro->setText(d.bairro);
    ui->txtCidade->setText(d.cidade);
    // A state missing from the list gives -1, which leaves none chosen, and the next save asks for
    // one.
    ui->cmbEstado->setCurrentIndex(ui->cmbEstado->findText(d.estado));
    m_exibeCep->Definir(d.cep);
    ui->txtTelefones->setText(d.telefones);
    ui->txtContato->setText(d.contato);
    ui->txtEmail->setText(d.email);
    ui->txtSite->setText(d.site);
    ui->txtBanco->setText(d.banco);
    ui->txtAgencia->setText(d.agencia);
    ui->txtCC->setText(d.conta);
    ui->txtExtras->setPlainText(d.extras);
}

bool frmClientes::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // Returning true swallows the key, so a focused button passes the focus on instead of
        // reacting to Enter.
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        if (tecla->key() == Qt::Key_Escape)
            return true;
    } else if (evento->type() == QEvent::FocusOut && objeto == ui->txtCnpj) {
        // Only a move to another control of this window validates; a message box, a
        // menu or another window taking the focus does not.
        QWidget* destino = QApplication::focusWidget();
        // Qt has already set the new focus widget when FocusOut arrives, so destino is where the
        // user went; it is null when the whole application lost the focus.
        if (destino && destino != ui->txtCnpj && isAncestorOf(destino))
            validarCnpj();
    }
    return QWidget::eventFilter(objeto, evento);
}

void frmClientes::optPessoa_Click()
{
    // The two kinds of number differ in length and allowed characters, so what was typed for one
    // is not carried over to the other.
    ui->txtCnpj->clear();
}

void frmClientes::filtrarCnpj()
{
    // A company may carry the alphanumeric CNPJ (capitals); a person's CPF is digits.
    const bool juridica = ui->optJuridica->isChecked();
    // Runs on every textChanged, so pasted numbers lose their punctuation too: "12.345-6" becomes
    // "123456". For a company "ab1" becomes "AB1"; for a person only "1" is left.
    const QString texto = ui->txtCnpj->text();
    QString limpo;
    limpo.reserve(texto.size());
    for (QChar c : texto) {
        if (c >= u'0' && c <= u'9')
            limpo.append(c);
        else if (juridica && c.isLetter() && c.toUpper() >= u'A' && c.toUpper() <= u'Z')
            limpo.append(c.toUpper());
    }
    if (limpo != texto) {
        // setText would send the cursor to the end, so it is put back, less the characters
        // removed: "12a" with the cursor at 3 becomes "12" with the cursor at 2. The setText
        // raises textChanged again, but the second pass finds nothing to clean and stops.
        const int cursor = ui->txtCnpj->cursorPosition() - int(texto.size() - limpo.size());
        ui->txtCnpj->setText(limpo);
        ui->txtCnpj->setCursorPosition(qMax(0, cursor));
    }
}

void frmClientes::validarCnpj()
{
    // Called by eventFilter while the box still holds the raw number. An empty box is accepted, as
    // the number is optional.
    const QString aparado = ui->txtCnpj->text().trimmed();
    if (aparado.isEmpty())
        return;
    if (ui->optJuridica->isChecked()) {
        if (aparado.size() > 15)
            return;
        // A 14-character number is brought to 15 with a leading zero, written into the box, before
        // the check; longer ones have already left without a message.
        if (aparado.size() == 14)
            ui->txtCnpj->setText(QStringLiteral("0") + ui->txtCnpj->text());
        if (ValidarCnpj(ui->txtCnpj->text()))
            return;
        Mensagem(QStringLiteral("CNPJ Inválido!"), Icone::Informacao);
    } else {
        if (aparado.size() > 11)
            return;
        if (ValidarCpf(ui->txtCnpj->text()))
            return;
        Mensagem(QStringLiteral("CPF Inválido!"), Icone::Informacao);
    }
    // The message does not hold the user in the box: the number stays as typed and the focus goes
    // on to the next field.
    DarFoco(ui->txtIe);
}

void frmClientes::cmdBuscar_Click()
{
    const QString codigo = UltimoCodigoCliente();
    // A null answer means there is no code to show, and the box keeps its content.
    if (!codigo.isNull())
        ui->txtCodigo->setText(codigo);
    DarFoco(ui->txtCodigo);
}

void frmClientes::cmdExcluir_Click()
{
    if (!PerguntarNaoPadrao(QStringLiteral("Confirma exclusão desse cliente?")))
        return;
    // If this throws, nothing below runs: no success message, no signal, and the window stays
    // open. The signal goes out before Fechar, while the window is still whole.
    ExcluirCliente(m_intID);
    Mensagem(QStringLiteral("Cliente Excluído com Sucesso!"), Icone::Informacao);
    emit clienteExcluido(m_intID);
    Fechar();
}

void frmClientes::cmdCancelar_Click()
{
    Fechar();
}

DadosCliente frmClientes::dadosDosCampos() const
{
    // Collects the form as it would be stored. Blanks at the ends are dropped, and a list without
    // a choice gives an empty text.
    DadosCliente d;
    d.ativo = ui->chkAtivo->isChecked();
    d.codigo = ui->txtCodigo->text().trimmed();
    d.empresa = ui->optJuridica->isChecked();
    d.nome = ui->txtNome->text().trimmed();
    d.nascimento = lerData(ui->txtDtNasc->text().trimmed());
    d.tipo = ui->cmbTipo->currentIndex() < 0 ? QString() : ui->cmbTipo->currentData().toString();
    // Valor and not the box text: on saving, the focus is usually on the button, so the box shows
    // the display form.
    d.cnpjCpf = m_exibeCnpj->Valor();
    d.ieRg = m_consultas->ValorIe().trimmed();
    d.docs = ui->txtDocs->text().trimmed();
    d.endereco = ui->txtEndereco->text().trimmed();
    d.bairro = ui->txtBairro->text().trimmed();
    d.cidade = ui->txtCidade->text().trimmed();
    d.estado = ui->cmbEstado->currentIndex() < 0 ? QString() : ui->cmbEstado->currentText();
    d.cep = m_exibeCep->Valor().trimmed();
    d.telefones = ui->txtTelefones->text().trimmed();
    d.contato = ui->txtContato->text().trimmed();
    d.email = ui->txtEmail->text().trimmed();
    d.site = ui->txtSite->text().trimmed();
    d.banco = ui->txtBanco->text().trimmed();
    d.agencia = ui->txtAgencia->text().trimmed();
    d.conta = ui->txtCC->text().trimmed();
    d.extras = aparaExtras(ui->txtExtras->toPlainText());
    return d;
}

bool frmClientes::testarCampos()
{
    // Shows the message, moves the focus to the field at fault and returns false, so each test can
    // end in a single return.
    auto falha = [](const QString& texto, QWidget* campo) {
        Mensagem(texto, Icone::Aviso);
        DarFoco(campo);
        return false;
    };
    if (ui->cmbTipo->currentIndex() < 0)
        return falha(QStringLiteral("Por favor, selecione o Tipo do Cadastro!"), ui->cmbTipo);

    // codigoEmUso shows its own message and sets the focus, so falha is not needed here.
    if (codigoEmUso(ui->txtCodigo->text().trimmed()))
        return false;

    if (ui->txtNome->text().trimmed().isEmpty())
        return falha(QStringLiteral("Por favor, informe o Nome!"), ui->txtNome);

    // An empty birth date is allowed; only text that lerData cannot read is refused.
    const QString data = ui->txtDtNasc->text().trimmed();
    if (!data.isEmpty() && !lerData(data).isValid())
        return falha(QStringLiteral("Por favor, informe uma Data de Nascimento Válida!"),
                     ui->txtDtNasc);

    const QString numero = m_exibeCnpj->Valor().trimmed();
    // A repeated number is a question and not a refusal, and it is asked only for new records, so
    // editing one of two records that share a number does not ask each time.
    if (ModoNovo() && !numero.isEmpty() && CnpjCpfCadastrado(numero) &&
        !Perguntar(QStringLiteral("Já existe CNPJ/CPF já existe Cadastrado.") + QuebraLinha +
                   QStringLiteral("Deseja Continuar com esse Cadastro?")))
        return false;

    if (ui->txtEndereco->text().trimmed().isEmpty())
        return falha(QStringLiteral("Por favor, informe o Endereço!"), ui->txtEndereco);
    if (ui->txtCidade->text().trimmed().isEmpty())
        return falha(QStringLiteral("Por favor, informe a Cidade!"), ui->txtCidade);
    if (ui->cmbEstado->currentIndex() < 0)
        return falha(QStringLiteral("Por favor, informe o Estado!"), ui->cmbEstado);
    // Measured on the trimmed text, the same that dadosDosCampos stores: exactly 65535 characters
    // still pass.
    if (aparaExtras(ui->txtExtras->toPlainText()).size() > MaximoExtras)
        return falha(TextoLimiteExtras, ui->txtExtras);
    return true;
}

bool frmClientes::codigoEmUso(const QString& codigo)
{
    // The code is optional, so an empty one never counts as taken.
    if (codigo.isEmpty())
        return false;
    // In edit mode the record's own id goes along, in a new record 0. Only a null answer means the
    // code is free: a record with an empty name still counts.
    const QString outro = NomeComCodigo(codigo, ModoNovo() ? 0 : m_intID);
    if (outro.isNull())
        return false;
    Mensagem(QStringLiteral("Por favor altere o Código!") + QuebraLinha +
                 QStringLiteral("Já existe este código cadastrado para cliente:") + QuebraLinha +
                 QuebraLinha + u'"' + outro.toUpper() + u'"' + QuebraLinha,
             Icone::Aviso);
    DarFoco(ui->txtCodigo);
    return true;
}

bool frmClientes::gravar(DadosCliente& dados)
{
    // A failed write keeps the window open with everything typed.
    try {
        // Both branches may throw ErroBanco, which ends below as a message and false. `dados` is
        // passed by reference because alterar can merge other users' values into it, and
        // cmdSalvar_Click goes on to use the result.
        if (ModoNovo()) {
            InserirCliente(dados);
            return true;
        }
        return alterar(dados);
    } catch (const ErroBanco& erro) {
        // Another workstation saved the same code first: the engine's index refused it.
        if (erro.tipo() == TipoErroBanco::Restricao && codigoEmUso(dados.codigo))
            return false;
        Mensagem(QStringLiteral("Não foi possível gravar o cadastro!") + QuebraLinha +
                     erro.mensagem(),
                 Icone::Erro);
        return false;
    }
}

bool frmClientes::alterar(DadosCliente& dados)
{
    if (!m_lido)
        m_lido = LeituraCliente{dados, ParametrosCliente(dados)};
    // Each round tries to save against m_lido. A conflict makes the stored record the new m_lido
    // and, if the user wishes, tries again; the loop ends when the write succeeds, the record is
    // gone or the user goes back to editing.
    for (;;) {
        const AlteracaoCliente r = AlterarCliente(m_intID, *m_lido, dados);
        if (r.resultado == AlteracaoCliente::Gravada)
            return true;
        if (r.resultado == AlteracaoCliente::Excluido) {
            Mensagem(QStringLiteral("Cadastro não localizado! Ele pode ter sido excluído por "
                                    "outro usuário.") +
                         QuebraLinha + QStringLiteral("Nada foi gravado."),
                     Icone::Erro);
            return false;
        }
        // From here on the write was refused because the stored record changed since m_lido, and
        // r.atual holds it as it is now.
        const DadosCliente& outro = r.atual->dados;
        // What the other workstation changed and this window did not comes in as it is.
        const QList<int> meus = ColunasDiferentes(dados, m_lido->dados);
        // A three-way merge by column: if the record was read with city A and phone 1, the other
        // user stored phone 2 and this window typed city B, the phone is copied and city B stays.
        // A column changed on both sides is left for the question below.
        for (int c : ColunasDiferentes(outro, m_lido->dados))
            if (!meus.contains(c))
                CopiarColunaCliente(dados, outro, c);

        QString campos;
        for (int c : r.conflitos) {
            // Shows the other user's stored value of each disputed column. The column numbers
            // follow the order of ParametrosCliente.
            QString valor = ParametrosCliente(outro).at(c).toString();
            if (c == 0 || c == 2) // booleans read as the window shows them
                valor = c == 0 ? (outro.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo"))
                               : (outro.empresa ? QStringLiteral("Jurídica")
                                                : QStringLiteral("Física"));
            else if (c == 4)
                valor = outro.nascimento.toString(QStringLiteral("dd/MM/yyyy"));
            // A CR LF pair becomes one blank, so each field keeps to one line of the message.
            valor.replace(u'\n', u' ').remove(u'\r');
            // At most 60 characters are shown: 61 are cut to 57 plus the three dots.
            if (valor.size() > 60)
                valor = valor.left(57) + QStringLiteral("...");
            // Both texts go into one arg call, so a "%1" inside a stored value is not taken as a
            // place marker.
            campos += QStringLiteral("  %1: \"%2\"").arg(NomeCampoCliente(c), valor) + QuebraLinha;
        }
        const int escolha = Escolher(
            QStringLiteral("Este cadastro foi alterado por outro usuário depois que você o "
                           "abriu.") +
                QuebraLinha + QStringLiteral("Campos alterados por ele, com o valor gravado:") +
                QuebraLinha + QuebraLinha + campos + QuebraLinha +
                QStringLiteral("Deseja manter os seus dados, usar os dados do outro usuário ou "
                               "continuar editando?"),
            {QStringLiteral("Manter os meus"), QStringLiteral("Usar os do outro"),
             QStringLiteral("Continuar editando")});
        // Only the disputed columns are taken over; the other changes made in this window stay.
        if (escolha == 1)
            for (int c : r.conflitos)
                CopiarColunaCliente(dados, outro, c);
        // The stored record becomes the base of the next comparison, so "Manter os meus" can
        // overwrite values the user has now seen, while a still newer change by someone else is
        // detected again.
        m_lido = r.atual;
        mostrarDados(dados);
        // The third button, or any other answer, leaves the merged data in the form unsaved; the
        // next save starts from the new base.
        if (escolha != 0 && escolha != 1)
            return false;
    }
}

void frmClientes::cmdSalvar_Click()
{
    if (!testarCampos())
        return;
    // Read after the tests, which rely on the same trimming. gravar may change this copy.
    DadosCliente dados = dadosDosCampos();
    if (!gravar(dados))
        return;
    // The window stays open for the next new record; clienteGravado is meant for changes and is
    // not sent here.
    if (ModoNovo()) {
        Mensagem(QStringLiteral("Cliente Cadastrado com Sucesso!"), Icone::Informacao);
        LimparCampos();
        return;
    }
    Mensagem(QStringLiteral("Cliente Alterado com Sucesso!"), Icone::Informacao);
    // The grid shows the record as stored, with what others changed beside this save.
    std::optional<DadosCliente> gravado;
    // The save is already done, so a failed reading must not look like a failed save: the signal
    // then carries the merged `dados` instead.
    try {
        gravado = LerCliente(m_intID);
    } catch (const ErroBanco&) {
    }
    emit clienteGravado(m_intID, gravado.value_or(dados));
    Fechar();
}

void frmClientes::Fechar()
{
    // Inside the main window the sub-window frame closes with its content.
    if (auto* moldura = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Closing the frame and not only this widget keeps an empty sub-window from staying behind
        // in the main window.
        moldura->setAttribute(Qt::WA_DeleteOnClose);
        moldura->close();
    } else {
        close();
    }
}
