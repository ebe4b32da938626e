#include "run/Preview.h"

#include "db/RangeRows.h"
#include "db/SharedConnection.h"
#include "run/Statements.h"

namespace Preview {

namespace {
// The statement of one number, as RangeRun builds it.
QString statementFor(const RunParameters &run, const QString &columnList, qint32 id,
                     Statements::Literals literals) {
    return run.InsertMode ? Statements::InsertStatement(columnList, run, id, literals)
                          : Statements::UpdateStatement(run, id, literals);
}
} // namespace

Summary Make(const RunParameters &run) {
    Summary summary;
    summary.insert = run.InsertMode;
    summary.startID = run.StartID;
    summary.stopID = run.StopID;
    summary.statements = qint64(run.StopID) - qint64(run.StartID) + 1;

    const QSqlError opened = Global::OpenConnection();
    // Read after opening: the run, too, asks the open connection.
    const Statements::Literals literals = Global::TextLiterals();
    const QString columnList = run.InsertMode ? Statements::InsertColumnList(run) : QString();
    summary.first = statementFor(run, columnList, run.StartID, literals);
    summary.last = statementFor(run, columnList, run.StopID, literals);

    if (opened.isValid()) {
        summary.failure = FailureOf(opened);
    } else {
        qint64 existing = 0;
        summary.failure = RangeRows::Count(run.StartID, run.StopID, existing);
        if (!summary.failure)
            summary.existing = existing;
    }
    // A failing close leaves the count read before it valid, but is reported.
    if (const QSqlError closed = Global::CloseConnection(); closed.isValid() && !summary.failure)
        summary.failure = FailureOf(closed);
    return summary;
}

} // namespace Preview
