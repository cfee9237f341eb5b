#include "Aparencia.h"

#include "Acessibilidade.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QWidget>

QFont FonteNorvelta(bool negrito, double tamanho)
{
    QFont f(FamiliaNorvelta);
    f.setPointSizeF(tamanho);
    f.setBold(negrito);
    return f;
}

QFont FonteFixa()
{
    QFont f(QStringLiteral("Courier"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(TamanhoFixa);
    // The registration text lines its captions up by blanks: a machine whose "Courier" is
    // a proportional face gets the system's fixed one.
    if (!QFontInfo(f).fixedPitch()) {
        QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixa.setPointSizeF(TamanhoFixa);
        return fixa;
    }
    return f;
}

void AplicarFonte(QWidget* janela, PesoControles peso)
{
    if (peso == PesoControles::DoFormulario) {
        QList<QWidget*> controles = janela->findChildren<QWidget*>();
        // findChildren leaves out the window itself.
        controles.prepend(janela);
        for (QWidget* w : controles) {
            // A popup of its own takes its font from the control that opens it.
            if (w != janela && w->isWindow())
                continue;
            QFont f = w->font();
            f.setFamily(FamiliaNorvelta);
            // 12 pt also becomes 8.25; 7 pt stays, as does a size in pixels, which reads as -1.
            if (f.pointSizeF() >= 8.0)
                f.setPointSizeF(TamanhoNorvelta);
            w->setFont(f);
        }
        return;
    }
    const QFont base = FonteNorvelta(false);
    const QFont negrito = FonteNorvelta(true);
    janela->setFont(base);
    // Child windows are included here, unlike above.
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        const bool destaque = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                              qobject_cast<QGroupBox*>(w);
        QFont f = destaque ? negrito : base;
        // Sizes set on purpose (a small legend) stay as they are.
        const double tamanho = w->font().pointSizeF();
        if (tamanho > 0 && tamanho < 7.5)
            f.setPointSizeF(tamanho);
        w->setFont(f);
    }
}

void AplicarFundo(QWidget* widget, const QColor& cor)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, cor);
    // A fixed background takes its text colour with it: the desktop's own text colour
    // may be light (a dark scheme) and vanish on it.
    const QColor texto = CorTextoSobre(cor);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Disabled, QPalette::WindowText,
               texto == Qt::black ? QColor(0x6D, 0x6D, 0x6D) : QColor(0xA0, 0xA0, 0xA0));
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}
