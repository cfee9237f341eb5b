/*
 * Runs the label window: it loads the stored sheet measures, lets the user type others or choose a
 * known sheet model, and opens the label report in a preview. The text fields are the working copy
 * of the measures; medidasDigitadas and ajusteDigitado parse them again when needed. After a typed
 * change or a chosen model, atualizarModelo makes the combo box agree with the fields. Pesquisar
 * checks that there are customers, builds and shows the report, and only then stores the measures,
 * the printer adjustment and the first label position.
 */
#include "frmCliEtiquetas.h"
#include "ui_frmCliEtiquetas.h"

#include "Acessibilidade.h"
#include "dados/modExibicaoClientes.h"
#include "dados/modTabelaClientes.h"

#include "Aparencia.h"
#include "modAplicacao.h"
#include "modConfig.h"
#include "modFiltrosRelatorio.h"
#include "modFuncoes.h"
#include "modMensagens.h"
#include "modSistema.h"
#include "relatorio/VisualizacaoRelatorio.h"

#include <QPainter>
#include <QPainterPath>

namespace
{

const QString TextoDadosInvalidos = QStringLiteral("Dados Inválido para configuração da Etiqueta!");
const QString ChaveEtiquetaInicial = QStringLiteral("Config/EtiquetaInicial");

// The first free position of a partly used sheet, kept per user.
int lerEtiquetaInicial(int maximo)
{
    bool ok = false;
    // Missing or unreadable text gives position 1, and a number out of range is pulled in: with a
    // maximum of 20, a stored 35 gives 20.
    const int n = ConfigUsuario()->value(ChaveEtiquetaInicial).toString().toInt(&ok);
    return ok ? qBound(1, n, maximo) : 1;
}

void gravarEtiquetaInicial(int posicao)
{
    const auto cfg = ConfigUsuario();
    cfg->setValue(ChaveEtiquetaInicial, posicao);
    cfg->sync();
}

void seta(QPainter& p, QPointF a, QPointF b)
{
    p.drawLine(a, b);
    const QLineF l(a, b);
    // A head at both ends: the barbs leave each tip at 150 degrees either side of the outward
    // direction, so 30 degrees off the shaft and pointing back along it. For a line drawn to the
    // right, the head at b has its barbs at 150 and -150 degrees. Adding 180 turns the head around
    // for end a.
    for (const auto& [ponta, angulo] : {std::pair{b, l.angle()}, std::pair{a, l.angle() + 180}}) {
        QLineF h1 = QLineF::fromPolar(7, angulo + 150).translated(ponta);
        QLineF h2 = QLineF::fromPolar(7, angulo - 150).translated(ponta);
        QPainterPath cabeca(ponta);
        cabeca.lineTo(h1.p2());
        cabeca.lineTo(h2.p2());
        cabeca.closeSubpath();
        p.fillPath(cabeca, p.pen().color());
    }
}

} // namespace

QPixmap DesenhoFolhaEtiquetas(const QSize& tamanho)
{
    // Just the background and the sheet follow the requested size; the labels, arrows and captions
    // sit at fixed pixels, so a smaller pixmap cuts them off.
    QPixmap img(tamanho);
    img.fill(QColor(0xC8, 0xC8, 0xC8));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Starting at 4,4 with the full width and height, the white runs past the right and bottom
    // edges, so the sheet seems to go on there and shows a border only at the top and left.
    p.fillRect(QRect(4, 4, tamanho.width(), tamanho.height()), Qt::white);
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawLine(4, 4, tamanho.width(), 4);
    p.drawLine(4, 4, 4, tamanho.height());

    // The first label row and the start of the second: the sheet's top left corner.
    const QRect etiquetas[] = {
        {100, 40, 200, 48}, {340, 40, 200, 48}, {100, 116, 200, 60}, {340, 116, 200, 60}};
    p.setFont(FonteNorvelta(false, TamanhoLegenda));
    for (const QRect& e : etiquetas) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
        p.setBrush(QColor(0xFA, 0xFA, 0xF0));
        p.drawRoundedRect(e, 6, 6);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(0x90, 0x90, 0x90));
    for (const QRect& e : {etiquetas[2], etiquetas[3]})
        p.drawText(e.adjusted(8, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Nome\nEndereço - Bairro\nCEP / Cidade-UF"));

    p.setFont(FonteNorvelta(true, TamanhoRotuloEsboco));
    const QColor azul(0x20, 0x40, 0xA0);
    p.setPen(QPen(azul, 1.2));
    // Arrows stop one pixel inside what they measure. The sheet starts at y 4 and the first label
    // at 40, hence 5 to 39; the gap between the columns is 300 (100 + 200) to 340, hence 301 to
    // 339. Moving a rectangle in etiquetas means moving its arrows too.
    seta(p, {200, 5}, {200, 39}); // top margin
    p.drawText(QRect(206, 3, 130, 16), Qt::AlignLeft, QStringLiteral("Margens Superior"));
    p.setPen(QPen(azul, 1, Qt::DotLine));
    p.drawLine(300, 26, 300, 40);
    p.drawLine(340, 26, 340, 40);
    p.setPen(QPen(azul, 1.2));
    seta(p, {301, 33}, {339, 33}); // horizontal gap
    p.drawText(QRect(414, 12, 130, 16), Qt::AlignLeft, QStringLiteral("Distância Horizontal"));
    seta(p, {5, 60}, {99, 60}); // side margin
    p.drawText(QRect(8, 90, 90, 30), Qt::AlignLeft, QStringLiteral("Margens\nLaterais"));
    seta(p, {101, 80}, {299, 80}); // width
    p.drawText(QRect(110, 56, 64, 16), Qt::AlignLeft, QStringLiteral("Largura"));
    seta(p, {532, 41}, {532, 87}); // height
    p.drawText(QRect(384, 56, 48, 16), Qt::AlignLeft, QStringLiteral("Altura"));
    seta(p, {306, 89}, {306, 115}); // vertical gap
    p.drawText(QRect(384, 94, 130, 16), Qt::AlignLeft, QStringLiteral("Distância Vertical"));
    seta(p, {566, 41}, {566, 160}); // rows per page
    // The caption is turned to read upwards beside its arrow; save and restore keep the rotation
    // from reaching later drawing.
    p.save();
    p.translate(584, 150);
    p.rotate(-90);
    p.drawText(QRect(0, -8, 110, 16), Qt::AlignLeft, QStringLiteral("Linha por Página"));
    p.restore();
    // Ends painting before the pixmap is returned, so no painter is active on it while it is
    // handed over.
    p.end();
    return img;
}

frmCliEtiquetas::frmCliEtiquetas(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::frmCliEtiquetas>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmCliEtiquetas"));
    setWindowTitle(QStringLiteral("Etiquetas"));
    // Fills the combo box, which lerConfiguracao needs at the end to select the model matching the
    // loaded measures.
    configurarControles();
    LimparFiltrosRelatorio(this);
    lerConfiguracao();
}

// Defined here, where Ui::frmCliEtiquetas is complete; the unique_ptr cannot delete the type the
// header merely declares.
frmCliEtiquetas::~frmCliEtiquetas() = default;

void frmCliEtiquetas::configurarControles()
{
    // The sheet measures are explained only by the sketch: they carry its captions.
    for (const auto& [campo, nome] : {std::pair{ui->txtMgLat, "Margens Laterais (cm)"},
                                      {ui->txtDstHorz, "Distância Horizontal (cm)"},
                                      {ui->txtMgSup, "Margens Superior (cm)"},
                                      {ui->txtDstVert, "Distância Vertical (cm)"},
                                      {ui->txtLargura, "Largura (cm)"},
                                      {ui->txtAltura, "Altura (cm)"},
                                      {ui->txtLinhas, "Linha por Página"},
                                      {ui->txtAjusteHorz, "Ajuste horizontal da impressora (cm)"},
                                      {ui->txtAjusteVert, "Ajuste vertical da impressora (cm)"}})
        campo->setAccessibleName(QString::fromUtf8(nome));
    AplicarAparenciaRelatorio(this);
    ui->picExemplo->setPixmap(DesenhoFolhaEtiquetas(ui->picExemplo->size()));
    // Puts the sketch behind its sibling widgets, so the measure fields stay visible over it.
    ui->picExemplo->lower();
    for (QLineEdit* t : {ui->txtMgLat, ui->txtDstHorz, ui->txtMgSup, ui->txtDstVert, ui->txtLargura,
                         ui->txtAltura, ui->txtLinhas, ui->txtAjusteHorz, ui->txtAjusteVert}) {
        AplicarFiltroTecla(t, true);
        // textEdited reports the user's typing and not setText, so filling the fields from a model
        // does not start a new match after each one.
        connect(t, &QLineEdit::textEdited, this, &frmCliEtiquetas::atualizarModelo);
    }
    AplicarFiltroTecla(ui->txtCnpj, true);
    // Hidden but still in use: it carries the row count from the stored settings or the chosen
    // model to medidasDigitadas.
    ui->txtLinhas->setVisible(false);
    ui->lblUn->setVisible(false);

    // Entry 0 is the custom one, so model i stands at entry i + 1; the handler below subtracts the
    // one and atualizarModelo adds it back.
    ui->cmbModelo->addItem(TextoPersonalizado);
    for (const ModeloFolha& m : ModelosFolha())
        ui->cmbModelo->addItem(m.Descricao());
    // activated comes from a user's choice and not from setCurrentIndex, so atualizarModelo cannot
    // set off aplicarModelo.
    connect(ui->cmbModelo, &QComboBox::activated, this, [this](int i) { aplicarModelo(i - 1); });
    connect(ui->cmdPesquisar, &QPushButton::clicked, this,
            protegido(this, &frmCliEtiquetas::Pesquisar));
    EnterPesquisa(this, ui->cmdPesquisar);
}

void frmCliEtiquetas::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // A window can be shown again; later shows leave the focus where it is.
    if (!m_focoInicial) {
        m_focoInicial = true;
        DarFoco(ui->txtCodigo);
    }
}

void frmCliEtiquetas::lerConfiguracao()
{
    // The measures come from the database, while the adjustment and first position below come from
    // the user's own settings.
    const MedidasEtiqueta m = LerConfiguracaoEtiqueta();
    ui->txtMgLat->setText(FormatarMedida(m.margLateral));
    ui->txtDstHorz->setText(FormatarMedida(m.distHorizontal));
    ui->txtMgSup->setText(FormatarMedida(m.margSuperior));
    ui->txtDstVert->setText(FormatarMedida(m.distVertical));
    ui->txtLargura->setText(FormatarMedida(m.largura));
    ui->txtAltura->setText(FormatarMedida(m.altura));
    ui->txtLinhas->setText(QString::number(m.linhas));
    const QPointF ajuste = LerAjusteImpressora();
    ui->txtAjusteHorz->setText(FormatarMedida(ajuste.x()));
    ui->txtAjusteVert->setText(FormatarMedida(ajuste.y()));
    ui->txtEtiquetaInicial->setValue(lerEtiquetaInicial(ui->txtEtiquetaInicial->maximum()));
    atualizarModelo();
}

void frmCliEtiquetas::aplicarModelo(int indice)
{
    // The custom entry arrives as -1 and changes no field. If the measures still equal a model's,
    // the combo box goes back to that model.
    if (indice < 0 || indice >= ModelosFolha().size()) {
        atualizarModelo();
        return;
    }
    const MedidasEtiqueta& m = ModelosFolha()[indice].medidas;
    ui->txtMgLat->setText(FormatarMedida(m.margLateral));
    ui->txtDstHorz->setText(FormatarMedida(m.distHorizontal));
    ui->txtMgSup->setText(FormatarMedida(m.margSuperior));
    ui->txtDstVert->setText(FormatarMedida(m.distVertical));
    ui->txtLargura->setText(FormatarMedida(m.largura));
    ui->txtAltura->setText(FormatarMedida(m.altura));
    ui->txtLinhas->setText(QString::number(m.linhas));
    atualizarModelo();
}

void frmCliEtiquetas::atualizarModelo()
{
    const auto m = medidasDigitadas();
    // Unreadable measures and unknown ones both give -1, which selects entry 0.
    const int indice = m ? ModeloDasMedidas(*m) : -1;
    ui->cmbModelo->setCurrentIndex(indice + 1);
}

std::optional<MedidasEtiqueta> frmCliEtiquetas::medidasDigitadas() const
{
    MedidasEtiqueta m;
    const std::pair<QLineEdit*, double*> campos[] = {
        {ui->txtMgLat, &m.margLateral},  {ui->txtDstHorz, &m.distHorizontal},
        {ui->txtMgSup, &m.margSuperior}, {ui->txtDstVert, &m.distVertical},
        {ui->txtLargura, &m.largura},    {ui->txtAltura, &m.altura}};
    for (const auto& [caixa, destino] : campos) {
        const auto v = LerMedida(caixa->text());
        if (!v)
            return std::nullopt;
        *destino = *v;
    }
    bool ok = false;
    m.linhas = QLocale::system().toInt(ui->txtLinhas->text().trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return m;
}

std::optional<QPointF> frmCliEtiquetas::ajusteDigitado() const
{
    auto ler = [](const QLineEdit* t) -> std::optional<double> {
        // An empty adjustment means none, unlike an empty measure, which makes medidasDigitadas
        // fail.
        if (t->text().trimmed().isEmpty())
            return 0.0;
        return LerMedida(t->text());
    };
    const auto x = ler(ui->txtAjusteHorz);
    const auto y = ler(ui->txtAjusteVert);
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

void frmCliEtiquetas::Pesquisar()
{
    const FonteRelatorio clientes = FonteClientesEtiquetas(LerFiltrosRelatorio(this));
    // Checked before anything is closed or stored, so an empty selection leaves the window and an
    // earlier preview as they were.
    if (clientes.contar() == 0) {
        Mensagem(TextoNenhumCadastro, Icone::Informacao);
        return;
    }
    // From here a failure discards the report, so an earlier preview goes either way.
    FecharVisualizacoesAnteriores(TituloVisualizacaoEtiquetas);
    const auto medidas = medidasDigitadas();
    const auto ajuste = ajusteDigitado();
    if (!medidas || !ajuste) {
        Mensagem(TextoDadosInvalidos, Icone::Erro);
        return;
    }

    // MontarRelatorioEtiquetas throws ErroRelatorio for measures that parse but cannot be laid
    // out, such as a zero width.
    try {
        auto relatorio = MontarRelatorioEtiquetas(ExibicaoClientes(clientes), *medidas, *ajuste,
                                                  ui->txtEtiquetaInicial->value());
        m_visualizacao = new VisualizacaoRelatorio(relatorio, DonoVisualizacao(this));
        m_visualizacao->Mostrar();
    } catch (const ErroRelatorio&) {
        // Harmless when no preview exists, since the QPointer is then null.
        delete m_visualizacao;
        Mensagem(TextoDadosInvalidos, Icone::Erro);
        return;
    }

    // Stored only after the report was built and shown, so refused measures do not replace the
    // last good ones. A database error closes the new preview and keeps this window open for
    // another try.
    try {
        GravarConfiguracaoEtiqueta(*medidas);
        GravarAjusteImpressora(*ajuste);
        gravarEtiquetaInicial(ui->txtEtiquetaInicial->value());
    } catch (const ErroBanco&) {
        if (m_visualizacao)
            m_visualizacao->close();
        Mensagem(TextoDadosInvalidos, Icone::Erro);
        return;
    }
    FecharJanelaRelatorio(this);
}
