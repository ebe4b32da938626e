#include "forms/progress/ArchiveProgressBar.h"

#include "sql/NumberText.h"

#include <algorithm>
#include <cmath>

ArchiveProgressBar::ArchiveProgressBar(QWidget *parent) : QProgressBar(parent) {
    setRange(0, kSteps);
    setTextVisible(true);
    setFormat(QString());
    pending_.setSingleShot(true);
    pending_.setInterval(kFrameMs);
    connect(&pending_, &QTimer::timeout, this, &ArchiveProgressBar::draw);
    draw();
}

void ArchiveProgressBar::SetMin(float min) {
    min_ = min;
    changed();
    emit MinChanged(min);
}

void ArchiveProgressBar::SetMax(float max) {
    max_ = max;
    changed();
    emit MaxChanged(max);
}

void ArchiveProgressBar::SetValue(float value) {
    value_ = value;
    changed();
    emit ValueChanged(value);
}

void ArchiveProgressBar::SetNumber(qint64 number) {
    number_ = number;
    hasNumber_ = true;
    changed();
}

// Per number only a flag: the drawing waits for the next frame.
void ArchiveProgressBar::changed() {
    if (dirty_)
        return;
    dirty_ = true;
    if (!pending_.isActive())
        pending_.start();
}

void ArchiveProgressBar::draw() {
    dirty_ = false;
    // Computed in double: a float span of two large archive numbers loses digits.
    const double span = double(max_) - double(min_);
    // A range of one number (or none) has nothing left to do: a full bar.
    const double fraction = span <= 0.0 ? 1.0 : (double(value_) - double(min_)) / span;
    // The text first: the new value then repaints both at once.
    setFormat(hasNumber_ ? NumberText(number_) : QString());
    setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps)));
}
