#include "frmDataBase.h"

#include "Acessibilidade.h"
#include "Aparencia.h"
#include "Sessao.h"
#include "modAplicacao.h"
#include "modConfig.h"
#include "modDados.h"
#include "modFuncoes.h"
#include "modMensagens.h"
#include "modSistema.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace
{

// The full path, without "." or ".." parts and without a trailing separator.
QString CaminhoCompleto(const QString& diretorio)
{
    // Relative input is resolved against the process's current directory: with "/srv" current,
    // "dados/../base/" becomes "/srv/base".
    return QDir::cleanPath(QFileInfo(diretorio).absoluteFilePath());
}

} // namespace

frmDataBase::frmDataBase(Sessao& sessao, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_sessao(sessao)
{
    setObjectName(QStringLiteral("frmDataBase"));
    setWindowTitle(QStringLiteral(" Alteração de Banco de Dados do Norvelta"));
    setModal(true);
    setFont(FonteNorvelta());
    const QFont negrito = FonteNorvelta(true);

    auto* rotulo = new QLabel(QStringLiteral("Diretório dos bancos de dados "), this);
    rotulo->setObjectName(QStringLiteral("lblBanco"));
    rotulo->setFont(negrito);

    m_txtBanco = new QLineEdit(this);
    m_txtBanco->setObjectName(QStringLiteral("txtBanco"));
    m_txtBanco->setMaxLength(100);
    m_txtBanco->setToolTip(QStringLiteral(
        " Endereço completo do diretório onde se encontram as base de dados do Norvelta (em "
        "caso de local, somente digitar 'local') "));
    m_txtBanco->setMinimumWidth(420);

    m_cmdConexao = new QPushButton(QStringLiteral("Testar e Aplicar Nova Conexão"), this);
    m_cmdConexao->setObjectName(QStringLiteral("cmdConexao"));
    m_cmdConexao->setFont(negrito);
    m_cmdConexao->setToolTip(
        QStringLiteral(" Testa a conexão com o banco de dados e salva a informação "));
    m_cmdConexao->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rotulo);
    layout->addWidget(m_txtBanco);
    layout->addWidget(m_cmdConexao);
    setFixedSize(sizeHint());
    PrepararAcessibilidade(this);
    DarMnemonicos(this);

    if (QDir::cleanPath(m_sessao.diretorioBanco) != QDir::cleanPath(DiretorioPrograma()))
        m_txtBanco->setText(m_sessao.diretorioBanco);

    connect(m_cmdConexao, &QPushButton::clicked, this,
            protegido(this, &frmDataBase::cmdConexao_Click));
    // Enter in the box confirms as the button does.
    connect(m_txtBanco, &QLineEdit::returnPressed, this,
            protegido(this, &frmDataBase::cmdConexao_Click));
}

void frmDataBase::cmdConexao_Click()
{
    const QString texto = m_txtBanco->text().trimmed();
    if (texto.isEmpty()) {
        Mensagem(QStringLiteral("Por favor, informe o diretório da Base de Dados!"), Icone::Aviso);
        DarFoco(m_txtBanco);
        return;
    }
    // After a failed test the user is back in the box, as after any message about it.
    bool aceito = false;
    const auto devolverFoco = qScopeGuard([&] {
        if (!aceito)
            DarFoco(m_txtBanco);
    });
    try {
        m_sessao.diretorioBanco =
            CaminhoCompleto(texto == QStringLiteral("local") ? DiretorioPrograma() : texto);
        AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
        auto config = ConfigUsuario();
        config->setValue(QStringLiteral("Config/DataBase"), m_sessao.diretorioBanco);
        config->sync();
        if (config->status() != QSettings::NoError)
            throw ErroBanco(QStringLiteral("Falha ao gravar a configuração."));
    } catch (const ErroNorvelta& erro) {
        // A wrong SenhaBanco or a busy file is no fault of the typed directory: say which.
        const auto* banco = dynamic_cast<const ErroBanco*>(&erro);
        const bool proprio = banco && (banco->tipo() == TipoErroBanco::ChaveErrada ||
                                       banco->tipo() == TipoErroBanco::Ocupado);
        Mensagem(QStringLiteral("Falha na Conexão!\r\n") +
                     (proprio ? banco->mensagem()
                              : QStringLiteral("Impossível conectar com a Base de Dados!")),
                 Icone::Erro);
        m_sessao.LerDiretorioBanco();
        return;
    }
    aceito = true;
    accept();
}
