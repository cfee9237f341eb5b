/*
 * Fetches the update server's catalogue, lists the modules that are new or have gone up in
 * version, and installs the ones the user marks, recording their versions in Modulos. Loading runs
 * from Exibir through Carregar and AtualInternet to preencherLista; a download runs from
 * cmdDownload_Click through podeAtualizar and baixarMarcados to concluirBaixa. Downloads wait in a
 * nested event loop, so clicks and close requests arrive in the middle of these methods. m_ocupado
 * tells those handlers that something is running, and m_cancelamento carries their request to stop
 * into BaixarPara.
 */
#include "frmInternet.h"
#include "ui_frmInternet.h"

#include "BaixarArquivo.h"
#include "InstalarModulo.h"
#include "atualizacao/modAtualizacao.h"

#include "Aparencia.h"
#include "RegistroJanelas.h"
#include "modAplicacao.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modMensagens.h"
#include "modSistema.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace
{

std::function<void()>& encerramento()
{
    // The default asks the application's event loop to end with code 0. The object lasts for the
    // whole process, so a replacement set through the returned reference holds for later windows
    // too.
    static std::function<void()> f = [] { QCoreApplication::exit(0); };
    return f;
}

// The module name is bound to the placeholder, not joined into the text, so a quote in a catalogue
// name cannot change the statement.
const QString SqlModulo = QStringLiteral("select * from Modulos where strModulo = ?");

} // namespace

// With CustomizeWindowHint the title bar gets just the hints named here: a title and a close
// button. The fixed-size hint keeps the user from resizing the window.
frmInternet::frmInternet(const Sessao& sessao, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ui(std::make_unique<Ui::frmInternet>()), m_sessao(sessao)
{
    ui->setupUi(this);
    AplicarFonte(this, PesoControles::DoFormulario);
    // Its red and dark blue texts need the light background they were chosen for.
    AplicarFundo(this, CorFundoJanela);
    ui->lstvwInternet->setColumnWidth(0, 330);
    ui->lstvwInternet->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(ui->cmdDownload, &QPushButton::clicked, this,
            protegido(this, &frmInternet::cmdDownload_Click));
    connect(ui->cmdInfo, &QPushButton::clicked, this, protegido(this, &frmInternet::cmdInfo_Click));
    connect(ui->cmdCancelar, &QPushButton::clicked, this, &frmInternet::reject);
    connect(ui->lstvwInternet, &QTreeWidget::itemChanged, this,
            &frmInternet::lstvwInternet_ItemCheck);
}

// Defined here, where ui_frmInternet.h makes Ui::frmInternet a complete type; the unique_ptr needs
// that to delete it.
frmInternet::~frmInternet() = default;

// Sets what concluirBaixa calls after the panel itself was updated, for the whole process. The
// function must not be empty: it is called without a test, and an empty std::function throws.
void frmInternet::DefinirEncerramento(std::function<void()> encerrar)
{
    encerramento() = std::move(encerrar);
}

namespace
{

QPointer<frmInternet>& janelaAberta()
{
    // A QPointer turns null by itself when the dialog is destroyed, so Abrir has nothing to clear,
    // even when it is left by an exception.
    static QPointer<frmInternet> j;
    return j;
}

} // namespace

bool frmInternet::Aberta()
{
    return !janelaAberta().isNull();
}

void frmInternet::Abrir(const Sessao& sessao, QWidget* parent)
{
    // The dialog's own event loop can bring a second request while it is open. That request brings
    // the existing window forward and returns at once, without waiting for it to close.
    if (frmInternet* aberta = janelaAberta()) {
        aberta->raise();
        aberta->activateWindow();
        return;
    }
    // The caller's controls take no click until the window is gone, even on platforms
    // that let input through to the window behind a modal one.
    QList<QPointer<QWidget>> desligados;
    if (parent)
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isEnabled()) {
                // Disabling a direct child also covers the widgets inside it. Those already
                // disabled were filtered out above, so they are not wrongly enabled at the end.
                w->setEnabled(false);
                desligados << w;
            }
    // Declared before the dialog and so run after its destruction, on an exception too. A control
    // deleted meanwhile has become a null QPointer and is skipped.
    const auto religar = qScopeGuard([&] {
        for (const QPointer<QWidget>& w : desligados)
            if (w)
                w->setEnabled(true);
    });
    frmInternet janela(sessao, parent);
    janelaAberta() = &janela;
    janela.Exibir();
}

void frmInternet::Carregar()
{
    setWindowTitle(QStringLiteral(" Atualização via Internet do Norvelta"));
    AtualInternet();
}

int frmInternet::Exibir()
{
    // Shown first, so that "Cancelar" can stop a catalogue that comes slowly.
    setWindowTitle(QStringLiteral(" Atualização via Internet do Norvelta"));
    // A zero timer fires once exec() below is handling events, so the window is already up while
    // the catalogue is fetched.
    QTimer::singleShot(0, this, protegido([this] {
                           // Raised just around the first load: reject() copies it into
                           // m_fecharAposCarga, which is read below once Carregar has come back.
                           m_primeiraCarga = true;
                           Carregar();
                           m_primeiraCarga = false;
                           // Cancelled before anything was listed: the user wanted out.
                           if (m_fecharAposCarga)
                               QDialog::reject();
                           else
                               verificarAnuncio();
                       }));
    return exec();
}

void frmInternet::status(const QString& texto)
{
    ui->SttBrStatus->showMessage(texto);
}

namespace
{

// Modulos compares names without regard to ASCII case.
QString chaveModulo(const QString& nome)
{
    // Only A to Z are folded, by adding 32 to the code: 'P' (80) becomes 'p' (112), while 'Ç'
    // stays. "AÇÃO" gives "aÇÃo", so names that differ in an accented capital remain two modules,
    // as they are in the table.
    QString r = nome;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

QString mensagemConfiguracao(const QString& chave, const QString& falta)
{
    return falta + QStringLiteral("\r\nInforme ") + chave +
           QStringLiteral(
               " no arquivo norvelta.ini (grupo [Instalacao]) da pasta dos programas:\r\n") +
           CaminhoConfigInstalacao();
}

} // namespace

// Runs at the first load and again after each round of downloads. It ends with a filled list, or
// returns early with the list empty and the reason in the status bar or a message.
void frmInternet::AtualInternet()
{
    ui->lstvwInternet->clear();
    const QString base = ConfigInstalacao(QStringLiteral("EnderecoAtualizacao")).trimmed();
    if (base.isEmpty()) {
        status(QStringLiteral("Falha na Conexão..."));
        Mensagem(mensagemConfiguracao(
                     QStringLiteral("EnderecoAtualizacao"),
                     QStringLiteral("O endereço do servidor de atualização não está configurado.")),
                 Icone::Aviso);
        return;
    }
    // Saved instead of simply lowered at the end: baixarMarcados calls this while it is busy
    // itself, and the flag must stay up until its own guard lowers it.
    const bool jaOcupado = m_ocupado;
    m_ocupado = true;
    // A request left from an earlier run would make BaixarPara return Cancelada before it
    // connects.
    m_cancelamento.limpar();
    // Nothing to download from while the catalogue comes; the button gets its state
    // back when the refresh stops early, or the one the new list gives it.
    const bool baixarAntes = ui->cmdDownload->isEnabled();
    ui->cmdDownload->setEnabled(false);
    bool listaFeita = false;
    // Covers the early returns and exceptions alike. listaFeita is captured by reference because
    // its value is needed when the guard runs, not when it is made.
    const auto liberar = qScopeGuard([this, jaOcupado, baixarAntes, &listaFeita] {
        m_ocupado = jaOcupado;
        if (!listaFeita)
            ui->cmdDownload->setEnabled(baixarAntes);
    });
    Ocupado ampulheta;
    QByteArray catalogo;
    ResultadoBaixa baixa = ResultadoBaixa::Falha;
    // One attempt per turn. A usable catalogue, a cancellation, an oversized answer or a refusal
    // to try again leaves the loop.
    for (;;) {
        ampulheta.Ligar();
        ui->lstvwInternet->clear();
        status(QStringLiteral("Conectando com a Internet..."));
        // A failed attempt may have left part of an answer here, which must not mix with the next
        // one.
        catalogo.clear();
        QBuffer buffer(&catalogo);
        buffer.open(QIODevice::WriteOnly);
        // The file name is joined on directly, so the configured address has to end in its slash:
        // one ending in "suite" would ask for "suitenorvelta.file".
        baixa = BaixarPara(base + QStringLiteral("norvelta.file"), buffer, LimiteBytesCatalogo,
                           &m_cancelamento);
        // "Cancelar" wins over whatever the connection gave meanwhile.
        if (m_cancelamento.pedido())
            baixa = ResultadoBaixa::Cancelada;
        // Neither case leads to the retry question: the user has already said stop, and a second
        // attempt would meet the same size limit.
        if (baixa == ResultadoBaixa::Cancelada || baixa == ResultadoBaixa::GrandeDemais)
            break;
        // BaixarPara ignores the HTTP status, so an error page also arrives as Ok. A leading '<'
        // gives such a page away, and it counts as no connection, as does an empty body.
        if (baixa == ResultadoBaixa::Ok && !catalogo.isEmpty() && !catalogo.startsWith('<'))
            break;
        ampulheta.Desligar();
        if (!Perguntar(QStringLiteral("Não localizou conexão com a Internet.\r\n"
                                      "Confirma Conexão com a Internet?"))) {
            status(QString());
            break;
        }
    }
    if (baixa == ResultadoBaixa::Cancelada) {
        ampulheta.Desligar();
        status(QStringLiteral("Consulta ao servidor de atualização cancelada."));
        return;
    }
    if (baixa == ResultadoBaixa::GrandeDemais) {
        ampulheta.Desligar();
        status(QStringLiteral("Falha na Conexão..."));
        Mensagem(QStringLiteral("O catálogo de módulos do servidor de atualização é grande demais "
                                "(mais de %1 módulos ou %2 MB) e foi recusado.")
                     .arg(LimiteLinhasCatalogo)
                     .arg(LimiteBytesCatalogo / (1024 * 1024)),
                 Icone::Aviso);
        return;
    }
    // The announcement may take as long as the catalogue: say so meanwhile.
    status(QStringLiteral("Conectando com a Internet..."));
    // BaixarArquivo gives an empty array on failure, so a missing announcement does not hold back
    // the module list. The text matters beyond display: verificarAnuncio may close the window
    // because of it.
    ui->lblProxModulo->setText(TextoBaixado(BaixarArquivo(
        base + QStringLiteral("modulo.next"), LimiteArquivoAssinatura, &m_cancelamento)));
    // The empty array looks the same for a cancellation and for any other failure, so the request
    // itself is asked.
    if (m_cancelamento.pedido()) {
        ampulheta.Desligar();
        status(QStringLiteral("Consulta ao servidor de atualização cancelada."));
        return;
    }
    const LeituraCatalogo leitura = LerCatalogoLimitado(catalogo);
    if (leitura.estado != LeituraCatalogo::Estado::Ok) {
        status(QStringLiteral("Falha na Conexão..."));
        return;
    }
    preencherLista(leitura);
    ampulheta.Desligar();
    const bool haItens = ui->lstvwInternet->topLevelItemCount() > 0;
    status(haItens ? QStringLiteral("Módulos Disponíveis para Baixa da Internet...")
                   : QStringLiteral("Nenhum Módulo para a ser Atualizado ou Incluído..."));
    ui->cmdDownload->setEnabled(haItens);
    // Tells the guard to leave the button in the state just set from the new list.
    listaFeita = true;
    if (!leitura.recusados.isEmpty()) {
        // One message for all of them, however many the server sends.
        QStringList nomes;
        // At most ten names, cut to 40 characters, keep the box readable. With 13 refused modules
        // the text shows ten names and ends in " e mais 3.".
        for (const QString& n : leitura.recusados.mid(0, 10))
            nomes << QStringLiteral("'") + n.left(40) + QStringLiteral("'");
        QString texto = QStringLiteral("O catálogo do servidor de atualização traz módulo(s) "
                                       "obrigatório(s) que não podem ser instalados e foram "
                                       "ignorados:\r\n") +
                        nomes.join(QStringLiteral(", "));
        if (leitura.recusados.size() > 10)
            texto += QStringLiteral(" e mais %1.").arg(leitura.recusados.size() - 10);
        Mensagem(texto, Icone::Aviso);
    }
}

// Compares the catalogue with Modulos and adds a line for each module worth offering. It only
// appends; AtualInternet has emptied the list before.
void frmInternet::preencherLista(const LeituraCatalogo& leitura)
{
    // One query for the whole table: the catalogue may list many lines.
    QHash<QString, int> instalados;
    // Keyed by the folded name, so a catalogue line "PAINEL" finds the row "Painel" and is not
    // taken for a new module.
    for (RecordSet modulos = AbrirRegistros(
             QStringLiteral("select strModulo, numVersao from Modulos"), BancoSistema);
         !modulos.Eof(); modulos.MoveNext())
        instalados.insert(chaveModulo(modulos.Campo(0).toString()), modulos.Campo(1).toInt());
    for (const ItemCatalogo& item : leitura.itens) {
        const auto instalado = instalados.constFind(chaveModulo(item.modulo));
        const bool semArquivo =
            !QFileInfo::exists(DiretorioPrograma() + QStringLiteral("/") +
                               NomeArquivoPrograma(item.modulo + QStringLiteral(".exe")));
        // With version 105 installed, 106 is offered and 104 is not; 105 is offered only if the
        // module is optional and its program file is gone. A module without a row is offered at
        // any version, and that test comes first because the iterator then has nothing to
        // dereference.
        const int versao = ValorInteiro(item.versao);
        // Versions only go up; the installed one is offered again only to bring back the
        // missing program file of an optional module.
        const bool oferecer = instalado == instalados.cend() || versao > *instalado ||
                              (versao == *instalado && item.opcional && semArquivo);
        if (!oferecer)
            continue;
        // Filled completely before it joins the tree: until then its changes emit no itemChanged,
        // so lstvwInternet_ItemCheck does not see half-made lines.
        auto* linha = new QTreeWidgetItem;
        // The asterisk is more than decoration: lstvwInternet_ItemCheck recognises a mandatory
        // module by it, and ModuloMarcado strips it to get the name back.
        linha->setText(0, item.modulo + (item.obrigatorio ? QStringLiteral("*") : QString()));
        linha->setText(1, VersaoCatalogo(item.versao));
        linha->setData(0, PapelChave, item.chave());
        linha->setData(0, PapelEtiqueta,
                       item.enderecoPrograma + QLatin1Char('\t') + item.enderecoBanco);
        linha->setCheckState(0, item.obrigatorio ? Qt::Checked : Qt::Unchecked);
        ui->lstvwInternet->addTopLevelItem(linha);
    }
}

void frmInternet::lstvwInternet_ItemCheck(QTreeWidgetItem* item, int coluna)
{
    // Puts back the mark of a mandatory module when it is removed. Setting it emits itemChanged
    // again, but that second call finds the item checked and stops there.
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
    // An announcement starting with exactly "<HTML>", in capitals, closes the window. The
    // visibility test is for queued checks that arrive after it was closed. close() passes through
    // closeEvent, so during a download it cancels instead of closing.
    if (isVisible() && ui->lblProxModulo->text().left(6) == QLatin1String("<HTML>"))
        close();
}

bool frmInternet::event(QEvent* e)
{
    const bool r = QDialog::event(e);
    // The check is queued, not called, so the window does not close while its own activation is
    // still being handled.
    if (e->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &frmInternet::verificarAnuncio);
    return r;
}

void frmInternet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centres on the area left free by taskbars. For a 1920 x 1040 area at the origin and a 600 x
    // 400 window, (959, 519) minus (299, 199) puts the corner at (660, 320).
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    // Some platforms never activate a window; the announcement is checked on showing too.
    QTimer::singleShot(0, this, &frmInternet::verificarAnuncio);
}

void frmInternet::closeEvent(QCloseEvent* e)
{
    // Closing in the middle of a download stops it first; the window closes once
    // nothing is running, so no message of the installation is lost.
    if (m_ocupado) {
        // Raises the request flag and, through aoCancelar, aborts the transfer in progress; the
        // method that was waiting for it then unwinds by itself.
        m_cancelamento.cancelar();
        e->ignore();
        return;
    }
    // The base class calls reject() in turn, which finds nothing running and closes the dialog.
    QDialog::closeEvent(e);
}

void frmInternet::reject()
{
    // Esc and "Cancelar": stop what runs, or close when nothing does. While the window
    // first loads, stopping also closes it.
    if (m_ocupado) {
        // False during a round of downloads, so cancelling one leaves the window open with its
        // refreshed list.
        m_fecharAposCarga = m_primeiraCarga;
        m_cancelamento.cancelar();
    } else {
        QDialog::reject();
    }
}

// Per list item: the text (with the "*" of a mandatory module), the version column and
// the tag (program address, TAB, database address).
struct frmInternet::ModuloMarcado {
    // Must stay declared before nome and painel: members are initialised in declaration order, and
    // nome is cut from texto, painel compared from nome.
    QString texto;
    QString nome;
    QString enderecoPrograma;
    QString enderecoBanco;
    // Read back from the text shown in the version column, so CodigoVersao has to undo what
    // VersaoCatalogo wrote there.
    int versao = 0;
    bool painel = false;

    // Copies everything out of the item, so a download can go on with its own values whatever
    // happens to the list meanwhile.
    explicit ModuloMarcado(const QTreeWidgetItem* item)
        : texto(item->text(0)), nome(texto.endsWith(QLatin1Char('*')) ? texto.chopped(1) : texto),
          versao(CodigoVersao(item->text(1))),
          painel(nome.compare(QStringLiteral("Painel"), Qt::CaseInsensitive) == 0)
    {
        const QString etiqueta = item->data(0, PapelEtiqueta).toString();
        const qsizetype tab = etiqueta.indexOf(QLatin1Char('\t'));
        // Without a TAB the index is -1, and left(-1) returns the whole text: the tag is then all
        // program address, and the database address is empty.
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
    // The window title is derived from the row in Modulos, so for a module not yet recorded there
    // is no title to look for.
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
    // `novo` must agree with the table: an update for a module without a row changes nothing and
    // raises no error. A new row starts with blnAcesso at 1, while an update leaves the existing
    // value alone.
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
    // The nested event loop of a running download can deliver another click; a second round must
    // not start inside the first.
    if (m_ocupado)
        return;
    if (!algumMarcado()) {
        Mensagem(QStringLiteral("Por favor, Selecione pelo menos 1 (um) Módulo,\r\n"
                                "para executar a Baixa da Internet!"),
                 Icone::Informacao);
        return;
    }
    if (!podeAtualizar())
        return;
    // baixarMarcados has released the busy state by the time it returns, so the closing messages
    // come when nothing is running.
    concluirBaixa(baixarMarcados());
}

bool frmInternet::algumMarcado() const
{
    for (int i = 0; i < ui->lstvwInternet->topLevelItemCount(); ++i)
        if (ui->lstvwInternet->topLevelItem(i)->checkState(0) == Qt::Checked)
            return true;
    return false;
}

namespace
{

// Writable means a file can be created there, whatever the permission bits say (a
// read-only mount, for one).
bool pastaGravavel(const QString& pasta)
{
    // The X's are replaced to form an unused name, so workstations testing the same shared folder
    // do not collide. The file is removed when `teste` goes out of scope.
    QTemporaryFile teste(pasta + QStringLiteral("/.norvelta-teste-XXXXXX"));
    return teste.open();
}

} // namespace

bool frmInternet::podeAtualizar()
{
    // Without the key InstalarModulo would refuse every module, so the user is told once, before
    // anything is fetched.
    if (ChavePublicaAtualizacao().isEmpty()) {
        Mensagem(mensagemConfiguracao(
                     QStringLiteral("ChavePublicaAtualizacao"),
                     QStringLiteral("A chave pública de atualização do fabricante está vazia ou "
                                    "inválida; sem ela nenhum módulo pode ser conferido e "
                                    "nenhum foi baixado.")),
                 Icone::Aviso);
        return false;
    }
    const struct {
        QString pasta;
        QString nome;
    } pastas[] = {{DiretorioPrograma(), QStringLiteral("a pasta dos programas")},
                  {m_sessao.diretorioBanco, QStringLiteral("a pasta do banco de dados")}};
    for (const auto& p : pastas)
        if (!pastaGravavel(p.pasta)) {
            // The names above start with their article to complete this word: "n" and "a pasta dos
            // programas" read "na pasta dos programas". The first folder that fails ends the
            // check.
            Mensagem(QStringLiteral("Esta instalação não permite gravar n") + p.nome +
                         QStringLiteral(":\r\n") + p.pasta +
                         QStringLiteral("\r\nNenhum módulo foi baixado. A atualização precisa ser "
                                        "feita por um usuário que possa gravar nessa pasta."),
                     Icone::Aviso);
            return false;
        }
    return true;
}

// Takes one module from the running-copy question to its recorded version. True means installed
// and recorded; a refusal to close the running copy gives false without an entry in m_falhas,
// since the user chose it.
bool frmInternet::baixarModulo(const ModuloMarcado& modulo)
{
    status(QStringLiteral("Verificando Status do Módulo: '") + modulo.texto +
           QStringLiteral("' na Internet..."));
    if (!encerrarInstancia(modulo.nome, modulo.painel))
        return false;
    const RecordSet linha = AbrirRegistros(SqlModulo, BancoSistema, {modulo.nome});
    const bool novo = linha.Eof();
    // This number picks the update script's lines: with 3 installed and 5 offered, those of
    // versions 4 and 5 run. Zero, for a module without a row, admits every positive version up to
    // the new one.
    const int instalada = novo ? 0 : linha.Campo(QStringLiteral("numVersao")).toInt();

    status(QStringLiteral("Baixando o Módulo: '") + modulo.nome +
           QStringLiteral("' da Internet..."));
    QString motivo;
    // The braces fill PedidoInstalacao by position, and both versions are plain ints: the
    // installed one has to come before the new one.
    const ResultadoInstalacao r = InstalarModulo(
        {modulo.nome, modulo.enderecoPrograma, modulo.enderecoBanco, instalada, modulo.versao},
        [this](const QString& t) { status(t); }, &m_cancelamento, &motivo);
    if (r != ResultadoInstalacao::Instalado) {
        // A cancellation is not listed as a failure; baixarMarcados reports it in the status bar.
        if (r == ResultadoInstalacao::Falhou)
            m_falhas << QStringLiteral("Falha na Baixa do Módulo: '") + modulo.nome +
                            QStringLiteral("'...") +
                            (motivo.isEmpty() ? QString() : QStringLiteral("\r\n") + motivo);
        return false;
    }
    // Recorded only after the files are in place: a number raised too early would hide the update
    // from the next list and skip its script lines.
    registrarVersao(modulo.nome, modulo.versao, novo);
    return true;
}

frmInternet::Baixa frmInternet::baixarMarcados()
{
    ui->cmdDownload->setEnabled(false);
    m_ocupado = true;
    m_cancelamento.limpar();
    m_falhas.clear();
    // Whatever ends the run, a database error included, the window works again after it.
    auto liberar = qScopeGuard([this] {
        m_ocupado = false;
        // Runs after the guard inside AtualInternet, so the button finally follows the list as it
        // is now.
        ui->cmdDownload->setEnabled(ui->lstvwInternet->topLevelItemCount() > 0);
    });

    Baixa baixa;
    // The marks are read as each module comes: downloads let the window work meanwhile.
    for (int i = 0; i < ui->lstvwInternet->topLevelItemCount() && !m_cancelamento.pedido(); ++i) {
        const QTreeWidgetItem* item = ui->lstvwInternet->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        const ModuloMarcado modulo(item);
        // A module that fails or is skipped does not stop the others; only a cancellation ends the
        // loop, and modules installed before it still count.
        if (!baixarModulo(modulo))
            continue;
        baixa.atualizados += modulo.nome + QStringLiteral("\r\n");
        baixa.painelAtualizado = baixa.painelAtualizado || modulo.painel;
    }
    // Kept now because AtualInternet below clears the request before it connects.
    const bool cancelada = m_cancelamento.pedido();
    if (!m_falhas.isEmpty()) {
        // One message for every module that failed, not one box each.
        QStringList linhas;
        Mensagem(m_falhas.join(QStringLiteral("\r\n")), Icone::Aviso);
    }
    // Reads Modulos again, so the modules just installed drop off the list while the failed ones
    // remain on offer.
    AtualInternet();
    // Comes after the refresh, which writes its own texts to the status bar and would cover this
    // one.
    status(cancelada ? QStringLiteral("Baixa cancelada: o módulo em andamento não foi instalado.")
                     : QString());
    return baixa;
}

void frmInternet::concluirBaixa(const Baixa& baixa)
{
    // With nothing installed the window stays open, so the user can change the marks or try again.
    if (baixa.atualizados.isEmpty())
        return;
    const QString sucesso =
        QStringLiteral("Atualizações nos Módulos com Sucesso!\r\n\r\n") + baixa.atualizados;
    if (baixa.painelAtualizado) {
        Mensagem(sucesso + QStringLiteral("\r\n\r\nPainel Atualizado, é necessário Nova Entrada no "
                                          "Sistema!"),
                 Icone::Informacao);
        // The login is started while this process is still alive to do it. The default closing
        // action merely asks the event loop to end, so control comes back and done() below still
        // closes the dialog.
        IniciarLogin();
        encerramento()();
    } else {
        Mensagem(sucesso, Icone::Informacao);
    }
    // Closes directly, without passing through reject(), and makes the exec() in Exibir return
    // Accepted.
    done(QDialog::Accepted);
}
