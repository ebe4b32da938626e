#pragma once

#include <QString>

// The read-only queries on tblArchivepathes: the two lookups and the count of
// a range's rows. Pure text building.
namespace Queries {

inline constexpr char kMaxId[] = "SELECT MAX(ArchiveID) FROM tblArchivepathes";

// The path columns of the row with the highest ArchiveID, in their fixed order.
QString LastPathes();

// Distinct numbers, so that a table where ArchiveID is no key cannot report
// more numbers than the range holds.
QString RangeRowCount(qint32 startID, qint32 stopID);

} // namespace Queries
