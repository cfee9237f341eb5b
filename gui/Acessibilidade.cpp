#include "Acessibilidade.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QWidget>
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
