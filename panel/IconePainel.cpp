/*
 * Turns a plain QLabel into a clickable icon by watching its events from a child QObject. The
 * constructor installs the filter on the label; mouse and key events then pass through
 * eventFilter, which emits clicado, while the label goes on handling the events not consumed
 * there. Greying changes the picture alone: whether a click counts depends on the label's enabled
 * state.
 */
#include "IconePainel.h"

#include "Acessibilidade.h"
#include "modPainel.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

QCursor PonteiroPainel()
{
    const QPixmap figura = ImagemPainel(QStringLiteral("ponteiro.png"));
    if (figura.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(figura, 10, 1);
}

IconePainel::IconePainel(QLabel* imagem, const QPixmap& figura)
    : QObject(imagem), m_imagem(imagem), m_figura(figura)
{
    setObjectName(QStringLiteral("icone"));
    m_imagem->setPixmap(figura);
    m_imagem->setCursor(PonteiroPainel());
    // Reachable with Tab and started with Enter or Space, as a button is.
    m_imagem->setFocusPolicy(Qt::TabFocus);
    m_imagem->installEventFilter(this);
    ExporComoBotao(m_imagem);
}

IconePainel* IconePainel::De(const QLabel* imagem)
{
    // Direct children only, so the icon of a label nested inside this one is not returned in its
    // place.
    return imagem ? imagem->findChild<IconePainel*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Drawn from m_figura, the untouched original, so a second call yields the same grey picture
// instead of greying a grey one.
void IconePainel::Acinzentar()
{
    m_acinzentado = true;
    // At the picture's size in the window, whatever its pixels per point.
    m_imagem->setPixmap(QIcon(m_figura).pixmap(m_figura.deviceIndependentSize().toSize(),
                                               m_figura.devicePixelRatio(), QIcon::Disabled));
    m_imagem->setProperty("acinzentado", true);
}

void IconePainel::MarcarDownload()
{
    m_imagem->setProperty("Tag", QStringLiteral("Down"));
}

bool IconePainel::MarcadoDownload() const
{
    return m_imagem->property("Tag").toString() == QStringLiteral("Down");
}

bool IconePainel::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto != m_imagem)
        return false;
    if (evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        const int k = tecla->key();
        // A held key goes on sending press events; leaving the repeats out makes one press one
        // click.
        if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) &&
            !tecla->isAutoRepeat()) {
            if (m_imagem->isEnabled())
                emit clicado();
            return true;
        }
    } else if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
        // A dotted frame marks the icon that has the focus.
        const bool foco = evento->type() == QEvent::FocusIn;
        m_imagem->setStyleSheet(foco ? QStringLiteral("QLabel { border: 1px dotted #202060; }")
                                     : QString());
    } else if (evento->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(evento);
        // Another button clears the mark: left down, right down, then left up gives no click.
        m_pressionado = m->button() == Qt::LeftButton;
    } else if (evento->type() == QEvent::MouseButtonRelease) {
        const auto* m = static_cast<QMouseEvent*>(evento);
        // Dragging off the label before letting go cancels the click, as the release must fall
        // within its rectangle.
        const bool clique = m_pressionado && m->button() == Qt::LeftButton &&
                            m_imagem->rect().contains(m->position().toPoint()) &&
                            m_imagem->isEnabled();
        m_pressionado = false;
        if (clique)
            emit clicado();
    }
    return false;
}
