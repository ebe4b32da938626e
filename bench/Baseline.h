#pragma once

// B: the run's statements in a bare loop on the database thread, no window,
// timed as the run is: from the open of the connection to its close.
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
