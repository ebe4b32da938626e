#pragma once

#include "db/DbFailure.h"
#include "sql/RunParameters.h"

#include <QString>

#include <optional>

// Whether a run's path texts fit their columns, read from the server before
// anything is written: one catalog query, bounded like every other.
namespace ColumnCheck {

struct Finding {
    // The column and the reason a text does not fit: the run must not start.
    std::optional<QString> refusal;
    // Why the columns could not be checked: for the log; the run goes on.
    std::optional<DbFailure> unread;
};

// On the open shared connection, on the database thread.
Finding Make(const RunParameters &run);

} // namespace ColumnCheck
