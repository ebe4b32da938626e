#include "run/Preview.h"

#include "db/DbThread.h"
#include "db/RangeRows.h"
#include "db/SharedConnection.h"
#include "run/ColumnCheck.h"
#include "sql/Statements.h"

namespace Preview {

Summary Plan(const RunParameters &run, Statements::Literals literals) {
    Summary summary;
    summary.insert = run.InsertMode;
    summary.startID = run.StartID;
    summary.stopID = run.StopID;
    summary.statements = qint64(run.StopID) - qint64(run.StartID) + 1;
    const Statements::ForRun statements(run, literals);
    summary.first = statements.Statement(run.StartID);
    summary.last = statements.Statement(run.StopID);
    return summary;
}

Summary Make(const RunParameters &run) {
    DbThread::AssertCurrent("Preview::Make");
    const QSqlError opened = Global::OpenConnection();
    // As the run builds them, with the literals of the connection opened.
    Summary summary = Plan(run, Global::TextLiterals());
    if (opened.isValid()) {
        summary.failure = FailureOf(opened);
    } else {
        qint64 existing = 0;
        summary.failure = RangeRows::Count(run.StartID, run.StopID, existing);
        if (!summary.failure) {
            summary.existing = existing;
            // The same finding as Start's, by the same single catalog query. Where
            // the table cannot even be counted, the failure above says enough.
            const ColumnCheck::Finding finding = ColumnCheck::Make(run);
            summary.refusal = finding.refusal;
            summary.columnsUnread = finding.unread;
        }
    }
    // A failing close leaves the count read before it valid, but is reported.
    if (const QSqlError closed = Global::CloseConnection(); closed.isValid() && !summary.failure)
        summary.failure = FailureOf(closed);
    return summary;
}

} // namespace Preview
