#pragma once

#include "db/DbFailure.h"
#include "sql/PathFit.h"

#include <optional>

// The path columns' types, read from the server's catalog in one query.
namespace ColumnCatalog {

// On the open shared connection, on the database thread. A catalog that
// cannot be read (a driver or server without one, no right to read it, no
// path column in it) gives the failure, for the caller to log before going
// on unchecked. *SQLSERVER tells whether lengths count as SQL Server counts.
std::optional<DbFailure> Read(PathFit::ColumnKinds &kinds, bool *sqlServer);

} // namespace ColumnCatalog
