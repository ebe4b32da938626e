#include "db/Lookups.h"

#include "db/SharedConnection.h"

#include <QSqlQuery>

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

// Opens the connection and positions a query on its first row.
std::optional<DbFailure> firstRow(const QString &statement, QSqlQuery &rows) {
    if (auto failure = failed(Global::OpenConnection()))
        return failure;
    if (auto failure = failed(Global::Execute(statement, &rows)))
        return failure;
    if (!rows.next()) {
        if (auto failure = failed(rows.lastError()))
            return failure;
        return DbFailure{kNoCurrentRecord,
                         QStringLiteral("No current record: the table is empty.")};
    }
    return std::nullopt;
}
} // namespace

QString LastPathesQuery() {
    QStringList names;
    for (const PathColumns::PathColumn &column : PathColumns::kColumns)
        names << QLatin1String(column.name);
    return QStringLiteral("SELECT %1 FROM tblArchivepathes WHERE ArchiveID = (SELECT "
                          "MAX(ArchiveID) FROM tblArchivepathes)")
        .arg(names.join(QStringLiteral(", ")));
}

std::optional<DbFailure> NextFreeID(qint32 &next) {
    qint64 highest = 0;
    {
        QSqlQuery rows;
        if (auto failure = firstRow(QLatin1String(kMaxIdQuery), rows))
            return failure;
        if (rows.isNull(0))
            return DbFailure{kInvalidUseOfNull,
                             QStringLiteral("Invalid use of Null: the table holds no ArchiveID.")};
        bool ok = false;
        highest = rows.value(0).toLongLong(&ok);
        if (!ok || highest >= std::numeric_limits<qint32>::max() ||
            highest < std::numeric_limits<qint32>::min())
            return DbFailure{kOverflow, QStringLiteral("Overflow: no archive number follows %1.")
                                            .arg(rows.value(0).toString())};
    }
    Global::CloseConnection();
    next = qint32(highest + 1);
    return std::nullopt;
}

std::optional<DbFailure> LastPathes(const std::function<void(int, const QString &)> &write) {
    {
        QSqlQuery rows;
        if (auto failure = firstRow(LastPathesQuery(), rows))
            return failure;
        for (int column = 0; column < int(PathColumns::kCount); ++column) {
            if (!rows.isNull(column))
                write(column, rows.value(column).toString());
        }
    }
    Global::CloseConnection();
    return std::nullopt;
}

} // namespace Lookups
