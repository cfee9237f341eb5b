#include "frmLogin.h"

#include "Acessibilidade.h"
#include "modConfig.h"
#include "ui_frmLogin.h"

#include "Aparencia.h"
#include "ListaUsuarios.h"
#include "TrocarPainel.h"
#include "frmDataBase.h"
#include "modAplicacao.h"
#include "modDados.h"
#include "modFuncoes.h"
#include "modLancamento.h"
#include "modMensagens.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modPapeis.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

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

// Waits with the window painted; clicks and keys meanwhile are not acted on.
void esperarPintando(int milissegundos)
{
    QEventLoop laco;
    QTimer::singleShot(milissegundos, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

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

int EsperaAposFalhas(int falhas)
{
    return qBound(0, falhas - 3, 30);
}

frmLogin::frmLogin(Sessao& sessao, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::frmLogin>()), m_sessao(sessao)
{
    ui->setupUi(this);
    setFont(FonteNorvelta());
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblUsuario, ui->lblSenha, ui->cmdEntrar})
        w->setFont(FonteNorvelta(true));
    setFixedSize(size());
    AplicarFundo(this, CorFundoJanela);
    PrepararAcessibilidade(this);
    DarMnemonicos(this);
    ui->lblAguarde->hide();

    auto* estilo = new EstiloSenha;
    estilo->setParent(ui->txtSenha);
    ui->txtSenha->setStyle(estilo);
    // The rule of the user window's password box, so that every stored password can be typed.
    AplicarFiltroSenha(ui->txtSenha);
    m_esperar = esperarPintando;

    connect(ui->cmdEntrar, &QPushButton::clicked, this,
            protegido(this, &frmLogin::cmdEntrar_Click));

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
        m_sessao.LerDiretorioBanco();
        setWindowTitle(QStringLiteral("Entrada do Norvelta"));
        try {
            // On a server nobody enters unasked: every account is its own role there,
            // and the login's role reads the names of the active users and nothing else.
            if (ModoServidor()) {
                DefinirUsuarioServidor(QString(), QString());
                AbrirRegistros(QStringLiteral("Select intID from usuarios_entrada() where 1 = 0"),
                               BancoSistema);
                multiUsuario = true;
                return true;
            }
            const RecordSet config =
                AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
            multiUsuario = config.Campo(QStringLiteral("MultiUsuario")).toInt() != 0;
            return true;
        } catch (const ErroConfiguracao&) {
            // No other database directory can help a missing norvelta.ini: say so instead.
            throw;
        } catch (const ErroNorvelta& erro) {
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            QCoreApplication::processEvents();
            const auto* banco = dynamic_cast<const ErroBanco*>(&erro);
            const TipoErroBanco tipo = banco ? banco->tipo() : TipoErroBanco::Geral;
            // Nor can it help a wrong SenhaBanco.
            if (tipo == TipoErroBanco::ChaveErrada)
                throw ErroConfiguracao(erro.mensagem());
            // The database is there, only busy: another try, not another directory.
            if (tipo == TipoErroBanco::Ocupado) {
                if (!Perguntar(TextoBancoOcupado +
                               QStringLiteral("\r\n\r\nTentar novamente agora?")))
                    return false;
                continue;
            }
            // Nor on a server: its message names the server and what to check.
            if (ModoServidor())
                throw ErroConfiguracao(erro.mensagem());
            Mensagem(QStringLiteral("Base de Dados do Norvelta não encontrado!"), Icone::Erro);
            frmDataBase dialogo(m_sessao);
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

    m_multiUsuario = multiUsuario;
    if (multiUsuario) {
        carregarUsuarios();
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

void frmLogin::carregarUsuarios()
{
    RecordSet usuarios = AbrirRegistros(
        ModoServidor() ? QStringLiteral("Select intID, strNome from usuarios_entrada() "
                                        "order by strNome collate PTBR")
                       : QStringLiteral("Select intID, strNome from Usuarios where blnAtivo = 1 "
                                        "order by strNome collate PTBR"),
        BancoSistema);
    PreencherCombo(usuarios, QString(), 0, QStringLiteral("strNome"), ui->cmbUsuario,
                   QStringLiteral("intID"), EntradaNenhuma);
    DistinguirHomonimos(ui->cmbUsuario);
    ui->cmbUsuario->setCurrentIndex(-1);
}

bool frmLogin::senhaAceita(int id, bool& ativo)
{
    ativo = false;
    if (ModoServidor()) {
        // The server checks the password of the user's own role; an inactive user's role
        // may not log in, and either refusal is one answer.
        ServidorBanco s = ServidorEmUso();
        s.usuario = PapelDoUsuario(id);
        s.senha = ui->txtSenha->text().trimmed();
        ativo = true;
        if (s.usuario.isEmpty() || !Servidor::SenhaAceita(s))
            return false;
        DefinirUsuarioServidor(s.usuario, s.senha);
        return true;
    }
    const RecordSet usuario =
        AbrirRegistros(QStringLiteral("Select strSenha, blnAtivo from Usuarios where intID = ") +
                           QString::number(id),
                       BancoSistema);
    // A user removed or made inactive since the list was filled cannot log in. The
    // administrator keeps his way in: his active state cannot be changed.
    if (usuario.Eof())
        return false;
    if (id != 1 && usuario.Campo(QStringLiteral("blnAtivo")).toLongLong() == 0)
        return false;
    ativo = true;
    // Trimmed as the user window trims it before storing.
    return ConferirSenha(ui->txtSenha->text().trimmed(), usuario.Campo(QStringLiteral("strSenha")));
}

void frmLogin::esperarAposFalha(int id)
{
    const int segundos = EsperaAposFalhas(++m_falhas[id]);
    if (segundos <= 0 || !m_esperar)
        return;
    // Said in the window, so the pause is not taken for a hang.
    Ocupado ocupado;
    ui->cmdEntrar->setEnabled(false);
    ui->lblAguarde->show();
    ui->lblAguarde->repaint();
    const auto fim = qScopeGuard([this] {
        ui->lblAguarde->hide();
        ui->cmdEntrar->setEnabled(true);
    });
    m_esperar(segundos * 1000);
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
    bool ativo = false;
    bool aceita = false;
    try {
        aceita = senhaAceita(id, ativo);
    } catch (const ErroBanco& erro) {
        // The typed password stays for the next try.
        Mensagem(erro.mensagem(), Icone::Erro);
        DarFoco(ui->txtSenha);
        return false;
    }
    if (!aceita) {
        esperarAposFalha(id);
        // Whoever is no longer active leaves the list.
        if (!ativo && m_multiUsuario)
            carregarUsuarios();
        Mensagem(QStringLiteral("Senha Inválida!"), Icone::Erro);
        DarFoco(ui->txtSenha);
        return false;
    }
    m_falhas.remove(id);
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
