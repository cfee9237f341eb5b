#pragma once

#include "relatorio/VisualizacaoRelatorio.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui
{
class frmCliListagem;
}
class Sessao;

// Customer listing: the filters and the listing report opened in its preview.
class frmCliListagem : public QWidget
{
    Q_OBJECT
public:
    // The listing's header names the session's company.
    explicit frmCliListagem(const Sessao& sessao, QWidget* parent = nullptr);
    ~frmCliListagem() override;

    // The preview of the last run while it is open.
    VisualizacaoRelatorio* Visualizacao() const { return m_visualizacao; }

public slots:
    void Pesquisar();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    std::unique_ptr<Ui::frmCliListagem> ui;
    const Sessao& m_sessao;
    QPointer<VisualizacaoRelatorio> m_visualizacao;
    bool m_focoInicial = false;
};
