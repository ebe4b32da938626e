/*
 * Reads the types of the path columns from the server's catalog with one query chosen by the
 * catalog kind. It keeps the rows of a single schema and matches row names to
 * PathColumns::kColumns without regard to case. Each match becomes a ColumnKind with a lowercased
 * type and, where declared, a length and a code page. It runs on the database thread, and kinds is
 * indexed like PathColumns::kColumns.
 */
#include "db/ColumnCatalog.h"

#include "db/DbThread.h"
#include "db/SharedConnection.h"
#include "sql/PathColumns.h"
#include "sql/Queries.h"

#include <QRegularExpression>

namespace ColumnCatalog {

namespace {
// A table has few columns; a catalog answering more is not read further.
constexpr int kMaxRows = 1000;

// Positions of values within each catalog row; Queries::ColumnTypes must return its columns in
// this order.
enum Field { kName, kType, kLength, kCodePage, kSchema, kOwnSchema };

// The schema the server resolves tblArchivepathes to: the login's own, else dbo.
QString chosenSchema(const QList<QVariantList> &rows) {
    // Examples: rows in "sales" and "dbo" with own schema "sales" give "sales"; own schema "ops"
    // gives "dbo"; with neither present, the first row's schema. The own schema is read from the
    // first row, so ROWS must not be empty.
    const auto has = [&rows](const QString &schema) {
        return std::any_of(rows.begin(), rows.end(), [&schema](const QVariantList &row) {
            return row.value(kSchema).toString() == schema;
        });
    };
    const QString own = rows.first().value(kOwnSchema).toString();
    if (has(own))
        return own;
    if (has(QStringLiteral("dbo")))
        return QStringLiteral("dbo");
    return rows.first().value(kSchema).toString();
}

// An invalid or null value, or one that is not a number, gives nullopt rather than 0.
std::optional<qint64> number(const QVariant &value) {
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return value.isValid() && ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<PathFit::ColumnKind> kindOf(Queries::Catalog catalog, const QVariantList &row) {
    PathFit::ColumnKind kind;
    const QString declared = row.value(kType).toString().trimmed().toLower();
    kind.type = declared;
    switch (catalog) {
    case Queries::Catalog::SqlServer: {
        static const QStringList bytes{"char", "varchar", "text"};
        static const QStringList units{"nchar", "nvarchar", "ntext"};
        // Columns that are not character types give nullopt, so the caller does not treat them as
        // having a length.
        if (!bytes.contains(declared) && !units.contains(declared))
            return std::nullopt;
        const auto length = number(row.value(kLength));
        // varchar(max) and nvarchar(max) answer -1.
        if (length && *length >= 0)
            kind.maxLength = length;
        // Only the byte types take a code page; a page of 0 or none leaves it unset.
        if (bytes.contains(declared)) {
            const auto page = number(row.value(kCodePage));
            if (page && *page > 0)
                kind.codePage = int(*page);
        }
        return kind;
    }
    case Queries::Catalog::Postgres: {
        static const QStringList texts{"character varying", "character", "text"};
        if (!texts.contains(declared))
            return std::nullopt;
        // A Postgres column without a declared length leaves maxLength empty.
        kind.maxLength = number(row.value(kLength));
        return kind;
    }
    case Queries::Catalog::Sqlite:
        break;
    }
    // SQLite keeps any length, but a declared one is what the table promises.
    static const QRegularExpression sized(
        QStringLiteral("^([a-z ]*(?:char|text|clob)[a-z ]*)\\(\\s*(\\d+)\\s*\\)"));
    // SQLite examples: "varchar(255)" gives type "varchar" and length 255; "text" with no length
    // gives nullopt; "integer(4)" does not match.
    const QRegularExpressionMatch match = sized.match(declared);
    if (!match.hasMatch())
        return std::nullopt;
    kind.type = match.captured(1).trimmed();
    kind.maxLength = match.captured(2).toLongLong();
    return kind;
}
} // namespace

std::optional<DbFailure> Read(PathFit::ColumnKinds &kinds, bool *sqlServer) {
    DbThread::AssertCurrent("ColumnCatalog::Read");
    // Both outputs are reset first, so every failure returns with empty kinds and *sqlServer
    // false.
    kinds = {};
    *sqlServer = false;
    const std::optional<Queries::Catalog> catalog = Global::ServerCatalog();
    if (!catalog)
        return DbFailure{-1, QStringLiteral("The server's catalog is not known here: the path "
                                            "columns' types were not checked.")};
    *sqlServer = *catalog == Queries::Catalog::SqlServer;
    QList<QVariantList> rows;
    if (const QSqlError error = Global::QueryRows(Queries::ColumnTypes(*catalog), kMaxRows, &rows);
        error.isValid()) {
        DbFailure failure = FailureOf(error);
        failure.description += QStringLiteral(" (reading the path columns' types; not checked)");
        return failure;
    }
    bool described = false;
    if (!rows.isEmpty()) {
        const QString schema = chosenSchema(rows);
        for (const QVariantList &row : rows) {
            // Rows of other schemas are skipped, so a table of the same name elsewhere cannot
            // override a column.
            if (row.value(kSchema).toString() != schema)
                continue;
            const QString name = row.value(kName).toString();
            for (std::size_t i = 0; i < PathColumns::kCount; ++i) {
                if (name.compare(QLatin1String(PathColumns::kColumns[i].name),
                                 Qt::CaseInsensitive) == 0) {
                    // A matched column counts as described even when its type gives nullopt.
                    kinds[i] = kindOf(*catalog, row);
                    described = true;
                }
            }
        }
    }
    if (!described)
        return DbFailure{-1, QStringLiteral("The catalog shows no path column of "
                                            "tblArchivepathes (no right to see it?): the path "
                                            "columns' types were not checked.")};
    return std::nullopt;
}

} // namespace ColumnCatalog
