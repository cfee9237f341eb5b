/*
 * Runs the customer listing window: the filters are read when the search starts, and the matching
 * customers go into a report shown in a preview, after which the window closes. Without a match it
 * stays open and an earlier preview is left alone.
 */
#include "frmCliListagem.h"
#include "ui_frmCliListagem.h"

#include "Sessao.h"
#include "dados/modExibicaoClientes.h"
#include "modAplicacao.h"
#include "modFiltrosRelatorio.h"
#include "modFuncoes.h"
#include "modListagem.h"
#include "modMensagens.h"
#include "modSistema.h"

// The session is kept by reference and read at search time for the company name, so it must
// outlive the window.
frmCliListagem::frmCliListagem(const Sessao& sessao, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::frmCliListagem>()), m_sessao(sessao)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmCliListagem"));
    setWindowTitle(QStringLiteral("Listagem"));
    AplicarAparenciaRelatorio(this);
    LimparFiltrosRelatorio(this);
    connect(ui->cmdPesquisar, &QPushButton::clicked, this,
            protegido(this, &frmCliListagem::Pesquisar));
    EnterPesquisa(this, ui->cmdPesquisar);
}

frmCliListagem::~frmCliListagem() = default;

void frmCliListagem::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // Only the first show moves the focus.
    if (!m_focoInicial) {
        m_focoInicial = true;
        DarFoco(ui->txtCodigo);
    }
}

void frmCliListagem::Pesquisar()
{
    const FonteRelatorio dados = FonteListagem(LerFiltrosRelatorio(this));
    if (dados.contar() == 0) {
        Mensagem(TextoNenhumCadastro, Icone::Informacao);
        return;
    }
    FecharVisualizacoesAnteriores(TituloVisualizacaoListagem);
    m_visualizacao = new VisualizacaoRelatorio(
        MontarRelatorioListagem(ExibicaoClientes(dados), m_sessao.nomeEmpresa),
        DonoVisualizacao(this));
    m_visualizacao->Mostrar();
    FecharJanelaRelatorio(this);
}
