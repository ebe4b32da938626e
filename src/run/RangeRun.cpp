#include "run/RangeRun.h"

#include "db/DbFailure.h"
#include "db/DbThread.h"
#include "db/SharedConnection.h"
#include "log/ErrorLog.h"
#include "run/ColumnCheck.h"
#include "run/RunParams.h"
#include "run/RunView.h"
#include "sql/NumberText.h"
#include "sql/Statements.h"

namespace {

struct Mode {
    const char *captionSuffix;
    const char *doneText;
};

const Mode kInsert{" INSERT INTO", " ArchivePathes successfully inserted."};
const Mode kUpdate{" UPDATE", " ArchivePathes successfully updated."};

QString doneMessage(const Mode &mode, qint64 count) {
    return NumberText(count) + QLatin1String(mode.doneText);
}

const Mode &modeOf(const RunParameters &params) {
    return params.InsertMode ? kInsert : kUpdate;
}

// Logs and reports the failure that ended a run; NOTE, when given, follows it.
void report(RunView &view, const QString &done, const QString &what, const DbFailure &failure,
            const QString &note = QString()) {
    mError::LogError(failure.number, failure.description, QLatin1String(kRunLogSource));
    view.ShowFailure(done + QStringLiteral("\n\n") + what + failure.description +
                     (note.isEmpty() ? QString() : QStringLiteral("\n\n") + note));
    view.Unload();
}

// Ends a failed run: the rows already written stay, the connection is closed.
void fail(RunView &view, const QString &done, const QString &what, const DbFailure &failure,
          const QString &note = QString()) {
    // The failure to report is the one that ended the run, not a later one of the close.
    (void)Global::CloseConnection();
    report(view, done, what, failure, note);
}

// A trigger that raises an error without rolling back leaves the row
// written: the operator must know to look, though the count leaves it out.
QString writtenBeforeError(qint64 id) {
    return QStringLiteral("The server reported the row of archive %1 as written before the "
                          "error: check that row in the table.")
        .arg(NumberText(id));
}

const char kConnectionFailed[] = "Connection failed: ";

} // namespace

void RangeRun(RunView &view) {
    DbThread::AssertCurrent("RangeRun");
    const RunParameters &params = Global::RunParams();
    view.DisableTimer();
    view.SetBarBounds(params.StartID, params.StopID);

    const Mode &mode = modeOf(params);
    view.SetCaption(view.Caption() + QLatin1String(mode.captionSuffix));

    if (const QSqlError error = Global::OpenConnection(); error.isValid()) {
        // Given up on: the window has reported it already.
        if (!DbThread::GivenUp())
            fail(view, doneMessage(mode, 0), QLatin1String(kConnectionFailed), FailureOf(error));
        return;
    }

    // A text the server would change or refuse is found before anything is written.
    const ColumnCheck::Finding finding = ColumnCheck::Make(params);
    if (finding.unread)
        mError::LogError(finding.unread->number, finding.unread->description,
                         QLatin1String(kRunLogSource));
    if (finding.refusal) {
        (void)Global::CloseConnection();
        view.ShowFailure(doneMessage(mode, 0) + QStringLiteral("\n\n") + *finding.refusal +
                         QStringLiteral("\n\nNothing was written."));
        view.Unload();
        return;
    }

    const Statements::ForRun statements(params, Global::TextLiterals());
    // 64-bit, so that a StopID of 2147483647 ends the loop instead of overflowing.
    const qint64 last = params.StopID;
    qint64 count = 0;
    for (qint64 id = params.StartID; id <= last && !params.AbortRequested; ++id) {
        const qint32 archiveID = static_cast<qint32>(id);
        const QString statement = statements.Statement(archiveID);
        qint64 written = 0;
        if (const QSqlError error = Global::ExecuteNoRows(statement, &written); error.isValid()) {
            // The count stays the statements that succeeded.
            fail(view, doneMessage(mode, count),
                 QStringLiteral("Archive %1 failed: ").arg(NumberText(id)), FailureOf(error),
                 written > 0 ? writtenBeforeError(id) : QString());
            return;
        }
        ++count;
        view.SetBarValue(archiveID);
    }

    // The rows are written; a close that fails changes none of them, but is logged.
    if (const QSqlError error = Global::CloseConnection(); error.isValid()) {
        const DbFailure failure = FailureOf(error);
        mError::LogError(failure.number, failure.description, QLatin1String(kRunLogSource));
    }
    view.ShowCompletion(doneMessage(mode, count));
    view.Unload();
}

void RangeRunLoginGivenUp(RunView &view) {
    report(view, doneMessage(modeOf(Global::RunParams()), 0), QLatin1String(kConnectionFailed),
           FailureOf(Global::LoginTimeoutError()));
}
