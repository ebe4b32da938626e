#include "forms/Icons.h"

#include <QPainter>
#include <QPixmap>

namespace {
QPixmap canvas() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A filing drawer with a label, on a 32 x 32 grid. At any other size the grid
// is scaled and smoothed; at 32 it is drawn as it always was, pixel-exact.
void drawMainIcon(QPainter &p, int size) {
    if (size != 32) {
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        // An unsmoothed 1-pixel line at x fills the pixel from x to x + 1.
        p.translate(0.5, 0.5);
    }
    // Square corners when scaled, as the unsmoothed 32-pixel drawing has them.
    p.setPen(QPen(QColor(40, 40, 90), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(90, 120, 200));
    p.drawRect(3, 4, 25, 24);
    p.setBrush(QColor(220, 225, 240));
    p.drawRect(6, 8, 19, 7);
    p.drawRect(6, 18, 19, 7);
    p.setBrush(QColor(40, 40, 90));
    p.drawRect(13, 11, 5, 2);
    p.drawRect(13, 21, 5, 2);
}
} // namespace

QImage MainWindowIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawMainIcon(p, size);
    p.end();
    return image;
}

QIcon MainWindowIcon() {
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    drawMainIcon(p, 32);
    p.end();
    return QIcon(pixmap);
}

// An hourglass over a half-filled bar.
QIcon ProgressWindowIcon() {
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setPen(QColor(90, 60, 20));
    p.setBrush(QColor(240, 200, 90));
    const QPoint glass[] = {{8, 2}, {24, 2}, {17, 12}, {24, 22}, {8, 22}, {15, 12}};
    p.drawPolygon(glass, 6);
    p.setBrush(Qt::white);
    p.drawRect(2, 25, 27, 5);
    p.setBrush(QColor(60, 160, 60));
    p.drawRect(2, 25, 14, 5);
    return QIcon(pixmap);
}
