#pragma once

#include "sql/RunParameters.h"

#include <QString>

#include <array>
#include <optional>

// Whether the path texts of a run fit the columns they go into, worked out
// from the columns' types as the server's catalog states them. A value that
// does not fit is changed by the server without a word (characters its code
// page cannot hold) or refused in the middle of a run (too long); checked
// before the first statement, nothing is written. Pure: no database.
namespace PathFit {

// What the catalog says of one path column.
struct ColumnKind {
    // As the server names it: varchar, nvarchar, character varying, text, ...
    QString type;
    // The most the column takes; none: no limit (varchar(max), text).
    std::optional<qint64> maxLength;
    // Only for SQL Server's char, varchar and text: the code page of the
    // column's collation, 65001 for a UTF-8 collation. None: every character
    // is kept (nvarchar, PostgreSQL, SQLite).
    std::optional<int> codePage;
};

// The four path columns in the order of PathColumns::kColumns; a column the
// catalog does not describe is not checked.
using ColumnKinds = std::array<std::optional<ColumnKind>, PathColumns::kCount>;

// The longest number text of the range: the text of one of its ends.
QString LongestNumber(qint32 startID, qint32 stopID);

// The length the column counts for TEXT: bytes of the code page for a
// varchar, UTF-16 units for SQL Server's nvarchar, characters elsewhere.
qint64 StoredLength(const ColumnKind &kind, const QString &text, bool sqlServer);

// The characters of TEXT that code page CODEPAGE cannot hold, each once, in
// order; none for a code page not known here (then nothing is refused).
QString CharactersNotHeld(const QString &text, int codePage);

// The first path column a run with these parameters would write a value
// into that does not fit: the message that names the column and the reason.
// SQLSERVER: the lengths are counted as SQL Server counts them.
std::optional<QString> Refusal(const RunParameters &run, const ColumnKinds &kinds, bool sqlServer);

} // namespace PathFit
