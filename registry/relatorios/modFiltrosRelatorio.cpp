/*
 * Turns the choices in a report window's filter frame into a paged source of customer rows, and
 * looks after the report windows and their previews. FonteSelecaoClientes gives out a new
 * LeitorSelecao at each opening; the readers run their own page queries but share one row count.
 * ExibicaoClientes wraps such a source and rewrites some fields on the way out, leaving the paging
 * as it was. The filter helpers look controls up by object name and pass over absent ones.
 */
#include "modFiltrosRelatorio.h"

#include "Acessibilidade.h"
#include "dados/modExibicaoClientes.h"

#include "Aparencia.h"
#include "modDados.h"
#include "modSistema.h"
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

#include <atomic>
#include <memory>

namespace
{
// The rows of a selection, counted once for the source and its readers: the count the
// preview made gives the pages, and a seek from the end must use the same number (and
// not pay for a count of its own). The preview counts in a worker thread.
using ContagemSelecao = std::shared_ptr<std::atomic<int>>;

// The stored number is -1 until a count is made, so the 0 of an empty selection is also kept. No
// lock is held during the query: two threads arriving together each count and store.
int contarSelecao(const FiltroClientes& filtro, const QDate& hoje, const ContagemSelecao& contagem)
{
    const int feita = contagem->load();
    if (feita >= 0)
        return feita;
    const SelecaoClientes c = MontarContagemClientes(filtro, hoje);
    const int n =
        AbrirRegistros(c.sql, BancoClientes, c.parametros).Campo(QStringLiteral("n")).toInt();
    contagem->store(n);
    return n;
}

// Reads the selection page by page, going on after the key of the last row read.
class LeitorSelecao : public LeitorRelatorio
{
public:
    LeitorSelecao(const FiltroClientes& filtro, const QString& colunas, const QDate& hoje,
                  int tamanho, ContagemSelecao contagem)
        : m_filtro(filtro), m_colunas(colunas), m_hoje(hoje), m_tamanho(tamanho),
          m_contagem(std::move(contagem))
    {
    }

    // Before the first row the position is a row number, afterwards the three-value key of the
    // last row read. Retomar accepts both forms.
    QVariant Posicao() const override { return m_chave.isEmpty() ? QVariant(m_inicio) : m_chave; }

    // Drops the kept page and the end mark, which belong to the old position. A list of three
    // values is taken as a key, another non-null value as a row number with negatives raised to 0,
    // and null starts at the top.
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
        // Only a start by row number gets here, since the first row read fills m_chave. If
        // lerDoFim leaves the page empty without setting m_fim, the forward query below does the
        // reading.
        if (m_pagina.Eof() && m_chave.isEmpty() && m_inicio > 0 && !m_fim)
            lerDoFim();
        if (m_pagina.Eof()) {
            if (m_fim)
                return false;
            const SelecaoClientes s =
                MontarPaginaClientes(m_filtro, m_colunas, m_chave, m_inicio, m_tamanho, m_hoje);
            m_pagina = AbrirRegistros(s.sql, BancoClientes, s.parametros);
            // A page shorter than asked for is the last one. With 2000 rows in pages of 1000 the
            // second page is full, so a third query comes back empty and ends the reading.
            m_fim = m_pagina.RecordCount() < m_tamanho;
            if (m_pagina.Eof())
                return false;
        }
        // The key columns stay at the end of campos, so the caller receives them too. The select
        // must yield at least three columns.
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
    // A start in the second half (the last pages of a report) is read backwards from the
    // end, so the engine does not step over every row before it; from there the reading
    // goes on after the key of the page's last row.
    void lerDoFim()
    {
        if (m_total < 0)
            m_total = contarSelecao(m_filtro, m_hoje, m_contagem);
        // For 2500 rows, starts up to 1250 return here with m_pagina still empty, which sends
        // Proximo to the forward query.
        if (m_inicio <= m_total / 2)
            return;
        const int linhas = qMin(m_tamanho, m_total - m_inicio);
        if (linhas <= 0) {
            m_fim = true;
            return;
        }
        // With 2500 rows, pages of 1000 and a start at 1300, this skips 200 rows from the end and
        // reads 1000. A start at 2000 skips none and reads the last 500.
        const SelecaoClientes s = MontarPaginaClientesDoFim(
            m_filtro, m_colunas, m_total - m_inicio - linhas, linhas, m_hoje);
        const RecordSet inverso = AbrirRegistros(s.sql, BancoClientes, s.parametros);
        QVector<QVector<QVariant>> linhasLidas;
        const int n = int(inverso.Colunas().size());
        for (RecordSet r = inverso; !r.Eof(); r.MoveNext()) {
            QVector<QVariant> l(n);
            for (int c = 0; c < n; ++c)
                l[c] = r.Campo(c);
            // The rows arrive last first. Prepending restores the report's order, so the page ends
            // on the row whose key the next forward query needs.
            linhasLidas.prepend(std::move(l));
        }
        m_fim = m_inicio + linhas >= m_total;
        m_pagina = RecordSet(inverso.Colunas(), std::move(linhasLidas));
    }

    FiltroClientes m_filtro;
    QString m_colunas;
    QDate m_hoje;
    int m_tamanho;
    ContagemSelecao m_contagem;
    int m_total = -1; // rows of the selection, taken once when a seek needs it
    RecordSet m_pagina;
    // No further query is needed; rows still in m_pagina are served first.
    bool m_fim = false;
    QVariantList m_chave; // of the last row read; empty before the first
    int m_inicio = 0;     // row number to start at when there is no key
};

// Searches the whole tree under raiz; nullptr when no widget has both that name and that type.
template <class T> T* filho(QWidget* raiz, const char* nome)
{
    return raiz->findChild<T*>(QLatin1String(nome));
}

// Turns Return and the keypad's Enter into a click on the button, for the widgets it is installed
// on.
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
        // The key is consumed even when the button is hidden or disabled, so neither the box nor
        // the window's default button acts on it as well.
        return true;
    }

private:
    // Becomes null if the button is destroyed before the filter, which belongs to another object.
    QPointer<QPushButton> m_botao;
};
} // namespace

// A text missing from a list gives index -1, which leaves that list without a choice.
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

// An absent control reads as empty text, or as unchecked for the birthday box.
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
    // Everything but "Desativos" selects the active customers, an empty or absent list included.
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
    PrepararAcessibilidade(janela);
    DarMnemonicos(janela);
}

void FecharJanelaRelatorio(QWidget* janela)
{
    // Inside an MDI area the frame is what must close and be deleted; it takes the window it holds
    // with it.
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
    // Both type and title must match, so previews of other reports stay open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<VisualizacaoRelatorio*>(w); v && v->windowTitle() == titulo)
            v->close();
}

// Call it once the boxes exist and have their own filters: Qt runs the filter installed last
// first, and boxes added later are not covered.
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

// Queries at once for the column names, while rows and count wait for abrir and contar. The
// lambdas hold copies of the filter and the date, so later changes in the window do not reach an
// open report.
FonteRelatorio FonteSelecaoClientes(const FiltroClientes& filtro, const QString& colunas,
                                    const QDate& hoje, int tamanhoPagina)
{
    FonteRelatorio f;
    const SelecaoClientes vazia = MontarPaginaClientes(filtro, colunas, {}, 0, 1, hoje);
    f.colunas = AbrirRegistros(vazia.sql, BancoClientes, vazia.parametros).Colunas();
    // A size below 1 would ask for empty pages and end the reading early.
    const int tamanho = qMax(1, tamanhoPagina);
    const auto contagem = std::make_shared<std::atomic<int>>(-1);
    f.abrir = [=] {
        return std::make_unique<LeitorSelecao>(filtro, colunas, hoje, tamanho, contagem);
    };
    f.contar = [=] { return contarSelecao(filtro, hoje, contagem); };
    return f;
}

namespace
{

// Passes positions straight to the wrapped reader and changes only the row handed out.
// LeitorSelecao has stored its key by then, so the display forms never enter the paging.
class LeitorExibicao : public LeitorRelatorio
{
public:
    struct Indices {
        int cnpj, cep, ie, empresa, estado;
    };
    LeitorExibicao(std::unique_ptr<LeitorRelatorio> leitor, Indices i)
        : m_leitor(std::move(leitor)), m_cnpj(i.cnpj), m_cep(i.cep), m_ie(i.ie),
          m_empresa(i.empresa), m_estado(i.estado)
    {
    }
    QVariant Posicao() const override { return m_leitor->Posicao(); }
    void Retomar(const QVariant& posicao) override { m_leitor->Retomar(posicao); }
    bool Proximo(QVector<QVariant>& campos) override
    {
        if (!m_leitor->Proximo(campos))
            return false;
        if (m_cnpj >= 0 && m_cnpj < campos.size() && !campos[m_cnpj].isNull())
            campos[m_cnpj] = ExibirCnpjCpf(campos[m_cnpj].toString());
        if (m_cep >= 0 && m_cep < campos.size() && !campos[m_cep].isNull())
            campos[m_cep] = ExibirCep(campos[m_cep].toString());
        // This number's form depends on the kind of customer and the state, so it stays as read
        // when one of those columns is absent.
        if (m_ie >= 0 && m_empresa >= 0 && m_estado >= 0 && m_ie < campos.size() &&
            m_empresa < campos.size() && m_estado < campos.size() && !campos[m_ie].isNull())
            campos[m_ie] = ExibirIeRg(campos[m_ie].toString(), campos[m_empresa].toLongLong() != 0,
                                      campos[m_estado].toString());
        return true;
    }

private:
    std::unique_ptr<LeitorRelatorio> m_leitor;
    int m_cnpj;
    int m_cep;
    int m_ie;
    int m_empresa;
    int m_estado;
};

int indiceColuna(const QStringList& colunas, const QString& nome)
{
    for (int c = 0; c < colunas.size(); ++c)
        if (colunas[c].compare(nome, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

} // namespace

// The copy keeps the columns and the count of the source; only the way it is opened changes.
FonteRelatorio ExibicaoClientes(const FonteRelatorio& clientes)
{
    FonteRelatorio f = clientes;
    const int cnpj = indiceColuna(clientes.colunas, QStringLiteral("strCnpjCpf"));
    const int cep = indiceColuna(clientes.colunas, QStringLiteral("strCep"));
    // The order must follow the fields of Indices: all are int, so a swap would compile unnoticed.
    // A column that is not in the source gives -1 and is left alone by the reader.
    const LeitorExibicao::Indices indices{
        cnpj, cep, indiceColuna(clientes.colunas, QStringLiteral("strIeRg")),
        indiceColuna(clientes.colunas, QStringLiteral("blnEmpresa")),
        indiceColuna(clientes.colunas, QStringLiteral("strEstado"))};
    const auto abrir = clientes.abrir;
    f.abrir = [=] { return std::make_unique<LeitorExibicao>(abrir(), indices); };
    return f;
}
