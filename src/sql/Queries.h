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

// Where a server describes its columns.
enum class Catalog { SqlServer, Postgres, Sqlite };

// The columns of tblArchivepathes as the catalog states them, one row each:
// name, type, maximum length (-1 or Null: none), the code page of its
// collation (SQL Server only, else Null), the schema of the table and the
// schema the login's names resolve to first.
QString ColumnTypes(Catalog catalog);

} // namespace Queries
