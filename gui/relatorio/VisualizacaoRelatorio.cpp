#include "VisualizacaoRelatorio.h"

#include "DesenhoRelatorio.h"
#include "modMensagens.h"
#include "modUltimaPasta.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QToolBar>
#include <QUrl>

VisualizacaoRelatorio::VisualizacaoRelatorio(std::shared_ptr<const Relatorio> relatorio,
                                             QWidget* parent)
    : QPrintPreviewDialog(parent), m_relatorio(std::move(relatorio))
{
    m_paginacao = m_relatorio->Paginar();
    setObjectName(QStringLiteral("VisualizacaoRelatorio"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_relatorio->titulo);

    QPrinter* impressora = printer();
    AplicarPapel(*m_relatorio, impressora);
    impressora->setDocName(m_relatorio->titulo);

    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { ImprimirRelatorio(*m_relatorio, m_paginacao, p); });

    m_salvarPdf = new QAction(QStringLiteral("Salvar PDF"), this);
    m_salvarPdf->setObjectName(QStringLiteral("salvarpdf"));
    m_salvarPdf->setToolTip(QStringLiteral(" Salvar PDF "));
    connect(m_salvarPdf, &QAction::triggered, this, &VisualizacaoRelatorio::SalvarPdf);
    if (QToolBar* barra = findChild<QToolBar*>()) {
        const QString imprimir = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        for (QAction* a : barra->actions())
            if (a->text() == imprimir)
                m_imprimir = a;
        barra->addSeparator();
        barra->addAction(m_salvarPdf);
    } else {
        addAction(m_salvarPdf);
    }
}

void VisualizacaoRelatorio::Mostrar()
{
    showMaximized();
    raise();
    activateWindow();
}

void VisualizacaoRelatorio::SalvarPdf()
{
    QString nome = m_relatorio->titulo;
    nome.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString arquivo = DialogoSalvar(
        QStringLiteral("Salvar PDF"), UltimaPasta(QStringLiteral("Pdf"), QDir::homePath()),
        nome + QStringLiteral(".pdf"), QStringLiteral("Arquivos PDF (*.pdf)"));
    if (arquivo.isEmpty())
        return;
    GuardarUltimaPasta(QStringLiteral("Pdf"), arquivo);
    if (QFileInfo::exists(arquivo) &&
        !Perguntar(QStringLiteral("O arquivo já existe. Deseja substituí-lo?")))
        return;
    try {
        EscreverPdf(*m_relatorio, m_paginacao, arquivo);
    } catch (const ErroRelatorio& e) {
        Mensagem(e.mensagem(), Icone::Erro);
        return;
    }
    const QString caminho = QDir::toNativeSeparators(arquivo);
    if (Perguntar(QStringLiteral("PDF gravado em:\r\n") + caminho +
                  QStringLiteral("\r\n\r\nDeseja abri-lo agora?")) &&
        !AbrirEndereco(QUrl::fromLocalFile(arquivo)))
        Mensagem(QStringLiteral("Não foi possível abrir o PDF:\r\n") + caminho, Icone::Aviso);
}
