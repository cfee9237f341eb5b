#include "frmLogin.h"

#include "modConfig.h"
#include "ui_frmLogin.h"

#include "Aparencia.h"
#include "TrocarPainel.h"
#include "frmDataBase.h"
#include "modDados.h"
#include "modFuncoes.h"
#include "modLancamento.h"
#include "modMensagens.h"
#include "modSistema.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProxyStyle>
#include <QScreen>

namespace
{

// Shows every character of the password box as "#".
class EstiloSenha : public QProxyStyle
{
public:
    int styleHint(StyleHint dica, const QStyleOption* opcao, const QWidget* widget,
                  QStyleHintReturn* retorno) const override
    {
        if (dica == SH_LineEdit_PasswordCharacter)
            return '#';
        if (dica == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(dica, opcao, widget, retorno);
    }
};

// An installation that still runs with the database password every copy of the suite
// ships with is told so at each start; the login goes on.
void AvisarSenhaDeFabrica()
{
    if (SenhaBancoDeFabrica())
        Mensagem(QStringLiteral("Atenção: esta instalação ainda usa a senha de fábrica dos "
                                "bancos de dados, conhecida por qualquer cópia do Norvelta.\r\n"
                                "Peça ao administrador para executar "
                                "\"norvelta-admin trocar-senha-banco\"."),
                 Icone::Aviso);
}

} // namespace

frmLogin::frmLogin(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::frmLogin>())
{
    ui->setupUi(this);
    setFont(FonteNorvelta());
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblUsuario, ui->lblSenha, ui->cmdEntrar})
        w->setFont(FonteNorvelta(true));
    setFixedSize(size());
    AplicarFundo(this, CorFundoJanela);

    auto* estilo = new EstiloSenha;
    estilo->setParent(ui->txtSenha);
    ui->txtSenha->setStyle(estilo);
    AplicarFiltroTecla(ui->txtSenha, false);

    connect(ui->cmdEntrar, &QPushButton::clicked, this, &frmLogin::cmdEntrar_Click);

    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

frmLogin::~frmLogin() = default;

QComboBox* frmLogin::cmbUsuario() const
{
    return ui->cmbUsuario;
}
QLineEdit* frmLogin::txtSenha() const
{
    return ui->txtSenha;
}
QPushButton* frmLogin::cmdEntrar() const
{
    return ui->cmdEntrar;
}

bool frmLogin::lerConfiguracao(bool& multiUsuario)
{
    // Until the system database can be read: the message, the dialog, and again.
    for (;;) {
        LerDiretorioBanco();
        setWindowTitle(QStringLiteral("Entrada do Norvelta"));
        try {
            const RecordSet config =
                AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
            multiUsuario = config.Campo(QStringLiteral("MultiUsuario")).toInt() != 0;
            return true;
        } catch (const ErroConfiguracao&) {
            // No other database directory can help a missing norvelta.ini: say so instead.
            throw;
        } catch (const ErroNorvelta&) {
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            QCoreApplication::processEvents();
            Mensagem(QStringLiteral("Base de Dados do Norvelta não encontrado!"), Icone::Erro);
            frmDataBase dialogo;
            // Closing the dialog without a working directory is the way out of the cycle.
            if (dialogo.exec() != QDialog::Accepted)
                return false;
        }
    }
}

bool frmLogin::Carregar(const QString& argumentoTexto)
{
    bool multiUsuario = false;
    if (!lerConfiguracao(multiUsuario))
        return false;
    if (argumentoTexto.isEmpty())
        AvisarSenhaDeFabrica();

    if (multiUsuario) {
        RecordSet usuarios =
            AbrirRegistros(QStringLiteral("Select intID, strNome from Usuarios where blnAtivo = 1 "
                                          "order by strNome collate PTBR"),
                           BancoSistema);
        PreencherCombo(usuarios, QString(), 0, QStringLiteral("strNome"), ui->cmbUsuario,
                       QStringLiteral("intID"), EntradaNenhuma);
        ui->cmbUsuario->setCurrentIndex(-1);
        ui->cmbUsuario->setEnabled(true);
        return true;
    }

    ui->cmbUsuario->clear();
    ui->cmbUsuario->addItem(QStringLiteral("Administrador"), 1);
    ui->cmbUsuario->setCurrentIndex(0);
    ui->cmbUsuario->setEnabled(false);
    const RecordSet admin = AbrirRegistros(
        QStringLiteral("Select strSenha from Usuarios where intID = 1"), BancoSistema);
    // The panel passes "-system" when the user leaves it: in mono-user mode that ends the suite.
    if (!argumentoTexto.isEmpty())
        return false;
    if (!admin.Eof() && admin.Nulo(QStringLiteral("strSenha")) && entrar())
        return false;
    ui->txtSenha->setFocus(Qt::OtherFocusReason);
    return true;
}

void frmLogin::cmdEntrar_Click()
{
    entrar();
}

bool frmLogin::entrar()
{
    const int indice = ui->cmbUsuario->currentIndex();
    if (indice < 0) {
        Mensagem(QStringLiteral("Favor selecionar o Usuário!"), Icone::Aviso);
        DarFoco(ui->cmbUsuario);
        return false;
    }
    const int id = ui->cmbUsuario->itemData(indice).toInt();
    const RecordSet usuario = AbrirRegistros(
        QStringLiteral("Select strSenha from Usuarios where intID = ") + QString::number(id),
        BancoSistema);
    // A user removed since the list was filled cannot log in.
    if (usuario.Eof() ||
        !ConferirSenha(ui->txtSenha->text(), usuario.Campo(QStringLiteral("strSenha")))) {
        Mensagem(QStringLiteral("Senha Inválida!"), Icone::Erro);
        DarFoco(ui->txtSenha);
        return false;
    }
    TrocarPainel();
    if (!IniciarModulo(Programa::Painel, id, EmitirCredencial(id, Programa::Painel))) {
        Mensagem(QStringLiteral("Não foi possível iniciar o Painel!\r\n") +
                     CaminhoPrograma(Programa::Painel),
                 Icone::Erro);
        return false;
    }
    m_painelIniciado = true;
    close();
    return true;
}
