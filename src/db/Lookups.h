#pragma once

#include "db/DbFailure.h"

#include <QString>

#include <functional>
#include <optional>

// The two lookups of the main window, without widgets. Each opens the shared
// connection, runs its query and closes it again; on a failure it returns at
// once, leaving the connection for the caller's error path to close.
namespace Lookups {

// The highest ArchiveID plus one.
std::optional<DbFailure> NextFreeID(qint32 &next);

// Hands each non-Null path column of the last row to write(column, text) as
// soon as it is read, column being its position in PathColumns::kColumns.
std::optional<DbFailure> LastPathes(const std::function<void(int, const QString &)> &write);

} // namespace Lookups
