/*
 * Builds the INSERT or UPDATE text for one archive number, where each written path value is its
 * base text followed by the number, quoted through Quoted. ForRun holds the run's parameters by
 * reference, so they must outlive it, and builds the INSERT column list once for every number of
 * the run.
 */
#include "sql/Statements.h"

#include "sql/NumberText.h"

namespace Statements {

namespace {
using PathColumns::kColumns;
using PathColumns::kCount;

// The first assignment opens the SET clause, every later one follows a comma.
QString leadIn(const QString &separator) {
    return separator.isEmpty() ? QStringLiteral("SET ") : separator;
}
} // namespace

// Example: O'Brien becomes 'O''Brien', or N'O''Brien' with National.
QString Quoted(const QString &text, Literals literals) {
    QString escaped = text;
    escaped.replace(u'\'', QStringLiteral("''"));
    const QString quoted = u'\'' + escaped + u'\'';
    return literals == Literals::National ? u'N' + quoted : quoted;
}

// Only non-empty paths get a column, in kColumns order. Active is always listed, and
// InsertStatement gives it 0.
QString InsertColumnList(const RunParameters &params) {
    QString list = QStringLiteral("INSERT INTO tblArchivepathes (ArchiveID");
    for (std::size_t i = 0; i < kCount; ++i) {
        if (!params.Paths[i].isEmpty())
            list += QStringLiteral(", ") + QLatin1String(kColumns[i].name);
    }
    return list + QStringLiteral(", ArchiveSize, Active) VALUES ");
}

// COLUMNLIST must come from the same parameters, since the values follow the same isEmpty test in
// the same order to line up with its columns. Example: a single path "D:\Arc\", id 7 and size 650
// give ...(7, 'D:\Arc\7', 650, 0).
QString InsertStatement(const QString &columnList, const RunParameters &params, qint32 id,
                        Literals literals) {
    const QString number = NumberText(id);
    QString statement = columnList + u'(' + number;
    for (const QString &text : params.Paths) {
        if (!text.isEmpty())
            statement += QStringLiteral(", ") + Quoted(text + number, literals);
    }
    return statement + QStringLiteral(", ") + NumberText(params.ArchiveSize) +
           QStringLiteral(", 0)");
}

QString UpdateStatement(const RunParameters &params, qint32 id, Literals literals) {
    const QString number = NumberText(id);
    QString statement = QStringLiteral("UPDATE tblArchivepathes ");
    QString separator;
    for (std::size_t i = 0; i < kCount; ++i) {
        const QString &text = params.Paths[i];
        // An empty text with its Blank flag set writes '' into the column's clearingName. An empty
        // text without the flag leaves the column out.
        if (text.isEmpty() && params.Blank[i]) {
            statement += leadIn(separator) + QLatin1String(kColumns[i].clearingName) +
                         QStringLiteral(" = ") + Quoted(QString(), literals);
            separator = QStringLiteral(", ");
        } else if (!text.isEmpty()) {
            statement += leadIn(separator) + QLatin1String(kColumns[i].name) +
                         QStringLiteral(" = ") + Quoted(text + number, literals);
            separator = QStringLiteral(", ");
        }
    }
    // A size of 0 or below leaves ArchiveSize as it is.
    if (params.ArchiveSize > 0)
        statement +=
            leadIn(separator) + QStringLiteral("ArchiveSize = ") + NumberText(params.ArchiveSize);
    return statement + QStringLiteral(" WHERE ArchiveID = ") + number;
}

ForRun::ForRun(const RunParameters &params, Literals literals)
    : params_(params), literals_(literals),
      columnList_(params.InsertMode ? InsertColumnList(params) : QString()) {}

QString ForRun::Statement(qint32 id) const {
    return params_.InsertMode ? InsertStatement(columnList_, params_, id, literals_)
                              : UpdateStatement(params_, id, literals_);
}

} // namespace Statements
