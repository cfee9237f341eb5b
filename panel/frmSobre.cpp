/*
 * Shows the product version and the licensed company, lets the company be entered while the
 * default name is still stored, and opens the support mail or the product page. The two edit
 * fields are the shared state: the constructor fills them from Configuracao, and the read-only
 * display and the support mail are both built from them. Saving checks the fields, writes them to
 * the database and then rebuilds the display. The formatting and link functions are free functions
 * and need no window.
 */
#include "frmSobre.h"
#include "ui_frmSobre.h"

#include "Acessibilidade.h"
#include "Aparencia.h"
#include "modAplicacao.h"
#include "modClientes.h"
#include "modConfig.h"
#include "modDados.h"
#include "modFuncoes.h"
#include "modMensagens.h"
#include "modPainel.h"
#include "modSistema.h"

#include <QUrl>
#include <QValidator>

namespace
{

// The constructor compares the stored company with this text exactly; any other value, even one
// with an extra space, keeps the entry button hidden.
const QString NomePadrao = QStringLiteral("Nome da sua Empresa");

// Digits and capital letters (the alphanumeric CNPJ); a small letter becomes a capital,
// anything else typed or pasted is left out.
class ValidadorCnpj : public QValidator
{
public:
    using QValidator::QValidator;
    // Cleans the text in place instead of refusing it. The cursor moves back one place for each
    // dropped character before it: "12.a" with the cursor at 4 becomes "12A" with the cursor at 3.
    // Characters dropped at or after the cursor do not move it.
    State validate(QString& texto, int& posicao) const override
    {
        QString limpo;
        int novaPosicao = posicao;
        for (int i = 0; i < texto.size(); ++i) {
            const QChar c = texto.at(i);
            const QChar maiuscula = (c >= u'a' && c <= u'z') ? c.toUpper() : c;
            if ((maiuscula >= u'0' && maiuscula <= u'9') ||
                (maiuscula >= u'A' && maiuscula <= u'Z'))
                limpo += maiuscula;
            else if (i < posicao)
                --novaPosicao;
        }
        texto = limpo;
        posicao = novaPosicao;
        // Length and check digits are not judged here, so a half-typed number can stay in the
        // field; cmdSalvar_Click does the full check.
        return Acceptable;
    }
};

} // namespace

// The CPF form is also the fallback: text that is neither a valid CNPJ nor a valid CPF ends up in
// FormatarCpf.
QString FormaCnpjCpf(const QString& texto)
{
    return ValidarCnpj(texto) ? FormatarCnpj(texto) : FormatarCpf(texto);
}

QUrl LinkSuporte(const QString& email, const QString& nome, const QString& cnpjCpf)
{
    // This line of 60 dashes sets the user's own text above it apart from the company and module
    // data below it.
    const QString linha = QString(60, u'-');
    QString corpo = QStringLiteral("Digite abaixo suas dúvidas e/ou sugestões:\r\n\r\n\r\n") +
                    linha + QStringLiteral("\r\n") + QStringLiteral("Empresa: ") + nome +
                    QStringLiteral(" (") + FormaCnpjCpf(cnpjCpf.trimmed()) +
                    QStringLiteral(")\r\n") + QStringLiteral("Módulos Instalados: ");
    // One "name (version); " per row; with no rows the label simply stands alone.
    RecordSet modulos = AbrirRegistros(QStringLiteral("Select * from Modulos"), BancoSistema);
    for (; !modulos.Eof(); modulos.MoveNext())
        corpo += modulos.Campo(QStringLiteral("strModulo")).toString() + QStringLiteral(" (") +
                 VersaoTexto(modulos.Campo(QStringLiteral("numVersao")).toInt()) +
                 QStringLiteral("); ");
    corpo += QStringLiteral("\r\n") + linha;

    const QString assunto =
        QStringLiteral("Suporte Norvelta (") + VersaoProduto + QStringLiteral(")");
    // "@" and "+" are left as they are, since both are legal in the address part. In the subject
    // and body everything reserved is encoded, and the line breaks become %0D%0A.
    const QByteArray link = QByteArrayLiteral("mailto:") + QUrl::toPercentEncoding(email, "@+") +
                            QByteArrayLiteral("?subject=") + QUrl::toPercentEncoding(assunto) +
                            QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(corpo);
    // The bytes are already encoded, so they are parsed as such; encoding them a second time would
    // turn each "%" into "%25".
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

frmSobre::frmSobre(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::frmSobre>())
{
    ui->setupUi(this);
    setFont(FonteNorvelta());
    // Freezes the size the form file gave, so this must follow setupUi.
    setFixedSize(size());
    AplicarFundo(this, CorFundoJanela);
    PrepararAcessibilidade(this, {{QStringLiteral("txtRegistro"), QStringLiteral("Registro")}});

    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblLicenciado, ui->lblNome, ui->lblCNPJ,
                                                      ui->cmdSalvar, ui->cmdAlterarDados,
                                                      ui->cmdSuporte, ui->cmdInternet, ui->cmdOK})
        w->setFont(FonteNorvelta(true));
    ui->lblSystem->setFont(FonteNorvelta(true, TamanhoNomeSistema));
    ui->txtRegistro->setFont(FonteFixa());
    // One dark palette serves the text box, the entry area and its labels, so that the two views,
    // which replace each other, look alike.
    QPalette escuro = ui->txtRegistro->palette();
    escuro.setColor(QPalette::Base, QColor(64, 64, 64));
    escuro.setColor(QPalette::Window, QColor(64, 64, 64));
    escuro.setColor(QPalette::Text, Qt::white);
    escuro.setColor(QPalette::WindowText, Qt::white);
    ui->txtRegistro->setPalette(escuro);
    ui->picRegistro->setPalette(escuro);
    ui->picRegistro->setAutoFillBackground(true);
    ui->lblNome->setPalette(escuro);
    ui->lblCNPJ->setPalette(escuro);
    // The entry area stays hidden until cmdAlterarDados_Click swaps it with the text display.
    ui->picRegistro->hide();

    ui->imgProduto->setPixmap(ImagemPainel(QStringLiteral("produto.png")));
    ui->imgBandeira->setPixmap(ImagemPainel(QStringLiteral("bandeira.png")));
    // The line edit is the validator's parent and deletes it; setValidator alone does not take
    // ownership.
    ui->txtCNPJ->setValidator(new ValidadorCnpj(ui->txtCNPJ));

    connect(ui->cmdAlterarDados, &QPushButton::clicked, this, &frmSobre::cmdAlterarDados_Click);
    connect(ui->cmdSalvar, &QPushButton::clicked, this,
            protegido(this, &frmSobre::cmdSalvar_Click));
    connect(ui->cmdSuporte, &QPushButton::clicked, this,
            protegido(this, &frmSobre::cmdSuporte_Click));
    connect(ui->cmdInternet, &QPushButton::clicked, this,
            protegido(this, &frmSobre::cmdInternet_Click));
    connect(ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    setWindowTitle(QStringLiteral(" Informações sobre o Norvelta"));
    ui->lblSystem->setText(QStringLiteral("Norvelta (") + VersaoProduto + QStringLiteral(")"));
    ui->cmdAlterarDados->hide();

    const RecordSet config =
        AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
    const QString empresa = config.Campo(QStringLiteral("strEmpresa")).toString();
    ui->txtNome->setText(empresa);
    ui->txtCNPJ->setText(config.Campo(QStringLiteral("strCNPJCPF")).toString());
    // Reads the two edit fields, so it has to come after they are filled.
    mostrarRegistro();
    if (empresa == NomePadrao)
        ui->cmdAlterarDados->show();
    CentralizarJanela(this);
}

frmSobre::~frmSobre() = default;

// Builds the display from the edit fields, not from the database, which is why it is called only
// after loading or saving.
void frmSobre::mostrarRegistro()
{
    ui->txtRegistro->setPlainText(
        QStringLiteral("\r\n     Nome: ") + ui->txtNome->text().trimmed() +
        QStringLiteral("\r\n\r\n CNPJ/CPF: ") + FormaCnpjCpf(ui->txtCNPJ->text().trimmed()));
}

// Swaps the read-only display for the entry fields. The button hides itself and nothing shows it
// again, so the entry is offered once per window.
void frmSobre::cmdAlterarDados_Click()
{
    ui->picRegistro->show();
    ui->txtRegistro->hide();
    ui->cmdAlterarDados->hide();
    // The button that had the focus is gone: without this it would land on "Suporte".
    DarFoco(ui->txtNome);
}

// Each failed check shows a message, puts the focus on the field at fault and leaves before
// anything is written, so the entry area stays open for another try.
void frmSobre::cmdSalvar_Click()
{
    if (ui->txtNome->text().trimmed().isEmpty()) {
        Mensagem(QStringLiteral("Por favor, informe o Nome!"), Icone::Aviso);
        DarFoco(ui->txtNome);
        return;
    }
    if (ui->txtCNPJ->text().trimmed().isEmpty()) {
        Mensagem(QStringLiteral("Por favor, informe o CNPJ ou CPF!"), Icone::Aviso);
        DarFoco(ui->txtCNPJ);
        return;
    }
    // The zero goes into the field itself, so the check, the database and the display all see the
    // longer text. After a failed check a second click finds 15 characters and adds nothing.
    if (ui->txtCNPJ->text().size() == 14)
        ui->txtCNPJ->setText(QStringLiteral("0") + ui->txtCNPJ->text());
    // Taken after the step above, so that it holds the text with the zero.
    const QString documento = ui->txtCNPJ->text();
    if (!ValidarCpf(documento) && !ValidarCnpj(documento)) {
        Mensagem(QStringLiteral("CNPJ/CPF Inválido!"), Icone::Aviso);
        DarFoco(ui->txtCNPJ);
        return;
    }
    // Name and document travel as bound values, so a quote in a company name cannot break the
    // statement.
    ExecutarComando(QStringLiteral("Update Configuracao set strEmpresa = ?, strCNPJCPF = ?"),
                    BancoSistema, {ui->txtNome->text().trimmed(), documento.trimmed()});
    ui->picRegistro->hide();
    // Rebuilt before it is shown, so the old company name does not appear again.
    mostrarRegistro();
    ui->txtRegistro->show();
}

void frmSobre::cmdSuporte_Click()
{
    // Declared outside the try because the link and the fallback message below both need it.
    QString email;
    try {
        // An empty address would open a message to nobody: name the setting instead.
        email = ConfigInstalacaoObrigatoria(QStringLiteral("EmailSuporte")).trimmed();
        // The address was trimmed first, so a setting of blanks counts as empty. Throwing the same
        // type as the lookup sends both cases through the one message below.
        if (email.isEmpty())
            throw ErroConfiguracao(QStringLiteral("A configuração \"EmailSuporte\" não está "
                                                  "definida em:\r\n") +
                                   CaminhoConfigInstalacao());
    } catch (const ErroConfiguracao& erro) {
        Mensagem(erro.mensagem(), Icone::Erro);
        return;
    }
    // Without a mail program the user still learns where to write.
    if (!AbrirEndereco(LinkSuporte(email, ui->txtNome->text(), ui->txtCNPJ->text())))
        Mensagem(QStringLiteral("Não foi possível abrir o programa de email!\r\n"
                                "Por favor, escreva para o suporte no endereço:\r\n\r\n") +
                     email,
                 Icone::Aviso);
}

void frmSobre::cmdInternet_Click()
{
    const QString pagina = ConfigInstalacao(QStringLiteral("PaginaProduto")).trimmed();
    // Without a browser the user can still type the address.
    if (!AbrirEndereco(QUrl(pagina)))
        Mensagem(QStringLiteral("Não foi possível abrir o navegador de internet!\r\n"
                                "Por favor, acesse o endereço:\r\n\r\n") +
                     pagina,
                 Icone::Aviso);
}
