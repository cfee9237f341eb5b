/*
 * Reads a window in process the way a screen reader or a person at a dark desktop would. One group
 * of functions walks the accessibility tree through a shared recursive walker and reports or
 * counts focusable controls. Another renders the window to an image, cuts out the rectangle where
 * each widget draws text and measures its contrast. A last group collects mnemonic letters, looks
 * for clashes and then presses Alt with the letter to see where the focus lands. The check
 * functions return lists of problem texts, so an empty list means nothing was found.
 */
#include "ArvoreAcessivel.h"

#include "Acessibilidade.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMultiHash>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <QtTest>

namespace
{

// The role number in hexadecimal, without a prefix: QAccessible::CheckBox, 0x2C, reads "2c".
QString papel(QAccessible::Role r)
{
    return QString::number(int(r), 16);
}

// Titles of the frames around `w`: what Qt names an unlabelled control after.
QStringList titulosEmVolta(QWidget* w)
{
    QStringList t;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* g = qobject_cast<QGroupBox*>(p))
            t << NomeDoRotulo(g->title());
    return t;
}

// Depth-first walk that calls `visitar` on a control before its children. A branch ends at the
// first invalid or invisible interface, so a root marked invisible gives an empty walk. The window
// itself is not visited, and controls that are not focusable are still searched for focusable
// children.
template <class F> void percorrer(QAccessibleInterface* i, QWidget* janela, F&& visitar)
{
    if (!i || !i->isValid() || i->state().invisible)
        return;
    auto* w = qobject_cast<QWidget*>(i->object());
    if (w && w != janela && !w->isVisibleTo(janela))
        return;
    if (w && w != janela && i->state().focusable && w->focusPolicy() != Qt::NoFocus)
        visitar(i, w);
    // Cells, rows and list entries are read as the view's content, not as controls.
    const QAccessible::Role r = i->role();
    // This comes after the visit, so the view still counts once itself: a list with 100 entries
    // adds one control, not 101.
    if (r == QAccessible::Table || r == QAccessible::List || r == QAccessible::Tree)
        return;
    for (int c = 0; c < i->childCount(); ++c)
        percorrer(i->child(c), janela, visitar);
}

// The name a screen reader reads: on Linux Qt gives a list box its current entry as
// name, and the label comes through the "labelled by" relation.
QString nomeLido(QAccessibleInterface* i, QWidget* w)
{
    QString nome;
    // The first label with a non-empty text wins. There is no fallback to the box's own text,
    // which may be just its current entry, so a list box without a label comes out unnamed.
    if (i->role() == QAccessible::ComboBox) {
        for (const auto& [rotulo, tipo] : i->relations(QAccessible::Label))
            if (nome.isEmpty())
                nome = NomeDoRotulo(rotulo->text(QAccessible::Name));
        return nome;
    }
    nome = NomeDoRotulo(i->text(QAccessible::Name));
    // Qt's fallback for a control without a label: the title of its frame.
    if (w->accessibleName().isEmpty() && titulosEmVolta(w).contains(nome))
        return {};
    return nome;
}

} // namespace

// Empty both when the control does not exist and when it has no name, so a test cannot tell the
// two apart from the result.
QString NomeLido(QWidget* janela, const QString& nome)
{
    auto* w = janela->findChild<QWidget*>(nome);
    QAccessibleInterface* i = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return i ? nomeLido(i, w) : QString();
}

QStringList ControlesSemNome(QWidget* janela)
{
    QStringList sem;
    percorrer(QAccessible::queryAccessibleInterface(janela), janela,
              [&](QAccessibleInterface* i, QWidget* w) {
                  if (nomeLido(i, w).isEmpty())
                      sem << QStringLiteral("%1 (%2)").arg(w->objectName(), papel(i->role()));
              });
    return sem;
}

int ControlesFocaveis(QWidget* janela)
{
    int n = 0;
    percorrer(QAccessible::queryAccessibleInterface(janela), janela,
              [&](QAccessibleInterface*, QWidget*) { ++n; });
    return n;
}

// Qt owns the returned interface; the caller must not delete it.
QAccessibleInterface* InterfaceDe(QWidget* janela, const QString& nome)
{
    auto* w = janela->findChild<QWidget*>(nome);
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

namespace
{

// The part of `w` where its text is drawn, in its own coordinates.
QRect areaDoTexto(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w)) {
        // A picture's own colours would be measured as if they were text.
        if (l->text().trimmed().isEmpty() || !l->pixmap().isNull())
            return {};
        return l->contentsRect();
    }
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        if (c->text().isEmpty())
            return {};
        // The style gives the rectangle beside the indicator; the box and its tick would otherwise
        // add contrast that the text lacks.
        QStyleOptionButton o;
        o.initFrom(c);
        o.text = c->text();
        return c->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, c);
    }
    if (auto* r = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton o;
        o.initFrom(r);
        o.text = r->text();
        return r->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, r);
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty())
            return {};
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.subControls = QStyle::SC_GroupBoxLabel;
        o.lineWidth = 1;
        return g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Placeholder text and masked passwords are left out: the first shows while text() is
        // empty, the second has another echo mode.
        if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal)
            return {};
        // Inside the frame, whose lines would pass for text.
        return e->rect().adjusted(3, 3, -3, -3);
    }
    return {};
}

// Takes the most frequent colour as background and returns the best ratio of any other colour
// against it. Taking the best keeps the blended pixels at the edges of smoothed letters from
// lowering the result. An area of a single colour gives 1.0, the lowest ratio, so text drawn
// exactly in its background colour is reported.
double contrasteDoTexto(const QImage& img)
{
    QHash<QRgb, int> conta;
    // Forcing the alpha byte to opaque makes pixels equal in red, green and blue share one key.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++conta[img.pixel(x, y) | 0xFF000000u];
    QRgb fundo = 0;
    int maior = -1;
    for (auto it = conta.cbegin(); it != conta.cend(); ++it)
        if (it.value() > maior)
            maior = it.value(), fundo = it.key();
    double melhor = 1.0;
    for (auto it = conta.cbegin(); it != conta.cend(); ++it)
        melhor = qMax(melhor, RazaoContraste(QColor(fundo), QColor(it.key())));
    return melhor;
}

} // namespace

QStringList TextosIlegiveis(QWidget* janela, double minimo)
{
    const QImage tela = janela->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal escala = tela.devicePixelRatio();
    QStringList ruins;
    QList<QWidget*> todos = janela->findChildren<QWidget*>();
    for (QWidget* w : std::as_const(todos)) {
        // findChildren also returns the contents of child dialogs, which are windows of their own
        // and not part of this image.
        if (!w->isVisibleTo(janela) || !w->isEnabled() || w->window() != janela->window())
            continue;
        const QRect area = areaDoTexto(w);
        if (area.isEmpty())
            continue;
        const QRect naJanela(w->mapTo(janela, area.topLeft()), area.size());
        // Widget coordinates are logical and the image is in device pixels: at a ratio of 2, an
        // area at (10, 20) of 100 by 16 becomes (20, 40) of 200 by 32.
        const QRect px(naJanela.topLeft() * escala, naJanela.size() * escala);
        const QImage recorte = tela.copy(px.intersected(tela.rect()));
        if (recorte.isNull())
            continue;
        const double r = contrasteDoTexto(recorte);
        // The unrounded ratio is compared, so 4.497 fails a minimum of 4.5 although it is listed
        // as "4.50".
        if (r < minimo)
            ruins << QStringLiteral("%1: %2").arg(w->objectName()).arg(r, 0, 'f', 2);
    }
    return ruins;
}

QPalette PaletaEscura()
{
    QPalette p;
    const QColor cinza(0x35, 0x35, 0x35), base(0x2A, 0x2A, 0x2A), claro(0xEF, 0xEF, 0xEF),
        apagado(0x7F, 0x7F, 0x7F);
    p.setColor(QPalette::Window, cinza);
    p.setColor(QPalette::WindowText, claro);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, claro);
    p.setColor(QPalette::PlaceholderText, apagado);
    p.setColor(QPalette::Text, claro);
    p.setColor(QPalette::Button, cinza);
    p.setColor(QPalette::ButtonText, claro);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
    p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x2A, 0x82, 0xDA));
    // setColor without a group sets all groups, so these disabled colours must come after the
    // general ones or they would be overwritten.
    for (auto papel : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, papel, apagado);
    return p;
}

QStringList MnemonicosDosRotulos(QWidget* janela)
{
    QStringList r;
    for (QLabel* l : janela->findChildren<QLabel*>())
        if (!l->isHidden() && !LetraMnemonico(l->text()).isNull())
            r << l->objectName() + QStringLiteral(": ") + LetraMnemonico(l->text());
    return r;
}

// Works in two passes: first every letter is gathered with its owners, then each label's letter is
// tried, which needs the complete owner count. The key presses move the focus, and it is not put
// back afterwards.
QStringList ProblemasMnemonicos(QWidget* janela)
{
    QStringList problemas;
    QMultiHash<QChar, QString> donos;
    auto anotar = [&](const QString& texto, const QString& dono) {
        const QChar l = LetraMnemonico(texto);
        if (!l.isNull())
            donos.insert(l, dono.isEmpty() ? NomeDoRotulo(texto) : dono);
    };
    // isHidden() is true only of a widget hidden itself, so controls inside a hidden page still
    // claim their letters.
    for (auto* b : janela->findChildren<QAbstractButton*>())
        if (!b->isHidden())
            anotar(b->text(), b->objectName());
    for (auto* g : janela->findChildren<QGroupBox*>())
        if (!g->isHidden())
            anotar(g->title(), g->objectName());
    for (auto* l : janela->findChildren<QLabel*>())
        if (!l->isHidden())
            anotar(l->text(), l->objectName());
    // The menu bar belongs to the top-level window, which may lie above `janela`. Only the titles
    // on the bar count, not the entries inside the menus.
    if (QWidget* topo = janela->window())
        for (auto* barra : topo->findChildren<QMenuBar*>())
            for (QAction* a : barra->actions())
                if (a->isVisible())
                    anotar(a->text(), QStringLiteral("menu ") + NomeDoRotulo(a->text()));
    for (const QChar l : donos.uniqueKeys()) {
        QStringList d = donos.values(l);
        if (d.size() > 1) {
            // Sorting keeps the message steady whatever the insertion order: S on btnSalvar and
            // btnSair always reads "S em btnSair e btnSalvar".
            d.sort();
            problemas << QStringLiteral("%1 em %2").arg(l).arg(d.join(QStringLiteral(" e ")));
        }
    }
    for (auto* l : janela->findChildren<QLabel*>()) {
        const QChar letra = LetraMnemonico(l->text());
        if (l->isHidden() || letra.isNull())
            continue;
        QWidget* campo = l->buddy();
        if (!campo || campo->focusPolicy() == Qt::NoFocus) {
            problemas << l->objectName() + QStringLiteral(" sem campo");
            continue;
        }
        // A shared letter is already reported above, and pressing it would not lead to one
        // definite field.
        if (!campo->isVisible() || !campo->isEnabled() || donos.count(letra) > 1)
            continue;
        // A field that already has the focus would pass even if the key did nothing, so the focus
        // is moved away first.
        if (QWidget* antes = QApplication::focusWidget(); antes == campo)
            janela->window()->setFocus();
        QTest::keyClick(janela->window(), letra.toLatin1(), Qt::AltModifier);
        QWidget* foco = QApplication::focusWidget();
        // The focus may also rest on a child of the field, such as the editor inside a composite
        // control, or on a widget whose focus proxy is the field.
        if (foco != campo && !(foco && campo->isAncestorOf(foco)) &&
            !(foco && foco->focusProxy() == campo))
            problemas << QStringLiteral("Alt+%1 não chega a %2 (foco em %3)")
                             .arg(letra)
                             .arg(campo->objectName(), foco ? foco->objectName() : QString());
    }
    return problemas;
}
