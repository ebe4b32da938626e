#include "db/RangeRows.h"

#include "db/SharedConnection.h"
#include "run/NumberText.h"

namespace RangeRows {

QString CountQuery(qint32 startID, qint32 stopID) {
    return QStringLiteral("SELECT COUNT(DISTINCT ArchiveID) FROM tblArchivepathes WHERE ArchiveID "
                          "BETWEEN %1 AND %2")
        .arg(NumberText(startID), NumberText(stopID));
}

std::optional<DbFailure> Count(qint32 startID, qint32 stopID, qint64 &count) {
    std::optional<QVariantList> row;
    if (const QSqlError error = Global::QueryFirstRow(CountQuery(startID, stopID), &row);
        error.isValid())
        return FailureOf(error);
    const QVariant value = row ? row->value(0) : QVariant();
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number < 0)
        return DbFailure{-1, QStringLiteral("The count query answered \"%1\", which is no count.")
                                 .arg(value.toString())};
    count = number;
    return std::nullopt;
}

} // namespace RangeRows
