#pragma once

#include <QProgressBar>

// A progress bar whose Min, Max and Value are single-precision numbers set by
// name, as archive numbers span the whole 32-bit range; drawn by QProgressBar.
class ArchiveProgressBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(float Min READ Min WRITE SetMin)
    Q_PROPERTY(float Max READ Max WRITE SetMax)
    Q_PROPERTY(float Value READ Value WRITE SetValue)

public:
    explicit ArchiveProgressBar(QWidget *parent = nullptr);

    float Min() const { return min_; }
    float Max() const { return max_; }
    float Value() const { return value_; }
    void SetMin(float min);
    void SetMax(float max);
    void SetValue(float value);

    // Steps of the underlying bar; fine enough for any bar width.
    static constexpr int kSteps = 10000;

private:
    void sync();

    float min_ = 0.0f;
    float max_ = 100.0f;
    float value_ = 0.0f;
};
