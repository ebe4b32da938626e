/*
 * Builds the text of the read-only queries on tblArchivepathes, with numbers inserted through
 * NumberText. The catalog query differs per server, but each variant answers the same six columns
 * in the same order, so one reader can take all three.
 */
#include "sql/Queries.h"

#include "sql/NumberText.h"
#include "sql/PathColumns.h"

#include <QStringList>

namespace Queries {

// Column order follows PathColumns::kColumns, so a reader can take the values by position.
QString LastPathes() {
    QStringList names;
    for (const PathColumns::PathColumn &column : PathColumns::kColumns)
        names << QLatin1String(column.name);
    return QStringLiteral("SELECT %1 FROM tblArchivepathes WHERE ArchiveID = (SELECT "
                          "MAX(ArchiveID) FROM tblArchivepathes)")
        .arg(names.join(QStringLiteral(", ")));
}

// BETWEEN includes both ends: 5 to 7 counts at most 3 numbers.
QString RangeRowCount(qint32 startID, qint32 stopID) {
    return QStringLiteral("SELECT COUNT(DISTINCT ArchiveID) FROM tblArchivepathes WHERE ArchiveID "
                          "BETWEEN %1 AND %2")
        .arg(NumberText(startID), NumberText(stopID));
}

// A Catalog value that is not named in a case reaches the SQLite query below.
QString ColumnTypes(Catalog catalog) {
    switch (catalog) {
    case Catalog::SqlServer:
        // COLLATIONPROPERTY answers a sql_variant: cast, so that every driver reads a number.
        return QStringLiteral(
            "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
            "CAST(COLLATIONPROPERTY(COLLATION_NAME, 'CodePage') AS int), TABLE_SCHEMA, "
            "SCHEMA_NAME() FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'tblArchivepathes'");
    case Catalog::Postgres:
        // Unquoted names fold to lower case there.
        return QStringLiteral(
            "SELECT column_name, data_type, character_maximum_length, CAST(NULL AS integer), "
            "table_schema, current_schema() FROM information_schema.columns WHERE table_name = "
            "'tblarchivepathes'");
    case Catalog::Sqlite:
        break;
    }
    // The declared type carries the length: VARCHAR(255).
    return QStringLiteral("SELECT name, type, NULL, NULL, 'main', 'main' FROM "
                          "pragma_table_info('tblArchivepathes')");
}

} // namespace Queries
