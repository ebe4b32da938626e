#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

// A progress bar whose Min, Max and Value are single-precision numbers set by
// name, as archive numbers span the whole 32-bit range; drawn by QProgressBar.
// A run sets Value thousands of times a second: the drawing follows at most
// at the screen's pace, and always ends on the last value set.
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
    // The text inside the bar, e.g. the exact archive number reached.
    void SetText(const QString &text);

    // Steps of the underlying bar; fine enough for any bar width.
    static constexpr int kSteps = 10000;
    // Shortest time between two drawings: about one screen refresh.
    static constexpr int kFrameMs = 16;

private:
    void changed();
    void draw();

    float min_ = 0.0f;
    float max_ = 100.0f;
    float value_ = 0.0f;
    QString text_;
    QElapsedTimer sinceDrawn_;
    QTimer pending_;
};
