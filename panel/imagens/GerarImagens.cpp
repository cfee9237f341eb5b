// Paints the panel's pictures (icons, banners, maker logo, pointer, default company
// logo) into the directory given as argument. Run by hand once; the results are kept
// in the source tree beside this file. With a scale of 2 as second argument it paints
// the same pictures at twice the pixels as "name@2x.png", which Qt shows on 2x screens
// (the pointer and the company logo stay at 1x).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace
{

// main sets both globals before any painting. nova takes the pixel size from g_escala and salvar
// the file name, so the value must not change in between.
QString g_destino;
int g_escala = 1;

void salvar(const QImage& imagem, const QString& nome)
{
    QString arquivo = nome;
    if (g_escala > 1)
        arquivo.insert(arquivo.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(g_escala));
    const QString caminho = g_destino + QStringLiteral("/") + arquivo;
    // A failed save is reported and the run goes on with the next picture.
    if (!imagem.save(caminho, "PNG"))
        std::fprintf(stderr, "falha ao gravar %s\n", qPrintable(caminho));
}

// `l` x `a` in the pictures' own units: the painting below is the same at every scale.
QImage nova(int l, int a, QColor fundo = Qt::transparent)
{
    QImage img(l * g_escala, a * g_escala, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, a painter on this image works in the pictures' units: at scale 2 a 100 x
    // 100 picture has 200 x 200 pixels but is still drawn from 0 to 100.
    img.setDevicePixelRatio(g_escala);
    img.fill(fundo);
    return img;
}

QFont fonte(int pixels, bool negrito = true)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // A pixel size, not a point size, keeps the captions the same whatever the screen's DPI.
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

// A rounded tile with a symbol drawn by `desenhar` and a caption under it.
void icone(const QString& nome, const QString& legenda, QColor cor,
           const std::function<void(QPainter&, QRectF)>& desenhar)
{
    QImage img = nova(100, 100);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF placa(18, 4, 64, 64);
    QLinearGradient g(placa.topLeft(), placa.bottomRight());
    g.setColorAt(0, cor.lighter(150));
    g.setColorAt(1, cor.darker(130));
    p.setPen(QPen(cor.darker(170), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(placa, 12, 12);
    // Whatever pen, brush or transform the symbol sets is undone before the caption is drawn.
    p.save();
    // The symbol gets the tile less 12 units on each side: a 40 x 40 square starting at (30, 16).
    // The offsets in the icon functions count on that size.
    desenhar(p, placa.adjusted(12, 12, -12, -12));
    p.restore();
    p.setPen(QColor(30, 30, 60));
    p.setFont(fonte(12));
    p.drawText(QRectF(0, 70, 100, 28), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, legenda);
    p.end();
    salvar(img, nome);
}

void icones()
{
    const QPen branco(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    icone(QStringLiteral("clientes.png"), QStringLiteral("Clientes"), QColor(40, 110, 190),
          [&](QPainter& p, QRectF r) {
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::white);
              p.drawEllipse(QRectF(r.center().x() - 9, r.top(), 18, 18));
              // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock, so
              // 0 to 180 * 16 is the upper half: the shoulders under the head.
              p.drawPie(QRectF(r.left() + 2, r.top() + 20, r.width() - 4, 36), 0, 180 * 16);
          });
    icone(QStringLiteral("seguranca.png"), QStringLiteral("Segurança"), QColor(200, 140, 30),
          [&](QPainter& p, QRectF r) {
              p.setPen(branco);
              p.setBrush(Qt::NoBrush);
              // The upper half of the ellipse is the shackle. Its ends reach 13 units down, and
              // the body, drawn next from 14, meets the round pen caps.
              p.drawArc(QRectF(r.center().x() - 11, r.top(), 22, 26), 0, 180 * 16);
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::white);
              p.drawRoundedRect(QRectF(r.left() + 2, r.top() + 14, r.width() - 4, 24), 4, 4);
              // A darker shade of the tile's own colour makes the keyhole; change it together with
              // the colour given to icone.
              p.setBrush(QColor(200, 140, 30).darker(140));
              p.drawEllipse(QRectF(r.center().x() - 4, r.top() + 21, 8, 8));
          });
    icone(QStringLiteral("backup.png"), QStringLiteral("Cópia"), QColor(40, 150, 80),
          [&](QPainter& p, QRectF r) {
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::white);
              p.drawRoundedRect(QRectF(r.left(), r.top() + 24, r.width(), 16), 3, 3);
              p.setPen(branco);
              p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.top() + 18));
              // Both short strokes end at the foot of the shaft, so the arrow points down into the
              // tray.
              p.drawLine(QPointF(r.center().x() - 8, r.top() + 10),
                         QPointF(r.center().x(), r.top() + 18));
              p.drawLine(QPointF(r.center().x() + 8, r.top() + 10),
                         QPointF(r.center().x(), r.top() + 18));
          });
    icone(QStringLiteral("restauracao.png"), QStringLiteral("Restauração"), QColor(150, 60, 160),
          [&](QPainter& p, QRectF r) {
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::white);
              p.drawRoundedRect(QRectF(r.left(), r.top() + 24, r.width(), 16), 3, 3);
              p.setPen(branco);
              p.drawLine(QPointF(r.center().x(), r.top() + 2),
                         QPointF(r.center().x(), r.top() + 18));
              // Here the strokes meet at the top of the shaft: the same tray with the arrow
              // pointing out.
              p.drawLine(QPointF(r.center().x() - 8, r.top() + 10),
                         QPointF(r.center().x(), r.top() + 2));
              p.drawLine(QPointF(r.center().x() + 8, r.top() + 10),
                         QPointF(r.center().x(), r.top() + 2));
          });
    icone(QStringLiteral("sobre.png"), QStringLiteral("Sobre"), QColor(30, 140, 170),
          [&](QPainter& p, QRectF r) {
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::white);
              p.drawEllipse(QRectF(r.center().x() - 4, r.top(), 8, 8));
              p.drawRoundedRect(QRectF(r.center().x() - 4, r.top() + 13, 8, 27), 2, 2);
          });
    icone(QStringLiteral("painel.png"), QStringLiteral("Painel Texto"), QColor(100, 100, 120),
          [&](QPainter& p, QRectF r) {
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::white);
              p.drawRect(QRectF(r.left(), r.top(), r.width(), 40));
              // The tile's base colour makes the four rows look cut out of the white sheet. Odd
              // rows end 8 units earlier, like lines of uneven text.
              p.setPen(QPen(QColor(100, 100, 120), 3));
              for (int i = 0; i < 4; ++i)
                  p.drawLine(QPointF(r.left() + 5, r.top() + 8 + i * 8),
                             QPointF(r.right() - 5 - (i % 2) * 8, r.top() + 8 + i * 8));
          });
    icone(QStringLiteral("sair.png"), QStringLiteral("Sair"), QColor(190, 50, 50),
          [&](QPainter& p, QRectF r) {
              p.setPen(branco);
              p.setBrush(Qt::NoBrush);
              // Starts at 120 degrees and sweeps 300, ending at 60: the gap of 60 degrees is
              // centred at the top, where the vertical stroke passes through.
              p.drawArc(r.adjusted(2, 4, -2, 0), 120 * 16, 300 * 16);
              p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.top() + 18));
          });
}

void fundo()
{
    QImage img = nova(520, 440, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 440);
    g.setColorAt(0, QColor(232, 240, 250));
    g.setColorAt(1, QColor(190, 208, 232));
    // img.rect() counts real pixels, so at scale 2 this is twice the picture's size in painter
    // units. The surplus is clipped, and the gradient still spans 0 to 440.
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    // Both ellipses reach past the edges on purpose; only the part inside the picture is seen.
    p.drawEllipse(QRectF(-120, 250, 420, 300));
    p.drawEllipse(QRectF(300, -160, 360, 300));
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawRoundedRect(QRectF(12, 104, 496, 250), 14, 14);
    p.end();
    salvar(img, QStringLiteral("fundo_painel.png"));
}

void banner(const QString& nome, QColor cor1, QColor cor2, const QString& titulo,
            const QString& subtitulo)
{
    QImage img = nova(500, 60, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 500, 0);
    g.setColorAt(0, cor1);
    g.setColorAt(1, cor2);
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 50));
    // Six overlapping discs with centres from 380 to 490 and radii from 26 down to 11. They are
    // drawn before the text, so a long title stays on top of them.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(380 + i * 22, 30), 26 - i * 3, 26 - i * 3);
    p.setPen(Qt::white);
    p.setFont(fonte(20));
    p.drawText(QRectF(16, 4, 440, 30), Qt::AlignLeft | Qt::AlignVCenter, titulo);
    p.setFont(fonte(12, false));
    p.drawText(QRectF(16, 32, 440, 22), Qt::AlignLeft | Qt::AlignVCenter, subtitulo);
    p.end();
    salvar(img, nome);
}

void fabricante()
{
    QImage img = nova(100, 40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 70, 140));
    // The letter "N" as one closed outline, starting at the bottom left with y growing downwards.
    // The corners must stay in this order or the edges cross.
    QPainterPath n;
    n.moveTo(4, 34);
    n.lineTo(4, 6);
    n.lineTo(12, 6);
    n.lineTo(24, 24);
    n.lineTo(24, 6);
    n.lineTo(32, 6);
    n.lineTo(32, 34);
    n.lineTo(24, 34);
    n.lineTo(12, 16);
    n.lineTo(12, 34);
    n.closeSubpath();
    p.drawPath(n);
    p.setPen(QColor(20, 70, 140));
    p.setFont(fonte(11));
    p.drawText(QRectF(36, 4, 64, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Norvelta"));
    p.setPen(QColor(90, 110, 140));
    p.setFont(fonte(9, false));
    p.drawText(QRectF(36, 20, 64, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Software"));
    p.end();
    salvar(img, QStringLiteral("fabricante.png"));
}

void produto()
{
    QImage img = nova(64, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre lies up and to the left of the disc's centre (32, 32), which gives the
    // highlight of a ball.
    QRadialGradient g(QPointF(24, 20), 44);
    g.setColorAt(0, QColor(90, 160, 230));
    g.setColorAt(1, QColor(20, 60, 130));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2, 60, 60));
    p.setPen(Qt::white);
    p.setFont(fonte(38));
    p.drawText(QRectF(0, 0, 64, 62), Qt::AlignCenter, QStringLiteral("N"));
    p.end();
    salvar(img, QStringLiteral("produto.png"));
}

void bandeira()
{
    QImage img = nova(30, 21, QColor(0, 151, 57));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(254, 221, 0));
    // The rhombus keeps 2 units from each edge of the 30 x 21 field.
    p.drawPolygon(
        QPolygonF({QPointF(15, 2), QPointF(28, 10.5), QPointF(15, 19), QPointF(2, 10.5)}));
    p.setBrush(QColor(0, 39, 118));
    p.drawEllipse(QPointF(15, 10.5), 5, 5);
    p.end();
    salvar(img, QStringLiteral("bandeira.png"));
}

void ponteiro()
{
    // A pointing hand; the hot spot is the fingertip (10, 1).
    QImage img = nova(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath m;
    // The outline starts at the left of the fingertip, rounds it with one curve and runs clockwise
    // round the hand.
    m.moveTo(8, 3);
    m.quadTo(10, 0, 12, 3);
    m.lineTo(12, 13);
    m.lineTo(15, 12);
    m.lineTo(18, 13);
    m.lineTo(21, 14);
    m.lineTo(24, 16);
    m.lineTo(24, 24);
    m.lineTo(21, 29);
    m.lineTo(11, 29);
    m.lineTo(4, 20);
    m.lineTo(5, 17);
    m.lineTo(8, 18);
    m.closeSubpath();
    p.setPen(QPen(Qt::black, 1.3));
    p.setBrush(Qt::white);
    p.drawPath(m);
    // Three strokes down from the knuckle points of the outline part the folded fingers; they must
    // follow the fill, which would cover them.
    p.drawLine(QPointF(15, 12), QPointF(15, 18));
    p.drawLine(QPointF(18, 13), QPointF(18, 18));
    p.drawLine(QPointF(21, 14), QPointF(21, 18));
    p.end();
    salvar(img, QStringLiteral("ponteiro.png"));
}

// GIF89a with a 256-colour palette and LZW codes that never grow beyond 9 bits:
// every pixel is sent as a literal and a clear code follows before the table fills.
QByteArray codificarGif(const QImage& origem)
{
    const QImage img = origem.convertToFormat(QImage::Format_RGB32);
    QVector<QRgb> paleta;
    QHash<QRgb, int> indice;
    QByteArray pixels;
    pixels.reserve(img.width() * img.height());
    // Maps a colour to a cube of 6 levels per channel, rounding down: a red of 200 gives 200 * 5 /
    // 255 = 3, and white gives 5 * 36 + 5 * 6 + 5 = 215.
    auto cubo = [](QRgb c) {
        return (qRed(c) * 5 / 255) * 36 + (qGreen(c) * 5 / 255) * 6 + qBlue(c) * 5 / 255;
    };
    bool usarCubo = false;
    for (int y = 0; y < img.height() && !usarCubo; ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y) | 0xff000000;
            if (!indice.contains(c)) {
                // The 257th different colour ends the exact palette. The break leaves only the
                // row; the flag in the outer condition stops the rest.
                if (paleta.size() == 256) {
                    usarCubo = true;
                    break;
                }
                indice.insert(c, int(paleta.size()));
                paleta.append(c);
            }
        }
    if (usarCubo) {
        // The loops run red, green, blue from the outside in, which matches the index cubo
        // computes: entry r * 36 + g * 6 + b. Levels are 51 apart, from 0 to 255.
        paleta.clear();
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    paleta.append(qRgb(r * 51, g * 51, b * 51));
    }
    // The header announces 256 entries, so shorter palettes are filled up with black; otherwise a
    // reader would take image data for colours.
    while (paleta.size() < 256)
        paleta.append(qRgb(0, 0, 0));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y) | 0xff000000;
            pixels.append(char(usarCubo ? cubo(c) : indice.value(c)));
        }

    QByteArray gif("GIF89a");
    // GIF stores 16-bit numbers low byte first: 160 is written as A0 00.
    auto palavra = [&gif](int v) {
        gif.append(char(v & 0xff));
        gif.append(char((v >> 8) & 0xff));
    };
    palavra(img.width());
    palavra(img.height());
    gif.append(char(0xF7)); // global table, 8 bits per colour, 256 entries
    gif.append(char(0));
    gif.append(char(0));
    for (QRgb c : paleta) {
        gif.append(char(qRed(c)));
        gif.append(char(qGreen(c)));
        gif.append(char(qBlue(c)));
    }
    // The image block: position (0, 0), the full size, then a flag byte of 0 for no local palette
    // and no interlacing.
    gif.append(',');
    palavra(0);
    palavra(0);
    palavra(img.width());
    palavra(img.height());
    gif.append(char(0));
    gif.append(char(8)); // minimum code size

    QByteArray dados;
    quint32 acumulado = 0;
    int bits = 0;
    // Packs 9-bit codes low bits first. The opening 256 yields byte 00 and leaves one bit set; a
    // code 5 after it gives 5 * 2 + 1 = 0B and leaves two bits. At most 7 bits wait between calls,
    // so 32 bits are ample.
    auto emitir = [&](int codigo) {
        acumulado |= quint32(codigo) << bits;
        bits += 9;
        while (bits >= 8) {
            dados.append(char(acumulado & 0xff));
            acumulado >>= 8;
            bits -= 8;
        }
    };
    // With a minimum code size of 8, codes 0 to 255 are colours, 256 clears the table and 257 ends
    // the data.
    const int limpar = 256, fim = 257;
    int desdeLimpeza = 0;
    // The stream opens with a clear code, so the reader starts from an empty table.
    emitir(limpar);
    for (char c : pixels) {
        // A reader adds a table entry for each code after the first, starting at 258. After 250
        // pixels the last is 506, still below 512, where codes would widen to 10 bits.
        if (desdeLimpeza == 250) {
            emitir(limpar);
            desdeLimpeza = 0;
        }
        // char may be signed: without the cast, palette index 200 would arrive as -56 and spoil
        // the bits around it.
        emitir(quint8(c));
        ++desdeLimpeza;
    }
    emitir(fim);
    // Sends the last incomplete byte; its unused high bits are zero.
    if (bits > 0)
        dados.append(char(acumulado & 0xff));
    // Data goes in blocks of at most 255 bytes, each led by its length. The 160 x 80 logo makes
    // 12853 codes, or 14460 bytes: 56 full blocks and one of 180.
    for (int i = 0; i < dados.size(); i += 255) {
        const int n = int(qMin<qsizetype>(255, dados.size() - i));
        gif.append(char(n));
        gif.append(dados.mid(i, n));
    }
    // A block of length zero ends the image data, and the semicolon ends the file.
    gif.append(char(0));
    gif.append(';');
    return gif;
}

void logotipo()
{
    // The company's picture until an installation puts its own in place.
    QImage img = nova(160, 80, Qt::white);
    QPainter p(&img);
    p.setPen(QPen(QColor(0, 51, 153), 2));
    p.setBrush(QColor(204, 221, 255));
    p.drawRect(QRect(1, 1, 157, 77));
    p.setBrush(QColor(0, 51, 153));
    p.setPen(Qt::NoPen);
    // Three bars of different heights that share the bottom edge at 66, since top plus height is
    // the same for each.
    p.drawRect(QRect(10, 14, 18, 52));
    p.drawRect(QRect(32, 30, 18, 36));
    p.drawRect(QRect(54, 22, 18, 44));
    p.setPen(QColor(0, 51, 153));
    p.setFont(fonte(14));
    p.drawText(QRect(76, 16, 80, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sua"));
    p.drawText(QRect(76, 40, 80, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Empresa"));
    p.end();
    QFile arquivo(g_destino + QStringLiteral("/logotipo.gif"));
    // The write is tried only if the file opened; either failure gives the same message.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(codificarGif(img)) < 0)
        std::fprintf(stderr, "falha ao gravar logotipo.gif\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing text on a QImage needs the font system, which exists only once the application
    // object does.
    QGuiApplication app(argc, argv);
    g_destino = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Text that is not a number becomes 0, so the range check below rejects it with the usage
    // line.
    g_escala = argc > 2 ? QByteArray(argv[2]).toInt() : 1;
    if (g_escala < 1 || g_escala > 4) {
        std::fprintf(stderr, "uso: gerar-imagens-painel [DIRETORIO [ESCALA 1 a 4]]\n");
        return 2;
    }
    // Saving does not create directories, so this comes before the first picture. An existing
    // directory is no error.
    QDir().mkpath(g_destino);
    icones();
    fundo();
    banner(QStringLiteral("banner_fabricante.png"), QColor(20, 70, 140), QColor(60, 140, 220),
           QStringLiteral("Norvelta Software"),
           QStringLiteral("Sistemas de gestão para a sua empresa"));
    banner(QStringLiteral("banner_loja.png"), QColor(200, 90, 20), QColor(240, 170, 40),
           QStringLiteral("Loja Parceira"),
           QStringLiteral("Suprimentos e etiquetas para escritório"));
    banner(QStringLiteral("banner_portal.png"), QColor(30, 120, 70), QColor(90, 190, 120),
           QStringLiteral("Portal Parceiro"),
           QStringLiteral("Notícias e dicas para o pequeno empresário"));
    fabricante();
    produto();
    bandeira();
    // These two have only a 1x form. Leaving them out at higher scales also keeps such a run from
    // rewriting logotipo.gif, whose name carries no scale.
    if (g_escala == 1) {
        ponteiro();
        logotipo();
    }
    return 0;
}
