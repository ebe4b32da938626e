#pragma once

class RunView;

inline constexpr char kRunLogSource[] = "ProgressForm Timer1";

// Inserts or updates the row of every archive number from StartID to StopID
// of the run parameters, one statement each, testing AbortRequested before
// each number. A failure ends the run at that number: the connection is
// closed, the failure is logged and reported with the count done so far.
void RangeRun(RunView &view);
