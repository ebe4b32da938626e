#pragma once

// B: the run's statements in a bare loop, no window and no yielding, timed from
// the first statement to the last. The connection is opened before and closed
// after, as the run does, outside the timing.
namespace Baseline {

// Through exactly the run's own execute path (Global::ExecuteNoRows).
double KeptHandle();

// Through a QSqlQuery on the same connection, for information.
double Query();

// Through the wide call (SQLExecDirectW) on a statement handle of the same
// connection, whatever the driver: against KeptHandle, what the run's choice
// of the narrow call for a driver without wide entry points is worth.
double WideCall();

} // namespace Baseline
