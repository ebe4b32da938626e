#include "forms/Icons.h"

#include <QPainter>
#include <QPixmap>

namespace {
QPixmap canvas() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

// A filing drawer with a label.
QIcon MainWindowIcon() {
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setPen(QColor(40, 40, 90));
    p.setBrush(QColor(90, 120, 200));
    p.drawRect(3, 4, 25, 24);
    p.setBrush(QColor(220, 225, 240));
    p.drawRect(6, 8, 19, 7);
    p.drawRect(6, 18, 19, 7);
    p.setBrush(QColor(40, 40, 90));
    p.drawRect(13, 11, 5, 2);
    p.drawRect(13, 21, 5, 2);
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
