#include "forms/progress/ArchiveProgressBar.h"

#include <algorithm>
#include <cmath>

ArchiveProgressBar::ArchiveProgressBar(QWidget *parent) : QProgressBar(parent) {
    setRange(0, kSteps);
    setTextVisible(true);
    setFormat(QString());
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, &ArchiveProgressBar::draw);
    draw();
}

void ArchiveProgressBar::SetMin(float min) {
    min_ = min;
    changed();
}

void ArchiveProgressBar::SetMax(float max) {
    max_ = max;
    changed();
}

void ArchiveProgressBar::SetValue(float value) {
    value_ = value;
    changed();
}

void ArchiveProgressBar::SetText(const QString &text) {
    text_ = text;
    changed();
}

// Draws now when the last drawing is a frame old, else once the frame is over.
void ArchiveProgressBar::changed() {
    if (pending_.isActive())
        return;
    const qint64 since = sinceDrawn_.isValid() ? sinceDrawn_.elapsed() : kFrameMs;
    if (since >= kFrameMs)
        draw();
    else
        pending_.start(int(kFrameMs - since));
}

void ArchiveProgressBar::draw() {
    sinceDrawn_.start();
    // Computed in double: a float span of two large archive numbers loses digits.
    const double span = double(max_) - double(min_);
    // A range of one number (or none) has nothing left to do: a full bar.
    const double fraction = span <= 0.0 ? 1.0 : (double(value_) - double(min_)) / span;
    setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps)));
    setFormat(text_);
}
