#pragma once

#include <QString>

// What a range run needs of the window that hosts it, so that the run can be
// driven without the real window in tests and benchmarks. The run calls it
// on the database thread: RunRelay carries the calls over to the window.
class RunView {
public:
    virtual ~RunView() = default;

    // Keeps the run from starting a second time.
    virtual void DisableTimer() = 0;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString &caption) = 0;
    // The bar runs from the first to the last archive number.
    virtual void SetBarBounds(qint32 startID, qint32 stopID) = 0;
    virtual void SetBarValue(qint32 archiveID) = 0;
    virtual void ShowCompletion(const QString &message) = 0;
    virtual void ShowFailure(const QString &message) = 0;
    virtual void Unload() = 0;
};
