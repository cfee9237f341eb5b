/*
 * Gives the registry's windows their shared fonts and background and paints their icons in code,
 * so no image files are needed.
 */
#include "modCliTela.h"

#include "Aparencia.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

void AplicarFonteCadastro(QWidget* raiz)
{
    AplicarFonte(raiz, PesoControles::PorTipo);
}

void AplicarFundoCadastro(QWidget* janela)
{
    AplicarFundo(janela, CorFundoCadastro);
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
        // The shapes below are laid out on a 32 x 32 grid. For the 16 pixel icon the factor is
        // 0.5, so the 28 wide card becomes 14 pixels.
        p.scale(lado / 32.0, lado / 32.0);
        p.setPen(QPen(QColor(0x00, 0x2A, 0x80), 1.5));
        p.setBrush(QColor(0xDD, 0xE8, 0xFF));
        p.drawRoundedRect(QRectF(2, 5, 28, 22), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x2A, 0x80));
        p.drawEllipse(QRectF(6, 9, 7, 7));
        // Angles count in sixteenths of a degree: 180 * 16 is the upper half of the ellipse, the
        // shoulders under the round head.
        p.drawChord(QRectF(4, 16, 11, 12), 0, 180 * 16);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(17, 10 + i * 5, 10, 2));
        icone.addPixmap(pm);
    }
    return icone;
}
