#pragma once

#include "forms/FocusReturn.h"
#include "forms/TwipsLayout.h"
#include "run/RunView.h"

#include <QDialog>

#include <memory>
#include <optional>

class ArchiveProgressBar;
class RunRelay;
class QPushButton;
class QTimer;

// The modal window that hosts one range run: the first tick of Timer1 hands
// it to the database thread, Abort (or the close box, or Escape) asks it to
// stop before its next number, and the run unloads the window when it has
// reported. Its RunView calls arrive on the window thread through a RunRelay.
class ProgressForm : public QDialog, public RunView {
    Q_OBJECT

public:
    explicit ProgressForm(QWidget *owner);

    // The layout factor this window's own captions need.
    static double CaptionScale();

    // RunView
    void DisableTimer() override;
    QString Caption() const override;
    void SetCaption(const QString &caption) override;
    void SetBarBounds(qint32 startID, qint32 stopID) override;
    void SetBarValue(qint32 archiveID) override;
    void ShowCompletion(const QString &message) override;
    void ShowFailure(const QString &message) override;
    void Unload() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private slots:
    void Timer1_Timer();
    void cmdAbort_Click();
    void ShowReached();

private:
    QList<Placement> placements() const;

    ArchiveProgressBar *pb1;
    QPushButton *cmdAbort;
    QTimer *Timer1;
    // Draws the number the run reached, once a frame.
    QTimer *frame_;
    std::shared_ptr<RunRelay> relay_;
    std::optional<qint32> shown_;
    bool unloading_ = false;
    // The owner's window and focus as they were when the run began.
    FocusReturn focusBefore_;
};
