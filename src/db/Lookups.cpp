/*
 * Both lookups run on the database thread: firstRow opens the shared connection and reads one row
 * through Global, a failed call becomes a DbFailure at once, and the connection is closed only
 * after the row was taken as valid, so every early return leaves it open.
 */
#include "db/Lookups.h"

#include "db/DbThread.h"
#include "db/SharedConnection.h"
#include "sql/PathColumns.h"
#include "sql/Queries.h"

#include <limits>

namespace Lookups {

namespace {
// Numbers as the conversion of a Null or an overflowing number reports them.
constexpr qint32 kInvalidUseOfNull = 94;
constexpr qint32 kOverflow = 6;
constexpr qint32 kNoCurrentRecord = 3021;

std::optional<DbFailure> failed(const QSqlError &error) {
    if (!error.isValid())
        return std::nullopt;
    return FailureOf(error);
}

// Opens the connection and reads the query's first row.
std::optional<DbFailure> firstRow(const QString &statement, QVariantList &values) {
    if (auto failure = failed(Global::OpenConnection()))
        return failure;
    std::optional<QVariantList> row;
    if (auto failure = failed(Global::QueryFirstRow(statement, &row)))
        return failure;
    // A query that returns no row at all is reported as having no current record.
    if (!row)
        return DbFailure{kNoCurrentRecord,
                         QStringLiteral("No current record: the table is empty.")};
    values = *row;
    return std::nullopt;
}
} // namespace

std::optional<DbFailure> NextFreeID(qint32 &next) {
    DbThread::AssertCurrent("Lookups::NextFreeID");
    QVariantList row;
    if (auto failure = firstRow(QLatin1String(Queries::kMaxId), row))
        return failure;
    if (!row.value(0).isValid())
        return DbFailure{kInvalidUseOfNull,
                         QStringLiteral("Invalid use of Null: the table holds no ArchiveID.")};
    bool ok = false;
    const qint64 highest = row.value(0).toLongLong(&ok);
    // The highest value itself is refused, since adding one would overflow qint32: 2147483647
    // fails here, while 41 gives next = 42. Text that is not a number fails too.
    if (!ok || highest >= std::numeric_limits<qint32>::max() ||
        highest < std::numeric_limits<qint32>::min())
        return DbFailure{
            kOverflow,
            QStringLiteral("Overflow: no archive number follows %1.").arg(row.value(0).toString())};
    // next is written only after the close succeeds, so on any failure it keeps its old value.
    if (auto failure = failed(Global::CloseConnection()))
        return failure;
    next = qint32(highest + 1);
    return std::nullopt;
}

std::optional<DbFailure> LastPathes(const std::function<void(int, const QString &)> &write) {
    DbThread::AssertCurrent("Lookups::LastPathes");
    QVariantList row;
    if (auto failure = firstRow(Queries::LastPathes(), row))
        return failure;
    // QVariantList::value gives an invalid value past the row's end, so a shorter row simply skips
    // the missing columns.
    for (int column = 0; column < int(PathColumns::kCount); ++column) {
        if (row.value(column).isValid())
            write(column, row.value(column).toString());
    }
    // The columns are already handed to write, even when this close then fails.
    return failed(Global::CloseConnection());
}

} // namespace Lookups
