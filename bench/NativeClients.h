#pragma once

#include <QString>

// C: a command-line client fed a file of the run's statements, one a line, in
// autocommit, timed as a whole process (start, connect, statements, exit).
namespace NativeClients {

// The backend's own client: sqlite3 on the SQLite file, psql -f on PostgreSQL.
double Native(const QString &script);

// unixODBC's isql through the same driver as Velmoor, for information.
double Isql(const QString &script);

} // namespace NativeClients
