#include "sql/Queries.h"

#include "sql/NumberText.h"
#include "sql/PathColumns.h"

#include <QStringList>

namespace Queries {

QString LastPathes() {
    QStringList names;
    for (const PathColumns::PathColumn &column : PathColumns::kColumns)
        names << QLatin1String(column.name);
    return QStringLiteral("SELECT %1 FROM tblArchivepathes WHERE ArchiveID = (SELECT "
                          "MAX(ArchiveID) FROM tblArchivepathes)")
        .arg(names.join(QStringLiteral(", ")));
}

QString RangeRowCount(qint32 startID, qint32 stopID) {
    return QStringLiteral("SELECT COUNT(DISTINCT ArchiveID) FROM tblArchivepathes WHERE ArchiveID "
                          "BETWEEN %1 AND %2")
        .arg(NumberText(startID), NumberText(stopID));
}

} // namespace Queries
