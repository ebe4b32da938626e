/*
 * Builds the SQL text for one archive number from the run parameters, in the fixed order of a
 * four-column path table. An INSERT appends one number's values to a column list built once per
 * run. An UPDATE sets each path column that has text, clears an empty one whose blank flag is set,
 * and sets ArchiveSize when it is positive. Each path value is the typed text followed by the
 * number, quoted.
 */
#include "Statements.h"

#include "NumberText.h"

#include <array>

namespace Statements {

namespace {
// Ties a column name to its text and blank flag in RunParameters through member pointers, along
// with the literals an update uses.
struct PathColumn {
    const char *name;
    QString RunParameters::*text;
    bool RunParameters::*blank;
    const char *clearing;
    const char *setting;
};

// The fixed column order. The first column carries its own "SET "; its
// clearing literal keeps the historical "Archivepath" spelling (column
// names are case-insensitive on the server).
const std::array<PathColumn, 4> kPathColumns{{
    {"ArchivePath", &RunParameters::ArchivePath, &RunParameters::BlankArchivePath,
     "SET Archivepath = ''", "SET ArchivePath = "},
    {"ArchiveUNC", &RunParameters::ArchiveUNC, &RunParameters::BlankArchiveUNC, "ArchiveUNC = ''",
     "ArchiveUNC = "},
    {"MirrorPath", &RunParameters::MirrorPath, &RunParameters::BlankMirrorPath, "MirrorPath = ''",
     "MirrorPath = "},
    {"MirrorUNC", &RunParameters::MirrorUNC, &RunParameters::BlankMirrorUNC, "MirrorUNC = ''",
     "MirrorUNC = "},
}};

// An empty separator means no assignment has been written yet, so the next one must open the SET
// clause.
QString leadIn(const QString &separator) {
    return separator.isEmpty() ? QStringLiteral("SET ") : separator;
}
} // namespace

QString Quoted(const QString &text) {
    QString escaped = text;
    // For example, O'Neil becomes 'O''Neil'.
    escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

QString InsertColumnList(const RunParameters &params) {
    QString list = QStringLiteral("INSERT INTO tblArchivepathes (ArchiveID");
    for (const PathColumn &column : kPathColumns) {
        // Uses the same emptiness test and order as InsertStatement, so each value lines up with
        // its column.
        if (!(params.*column.text).isEmpty())
            list += QStringLiteral(", ") + QLatin1String(column.name);
    }
    return list + QStringLiteral(", ArchiveSize, Active) VALUES ");
}

QString InsertStatement(const QString &columnList, const RunParameters &params, qint32 id) {
    const QString number = NumberText(id);
    QString statement = columnList + u'(' + number;
    for (const PathColumn &column : kPathColumns) {
        const QString &text = params.*column.text;
        if (!text.isEmpty())
            statement += QStringLiteral(", ") + Quoted(text + number);
    }
    // Active is written as 0 on every insert.
    return statement + QStringLiteral(", ") + NumberText(params.ArchiveSize) +
           QStringLiteral(", 0)");
}

QString UpdateStatement(const RunParameters &params, qint32 id) {
    const QString number = NumberText(id);
    QString statement = QStringLiteral("UPDATE tblArchivepathes ");
    QString separator;
    bool first = true;
    for (const PathColumn &column : kPathColumns) {
        const QString &text = params.*column.text;
        // The first column's literals hold their own "SET "; the separator is empty there.
        const QString lead = first ? QString() : leadIn(separator);
        first = false;
        // A typed text outranks the blank flag.
        if (text.isEmpty() && params.*column.blank) {
            statement += lead + QLatin1String(column.clearing);
            separator = QStringLiteral(", ");
        } else if (!text.isEmpty()) {
            statement += lead + QLatin1String(column.setting) + Quoted(text + number);
            separator = QStringLiteral(", ");
        }
    }
    // An update leaves the size alone when it is zero or less.
    if (params.ArchiveSize > 0)
        statement +=
            leadIn(separator) + QStringLiteral("ArchiveSize = ") + NumberText(params.ArchiveSize);
    return statement + QStringLiteral(" WHERE ArchiveID = ") + number;
}

} // namespace Statements
