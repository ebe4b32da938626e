#pragma once

class RunView;

inline constexpr char kRunLogSource[] = "ProgressForm Timer1";

// Inserts or updates the row of every archive number from StartID to StopID
// of the run parameters, one statement each, testing AbortRequested before
// each number. A failure ends the run at that number: the connection is
// closed, the failure is logged and reported with the count done so far.
// Runs on the database thread.
void RangeRun(RunView &view);

// Ends a run whose login the window gave up on, as a failed login ends it:
// logged and reported with nothing written. On the window thread; the run
// left behind on the database thread reports nothing more.
void RangeRunLoginGivenUp(RunView &view);
