#pragma once

#include <QProgressBar>
#include <QTimer>

// A progress bar whose Min, Max and Value are single-precision numbers, as
// archive numbers span the whole 32-bit range; drawn by QProgressBar. A run
// sets Value thousands of times a second: setting only stores, and the
// drawing follows once a frame (about one screen refresh), always ending on
// the last values set. Values are kept as set, in any order; the drawing
// clamps Value into Min to Max.
class ArchiveProgressBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(float Min READ Min WRITE SetMin NOTIFY MinChanged)
    Q_PROPERTY(float Max READ Max WRITE SetMax NOTIFY MaxChanged)
    Q_PROPERTY(float Value READ Value WRITE SetValue NOTIFY ValueChanged)

public:
    explicit ArchiveProgressBar(QWidget *parent = nullptr);

    float Min() const { return min_; }
    float Max() const { return max_; }
    float Value() const { return value_; }
    void SetMin(float min);
    void SetMax(float max);
    void SetValue(float value);
    // The number written inside the bar: exact, which Value beyond 2^24 is not.
    // Its text is made only when the bar is drawn.
    void SetNumber(qint64 number);

    // Steps of the underlying bar; fine enough for any bar width.
    static constexpr int kSteps = 10000;
    // Shortest time between two drawings: about one screen refresh.
    static constexpr int kFrameMs = 16;

signals:
    void MinChanged(float min);
    void MaxChanged(float max);
    void ValueChanged(float value);

private:
    void changed();
    void draw();

    float min_ = 0.0f;
    float max_ = 100.0f;
    float value_ = 0.0f;
    qint64 number_ = 0;
    bool hasNumber_ = false;
    bool dirty_ = false;
    // Draws the last change when no further frame comes, e.g. after a run.
    QTimer pending_;
};
