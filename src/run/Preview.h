#pragma once

#include "db/DbFailure.h"
#include "sql/RunParameters.h"
#include "sql/Statements.h"

#include <QString>

#include <optional>

// What a Start with given run parameters would do, worked out without
// writing anything: the cost does not grow with the range, since only the
// first and the last statement are built.
namespace Preview {

struct Summary {
    bool insert = true;
    qint32 startID = 0, stopID = 0;
    // Up to 2^32, beyond 32 bits.
    qint64 statements = 0;
    // As the run would send them, with the literals of the server reached.
    QString first, last;
    // Numbers of the range that already have a row; unknown after a failure.
    std::optional<qint64> existing;
    // The first failure of opening, counting or closing, for the caller to log.
    std::optional<DbFailure> failure;
    // A path text that does not fit its column: Start would refuse the run.
    std::optional<QString> refusal;
    // Why the columns could not be checked, for the caller to log.
    std::optional<DbFailure> columnsUnread;
};

// What can be told without the server: the range and the two statements,
// with the literals given.
Summary Plan(const RunParameters &run, Statements::Literals literals);

// Opens the shared connection (configured by the caller), builds the two
// statements, counts the rows of the range and closes the connection again.
// Failures end up in the summary, shown by nobody here. On the database thread.
Summary Make(const RunParameters &run);

} // namespace Preview
