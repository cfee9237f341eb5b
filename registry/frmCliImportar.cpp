#include "frmCliImportar.h"

#include "Acessibilidade.h"
#include "Aparencia.h"
#include "Sessao.h"
#include "modAplicacao.h"
#include "modCliTela.h"
#include "modDados.h"
#include "modMensagens.h"
#include "modProgressoTroca.h"
#include "modSistema.h"
#include "modUltimaPasta.h"
#include "troca/modCamposClientes.h"
#include "troca/modLerPlanilha.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

const QString SemCampo = QStringLiteral("(não importar)");

// What the combo boxes offer: the record's fields, then the address and phone parts
// the import joins into them.
QList<QPair<QString, QString>> camposOferecidos()
{
    QList<QPair<QString, QString>> r;
    for (const CampoCliente& c : CamposClientes())
        if (c.coluna != QLatin1String("intID"))
            r.append({c.coluna, c.titulo});
    r.append({QStringLiteral("#numero"), QStringLiteral("Número (do endereço)")});
    r.append({QStringLiteral("#complemento"), QStringLiteral("Complemento (do endereço)")});
    r.append({QStringLiteral("#celular"), QStringLiteral("Celular (com os telefones)")});
    return r;
}

QString tituloDoCampo(const QString& coluna)
{
    for (const auto& [c, t] : camposOferecidos())
        if (c == coluna)
            return t;
    return coluna;
}

// The source a file's name stands for.
std::unique_ptr<FonteImportacao> fonteDoArquivo(const QString& arquivo, const QString& folha,
                                                CodificacaoCsv codificacao)
{
    if (EhPlanilha(arquivo))
        return std::make_unique<FontePlanilha>(arquivo, folha);
    return std::make_unique<FonteCsv>(arquivo, codificacao);
}

// The user the import is recorded for, by the name the status bar shows.
AutorImportacao autorDaSessao(const Sessao& sessao)
{
    AutorImportacao a;
    a.idUsuario = sessao.idUsuario;
    try {
        const RecordSet rs = AbrirRegistros(QStringLiteral("Select strNome from Usuarios where "
                                                           "intID = ") +
                                                QString::number(sessao.idUsuario),
                                            BancoSistema);
        if (!rs.Eof())
            a.usuario = rs.Campo(QStringLiteral("strNome")).toString();
    } catch (const ErroBanco&) {
        // The number alone identifies the user in the record.
    }
    return a;
}

QLabel* rotulo(const QString& nome, const QString& texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

} // namespace

frmCliImportar::frmCliImportar(const Sessao& sessao, QWidget* parent)
    : QWidget(parent), m_sessao(sessao)
{
    setObjectName(QStringLiteral("frmCliImportar"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Importar Clientes/Fornecedores"));

    auto* principal = new QVBoxLayout(this);

    auto* origem = new QGridLayout;
    origem->addWidget(rotulo(QStringLiteral("lblArquivo"), QStringLiteral("&Arquivo:"), this), 0,
                      0);
    m_txtArquivo = new QLineEdit(this);
    m_txtArquivo->setObjectName(QStringLiteral("txtArquivo"));
    m_txtArquivo->setReadOnly(true);
    m_txtArquivo->setMinimumWidth(360);
    origem->addWidget(m_txtArquivo, 0, 1, 1, 3);
    auto* cmdEscolher = new QPushButton(QStringLiteral("&Escolher..."), this);
    cmdEscolher->setObjectName(QStringLiteral("cmdEscolher"));
    cmdEscolher->setToolTip(QStringLiteral(" Escolhe a planilha ou o arquivo CSV "));
    origem->addWidget(cmdEscolher, 0, 4);

    origem->addWidget(
        rotulo(QStringLiteral("lblCodificacao"), QStringLiteral("&Codificação:"), this), 1, 0);
    m_cmbCodificacao = new QComboBox(this);
    m_cmbCodificacao->setObjectName(QStringLiteral("cmbCodificacao"));
    m_cmbCodificacao->addItem(QStringLiteral("Automático"), int(CodificacaoCsv::Automatica));
    m_cmbCodificacao->addItem(QStringLiteral("UTF-8"), int(CodificacaoCsv::Utf8));
    m_cmbCodificacao->addItem(QStringLiteral("Windows-1252"), int(CodificacaoCsv::Windows1252));
    m_cmbCodificacao->setToolTip(QStringLiteral(" Codificação do arquivo CSV "));
    origem->addWidget(m_cmbCodificacao, 1, 1);
    origem->addWidget(rotulo(QStringLiteral("lblFolha"), QStringLiteral("&Folha:"), this), 1, 2);
    m_cmbFolha = new QComboBox(this);
    m_cmbFolha->setObjectName(QStringLiteral("cmbFolha"));
    m_cmbFolha->setToolTip(QStringLiteral(" Folha da planilha de onde vêm os cadastros "));
    origem->addWidget(m_cmbFolha, 1, 3);
    origem->setColumnStretch(1, 1);
    origem->setColumnStretch(3, 1);
    principal->addLayout(origem);

    auto* grupoCampos =
        new QGroupBox(QStringLiteral("Colunas do arquivo e campos do cadastro"), this);
    grupoCampos->setObjectName(QStringLiteral("fraCampos"));
    auto* layoutGrupo = new QVBoxLayout(grupoCampos);
    auto* rolagem = new QScrollArea(grupoCampos);
    rolagem->setObjectName(QStringLiteral("rolCampos"));
    rolagem->setWidgetResizable(true);
    rolagem->setFocusPolicy(Qt::NoFocus);
    m_fraCampos = new QWidget(rolagem);
    m_gradeCampos = new QGridLayout(m_fraCampos);
    rolagem->setWidget(m_fraCampos);
    rolagem->setMinimumHeight(120);
    layoutGrupo->addWidget(rolagem);
    principal->addWidget(grupoCampos, 2);

    auto* escolhas = new QHBoxLayout;
    escolhas->addWidget(
        rotulo(QStringLiteral("lblDuplicados"), QStringLiteral("CNPJ/CPF já ca&dastrado:"), this));
    m_cmbDuplicados = new QComboBox(this);
    m_cmbDuplicados->setObjectName(QStringLiteral("cmbDuplicados"));
    m_cmbDuplicados->addItem(QStringLiteral("Importar mesmo assim"), int(Duplicados::Importar));
    m_cmbDuplicados->addItem(QStringLiteral("Pular"), int(Duplicados::Pular));
    m_cmbDuplicados->setToolTip(
        QStringLiteral(" O que fazer com as linhas cujo CNPJ/CPF já está cadastrado "));
    escolhas->addWidget(m_cmbDuplicados);
    m_chkCortar = new QCheckBox(QStringLiteral("Cor&tar textos mais longos que o campo"), this);
    m_chkCortar->setObjectName(QStringLiteral("chkCortar"));
    m_chkCortar->setToolTip(
        QStringLiteral(" Sem esta opção, a linha com um texto longo demais é recusada "));
    escolhas->addWidget(m_chkCortar);
    escolhas->addStretch();
    principal->addLayout(escolhas);

    auto* botoes = new QHBoxLayout;
    m_cmdConferir = new QPushButton(QStringLiteral("C&onferir"), this);
    m_cmdConferir->setObjectName(QStringLiteral("cmdConferir"));
    m_cmdConferir->setToolTip(
        QStringLiteral(" Mostra o que seria importado e recusado, sem gravar nada "));
    m_cmdImportar = new QPushButton(QStringLiteral("&Importar"), this);
    m_cmdImportar->setObjectName(QStringLiteral("cmdImportar"));
    m_cmdImportar->setToolTip(QStringLiteral(" Grava os cadastros aceitos, todos ou nenhum "));
    m_cmdSalvarRecusadas = new QPushButton(QStringLiteral("&Salvar recusadas..."), this);
    m_cmdSalvarRecusadas->setObjectName(QStringLiteral("cmdSalvarRecusadas"));
    m_cmdSalvarRecusadas->setToolTip(
        QStringLiteral(" Grava as linhas recusadas num arquivo CSV para corrigir "));
    auto* cmdFechar = new QPushButton(QStringLiteral("Fec&har"), this);
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    botoes->addWidget(m_cmdConferir);
    botoes->addWidget(m_cmdImportar);
    botoes->addWidget(m_cmdSalvarRecusadas);
    botoes->addStretch();
    botoes->addWidget(cmdFechar);
    principal->addLayout(botoes);

    m_lblResultado = rotulo(QStringLiteral("lblResultado"), QString(), this);
    m_lblResultado->setWordWrap(true);
    principal->addWidget(m_lblResultado);
    principal->addWidget(
        rotulo(QStringLiteral("lblRecusadas"), QStringLiteral("Linhas &recusadas:"), this));
    m_grdRecusadas = new QTableWidget(0, 2, this);
    m_grdRecusadas->setObjectName(QStringLiteral("grdRecusadas"));
    m_grdRecusadas->setHorizontalHeaderLabels({QStringLiteral("Linha"), QStringLiteral("Motivo")});
    m_grdRecusadas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdRecusadas->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdRecusadas->verticalHeader()->hide();
    m_grdRecusadas->horizontalHeader()->setStretchLastSection(true);
    m_grdRecusadas->setTabKeyNavigation(false);
    principal->addWidget(m_grdRecusadas, 1);

    AplicarFundoCadastro(this);
    AplicarFonteCadastro(this);

    connect(cmdEscolher, &QPushButton::clicked, this,
            protegido(this, &frmCliImportar::cmdEscolher_Click));
    connect(m_cmdConferir, &QPushButton::clicked, this,
            protegido(this, &frmCliImportar::cmdConferir_Click));
    connect(m_cmdImportar, &QPushButton::clicked, this,
            protegido(this, &frmCliImportar::cmdImportar_Click));
    connect(m_cmdSalvarRecusadas, &QPushButton::clicked, this,
            protegido(this, &frmCliImportar::cmdSalvarRecusadas_Click));
    connect(cmdFechar, &QPushButton::clicked, this, protegido([this] {
                if (QWidget* moldura = parentWidget())
                    moldura->close();
                else
                    close();
            }));
    // Another sheet or encoding has other headings.
    for (QComboBox* c : {m_cmbCodificacao, m_cmbFolha})
        connect(c, &QComboBox::currentIndexChanged, this, protegido([this] {
                    if (!m_carregando && !m_arquivo.isEmpty())
                        lerColunas();
                }));

    PrepararAcessibilidade(this,
                           {{QStringLiteral("grdRecusadas"), QStringLiteral("Linhas recusadas")}});
    m_cmbCodificacao->setEnabled(false);
    m_cmbFolha->setEnabled(false);
    m_cmdConferir->setEnabled(false);
    m_cmdImportar->setEnabled(false);
    m_cmdSalvarRecusadas->setEnabled(false);
}

frmCliImportar::~frmCliImportar() = default;

void frmCliImportar::cmdEscolher_Click()
{
    const QString arquivo = DialogoAbrir(
        QStringLiteral("Importar Clientes/Fornecedores"),
        UltimaPasta(QStringLiteral("Importar"), QDir::homePath()),
        QStringLiteral("Planilhas e arquivos CSV (*.csv *.xlsx *.ods);;Arquivos CSV (*.csv);;"
                       "Planilhas Excel (*.xlsx);;Planilhas OpenDocument (*.ods)"));
    if (arquivo.isEmpty())
        return;
    GuardarUltimaPasta(QStringLiteral("Importar"), arquivo);
    CarregarArquivo(arquivo);
}

bool frmCliImportar::CarregarArquivo(const QString& arquivo)
{
    m_carregando = true;
    auto fim = qScopeGuard([this] { m_carregando = false; });
    const bool planilha = EhPlanilha(arquivo);
    QStringList folhas;
    if (planilha) {
        try {
            folhas = FontePlanilha(arquivo).Folhas();
        } catch (const ErroNorvelta& erro) {
            Mensagem(erro.mensagem(), Icone::Erro);
            return false;
        }
    }
    m_arquivo = arquivo;
    m_txtArquivo->setText(QDir::toNativeSeparators(arquivo));
    m_cmbFolha->clear();
    m_cmbFolha->addItems(folhas);
    m_cmbFolha->setEnabled(planilha);
    m_cmbCodificacao->setEnabled(!planilha);
    m_cmbCodificacao->setCurrentIndex(0);
    lerColunas();
    return !m_campos.isEmpty();
}

std::unique_ptr<FonteImportacao> frmCliImportar::abrirFonte() const
{
    return fonteDoArquivo(m_arquivo, m_cmbFolha->currentText(),
                          CodificacaoCsv(m_cmbCodificacao->currentData().toInt()));
}

void frmCliImportar::lerColunas()
{
    while (QLayoutItem* item = m_gradeCampos->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_campos.clear();
    m_resultado.reset();
    m_grdRecusadas->setRowCount(0);
    m_lblResultado->clear();
    m_cmdSalvarRecusadas->setEnabled(false);

    QStringList cabecalho;
    QStringList exemplo;
    try {
        const std::unique_ptr<FonteImportacao> fonte = abrirFonte();
        cabecalho = fonte->Cabecalho();
        if (const std::optional<QStringList> primeira = fonte->Proximo())
            exemplo = *primeira;
    } catch (const ErroNorvelta& erro) {
        Mensagem(erro.mensagem(), Icone::Erro);
    }
    if (cabecalho.isEmpty() && !m_arquivo.isEmpty())
        m_lblResultado->setText(QStringLiteral("Nenhuma coluna encontrada no arquivo."));

    auto* titulo = [this](const QString& texto) {
        auto* l = new QLabel(texto, m_fraCampos);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    }(QStringLiteral("Coluna do arquivo"));
    m_gradeCampos->addWidget(titulo, 0, 0);
    auto* tituloExemplo = new QLabel(QStringLiteral("Primeira linha"), m_fraCampos);
    tituloExemplo->setFont(titulo->font());
    m_gradeCampos->addWidget(tituloExemplo, 0, 1);
    auto* tituloCampo = new QLabel(QStringLiteral("Campo do cadastro"), m_fraCampos);
    tituloCampo->setFont(titulo->font());
    m_gradeCampos->addWidget(tituloCampo, 0, 2);

    const QList<QPair<QString, QString>> oferecidos = camposOferecidos();
    QStringList usados;
    QWidget* anterior = nullptr;
    for (int i = 0; i < cabecalho.size(); ++i) {
        const QString& c = cabecalho[i];
        auto* nome = new QLabel(c.isEmpty() ? QStringLiteral("(sem título)") : c, m_fraCampos);
        nome->setObjectName(QStringLiteral("lblColuna%1").arg(i));
        auto* valor = new QLabel(exemplo.value(i).left(60), m_fraCampos);
        valor->setObjectName(QStringLiteral("lblExemplo%1").arg(i));
        valor->setTextFormat(Qt::PlainText);
        auto* combo = new QComboBox(m_fraCampos);
        combo->setObjectName(QStringLiteral("cmbCampo%1").arg(i));
        combo->addItem(SemCampo, QString());
        for (const auto& [coluna, texto] : oferecidos)
            combo->addItem(texto, coluna);
        // The first column a field matches gets it, as the import itself would.
        const QString automatico = ColunaDoCabecalho(c);
        if (!automatico.isEmpty() && !usados.contains(automatico)) {
            combo->setCurrentIndex(combo->findData(automatico));
            usados << automatico;
        }
        nome->setBuddy(combo);
        combo->setAccessibleName(QStringLiteral("Campo para a coluna ") + nome->text());
        combo->setToolTip(QStringLiteral(" Exemplo: ") + exemplo.value(i).left(60) + u' ');
        m_gradeCampos->addWidget(nome, i + 1, 0);
        m_gradeCampos->addWidget(valor, i + 1, 1);
        m_gradeCampos->addWidget(combo, i + 1, 2);
        if (anterior)
            setTabOrder(anterior, combo);
        anterior = combo;
        m_campos.append({c, combo});
    }
    m_gradeCampos->setColumnStretch(1, 1);
    m_gradeCampos->setRowStretch(int(cabecalho.size()) + 1, 1);
    AplicarFonteCadastro(m_fraCampos);
    const bool pronto = !m_campos.isEmpty();
    m_cmdConferir->setEnabled(pronto);
    m_cmdImportar->setEnabled(pronto && m_sessao.direitos.novo);
}

QComboBox* frmCliImportar::CampoDaColunaArquivo(const QString& coluna) const
{
    for (const auto& [c, combo] : m_campos)
        if (c == coluna)
            return combo;
    return nullptr;
}

std::optional<OpcoesImportacao> frmCliImportar::Opcoes() const
{
    OpcoesImportacao o;
    QMap<QString, QString> escolhidoPor;
    for (int i = 0; i < m_campos.size(); ++i) {
        const auto& [cabecalho, combo] = m_campos[i];
        const QString campo = combo->currentData().toString();
        if (campo.isEmpty()) {
            // A column left out must not be matched by its heading either.
            o.campos.insert(QStringLiteral("#ignorada%1").arg(i), cabecalho);
            continue;
        }
        if (escolhidoPor.contains(campo)) {
            Mensagem(QStringLiteral("O campo \"%1\" foi escolhido para duas colunas: \"%2\" e "
                                    "\"%3\".")
                             .arg(tituloDoCampo(campo), escolhidoPor.value(campo), cabecalho) +
                         QStringLiteral("\r\n") +
                         QStringLiteral("Escolha \"%1\" para uma delas.").arg(SemCampo),
                     Icone::Aviso);
            combo->setFocus();
            return std::nullopt;
        }
        escolhidoPor.insert(campo, cabecalho);
        o.campos.insert(campo, cabecalho);
    }
    o.duplicados = Duplicados(m_cmbDuplicados->currentData().toInt());
    o.cortarLongos = m_chkCortar->isChecked();
    o.origem = QDir::toNativeSeparators(m_arquivo);
    if (m_cmbFolha->isEnabled() && !m_cmbFolha->currentText().isEmpty())
        o.origem += QStringLiteral(" (") + m_cmbFolha->currentText() + u')';
    o.autor = autorDaSessao(m_sessao);
    return o;
}

std::optional<ResultadoImportacao> frmCliImportar::executar(bool gravar)
{
    const std::optional<OpcoesImportacao> opcoes = Opcoes();
    if (!opcoes)
        return std::nullopt;
    ProgressoTrocaJanela progresso(this, gravar ? QStringLiteral("Importando cadastros...")
                                                : QStringLiteral("Conferindo cadastros..."));
    try {
        const std::unique_ptr<FonteImportacao> fonte = abrirFonte();
        ResultadoImportacao r = ImportarClientes(*fonte, *opcoes, gravar, progresso.funcaoLinhas());
        progresso.fechar();
        return r;
    } catch (const ErroNorvelta& erro) {
        progresso.fechar();
        Mensagem(erro.mensagem(), Icone::Erro);
        return std::nullopt;
    }
}

void frmCliImportar::cmdConferir_Click()
{
    const std::optional<ResultadoImportacao> r = executar(false);
    if (!r)
        return;
    if (r->cancelada) {
        m_lblResultado->setText(QStringLiteral("Conferência cancelada."));
        return;
    }
    mostrarResultado(*r, false);
}

void frmCliImportar::cmdImportar_Click()
{
    if (!m_sessao.direitos.novo)
        return;
    const std::optional<ResultadoImportacao> r = executar(true);
    if (!r)
        return;
    if (r->cancelada) {
        m_lblResultado->setText(
            QStringLiteral("Importação cancelada. Nenhum cadastro foi gravado."));
        Mensagem(QStringLiteral("Importação cancelada. Nenhum cadastro foi gravado."),
                 Icone::Informacao);
        return;
    }
    mostrarResultado(*r, true);
    if (r->importadas == 0) {
        Mensagem(QStringLiteral("Nenhum cadastro foi importado: todas as linhas foram recusadas "
                                "ou puladas."),
                 Icone::Aviso);
        return;
    }
    emit cadastrosImportados();
    Mensagem(QStringLiteral("Importação Realizada com Sucesso!") + QStringLiteral("\r\n") +
                 QStringLiteral("%1 cadastro(s) importado(s).").arg(r->importadas),
             Icone::Informacao);
}

void frmCliImportar::mostrarResultado(const ResultadoImportacao& r, bool gravado)
{
    m_resultado = r;
    QStringList partes;
    partes << (gravado ? QStringLiteral("%1 cadastro(s) importado(s)")
                       : QStringLiteral("%1 cadastro(s) serão importado(s)"))
                  .arg(r.importadas);
    partes << QStringLiteral("%1 linha(s) recusada(s)").arg(r.recusadas.size());
    if (r.puladas > 0)
        partes << QStringLiteral("%1 pulada(s) por CNPJ/CPF já cadastrado").arg(r.puladas);
    else if (r.duplicadas > 0)
        partes << QStringLiteral("%1 com CNPJ/CPF já cadastrado").arg(r.duplicadas);
    if (!r.avisos.isEmpty())
        partes << QStringLiteral("%1 aviso(s)").arg(r.avisos.size());
    m_lblResultado->setText(QStringLiteral("%1 linha(s) lida(s): ").arg(r.lidas) +
                            partes.join(QStringLiteral(", ")) + u'.');
    m_lblResultado->setAccessibleName(m_lblResultado->text());

    // Refusals first, then what was imported with a warning.
    m_grdRecusadas->setRowCount(0);
    auto adicionar = [this](const LinhaRecusada& l, const QString& prefixo) {
        const int linha = m_grdRecusadas->rowCount();
        m_grdRecusadas->insertRow(linha);
        auto* numero = new QTableWidgetItem(QString::number(l.linha));
        numero->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grdRecusadas->setItem(linha, 0, numero);
        m_grdRecusadas->setItem(linha, 1, new QTableWidgetItem(prefixo + l.motivo));
    };
    for (const LinhaRecusada& l : r.recusadas)
        adicionar(l, QString());
    for (const LinhaRecusada& l : r.avisos)
        adicionar(l, QStringLiteral("Aviso (importada): "));
    m_grdRecusadas->resizeColumnToContents(0);
    m_cmdSalvarRecusadas->setEnabled(!r.recusadas.isEmpty());
}

void frmCliImportar::cmdSalvarRecusadas_Click()
{
    if (!m_resultado || m_resultado->recusadas.isEmpty()) {
        Mensagem(QStringLiteral("Nenhuma linha recusada para salvar."), Icone::Informacao);
        return;
    }
    QString arquivo =
        DialogoSalvar(QStringLiteral("Salvar Linhas Recusadas"),
                      UltimaPasta(QStringLiteral("Csv"), QDir::homePath()),
                      QFileInfo(m_arquivo).completeBaseName() + QStringLiteral(" - recusadas.csv"),
                      QStringLiteral("Arquivos CSV (*.csv)"));
    if (arquivo.isEmpty())
        return;
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".csv");
    if (QFileInfo(arquivo).absoluteFilePath() == QFileInfo(m_arquivo).absoluteFilePath()) {
        Mensagem(QStringLiteral("Escolha outro nome: este é o arquivo que está sendo importado."),
                 Icone::Aviso);
        return;
    }
    GuardarUltimaPasta(QStringLiteral("Csv"), arquivo);
    if (QFileInfo::exists(arquivo) &&
        !Perguntar(QStringLiteral("O arquivo já existe. Deseja substituí-lo?")))
        return;
    GravarRecusadas(*m_resultado, arquivo);
    Mensagem(
        QStringLiteral("%1 linha(s) recusada(s) gravada(s) em").arg(m_resultado->recusadas.size()) +
            QStringLiteral("\r\n") + QDir::toNativeSeparators(arquivo),
        Icone::Informacao);
}
