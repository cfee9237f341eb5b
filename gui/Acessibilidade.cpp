#include "Acessibilidade.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>

QString NomeDoRotulo(const QString& texto)
{
    QString t;
    t.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i) == u'&') {
            // "&&" is a literal ampersand.
            if (i + 1 < texto.size() && texto.at(i + 1) == u'&')
                t += u'&', ++i;
            continue;
        }
        t += texto.at(i);
    }
    t = t.simplified();
    while (t.endsWith(u':')) {
        t.chop(1);
        t = t.trimmed();
    }
    return t;
}

void LigarRotulosPorNome(QWidget* janela)
{
    static const char* const prefixos[] = {"txt", "cmb", "chk", "opt", "grd", "lst"};
    for (QLabel* rotulo : janela->findChildren<QLabel*>()) {
        const QString nome = rotulo->objectName();
        if (rotulo->buddy() || !nome.startsWith(QLatin1String("lbl")) || nome.size() <= 3)
            continue;
        const QString resto = nome.mid(3);
        for (const char* p : prefixos) {
            auto* campo = janela->findChild<QWidget*>(QLatin1String(p) + resto);
            if (campo && campo->focusPolicy() != Qt::NoFocus) {
                rotulo->setBuddy(campo);
                break;
            }
        }
    }
}

namespace
{

// The caption of the label whose buddy `campo` is.
QString rotuloDe(QWidget* janela, QWidget* campo)
{
    for (QLabel* rotulo : janela->findChildren<QLabel*>())
        if (rotulo->buddy() == campo && !rotulo->text().isEmpty())
            return NomeDoRotulo(rotulo->text());
    return {};
}

// A control that shows its own caption: Qt names it after it.
bool temLegendaPropria(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return !NomeDoRotulo(b->text()).isEmpty();
    return false;
}

} // namespace

void NomearControles(QWidget* janela, const QHash<QString, QString>& nomes)
{
    QList<QWidget*> controles = janela->findChildren<QWidget*>();
    controles.prepend(janela);
    for (QWidget* w : std::as_const(controles)) {
        const QString dado = nomes.value(w->objectName());
        if (!dado.isEmpty())
            w->setAccessibleName(dado);
        if (w->focusPolicy() == Qt::NoFocus && dado.isEmpty())
            continue;
        // The viewport, line edit or popup inside a compound control is named by it.
        if (w != janela && w->isWindow())
            continue;
        const QString dica = w->toolTip().simplified();
        if (w->accessibleName().isEmpty() && !temLegendaPropria(w)) {
            QString nome = rotuloDe(janela, w);
            if (nome.isEmpty())
                nome = dica;
            if (!nome.isEmpty())
                w->setAccessibleName(nome);
        }
        // On Linux a screen reader names a list box by the label that points at it
        // (Qt gives its current entry as its name): one that has none gets a hidden one.
        auto* lista = qobject_cast<QComboBox*>(w);
        if (lista && lista->parentWidget() && !w->accessibleName().isEmpty() &&
            rotuloDe(janela, w).isEmpty()) {
            auto* rotulo = new QLabel(w->accessibleName(), lista->parentWidget());
            rotulo->setBuddy(lista);
            rotulo->hide();
        }
        // Without one Qt reads the tooltip as it stands, padding and all.
        if (w->accessibleDescription().isEmpty() && !dica.isEmpty())
            w->setAccessibleDescription(dica);
    }
}

namespace
{

const char* const PropriedadeBotao = "norveltaBotaoAcessivel";

// A picture that is pressed with Space, as a button.
class ImagemBotao : public QAccessibleWidget
{
public:
    explicit ImagemBotao(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override
    {
        const QString dica = widget()->toolTip().simplified();
        if (t == QAccessible::Name)
            return widget()->accessibleName().isEmpty() ? dica : widget()->accessibleName();
        if (t == QAccessible::Description)
            return dica == text(QAccessible::Name) ? QString() : dica;
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& acao) override
    {
        if (acao != pressAction() || !widget()->isEnabled())
            return;
        QKeyEvent aperta(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent solta(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &aperta);
        QCoreApplication::sendEvent(widget(), &solta);
    }
};

// Qt calls a plain top-level widget a client area, which a screen reader announces as
// a filler instead of a window.
QAccessibleInterface* fabrica(const QString& classe, QObject* objeto)
{
    auto* w = qobject_cast<QWidget*>(objeto);
    if (!w || classe != QLatin1String(objeto->metaObject()->className()))
        return nullptr;
    if (qobject_cast<QLabel*>(w) && w->property(PropriedadeBotao).toBool())
        return new ImagemBotao(w);
    if (w->isWindow() && !qobject_cast<QDialog*>(w) && !qobject_cast<QMainWindow*>(w) &&
        !w->inherits("QMenu") && w->metaObject()->superClass() == &QWidget::staticMetaObject)
        return new QAccessibleWidget(w, QAccessible::Window);
    return nullptr;
}

void instalarFabrica()
{
    static const bool instalada = [] {
        QAccessible::installFactory(&fabrica);
        return true;
    }();
    Q_UNUSED(instalada);
}

} // namespace

void ExporComoBotao(QLabel* imagem)
{
    instalarFabrica();
    imagem->setProperty(PropriedadeBotao, true);
}

void PrepararAcessibilidade(QWidget* janela, const QHash<QString, QString>& nomes)
{
    instalarFabrica();
    // An interface Qt made before the factory was there (newer Qt makes them earlier)
    // is dropped, so the window is asked again and gets its role.
    if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(janela);
        i && janela->isWindow() && i->role() == QAccessible::Client)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
    LigarRotulosPorNome(janela);
    NomearControles(janela, nomes);
}

QChar LetraMnemonico(const QString& texto)
{
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        if (texto.at(i) != u'&')
            continue;
        if (texto.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return texto.at(i + 1).toUpper();
    }
    return {};
}

namespace
{

// A letter Alt reaches on any keyboard: accented ones are not.
bool letraSimples(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Letters `janela` takes already: its buttons, labels and frames, and the menus of the
// window it shows in.
QString letrasTomadas(QWidget* janela)
{
    QString tomadas;
    auto tomar = [&](const QString& texto) {
        const QChar l = LetraMnemonico(texto);
        if (!l.isNull())
            tomadas += l;
    };
    for (auto* b : janela->findChildren<QAbstractButton*>())
        tomar(b->text());
    for (auto* r : janela->findChildren<QLabel*>())
        tomar(r->text());
    for (auto* g : janela->findChildren<QGroupBox*>())
        tomar(g->title());
    for (auto* t : janela->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            tomar(t->tabText(i));
    if (QWidget* topo = janela->window())
        for (auto* barra : topo->findChildren<QMenuBar*>())
            for (QAction* a : barra->actions())
                tomar(a->text());
    return tomadas;
}

// The caption with a mnemonic on the first free letter, a word's first before others;
// empty when none is free.
QString comMnemonico(const QString& texto, const QString& tomadas)
{
    for (bool inicioDePalavra : {true, false}) {
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const QChar c = texto.at(i).toUpper();
            const bool inicio = i == 0 || !texto.at(i - 1).isLetterOrNumber();
            if ((inicioDePalavra && !inicio) || !letraSimples(c) || tomadas.contains(c))
                continue;
            // The caption is in mnemonic form already ("&&" a literal ampersand).
            QString r = texto;
            r.insert(i, u'&');
            return r;
        }
    }
    return {};
}

void atribuirMnemonicos(QWidget* janela, const QString& reservadas)
{
    QString tomadas = letrasTomadas(janela) + reservadas.toUpper();
    QList<QLabel*> rotulos;
    for (QLabel* r : janela->findChildren<QLabel*>())
        if (r->buddy() && r->buddy()->focusPolicy() != Qt::NoFocus && !r->isHidden() &&
            r->textFormat() != Qt::RichText && LetraMnemonico(r->text()).isNull() &&
            !NomeDoRotulo(r->text()).isEmpty())
            rotulos << r;
    // Fields in their Tab order: the first ones get their first letters.
    QList<QWidget*> ordem;
    for (QWidget* w = janela->nextInFocusChain(); w && w != janela; w = w->nextInFocusChain())
        ordem << w;
    std::stable_sort(rotulos.begin(), rotulos.end(), [&](QLabel* a, QLabel* b) {
        return ordem.indexOf(a->buddy()) < ordem.indexOf(b->buddy());
    });
    for (QLabel* r : std::as_const(rotulos)) {
        const QString novo = comMnemonico(r->text(), tomadas);
        if (novo.isEmpty())
            continue;
        // The name stays the caption: NomeDoRotulo drops the mark.
        r->setText(novo);
        tomadas += LetraMnemonico(novo);
    }
}

class MnemonicosAoMostrar : public QObject
{
public:
    MnemonicosAoMostrar(QWidget* janela, QString reservadas)
        : QObject(janela), m_janela(janela), m_reservadas(std::move(reservadas))
    {
        janela->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (objeto == m_janela && evento->type() == QEvent::Show) {
            atribuirMnemonicos(m_janela, m_reservadas);
            deleteLater();
            m_janela->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget* m_janela;
    QString m_reservadas;
};

} // namespace

void DarMnemonicos(QWidget* janela, const QString& reservadas)
{
    if (janela->isVisible())
        atribuirMnemonicos(janela, reservadas);
    else
        new MnemonicosAoMostrar(janela, reservadas);
}

namespace
{

class TeclasCelula : public QObject
{
public:
    TeclasCelula(QAbstractItemView* grade, std::function<void(int, int)> acao, QList<int> teclas)
        : QObject(grade), m_grade(grade), m_acao(std::move(acao)), m_teclas(std::move(teclas))
    {
        grade->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        if (!m_teclas.contains(tecla->key()) || tecla->isAutoRepeat() ||
            (tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const QModelIndex atual = m_grade->currentIndex();
        if (atual.isValid())
            m_acao(atual.row(), atual.column());
        return true;
    }

private:
    QAbstractItemView* m_grade;
    std::function<void(int, int)> m_acao;
    QList<int> m_teclas;
};

} // namespace

void AcionarCelulaPorTeclado(QAbstractItemView* grade, std::function<void(int, int)> acao,
                             QList<int> teclas)
{
    grade->setTabKeyNavigation(false);
    new TeclasCelula(grade, std::move(acao), std::move(teclas));
}

namespace
{

double luminancia(const QColor& c)
{
    auto canal = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor r = c.toRgb();
    return 0.2126 * canal(r.redF()) + 0.7152 * canal(r.greenF()) + 0.0722 * canal(r.blueF());
}

} // namespace

double RazaoContraste(const QColor& a, const QColor& b)
{
    const double la = luminancia(a), lb = luminancia(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor CorTextoSobre(const QColor& fundo)
{
    return RazaoContraste(fundo, Qt::black) >= RazaoContraste(fundo, Qt::white) ? QColor(Qt::black)
                                                                                : QColor(Qt::white);
}
