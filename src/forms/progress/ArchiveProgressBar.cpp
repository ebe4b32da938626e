#include "ArchiveProgressBar.h"

#include <algorithm>
#include <cmath>

ArchiveProgressBar::ArchiveProgressBar(QWidget *parent) : QProgressBar(parent) {
    setRange(0, kSteps);
    setTextVisible(true);
    setFormat(QString());
    sync();
}

void ArchiveProgressBar::SetMin(float min) {
    min_ = min;
    sync();
}

void ArchiveProgressBar::SetMax(float max) {
    max_ = max;
    sync();
}

void ArchiveProgressBar::SetValue(float value) {
    value_ = value;
    sync();
}

void ArchiveProgressBar::sync() {
    // Computed in double: a float span of two large archive numbers loses digits.
    const double span = double(max_) - double(min_);
    // A range of one number (or none) has nothing left to do: a full bar.
    const double fraction = span <= 0.0 ? 1.0 : (double(value_) - double(min_)) / span;
    setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps)));
}
