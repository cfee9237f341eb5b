#include "modFiltrosRelatorio.h"

#include "Aparencia.h"
#include "modDados.h"
#include "modSistema.h"
#include "relatorio/VisualizacaoRelatorio.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>

namespace
{
// Reads the selection page by page, going on after the key of the last row read.
class LeitorSelecao : public LeitorRelatorio
{
public:
    LeitorSelecao(const FiltroClientes& filtro, const QString& colunas, const QDate& hoje,
                  int tamanho)
        : m_filtro(filtro), m_colunas(colunas), m_hoje(hoje), m_tamanho(tamanho)
    {
    }

    QVariant Posicao() const override { return m_chave.isEmpty() ? QVariant(m_inicio) : m_chave; }

    void Retomar(const QVariant& posicao) override
    {
        m_pagina = RecordSet();
        m_fim = false;
        m_chave.clear();
        m_inicio = 0;
        if (posicao.typeId() == QMetaType::QVariantList && posicao.toList().size() == 3)
            m_chave = posicao.toList();
        else if (!posicao.isNull())
            m_inicio = qMax(0, posicao.toInt());
    }

    bool Proximo(QVector<QVariant>& campos) override
    {
        if (m_pagina.Eof()) {
            if (m_fim)
                return false;
            const SelecaoClientes s =
                MontarPaginaClientes(m_filtro, m_colunas, m_chave, m_inicio, m_tamanho, m_hoje);
            m_pagina = AbrirRegistros(s.sql, BancoClientes, s.parametros);
            m_fim = m_pagina.RecordCount() < m_tamanho;
            if (m_pagina.Eof())
                return false;
        }
        const int n = int(m_pagina.Colunas().size());
        campos.resize(n);
        for (int c = 0; c < n; ++c)
            campos[c] = m_pagina.Campo(c);
        // The key is the last three columns.
        m_chave = {campos[n - 3], campos[n - 2], campos[n - 1]};
        m_pagina.MoveNext();
        return true;
    }

private:
    FiltroClientes m_filtro;
    QString m_colunas;
    QDate m_hoje;
    int m_tamanho;
    RecordSet m_pagina;
    bool m_fim = false;
    QVariantList m_chave; // of the last row read; empty before the first
    int m_inicio = 0;     // row number to start at when there is no key
};

template <class T> T* filho(QWidget* raiz, const char* nome)
{
    return raiz->findChild<T*>(QLatin1String(nome));
}
} // namespace

void LimparFiltrosRelatorio(QWidget* raiz)
{
    if (auto* c = filho<QComboBox>(raiz, "cmbTipo"))
        c->setCurrentIndex(c->findText(QStringLiteral("Todos")));
    if (auto* c = filho<QComboBox>(raiz, "cmbTipoEmp"))
        c->setCurrentIndex(c->findText(QStringLiteral("Física/Jurídica")));
    if (auto* c = filho<QComboBox>(raiz, "cmbAtivo"))
        c->setCurrentIndex(c->findText(QStringLiteral("Ativos")));
    for (const char* n : {"txtCodigo", "txtCnpj", "txtNome", "txtCidade"})
        if (auto* t = filho<QLineEdit>(raiz, n))
            t->clear();
    if (auto* c = filho<QComboBox>(raiz, "cmbEstado"))
        c->setCurrentIndex(-1);
    if (auto* c = filho<QCheckBox>(raiz, "chkNiver"))
        c->setChecked(false);
}

FiltroClientes LerFiltrosRelatorio(QWidget* raiz)
{
    FiltroClientes f;
    auto combo = [&](const char* n) {
        auto* c = filho<QComboBox>(raiz, n);
        return c ? c->currentText() : QString();
    };
    auto texto = [&](const char* n) {
        auto* t = filho<QLineEdit>(raiz, n);
        return t ? t->text() : QString();
    };
    f.ativos = combo("cmbAtivo") != QStringLiteral("Desativos");
    f.tipo = FiltroClientes::TipoDoTexto(combo("cmbTipo"));
    f.empresa = FiltroClientes::EmpresaDoTexto(combo("cmbTipoEmp"));
    f.codigo = texto("txtCodigo");
    f.cnpjCpf = texto("txtCnpj");
    f.nome = texto("txtNome");
    f.cidade = texto("txtCidade");
    f.estado = combo("cmbEstado");
    auto* niver = filho<QCheckBox>(raiz, "chkNiver");
    f.soAniversariantes = niver && niver->isChecked();
    return f;
}

void AplicarAparenciaRelatorio(QWidget* janela)
{
    AplicarFonte(janela, PesoControles::PorTipo);
    AplicarFundo(janela, CorFundoCadastro);
}

void FecharJanelaRelatorio(QWidget* janela)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(janela->parentWidget())) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->close();
        return;
    }
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->close();
}

QWidget* DonoVisualizacao(QWidget* janela)
{
    return janela->isWindow() ? nullptr : janela->window();
}

void FecharVisualizacoesAnteriores(const QString& titulo)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<VisualizacaoRelatorio*>(w); v && v->windowTitle() == titulo)
            v->close();
}

FonteRelatorio FonteSelecaoClientes(const FiltroClientes& filtro, const QString& colunas,
                                    const QDate& hoje, int tamanhoPagina)
{
    FonteRelatorio f;
    const SelecaoClientes vazia = MontarPaginaClientes(filtro, colunas, {}, 0, 1, hoje);
    f.colunas = AbrirRegistros(vazia.sql, BancoClientes, vazia.parametros).Colunas();
    const int tamanho = qMax(1, tamanhoPagina);
    f.abrir = [=] { return std::make_unique<LeitorSelecao>(filtro, colunas, hoje, tamanho); };
    f.contar = [=] {
        const SelecaoClientes c = MontarContagemClientes(filtro, hoje);
        return AbrirRegistros(c.sql, BancoClientes, c.parametros)
            .Campo(QStringLiteral("n"))
            .toInt();
    };
    return f;
}
