#include "modCliTela.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

void AplicarFonteCadastro(QWidget* raiz)
{
    QFont base(QStringLiteral("Verdana"));
    base.setPointSizeF(8.25);
    // Set explicitly, or a control would inherit the bold of its frame's caption.
    base.setBold(false);
    raiz->setFont(base);
    QFont negrito = base;
    negrito.setBold(true);
    for (QWidget* w : raiz->findChildren<QWidget*>()) {
        const bool destaque = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                              qobject_cast<QGroupBox*>(w);
        QFont f = destaque ? negrito : base;
        // Sizes set on purpose (the small legend) stay as they are.
        if (w->font().pointSizeF() > 0 && w->font().pointSizeF() < 7.5)
            f.setPointSizeF(w->font().pointSizeF());
        w->setFont(f);
    }
}

void AplicarFundoCadastro(QWidget* janela)
{
    QPalette p = janela->palette();
    p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    janela->setPalette(p);
    janela->setAutoFillBackground(true);
}

QIcon IconeLupa()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x20, 0x60), 2));
    p.setBrush(QColor(0xC8, 0xE0, 0xFF));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(QColor(0x60, 0x40, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    return QIcon(pm);
}

QIcon IconeClientes()
{
    QIcon icone;
    for (int lado : {16, 32, 48}) {
        QPixmap pm(lado, lado);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(lado / 32.0, lado / 32.0);
        p.setPen(QPen(QColor(0x00, 0x2A, 0x80), 1.5));
        p.setBrush(QColor(0xDD, 0xE8, 0xFF));
        p.drawRoundedRect(QRectF(2, 5, 28, 22), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x2A, 0x80));
        p.drawEllipse(QRectF(6, 9, 7, 7));
        p.drawChord(QRectF(4, 16, 11, 12), 0, 180 * 16);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(17, 10 + i * 5, 10, 2));
        icone.addPixmap(pm);
    }
    return icone;
}
