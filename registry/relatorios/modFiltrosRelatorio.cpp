#include "modFiltrosRelatorio.h"

#include "Aparencia.h"
#include "relatorio/VisualizacaoRelatorio.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace
{
template <class T> T* filho(QWidget* raiz, const char* nome)
{
    return raiz->findChild<T*>(QLatin1String(nome));
}

class FiltroEnter : public QObject
{
public:
    FiltroEnter(QObject* dono, QPushButton* botao) : QObject(dono), m_botao(botao) {}

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return false;
        if (m_botao && m_botao->isVisible() && m_botao->isEnabled())
            m_botao->click();
        return true;
    }

private:
    QPointer<QPushButton> m_botao;
};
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

void EnterPesquisa(QWidget* raiz, QPushButton* botao)
{
    if (!raiz || !botao)
        return;
    botao->setDefault(true);
    auto* filtro = new FiltroEnter(raiz, botao);
    for (QWidget* w : raiz->findChildren<QWidget*>()) {
        // The line edit inside a list or number box gets its keys through its owner.
        if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QComboBox*>(w->parentWidget()) ||
                                            qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
            continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QCheckBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            w->installEventFilter(filtro);
    }
}
