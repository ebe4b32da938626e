#pragma once

#include <QList>
#include <QRect>

class QWidget;

// Window layouts are given in twips (1/1440 inch; 15 twips to a pixel at 96 dpi).
struct TwipRect {
    int left, top, width, height;
};

struct Placement {
    QWidget *widget;
    TwipRect rect;
};

// The smallest factor, at least 1, at which every widget's size hint fits its
// rectangle, so that no caption is clipped with the platform's font.
double FitScale(const QList<Placement> &placements);

QRect ToPixels(const TwipRect &rect, double scale);
QSize ToPixels(int widthTwips, int heightTwips, double scale);

// Places every widget at its scaled rectangle.
void Place(const QList<Placement> &placements, double scale);

// All windows are drawn at one factor, so that they look alike side by side:
// a window records the factor it was laid out at, and a window it owns takes
// the owner's. A window with none recorded counts as 1.
void SetWindowScale(QWidget *window, double scale);
double WindowScale(const QWidget *window);
