// Draws Brivola's own pictures from code, so that they can be made again after a change and
// hold nothing of anyone else: the logo of the Info dialog (a map pin over a five-bar tally, as a
// JPEG of 306 x 322 pixels) and the program icon at the sizes of the desktop's icon theme.
//
//   make_art <output folder>   writes logo.jpg and brivola-<size>.png for each size
#include <cstdio>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor ink(38, 54, 92);       // tally strokes, outlines
const QColor pinRed(232, 137, 43);  // the pin, amber
const QColor pinDark(176, 92, 20);  // its shaded side
const QColor paper(252, 246, 236);  // the logo's ground
const QColor tileBlue(46, 84, 150); // the icon's tile

// A map pin whose tip stands at `tip`, `height` tall: a circle drawn down into a point.
QPainterPath pinPath(QPointF tip, qreal height)
{
    const qreal radius = height * 0.36;
    const QPointF centre(tip.x(), tip.y() - height + radius);
    QPainterPath path;
    path.moveTo(tip);
    path.cubicTo(tip.x() - radius * 0.35, tip.y() - height * 0.28, centre.x() - radius,
                 centre.y() + radius * 0.55, centre.x() - radius, centre.y());
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 180, -180);
    path.cubicTo(centre.x() + radius, centre.y() + radius * 0.55, tip.x() + radius * 0.35,
                 tip.y() - height * 0.28, tip.x(), tip.y());
    path.closeSubpath();
    return path;
}

void drawPin(QPainter &painter, QPointF tip, qreal height, const QColor &hole)
{
    const qreal radius = height * 0.36;
    const QPointF centre(tip.x(), tip.y() - height + radius);
    QRadialGradient shade(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.6);
    shade.setColorAt(0, pinRed.lighter(125));
    shade.setColorAt(0.6, pinRed);
    shade.setColorAt(1, pinDark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawPath(pinPath(tip, height));
    painter.setBrush(hole);
    painter.drawEllipse(centre, radius * 0.42, radius * 0.42);
}

// Four upright strokes and one across them, between `left` and `right` on a baseline.
void drawTally(QPainter &painter, qreal left, qreal right, qreal top, qreal bottom, qreal width,
               const QColor &colour)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const qreal step = (right - left) / 4.6;
    for (int i = 0; i < 4; ++i) {
        const qreal x = left + step * (0.8 + i);
        painter.drawLine(QPointF(x, top), QPointF(x, bottom));
    }
    painter.drawLine(QPointF(left + step * 0.1, bottom - (bottom - top) * 0.12),
                     QPointF(right - step * 0.1, top + (bottom - top) * 0.12));
}

QImage logo()
{
    QImage image(306, 322, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, image.height());
    ground.setColorAt(0, paper);
    ground.setColorAt(1, paper.darker(108));
    painter.fillRect(image.rect(), ground);

    // A faint grid of meridians and parallels: the map under the pin.
    painter.setPen(QPen(QColor(214, 196, 170), 1.2));
    for (int x = 24; x < image.width(); x += 40)
        painter.drawLine(x, 0, x + 18, image.height());
    for (int y = 30; y < image.height(); y += 40)
        painter.drawLine(0, y, image.width(), y - 10);

    // The pin's shadow on the ground, then the pin.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QPointF(153, 196), 40, 9);
    drawPin(painter, QPointF(153, 196), 170, paper);

    drawTally(painter, 58, 248, 224, 296, 11, ink);

    painter.setPen(QPen(ink, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(1.5, 1.5, image.width() - 3, image.height() - 3));
    return image;
}

QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal margin = s / 16;
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileBlue);
    painter.drawRoundedRect(QRectF(margin, margin, s - 2 * margin, s - 2 * margin), s * 0.18,
                            s * 0.18);
    if (size >= 32)
        drawTally(painter, s * 0.2, s * 0.8, s * 0.66, s * 0.86, s * 0.05, paper);
    const qreal pinHeight = size >= 32 ? s * 0.5 : s * 0.66;
    drawPin(painter, QPointF(s / 2, size >= 32 ? s * 0.6 : s * 0.82), pinHeight, tileBlue);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // The JPEG writer is a plugin, found through the application object.
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    bool written = logo().save(folder.filePath(QStringLiteral("logo.jpg")), "JPEG", 92);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        written =
            written &&
            icon(size).save(folder.filePath(QStringLiteral("brivola-%1.png").arg(size)), "PNG");
    }
    if (!written) {
        std::fprintf(stderr, "make_art: could not write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
