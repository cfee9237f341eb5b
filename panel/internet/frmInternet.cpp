#include "frmInternet.h"
#include "ui_frmInternet.h"

#include "BaixarArquivo.h"
#include "InstalarModulo.h"
#include "atualizacao/modAtualizacao.h"

#include "Aparencia.h"
#include "RegistroJanelas.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modMensagens.h"
#include "modSistema.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace
{

std::function<void()>& encerramento()
{
    static std::function<void()> f = [] { QCoreApplication::exit(0); };
    return f;
}

const QString SqlModulo = QStringLiteral("select * from Modulos where strModulo = ?");

} // namespace

frmInternet::frmInternet(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ui(std::make_unique<Ui::frmInternet>())
{
    ui->setupUi(this);
    AplicarFonte(this, PesoControles::DoFormulario);
    ui->lstvwInternet->setColumnWidth(0, 330);
    ui->lstvwInternet->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(ui->cmdDownload, &QPushButton::clicked, this, &frmInternet::cmdDownload_Click);
    connect(ui->cmdInfo, &QPushButton::clicked, this, &frmInternet::cmdInfo_Click);
    connect(ui->lstvwInternet, &QTreeWidget::itemChanged, this,
            &frmInternet::lstvwInternet_ItemCheck);
}

frmInternet::~frmInternet() = default;

void frmInternet::DefinirEncerramento(std::function<void()> encerrar)
{
    encerramento() = std::move(encerrar);
}

void frmInternet::Abrir(QWidget* parent)
{
    frmInternet janela(parent);
    janela.Exibir();
}

void frmInternet::Carregar()
{
    setWindowTitle(QStringLiteral(" Atualização via Internet do Norvelta"));
    AtualInternet();
}

int frmInternet::Exibir()
{
    Carregar();
    return exec();
}

void frmInternet::status(const QString& texto)
{
    ui->SttBrStatus->showMessage(texto);
}

void frmInternet::AtualInternet()
{
    const QString base = ConfigInstalacao(QStringLiteral("EnderecoAtualizacao"));
    Ocupado ampulheta;
    QByteArray catalogo;
    for (;;) {
        ampulheta.Ligar();
        ui->lstvwInternet->clear();
        status(QStringLiteral("Conectando com a Internet..."));
        catalogo = BaixarArquivo(base + QStringLiteral("norvelta.file"));
        if (!catalogo.isEmpty() && !catalogo.startsWith('<'))
            break;
        ampulheta.Desligar();
        if (!Perguntar(QStringLiteral("Não localizou conexão com a Internet.\r\n"
                                      "Confirma Conexão com a Internet?"))) {
            status(QString());
            break;
        }
    }
    ui->lblProxModulo->setText(TextoBaixado(BaixarArquivo(base + QStringLiteral("modulo.next"))));
    const auto itens = LerCatalogo(catalogo);
    if (!itens) {
        status(QStringLiteral("Falha na Conexão..."));
        return;
    }
    for (const ItemCatalogo& item : *itens) {
        const RecordSet modulo = AbrirRegistros(SqlModulo, BancoSistema, {item.modulo});
        const bool semArquivo =
            !QFileInfo::exists(DiretorioPrograma() + QStringLiteral("/") +
                               NomeArquivoPrograma(item.modulo + QStringLiteral(".exe")));
        const bool oferecer =
            (item.opcional && semArquivo) || modulo.Eof() ||
            ValorInteiro(item.versao) != modulo.Campo(QStringLiteral("numVersao")).toInt();
        if (!oferecer)
            continue;
        auto* linha = new QTreeWidgetItem;
        linha->setText(0, item.modulo + (item.obrigatorio ? QStringLiteral("*") : QString()));
        linha->setText(1, VersaoCatalogo(item.versao));
        linha->setData(0, PapelChave, item.chave());
        linha->setData(0, PapelEtiqueta,
                       item.enderecoPrograma + QLatin1Char('\t') + item.enderecoBanco);
        linha->setCheckState(0, item.obrigatorio ? Qt::Checked : Qt::Unchecked);
        ui->lstvwInternet->addTopLevelItem(linha);
    }
    ampulheta.Desligar();
    const bool haItens = ui->lstvwInternet->topLevelItemCount() > 0;
    status(haItens ? QStringLiteral("Módulos Disponíveis para Baixa da Internet...")
                   : QStringLiteral("Nenhum Módulo para a ser Atualizado ou Incluído..."));
    ui->cmdDownload->setEnabled(haItens);
}

void frmInternet::lstvwInternet_ItemCheck(QTreeWidgetItem* item, int coluna)
{
    if (coluna == 0 && item->text(0).contains(QLatin1Char('*')) &&
        item->checkState(0) != Qt::Checked)
        item->setCheckState(0, Qt::Checked);
}

void frmInternet::cmdInfo_Click()
{
    AbrirEndereco(QUrl(ConfigInstalacao(QStringLiteral("PaginaProduto"))));
}

void frmInternet::verificarAnuncio()
{
    if (isVisible() && ui->lblProxModulo->text().left(6) == QLatin1String("<HTML>"))
        close();
}

bool frmInternet::event(QEvent* e)
{
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &frmInternet::verificarAnuncio);
    return r;
}

void frmInternet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    // Some platforms never activate a window; the announcement is checked on showing too.
    QTimer::singleShot(0, this, &frmInternet::verificarAnuncio);
}

void frmInternet::closeEvent(QCloseEvent* e)
{
    // Closing in the middle of an installation would hide its progress and messages.
    if (m_ocupado) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void frmInternet::reject()
{
    if (!m_ocupado)
        QDialog::reject();
}

// Per list item: the text (with the "*" of a mandatory module), the version column and
// the tag (program address, TAB, database address).
struct frmInternet::ModuloMarcado {
    QString texto;
    QString nome;
    QString enderecoPrograma;
    QString enderecoBanco;
    int versao = 0;
    bool painel = false;

    explicit ModuloMarcado(const QTreeWidgetItem* item)
        : texto(item->text(0)), nome(texto.endsWith(QLatin1Char('*')) ? texto.chopped(1) : texto),
          versao(CodigoVersao(item->text(1))),
          painel(nome.compare(QStringLiteral("Painel"), Qt::CaseInsensitive) == 0)
    {
        const QString etiqueta = item->data(0, PapelEtiqueta).toString();
        const qsizetype tab = etiqueta.indexOf(QLatin1Char('\t'));
        enderecoPrograma = etiqueta.left(tab);
        enderecoBanco = tab < 0 ? QString() : etiqueta.mid(tab + 1);
    }
};

namespace
{

// A running copy of the module is closed only when the user agrees; false when the
// user refused, and the module is then skipped. The running panel is this program:
// it is never asked about nor closed.
bool encerrarInstancia(const QString& modulo, bool painel)
{
    const RecordSet linha = AbrirRegistros(SqlModulo, BancoSistema, {modulo});
    if (linha.Eof() || painel)
        return true;
    const QString titulo = TituloModulo(linha);
    if (!JanelaAberta(titulo))
        return true;
    if (!PerguntarNaoPadrao(QStringLiteral("Existe uma instância do Módulo '") + modulo +
                            QStringLiteral("'.\r\nConfirme Encerramento Automático do Módulo?")))
        return false;
    FecharProgramaDaJanela(titulo);
    return true;
}

void registrarVersao(const QString& modulo, int versao, bool novo)
{
    if (novo)
        ExecutarComando(QStringLiteral("insert into Modulos (strModulo, numVersao, blnAcesso) "
                                       "values (?, ?, 1)"),
                        BancoSistema, {modulo, versao});
    else
        ExecutarComando(QStringLiteral("update Modulos set numVersao = ? where strModulo = ?"),
                        BancoSistema, {versao, modulo});
}

} // namespace

void frmInternet::cmdDownload_Click()
{
    if (m_ocupado)
        return;
    if (!algumMarcado()) {
        Mensagem(QStringLiteral("Por favor, Selecione pelo menos 1 (um) Módulo,\r\n"
                                "para executar a Baixa da Internet!"),
                 Icone::Informacao);
        return;
    }
    concluirBaixa(baixarMarcados());
}

bool frmInternet::algumMarcado() const
{
    for (int i = 0; i < ui->lstvwInternet->topLevelItemCount(); ++i)
        if (ui->lstvwInternet->topLevelItem(i)->checkState(0) == Qt::Checked)
            return true;
    return false;
}

bool frmInternet::baixarModulo(const ModuloMarcado& modulo)
{
    status(QStringLiteral("Verificando Status do Módulo: '") + modulo.texto +
           QStringLiteral("' na Internet..."));
    if (!encerrarInstancia(modulo.nome, modulo.painel))
        return false;
    const RecordSet linha = AbrirRegistros(SqlModulo, BancoSistema, {modulo.nome});
    const bool novo = linha.Eof();
    const int instalada = novo ? 0 : linha.Campo(QStringLiteral("numVersao")).toInt();

    status(QStringLiteral("Baixando o Módulo: '") + modulo.nome +
           QStringLiteral("' da Internet..."));
    if (!InstalarModulo(modulo.nome, modulo.enderecoPrograma, modulo.enderecoBanco, instalada,
                        [this](const QString& t) { status(t); })) {
        Mensagem(QStringLiteral("Falha na Baixa do Módulo: '") + modulo.nome +
                     QStringLiteral("'..."),
                 Icone::Aviso);
        return false;
    }
    registrarVersao(modulo.nome, modulo.versao, novo);
    return true;
}

frmInternet::Baixa frmInternet::baixarMarcados()
{
    ui->cmdDownload->setEnabled(false);
    m_ocupado = true;
    const auto liberar = qScopeGuard([this] { m_ocupado = false; });

    Baixa baixa;
    // The marks are read as each module comes: downloads let the window work meanwhile.
    for (int i = 0; i < ui->lstvwInternet->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->lstvwInternet->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        const ModuloMarcado modulo(item);
        if (!baixarModulo(modulo))
            continue;
        baixa.atualizados += modulo.nome + QStringLiteral("\r\n");
        baixa.painelAtualizado = baixa.painelAtualizado || modulo.painel;
    }
    AtualInternet();
    status(QString());
    return baixa;
}

void frmInternet::concluirBaixa(const Baixa& baixa)
{
    if (baixa.atualizados.isEmpty())
        return;
    const QString sucesso =
        QStringLiteral("Atualizações nos Módulos com Sucesso!\r\n\r\n") + baixa.atualizados;
    if (baixa.painelAtualizado) {
        Mensagem(sucesso + QStringLiteral("\r\n\r\nPainel Atualizado, é necessário Nova Entrada no "
                                          "Sistema!"),
                 Icone::Informacao);
        IniciarLogin();
        encerramento()();
    } else {
        Mensagem(sucesso, Icone::Informacao);
    }
    done(QDialog::Accepted);
}
