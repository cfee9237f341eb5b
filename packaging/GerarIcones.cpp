// Paints the suite's menu icon (the product mark of the About window) in the sizes of
// the hicolor theme into packaging/icones. Run by hand; the results are committed.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>

// Draws the icon once per size and saves each as a PNG in the directory given as first argument,
// or in the current one. The shapes are laid out on a 64-unit square and scaled by e: at 32 pixels
// e is 0.5, so the disc is 31 pixels wide and the letter 20 high. A size that cannot be saved is
// reported and counted, the others are still written, and the exit code is then 1.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString destino = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(destino);
    int falhas = 0;
    for (int lado : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const double e = lado / 64.0;
        QImage img(lado, lado, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        QRadialGradient g(QPointF(24 * e, 20 * e), 44 * e);
        g.setColorAt(0, QColor(90, 160, 230));
        g.setColorAt(1, QColor(20, 60, 130));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(1 * e, 1 * e, 62 * e, 62 * e));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(qMax(9, qRound(40 * e)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, lado, lado - e), Qt::AlignCenter, QStringLiteral("N"));
        // The painter must finish before the image it draws on is saved.
        p.end();
        const QString nome = destino + QStringLiteral("/norvelta-%1.png").arg(lado);
        if (!img.save(nome, "PNG")) {
            std::fprintf(stderr, "falha ao gravar %s\n", qPrintable(nome));
            ++falhas;
        }
    }
    return falhas ? 1 : 0;
}
