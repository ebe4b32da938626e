/*
 * Counts the rows a range of IDs already has, using the shared connection on the database thread
 * and the kept statement's first-row query. A query error is returned as a DbFailure.
 */
#include "db/RangeRows.h"

#include "db/DbThread.h"
#include "db/SharedConnection.h"
#include "sql/Queries.h"

namespace RangeRows {

std::optional<DbFailure> Count(qint32 startID, qint32 stopID, qint64 &count) {
    DbThread::AssertCurrent("RangeRows::Count");
    std::optional<QVariantList> row;
    if (const QSqlError error =
            Global::QueryFirstRow(Queries::RangeRowCount(startID, stopID), &row);
        error.isValid())
        return FailureOf(error);
    const QVariant value = row ? row->value(0) : QVariant();
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // No row, a Null, non-numeric text or a negative value each fail with number -1, and COUNT is
    // written only on success.
    if (!ok || number < 0)
        return DbFailure{-1, QStringLiteral("The count query answered \"%1\", which is no count.")
                                 .arg(value.toString())};
    count = number;
    return std::nullopt;
}

} // namespace RangeRows
