/*
 * Converts twip rectangles to pixels at 15 twips a pixel times a scale, and finds the smallest
 * scale at which every widget's size hint fits. A window's scale is stored as a dynamic property
 * on its top-level window, so a window it owns can read the same factor.
 */
#include "forms/TwipsLayout.h"

#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwipsPerPixel = 15.0;
constexpr char kScaleProperty[] = "velmoorWindowScale";

int px(int twips, double scale) {
    // Rounds to the nearest pixel: 285 twips at scale 1.2 is 285 / 15 * 1.2 = 22.8, which becomes
    // 23.
    return int(std::lround(twips / kTwipsPerPixel * scale));
}

QSize neededSize(const QWidget *widget) {
    // A text box needs only its height; its width is for typing, not for a caption.
    if (qobject_cast<const QLineEdit *>(widget))
        return {0, widget->minimumSizeHint().height()};
    return widget->sizeHint();
}
} // namespace

double FitScale(const QList<Placement> &placements) {
    double scale = 1.0;
    for (const Placement &p : placements) {
        const QSize need = neededSize(p.widget);
        // This is the factor by which the widget's need exceeds its rectangle. For example, a hint
        // 80 px wide in a 960-twip (64 px) rectangle needs 1.25.
        scale = std::max(scale, need.width() * kTwipsPerPixel / p.rect.width);
        scale = std::max(scale, need.height() * kTwipsPerPixel / p.rect.height);
    }
    // Rounded up to a hundredth, so that rounding pixels never loses one.
    return std::ceil(scale * 100.0) / 100.0;
}

QRect ToPixels(const TwipRect &rect, double scale) {
    return {px(rect.left, scale), px(rect.top, scale), px(rect.width, scale),
            px(rect.height, scale)};
}

QSize ToPixels(int widthTwips, int heightTwips, double scale) {
    return {px(widthTwips, scale), px(heightTwips, scale)};
}

void Place(const QList<Placement> &placements, double scale) {
    for (const Placement &p : placements)
        p.widget->setGeometry(ToPixels(p.rect, scale));
}

void SetWindowScale(QWidget *window, double scale) {
    window->window()->setProperty(kScaleProperty, scale);
}

double WindowScale(const QWidget *window) {
    if (!window)
        return 1.0;
    const QVariant scale = window->window()->property(kScaleProperty);
    return scale.isValid() ? scale.toDouble() : 1.0;
}
