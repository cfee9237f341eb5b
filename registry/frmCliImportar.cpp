/*
 * Lets the user pick a spreadsheet, CSV file or Access database, match its columns to the record's
 * fields, and run a check or a real import of the rows. CarregarArquivo stores the path and fills
 * the sheet list, then lerColunas rebuilds one row of widgets per column in m_campos, which
 * combinar presets from a saved mapping or from the headings. Opcoes turns those combo boxes into
 * import options, and executar hands them with a freshly opened source to ImportarClientes.
 * mostrarResultado keeps the outcome in m_resultado, which cmdSalvarRecusadas_Click needs later.
 * m_campos holds pointers to widgets that lerColunas deletes, so none of them may be kept across a
 * reload.
 */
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
#include "troca/modLerAccess.h"
#include "troca/modLerPlanilha.h"
#include "troca/modMapasImportacao.h"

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
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// Sits at index 0 of each column's combo box with empty data, and that empty data is how Opcoes
// recognises a column left out.
const QString SemCampo = QStringLiteral("(não importar)");
// Sits at index 0 of the mapping list, ahead of the saved ones. cmdSalvarMapa_Click refuses it as
// a name, since the editable box returns it as ordinary text.
const QString PelosTitulos = QStringLiteral("(pelos títulos das colunas)");

// What the combo boxes offer: the record's fields, then the address and phone parts
// the import joins into them.
QList<QPair<QString, QString>> camposOferecidos()
{
    // Pairs of stored name and visible title. The stored name becomes the combo's data, the key in
    // the import options and the key in a saved mapping, so renaming one would leave older
    // mappings pointing at nothing.
    QList<QPair<QString, QString>> r;
    // intID is not offered, so no file column can be assigned to it from this window.
    for (const CampoCliente& c : CamposClientes())
        if (c.coluna != QLatin1String("intID"))
            r.append({c.coluna, c.titulo});
    // The # entries do not come from CamposClientes; they travel through Opcoes under these names
    // just like real columns.
    r.append({QStringLiteral("#numero"), QStringLiteral("Número (do endereço)")});
    r.append({QStringLiteral("#complemento"), QStringLiteral("Complemento (do endereço)")});
    r.append({QStringLiteral("#celular"), QStringLiteral("Celular (com os telefones)")});
    return r;
}

// Turns a stored name back into the title the user saw, for messages. A name that is not on offer
// comes back unchanged, so the message still says something.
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
    // Tested in the same order as in CarregarArquivo, so the file kind that filled the sheet list
    // is also the kind opened here. The encoding plays no part for spreadsheets and Access files.
    if (EhPlanilha(arquivo))
        return std::make_unique<FontePlanilha>(arquivo, folha);
    if (EhAccess(arquivo))
        return std::make_unique<FonteAccess>(arquivo, folha);
    // Any other extension, or none, is read as CSV; there is no refusal for an unknown kind at
    // this point.
    return std::make_unique<FonteCsv>(arquivo, codificacao);
}

// The user the import is recorded for, by the name the status bar shows.
AutorImportacao autorDaSessao(const Sessao& sessao)
{
    // The number is set before the query, so the author is identified even when the lookup fails
    // or finds no user; in both cases the name just stays empty.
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

// The object name matters beyond styling: CarregarArquivo finds lblFolha by it to change its text.
// An ampersand in the text marks the shortcut letter.
QLabel* rotulo(const QString& nome, const QString& texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

} // namespace

// Builds the widgets, connects them, and ends with the controls that need a file disabled. The
// object names given here are looked up later by findChild and PrepararAcessibilidade, so they
// must change together with those lookups.
frmCliImportar::frmCliImportar(const Sessao& sessao, QWidget* parent)
    : QWidget(parent), m_sessao(sessao)
{
    setObjectName(QStringLiteral("frmCliImportar"));
    // Closing the window deletes it, so whoever opened it must not keep using a plain pointer
    // afterwards.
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
    cmdEscolher->setToolTip(
        QStringLiteral(" Escolhe a planilha, o arquivo CSV ou o banco Access "));
    origem->addWidget(cmdEscolher, 0, 4);

    origem->addWidget(
        rotulo(QStringLiteral("lblCodificacao"), QStringLiteral("Co&dificação:"), this), 1, 0);
    m_cmbCodificacao = new QComboBox(this);
    m_cmbCodificacao->setObjectName(QStringLiteral("cmbCodificacao"));
    // The enum value travels as the item's data, and abrirFonte casts it back, so the order and
    // wording of these items can change without touching the reading code.
    m_cmbCodificacao->addItem(QStringLiteral("Automático"), int(CodificacaoCsv::Automatica));
    m_cmbCodificacao->addItem(QStringLiteral("UTF-8"), int(CodificacaoCsv::Utf8));
    m_cmbCodificacao->addItem(QStringLiteral("Windows-1252"), int(CodificacaoCsv::Windows1252));
    m_cmbCodificacao->setToolTip(QStringLiteral(" Codificação do arquivo CSV "));
    origem->addWidget(m_cmbCodificacao, 1, 1);
    origem->addWidget(rotulo(QStringLiteral("lblFolha"), QStringLiteral("Fo&lha:"), this), 1, 2);
    m_cmbFolha = new QComboBox(this);
    m_cmbFolha->setObjectName(QStringLiteral("cmbFolha"));
    m_cmbFolha->setToolTip(QStringLiteral(" Folha da planilha de onde vêm os cadastros "));
    origem->addWidget(m_cmbFolha, 1, 3);
    origem->addWidget(rotulo(QStringLiteral("lblMapa"), QStringLiteral("&Mapeamento:"), this), 2,
                      0);
    m_cmbMapa = new QComboBox(this);
    m_cmbMapa->setObjectName(QStringLiteral("cmbMapa"));
    // Typing a new name here and saving keeps the current choices under it.
    m_cmbMapa->setEditable(true);
    // Pressing Enter on a typed name must not add an item: cmbMapa_Activated takes item n as
    // m_mapas[n - 1], which holds only while lerMapas alone fills the list.
    m_cmbMapa->setInsertPolicy(QComboBox::NoInsert);
    m_cmbMapa->lineEdit()->setMaxLength(MaximoNomeMapa);
    m_cmbMapa->lineEdit()->setPlaceholderText(QStringLiteral("Nome para salvar o mapeamento"));
    m_cmbMapa->setToolTip(QStringLiteral(" Mapeamento salvo das colunas aos campos; digite um "
                                         "nome para salvar o atual "));
    origem->addWidget(m_cmbMapa, 2, 1, 1, 3);
    m_cmdSalvarMapa = new QPushButton(QStringLiteral("Sal&var"), this);
    m_cmdSalvarMapa->setObjectName(QStringLiteral("cmdSalvarMapa"));
    m_cmdSalvarMapa->setToolTip(
        QStringLiteral(" Salva as escolhas de campos com o nome digitado em Mapeamento "));
    origem->addWidget(m_cmdSalvarMapa, 2, 4);
    origem->setColumnStretch(1, 1);
    origem->setColumnStretch(3, 1);
    principal->addLayout(origem);

    auto* grupoCampos =
        new QGroupBox(QStringLiteral("Colunas do arquivo e campos do cadastro"), this);
    grupoCampos->setObjectName(QStringLiteral("fraCampos"));
    auto* layoutGrupo = new QVBoxLayout(grupoCampos);
    layoutGrupo->setContentsMargins(4, 4, 4, 4);
    auto* rolagem = new QScrollArea(grupoCampos);
    rolagem->setObjectName(QStringLiteral("rolCampos"));
    rolagem->setWidgetResizable(true);
    // Keeps Tab moving from combo box to combo box instead of stopping at the scroll area itself.
    rolagem->setFocusPolicy(Qt::NoFocus);
    // lerColunas empties and refills this grid for every file; the container widget and its layout
    // stay, so only their contents change.
    m_fraCampos = new QWidget(rolagem);
    m_gradeCampos = new QGridLayout(m_fraCampos);
    rolagem->setWidget(m_fraCampos);
    rolagem->setMinimumHeight(60);
    layoutGrupo->addWidget(rolagem);

    auto* escolhas = new QHBoxLayout;
    escolhas->addWidget(
        rotulo(QStringLiteral("lblDuplicados"), QStringLiteral("CNPJ/C&PF já cadastrado:"), this));
    m_cmbDuplicados = new QComboBox(this);
    m_cmbDuplicados->setObjectName(QStringLiteral("cmbDuplicados"));
    // As with the encoding, the data carries the enum value that Opcoes casts back.
    m_cmbDuplicados->addItem(QStringLiteral("Importar mesmo assim"), int(Duplicados::Importar));
    m_cmbDuplicados->addItem(QStringLiteral("Pular"), int(Duplicados::Pular));
    // "Importar mesmo assim" whole, whatever the font.
    m_cmbDuplicados->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cmbDuplicados->setToolTip(
        QStringLiteral(" O que fazer com as linhas cujo CNPJ/CPF já está cadastrado "));
    escolhas->addWidget(m_cmbDuplicados);
    m_chkCortar = new QCheckBox(QStringLiteral("Cortar te&xtos longos demais"), this);
    m_chkCortar->setObjectName(QStringLiteral("chkCortar"));
    m_chkCortar->setToolTip(
        QStringLiteral(" Corta os textos mais longos que o campo; sem esta opção, a linha com "
                       "um texto longo demais é recusada "));
    escolhas->addWidget(m_chkCortar);
    escolhas->addStretch();
    principal->addLayout(escolhas);

    // The columns above the result, their share the user's to move: at the main window's
    // fixed size both fit, with the refused rows in view under their count.
    auto* divisao = new QSplitter(Qt::Vertical, this);
    divisao->setObjectName(QStringLiteral("divResultado"));
    // Neither pane can be dragged shut, so the column choices and the refused rows both remain
    // reachable.
    divisao->setChildrenCollapsible(false);
    divisao->addWidget(grupoCampos);
    auto* painelResultado = new QWidget(divisao);
    auto* layoutResultado = new QVBoxLayout(painelResultado);
    layoutResultado->setContentsMargins(0, 0, 0, 0);
    layoutResultado->setSpacing(2);
    divisao->addWidget(painelResultado);
    divisao->setStretchFactor(0, 3);
    divisao->setStretchFactor(1, 2);
    // Shares, not pixels: the splitter scales them to its height.
    divisao->setSizes({300, 200});
    principal->addWidget(divisao, 1);

    auto* botoes = new QHBoxLayout;
    m_cmdConferir = new QPushButton(QStringLiteral("C&onferir"), this);
    m_cmdConferir->setObjectName(QStringLiteral("cmdConferir"));
    m_cmdConferir->setToolTip(
        QStringLiteral(" Mostra o que seria importado e recusado, sem gravar nada "));
    m_cmdImportar = new QPushButton(QStringLiteral("Impor&tar"), this);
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

    m_lblResultado = rotulo(QStringLiteral("lblResultado"), QString(), painelResultado);
    m_lblResultado->setWordWrap(true);
    layoutResultado->addWidget(m_lblResultado);
    layoutResultado->addWidget(rotulo(QStringLiteral("lblRecusadas"),
                                      QStringLiteral("Linhas rec&usadas:"), painelResultado));
    m_grdRecusadas = new QTableWidget(0, 2, painelResultado);
    m_grdRecusadas->setObjectName(QStringLiteral("grdRecusadas"));
    m_grdRecusadas->setHorizontalHeaderLabels({QStringLiteral("Linha"), QStringLiteral("Motivo")});
    m_grdRecusadas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdRecusadas->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdRecusadas->verticalHeader()->hide();
    m_grdRecusadas->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the table for the next control rather than walking through its cells; the arrow
    // keys still move inside it.
    m_grdRecusadas->setTabKeyNavigation(false);
    m_grdRecusadas->setMinimumHeight(60);
    layoutResultado->addWidget(m_grdRecusadas, 1);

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
    connect(m_cmdSalvarMapa, &QPushButton::clicked, this,
            protegido(this, &frmCliImportar::cmdSalvarMapa_Click));
    // The activated signal comes from a choice by the user, not from setCurrentIndex. That lets
    // lerMapas and lerColunas change the shown mapping without applying it a second time.
    connect(m_cmbMapa, &QComboBox::activated, this,
            protegido([this](int i) { cmbMapa_Activated(i); }));
    // When the form sits inside another widget, that one is closed, because closing the form alone
    // would leave its empty frame on screen.
    connect(cmdFechar, &QPushButton::clicked, this, protegido([this] {
                if (QWidget* moldura = parentWidget())
                    moldura->close();
                else
                    close();
            }));
    // Another sheet or encoding has other headings.
    for (QComboBox* c : {m_cmbCodificacao, m_cmbFolha})
        connect(c, &QComboBox::currentIndexChanged, this, protegido([this] {
                    // m_carregando silences this while CarregarArquivo refills both boxes;
                    // otherwise a single new file would be read several times, some of them with a
                    // half-filled sheet list. The path test covers the time before a first file is
                    // chosen.
                    if (!m_carregando && !m_arquivo.isEmpty())
                        lerColunas();
                }));

    PrepararAcessibilidade(this,
                           {{QStringLiteral("grdRecusadas"), QStringLiteral("Linhas recusadas")}});
    // CarregarArquivo enables one of these first two boxes according to the file kind; lerColunas
    // enables the buttons once there are columns, and mostrarResultado the one for refused rows
    // once there are some.
    m_cmbCodificacao->setEnabled(false);
    m_cmbFolha->setEnabled(false);
    m_cmdConferir->setEnabled(false);
    m_cmdImportar->setEnabled(false);
    m_cmdSalvarRecusadas->setEnabled(false);
    m_cmdSalvarMapa->setEnabled(false);
    lerMapas();
}

frmCliImportar::~frmCliImportar() = default;

// Reloads m_mapas and rebuilds the list from it, item 0 being the match by headings and item n
// being m_mapas[n - 1]. The reload replaces the list's contents, so a pointer into m_mapas taken
// before this call must not be used after it.
void frmCliImportar::lerMapas()
{
    QStringList problemas;
    try {
        m_mapas = LerMapasImportacao(&problemas);
    } catch (const ErroNorvelta& erro) {
        // With the mappings unreadable the window still works, offering just the match by
        // headings.
        m_mapas.clear();
        problemas = {erro.mensagem()};
    }
    // Told once per window: the sound mappings stay usable.
    if (!problemas.isEmpty() && !m_avisouMapas) {
        m_avisouMapas = true;
        Mensagem(QStringLiteral("Alguns mapeamentos salvos não podem ser usados:") +
                     QStringLiteral("\r\n") + problemas.join(QStringLiteral("\r\n")),
                 Icone::Aviso);
    }
    // The text is read before clear() wipes it, so the selection survives the reload. A text that
    // is no longer in the list gives -1 from findText, which becomes item 0.
    const QString atual = m_cmbMapa->currentText();
    m_cmbMapa->clear();
    m_cmbMapa->addItem(PelosTitulos);
    for (const MapaImportacao& m : m_mapas)
        m_cmbMapa->addItem(m.nome);
    m_cmbMapa->setCurrentIndex(std::max(0, m_cmbMapa->findText(atual)));
}

// Sets every column's combo box in three passes: the mapping's fields, the mapping's ignored
// columns, then the headings for what is left. Returns the mapping's columns that the file lacks.
// With a null mapping just the last pass acts and the returned list is empty.
QStringList frmCliImportar::combinar(const MapaImportacao* mapa)
{
    QStringList usados;
    QStringList faltam;
    // One flag per column, by position rather than by heading, because a file may repeat a
    // heading. A mapping that asks for "Fone" in a file with two such columns takes the first and
    // leaves the second to the later passes.
    QList<bool> feitas(m_campos.size(), false);
    if (mapa) {
        for (const auto& [campo, coluna] : mapa->campos) {
            bool achou = false;
            for (int i = 0; i < m_campos.size() && !achou; ++i)
                if (!feitas[i] && m_campos[i].first == coluna) {
                    QComboBox* combo = m_campos[i].second;
                    // The field may no longer be on offer; findData then gives -1, and the column
                    // falls back to not imported instead of leaving the box blank.
                    combo->setCurrentIndex(std::max(0, combo->findData(campo)));
                    feitas[i] = achou = true;
                    usados << campo;
                }
            if (!achou)
                faltam << coluna;
        }
        // Columns the user once left out are settled before the headings are tried, or a
        // recognisable heading would bring them back in.
        for (int i = 0; i < m_campos.size(); ++i)
            if (!feitas[i] && mapa->ignoradas.contains(m_campos[i].first)) {
                m_campos[i].second->setCurrentIndex(0);
                feitas[i] = true;
            }
    }
    // The rest by their headings; the first column a field matches gets it, as the
    // import itself would.
    for (int i = 0; i < m_campos.size(); ++i) {
        if (feitas[i])
            continue;
        QComboBox* combo = m_campos[i].second;
        const QString automatico = ColunaDoCabecalho(m_campos[i].first);
        // usados also holds the fields the mapping took, so a heading match never gives a field to
        // a second column. Opcoes would refuse such a pair.
        if (!automatico.isEmpty() && !usados.contains(automatico)) {
            combo->setCurrentIndex(std::max(0, combo->findData(automatico)));
            usados << automatico;
        } else {
            combo->setCurrentIndex(0);
        }
    }
    return faltam;
}

// Applies the mapping the user picked from the list; with no file loaded there are no columns to
// set, and nothing happens.
void frmCliImportar::cmbMapa_Activated(int indice)
{
    if (m_campos.isEmpty())
        return;
    // The last result came from other column choices, so it is dropped; cmdSalvarRecusadas_Click
    // then answers that there is nothing to save.
    m_resultado.reset();
    // Item 0 means the match by headings and gives a null mapping; item 1 is m_mapas[0]. The upper
    // bound guards against an index past the loaded mappings.
    const MapaImportacao* mapa =
        indice > 0 && indice <= m_mapas.size() ? &m_mapas[indice - 1] : nullptr;
    // combinar reports missing columns just when it was given a mapping, so mapa is not null where
    // the message reads its name.
    const QStringList faltam = combinar(mapa);
    if (!faltam.isEmpty())
        Mensagem(QStringLiteral("O mapeamento \"%1\" cita colunas que este arquivo não tem:")
                         .arg(mapa->nome) +
                     QStringLiteral("\r\n") + faltam.join(QStringLiteral(", ")) +
                     QStringLiteral("\r\n") + QStringLiteral("Os campos delas ficaram sem coluna."),
                 Icone::Aviso);
}

// Stores the current choices under the typed name, after asking before replacing one that exists,
// then reloads the list so that the new name is in it.
void frmCliImportar::cmdSalvarMapa_Click()
{
    const QString nome = m_cmbMapa->currentText().trimmed();
    if (nome.isEmpty() || nome == PelosTitulos) {
        Mensagem(QStringLiteral("Digite em \"Mapeamento\" o nome com que as escolhas serão "
                                "salvas."),
                 Icone::Aviso);
        m_cmbMapa->setFocus();
        return;
    }
    // Goes through the same check as an import, so a mapping with one field chosen for two columns
    // cannot be saved; Opcoes has already told the user why.
    const std::optional<OpcoesImportacao> o = Opcoes();
    if (!o)
        return;
    MapaImportacao mapa;
    mapa.nome = nome;
    for (auto it = o->campos.cbegin(); it != o->campos.cend(); ++it)
        mapa.campos.append({it.key(), it.value()});
    // A heading repeated in the file may be both taken and left out: taken wins.
    for (const QString& c : o->ignoradas)
        if (!o->campos.values().contains(c))
            mapa.ignoradas << c;
    // The full heading row is kept too, repeats and left-out columns included, in file order.
    // MapaDoCabecalho gets the loaded mappings and a file's headings to find the one that fits.
    for (const auto& [cabecalho, combo] : m_campos)
        mapa.cabecalho << cabecalho;
    // Names differing just in case count as the same: typing "fornecedores" when "Fornecedores"
    // exists asks first, and the question shows the stored spelling.
    for (const MapaImportacao& m : m_mapas)
        if (m.nome.compare(nome, Qt::CaseInsensitive) == 0 &&
            !Perguntar(QStringLiteral("Já existe um mapeamento chamado \"%1\". Deseja "
                                      "substituí-lo?")
                           .arg(m.nome)))
            return;
    try {
        SalvarMapaImportacao(mapa);
    } catch (const ErroNorvelta& erro) {
        Mensagem(erro.mensagem(), Icone::Erro);
        return;
    }
    // Puts the trimmed name in the box before the reload, since lerMapas looks for the box's text
    // among the items and " Lista " would not match "Lista".
    m_cmbMapa->setEditText(nome);
    lerMapas();
    m_cmbMapa->setCurrentIndex(std::max(0, m_cmbMapa->findText(nome)));
    Mensagem(QStringLiteral("Mapeamento \"%1\" salvo.").arg(nome), Icone::Informacao);
}

void frmCliImportar::cmdEscolher_Click()
{
    const QString arquivo = DialogoAbrir(
        QStringLiteral("Importar Clientes/Fornecedores"),
        UltimaPasta(QStringLiteral("Importar"), QDir::homePath()),
        QStringLiteral(
            "Planilhas, arquivos CSV e bancos Access (*.csv *.xlsx *.ods *.mdb *.accdb);;"
            "Arquivos CSV (*.csv);;Planilhas Excel (*.xlsx);;"
            "Planilhas OpenDocument (*.ods);;Bancos Access (*.mdb *.accdb)"));
    if (arquivo.isEmpty())
        return;
    // Remembered under its own key, apart from the folder used for saving refused rows, and just
    // when a file was actually chosen.
    GuardarUltimaPasta(QStringLiteral("Importar"), arquivo);
    CarregarArquivo(arquivo);
}

// Puts the focus on the choose button the first time the window appears. Later show events, such
// as after being hidden, leave the focus where the user had it.
void frmCliImportar::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    if (!m_focoInicial) {
        m_focoInicial = true;
        if (auto* escolher = findChild<QPushButton*>(QStringLiteral("cmdEscolher")))
            escolher->setFocus(Qt::OtherFocusReason);
    }
}

// Switches the window to a new file and returns whether columns were found. The sheet or table
// names are read before any member but m_carregando changes, so if that fails the previous file
// stays loaded and usable.
bool frmCliImportar::CarregarArquivo(const QString& arquivo)
{
    m_carregando = true;
    // The guard clears the flag on every way out, the early return and exceptions included; left
    // set, it would stop the sheet and encoding boxes from ever rereading the columns.
    auto fim = qScopeGuard([this] { m_carregando = false; });
    const bool planilha = EhPlanilha(arquivo);
    const bool access = !planilha && EhAccess(arquivo);
    QStringList folhas;
    if (planilha || access) {
        try {
            folhas = planilha ? FontePlanilha(arquivo).Folhas() : FonteAccess::TabelasDe(arquivo);
        } catch (const ErroNorvelta& erro) {
            Mensagem(erro.mensagem(), Icone::Erro);
            return false;
        }
    }
    // An Access database offers its tables where a spreadsheet offers its sheets.
    if (auto* lblFolha = findChild<QLabel*>(QStringLiteral("lblFolha"))) {
        lblFolha->setText(access ? QStringLiteral("Tabe&la:") : QStringLiteral("Fo&lha:"));
        // The accessible name and description were derived from the spreadsheet wording, so they
        // have to follow the label and tooltip when these change to tables.
        m_cmbFolha->setAccessibleName(NomeDoRotulo(lblFolha->text()));
    }
    m_cmbFolha->setToolTip(access ? QStringLiteral(" Tabela do banco Access de onde vêm os "
                                                   "cadastros ")
                                  : QStringLiteral(" Folha da planilha de onde vêm os cadastros "));
    m_cmbFolha->setAccessibleDescription(m_cmbFolha->toolTip().trimmed());
    m_arquivo = arquivo;
    m_txtArquivo->setText(QDir::toNativeSeparators(arquivo));
    m_cmbFolha->clear();
    m_cmbFolha->addItems(folhas);
    // Exactly one of the two boxes is enabled: sheets or tables for spreadsheets and Access,
    // encoding for the rest. Opcoes relies on this state to decide whether to add the sheet to the
    // origin.
    m_cmbFolha->setEnabled(planilha || access);
    m_cmbCodificacao->setEnabled(!planilha && !access);
    // Each new file starts from automatic detection, not from the encoding picked for the one
    // before.
    m_cmbCodificacao->setCurrentIndex(0);
    // Called once by hand, after both boxes hold their final values, because their signals are
    // ignored during the load.
    lerColunas();
    return !m_campos.isEmpty();
}

// Opens a new source from the path and the boxes as they stand now. Callers need a new one each
// time, since reading rows moves a source forward: lerColunas already consumes the first row of
// its own.
std::unique_ptr<FonteImportacao> frmCliImportar::abrirFonte() const
{
    return fonteDoArquivo(m_arquivo, m_cmbFolha->currentText(),
                          CodificacaoCsv(m_cmbCodificacao->currentData().toInt()));
}

// Reads the headings and first row, then rebuilds the column grid, the mapping choice and the
// button states. Whatever belonged to the earlier columns, the last result included, is discarded
// first.
void frmCliImportar::lerColunas()
{
    // takeAt hands over the layout item but does not delete the widget in it, so both are deleted
    // here. That leaves the combo pointers in m_campos dangling until the clear that follows.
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
    // Heading and first row are read in turn, so a failure on the row still leaves the headings
    // and the grid is built without examples. A failure on the heading leaves no columns, and the
    // buttons end up disabled.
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
    QWidget* anterior = nullptr;
    for (int i = 0; i < cabecalho.size(); ++i) {
        const QString& c = cabecalho[i];
        // The placeholder is for display only; m_campos keeps the empty heading, which is what the
        // options and mappings must carry.
        auto* nome = new QLabel(c.isEmpty() ? QStringLiteral("(sem título)") : c, m_fraCampos);
        nome->setObjectName(QStringLiteral("lblColuna%1").arg(i));
        // A first row shorter than the heading yields an empty text from value(i) instead of an
        // out-of-range access. Long values are cut to 60 characters for display.
        auto* valor = new QLabel(exemplo.value(i).left(60), m_fraCampos);
        valor->setObjectName(QStringLiteral("lblExemplo%1").arg(i));
        valor->setTextFormat(Qt::PlainText);
        auto* combo = new QComboBox(m_fraCampos);
        combo->setObjectName(QStringLiteral("cmbCampo%1").arg(i));
        // Must be added first: combinar uses index 0 to mean that the column is not imported.
        combo->addItem(SemCampo, QString());
        for (const auto& [coluna, texto] : oferecidos)
            combo->addItem(texto, coluna);
        nome->setBuddy(combo);
        combo->setAccessibleName(QStringLiteral("Campo para a coluna ") + nome->text());
        combo->setToolTip(QStringLiteral(" Exemplo: ") + exemplo.value(i).left(60) + u' ');
        m_gradeCampos->addWidget(nome, i + 1, 0);
        m_gradeCampos->addWidget(valor, i + 1, 1);
        m_gradeCampos->addWidget(combo, i + 1, 2);
        // Links the boxes in file order; the first has no predecessor, so there is nothing to link
        // it to.
        if (anterior)
            setTabOrder(anterior, combo);
        anterior = combo;
        m_campos.append({c, combo});
    }
    m_gradeCampos->setColumnStretch(1, 1);
    // Row 0 holds the titles and columns take rows 1 to n, so with 3 columns the stretch goes to
    // the empty row 4 and keeps the others packed at the top.
    m_gradeCampos->setRowStretch(int(cabecalho.size()) + 1, 1);
    // These widgets were created after the constructor applied the font, so it is applied to them
    // again.
    AplicarFonteCadastro(m_fraCampos);
    // A file with the headings of a saved mapping gets it; any other, the headings' match.
    lerMapas();
    const MapaImportacao* mapa = MapaDoCabecalho(m_mapas, cabecalho);
    combinar(mapa);
    m_cmbMapa->setCurrentIndex(mapa ? std::max(0, m_cmbMapa->findText(mapa->nome)) : 0);
    if (mapa)
        m_lblResultado->setText(
            QStringLiteral("Mapeamento \"%1\" aplicado: o arquivo tem as mesmas colunas.")
                .arg(mapa->nome));
    const bool pronto = !m_campos.isEmpty();
    m_cmdSalvarMapa->setEnabled(pronto);
    m_cmdConferir->setEnabled(pronto);
    // Checking needs only columns, while importing also needs the right to create records.
    m_cmdImportar->setEnabled(pronto && m_sessao.direitos.novo);
}

// Finds the combo box for an exact heading; with repeated headings the first one is returned, and
// null when there is none. The pointer lasts until the columns are next read.
QComboBox* frmCliImportar::CampoDaColunaArquivo(const QString& coluna) const
{
    for (const auto& [c, combo] : m_campos)
        if (c == coluna)
            return combo;
    return nullptr;
}

// Collects the window's choices into import options. When one field is chosen for two columns it
// warns, puts the focus on the second box and returns nothing, so callers stop without a message
// of their own.
std::optional<OpcoesImportacao> frmCliImportar::Opcoes() const
{
    OpcoesImportacao o;
    QMap<QString, QString> escolhidoPor;
    for (int i = 0; i < m_campos.size(); ++i) {
        const auto& [cabecalho, combo] = m_campos[i];
        const QString campo = combo->currentData().toString();
        if (campo.isEmpty()) {
            // A column left out must not be matched by its heading either.
            if (!o.ignoradas.contains(cabecalho))
                o.ignoradas << cabecalho;
            continue;
        }
        // The options are keyed by field, so inserting a second column would silently replace the
        // first. With "Nome" and "Apelido" both set to the same field, the loop stops at "Apelido"
        // and names both.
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
    // Gives an origin such as "clientes.xlsx (Plan1)" after the folder; a CSV file has this box
    // disabled and keeps just its path.
    if (m_cmbFolha->isEnabled() && !m_cmbFolha->currentText().isEmpty())
        o.origem += QStringLiteral(" (") + m_cmbFolha->currentText() + u')';
    o.autor = autorDaSessao(m_sessao);
    return o;
}

// Shared by the check and the import, which differ in the gravar flag and the progress caption, so
// both go through the same options and source. Nothing is returned when the choices are invalid or
// the run fails, and the user has been told by then.
std::optional<ResultadoImportacao> frmCliImportar::executar(bool gravar)
{
    // Read before the progress window exists, so a warning about the choices does not appear
    // together with it.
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
        // Closed before the message so that the progress window is not left showing while the user
        // reads the error.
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
    // A cancelled run still returns a result, but its counts cover just part of the file and are
    // not shown.
    if (r->cancelada) {
        m_lblResultado->setText(QStringLiteral("Conferência cancelada."));
        return;
    }
    mostrarResultado(*r, false);
}

void frmCliImportar::cmdImportar_Click()
{
    // Repeats the condition behind the disabled button, so the right is also enforced when the
    // slot is called without a click.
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
    // A run with no error can still store nothing, for instance when each row was refused or
    // skipped; the signal is then not sent, as there is nothing new to search for.
    if (r->importadas == 0) {
        Mensagem(QStringLiteral("Nenhum cadastro foi importado: todas as linhas foram recusadas "
                                "ou puladas."),
                 Icone::Aviso);
        return;
    }
    // Sent before the success message, so directly connected receivers have been notified by the
    // time the user reads it.
    emit cadastrosImportados();
    Mensagem(QStringLiteral("Importação Realizada com Sucesso!") + QStringLiteral("\r\n") +
                 QStringLiteral("%1 cadastro(s) importado(s).").arg(r->importadas),
             Icone::Informacao);
}

// Shows the counts and the row messages of a finished run; gravado just chooses between the
// wording for done and for would be done.
void frmCliImportar::mostrarResultado(const ResultadoImportacao& r, bool gravado)
{
    // Kept as a copy because the refused rows can be saved long after the run has ended.
    m_resultado = r;
    QStringList partes;
    partes << (gravado ? QStringLiteral("%1 cadastro(s) importado(s)")
                       : QStringLiteral("%1 cadastro(s) serão importado(s)"))
                  .arg(r.importadas);
    partes << QStringLiteral("%1 linha(s) recusada(s)").arg(r.recusadas.size());
    // Skipped rows take precedence over the plain duplicate count. With 10 read, 7 imported, 2
    // refused and 1 skipped the text is "10 linha(s) lida(s): 7 cadastro(s) importado(s), 2
    // linha(s) recusada(s), 1 pulada(s) por CNPJ/CPF já cadastrado."
    if (r.puladas > 0)
        partes << QStringLiteral("%1 pulada(s) por CNPJ/CPF já cadastrado").arg(r.puladas);
    else if (r.duplicadas > 0)
        partes << QStringLiteral("%1 com CNPJ/CPF já cadastrado").arg(r.duplicadas);
    if (!r.avisos.isEmpty())
        partes << QStringLiteral("%1 aviso(s)").arg(r.avisos.size());
    m_lblResultado->setText(QStringLiteral("%1 linha(s) lida(s): ").arg(r.lidas) +
                            partes.join(QStringLiteral(", ")) + u'.');
    // Updated with the text so that a screen reader announces the new counts rather than an
    // earlier name.
    m_lblResultado->setAccessibleName(m_lblResultado->text());

    // Refusals first, then what was imported with a warning.
    m_grdRecusadas->setRowCount(0);
    auto adicionar = [this](const LinhaRecusada& l, const QString& prefixo) {
        // The row count before the insertion is the index of the new last row, which keeps the
        // rows in the order they are added.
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
    // Warnings alone do not enable saving, since those rows were accepted and the file takes just
    // refused ones.
    m_cmdSalvarRecusadas->setEnabled(!r.recusadas.isEmpty());
}

void frmCliImportar::cmdSalvarRecusadas_Click()
{
    // m_resultado may have been emptied by a change of mapping since the last run, so it is tested
    // before being read.
    if (!m_resultado || m_resultado->recusadas.isEmpty()) {
        Mensagem(QStringLiteral("Nenhuma linha recusada para salvar."), Icone::Informacao);
        return;
    }
    // The suggested name comes from the imported file: "clientes.xlsx" gives "clientes -
    // recusadas.csv".
    QString arquivo =
        DialogoSalvar(QStringLiteral("Salvar Linhas Recusadas"),
                      UltimaPasta(QStringLiteral("Csv"), QDir::homePath()),
                      QFileInfo(m_arquivo).completeBaseName() + QStringLiteral(" - recusadas.csv"),
                      QStringLiteral("Arquivos CSV (*.csv)"));
    if (arquivo.isEmpty())
        return;
    // The extension is completed before the checks below, so that they look at the name that will
    // really be written: "lista" becomes "lista.csv".
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".csv");
    // Compared as absolute paths, so a relative spelling of the same path is caught too. Writing
    // there would replace the whole source with just its refused rows.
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
