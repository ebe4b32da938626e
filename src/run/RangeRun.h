#pragma once

#include <QString>

class RunView;

// How a run ended, for the caller and for tests.
struct RunOutcome {
    qint64 count = 0;
    bool failed = false;
    QString message;
};

inline constexpr char kRunLogSource[] = "ProgressForm Timer1";

// Inserts or updates the row of every archive number from StartID to StopID
// of the run parameters, one statement each, testing AbortRequested before
// each number. A failure ends the run at that number: the connection is
// closed, the failure is logged and reported with the count done so far.
RunOutcome RangeRun(RunView &view);
