/*
 * Gives the module's child windows a common font, background and grid heading, and paints the
 * program icon. The first two pass the module's choices on to the shared Aparencia functions.
 */
#include "modSeguranca.h"

#include "Aparencia.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>
#include <QWidget>

void AplicarFonteJanela(QWidget* raiz)
{
    AplicarFonte(raiz, PesoControles::DoFormulario);
}

void AplicarFundoJanela(QWidget* janela)
{
    AplicarFundo(janela, CorFundoJanela);
}

void DefinirCabecalho(QTableWidget* grade, int coluna, const QString& texto, int largura,
                      Qt::Alignment alinhamento)
{
    // The column must already exist, since a heading set beyond the column count is ignored: call
    // setColumnCount first. The bold font starts from the grid's own, so it keeps that face and
    // size.
    auto* item = new QTableWidgetItem(texto);
    QFont f = grade->font();
    f.setBold(true);
    item->setFont(f);
    item->setTextAlignment(alinhamento);
    grade->setHorizontalHeaderItem(coluna, item);
    grade->setColumnWidth(coluna, largura);
}

QIcon IconeSeguranca()
{
    QPixmap figura(32, 32);
    figura.fill(Qt::transparent);
    QPainter p(&figura);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 4));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 180 * 16 draws the upper half. It ends at y = 3 +
    // 16 / 2 = 11, where the two straight legs begin.
    p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(9, 11), QPointF(9, 15));
    p.drawLine(QPointF(23, 11), QPointF(23, 15));
    p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    p.setBrush(QColor(0xE0, 0xB0, 0x20));
    // Painted after the legs, so the body covers their lower ends.
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawEllipse(QRectF(14, 18, 4, 4));
    p.drawRect(QRectF(15, 21, 2, 5));
    // The painter must finish before the pixmap is handed to the icon.
    p.end();
    return QIcon(figura);
}
