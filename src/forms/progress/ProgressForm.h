#pragma once

#include "run/RunView.h"

#include <QDialog>

class ArchiveProgressBar;
class QPushButton;
class QTimer;

// The modal window that hosts one range run: the first tick of Timer1 runs
// it, Abort (or the close box, or Escape) asks it to stop before its next
// number, and the run unloads the window when it has reported.
class ProgressForm : public QDialog, public RunView {
    Q_OBJECT

public:
    explicit ProgressForm(QWidget *owner);

    // RunView
    void DisableTimer() override;
    QString Caption() const override;
    void SetCaption(const QString &caption) override;
    void SetBarBounds(qint32 startID, qint32 stopID) override;
    void SetBarValue(qint32 archiveID) override;
    void Yield() override;
    void ShowCompletion(const QString &message) override;
    void ShowFailure(const QString &message) override;
    void Unload() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private slots:
    void Timer1_Timer();
    void cmdAbort_Click();

private:
    ArchiveProgressBar *pb1;
    QPushButton *cmdAbort;
    QTimer *Timer1;
    bool unloading_ = false;
};
