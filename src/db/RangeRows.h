#pragma once

#include "db/DbFailure.h"

#include <QString>

#include <optional>

// How many numbers of a range already have a row, read without writing.
namespace RangeRows {

// On the open shared connection; the caller opens and closes it.
std::optional<DbFailure> Count(qint32 startID, qint32 stopID, qint64 &count);

} // namespace RangeRows
