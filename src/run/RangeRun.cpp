#include "RangeRun.h"

#include "DbFailure.h"
#include "ErrorLog.h"
#include "NumberText.h"
#include "RunParameters.h"
#include "RunView.h"
#include "SharedConnection.h"
#include "Statements.h"

namespace {

struct Mode {
    const char *captionSuffix;
    const char *doneText;
};

const Mode kInsert{" INSERT INTO", " ArchivePathes successfully inserted."};
const Mode kUpdate{" UPDATE", " ArchivePathes successfully updated."};

// Ends a failed run: the rows already written stay, the connection is closed.
RunOutcome fail(RunView &view, RunOutcome outcome, const QString &what, const DbFailure &failure) {
    Global::CloseConnection();
    mError::LogError(failure.number, failure.description, QLatin1String(kRunLogSource));
    outcome.failed = true;
    outcome.message += QStringLiteral("\n\n") + what + failure.description;
    view.ShowFailure(outcome.message);
    view.Unload();
    return outcome;
}

} // namespace

RunOutcome RangeRun(RunView &view) {
    const RunParameters &params = Global::RunParams();
    view.DisableTimer();
    view.SetBarBounds(params.StartID, params.StopID);

    const Mode &mode = params.InsertMode ? kInsert : kUpdate;
    view.SetCaption(view.Caption() + QLatin1String(mode.captionSuffix));
    const QString columnList = params.InsertMode ? Statements::InsertColumnList(params) : QString();

    RunOutcome outcome;
    const auto doneMessage = [&] {
        return NumberText(outcome.count) + QLatin1String(mode.doneText);
    };

    if (const QSqlError error = Global::OpenConnection(); error.isValid()) {
        outcome.message = doneMessage();
        return fail(view, outcome, QStringLiteral("Connection failed: "), FailureOf(error));
    }

    // 64-bit, so that a StopID of 2147483647 ends the loop instead of overflowing.
    const qint64 last = params.StopID;
    for (qint64 id = params.StartID; id <= last && !params.AbortRequested; ++id) {
        const qint32 archiveID = static_cast<qint32>(id);
        const QString statement = params.InsertMode
                                      ? Statements::InsertStatement(columnList, params, archiveID)
                                      : Statements::UpdateStatement(params, archiveID);
        // Both modes yield, so that Abort is seen in update runs too.
        view.Yield();
        if (const QSqlError error = Global::ExecuteNoRows(statement); error.isValid()) {
            outcome.message = doneMessage();
            return fail(view, outcome, QStringLiteral("Archive %1 failed: ").arg(NumberText(id)),
                        FailureOf(error));
        }
        ++outcome.count;
        view.SetBarValue(archiveID);
    }

    Global::CloseConnection();
    outcome.message = doneMessage();
    view.ShowCompletion(outcome.message);
    view.Unload();
    return outcome;
}
