#pragma once

#include "db/DbThread.h"
#include "run/RunView.h"

#include <QString>

#include <atomic>

// The view a run calls on the database thread. It hands each call over to
// the window's own view on the window thread, in order, except the number
// reached: that is only stored, and the window reads it at the screen's pace
// instead of being sent thousands of calls a second.
class RunRelay : public RunView {
public:
    // CAPTION is the window's caption as the run begins: the run reads it
    // without touching the window.
    RunRelay(RunView &window, DbThread::Reply reply, QString caption);

    void DisableTimer() override;
    QString Caption() const override;
    void SetCaption(const QString &caption) override;
    void SetBarBounds(qint32 startID, qint32 stopID) override;
    void SetBarValue(qint32 archiveID) override;
    void ShowCompletion(const QString &message) override;
    void ShowFailure(const QString &message) override;
    void Unload() override;

    // The last number the run reached, for the window; any thread.
    bool Reached(qint32 *archiveID) const;

private:
    // Brings the window's bar to the number reached, then does CALL.
    void relay(void (RunView::*call)(const QString &), const QString &text);

    RunView &window_;
    DbThread::Reply reply_;
    QString caption_;
    std::atomic<qint64> reached_{kNone};
    static constexpr qint64 kNone = qint64(1) << 40;
};
