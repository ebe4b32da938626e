/*
 * Times the run's statements in a bare loop, three ways: through the run's own execute call,
 * through a QSqlQuery, and through SQLExecDirectW on a raw ODBC statement handle. All three go
 * through timed(). On the database thread, timed() opens the connection, calls prepare, executes
 * each statement from StartID to StopID, calls finish, and closes the connection. The clock spans
 * all of this. Prepare must come after the open because it needs the connection. Finish must come
 * before the close so that any statement handle is freed first. A failed open or statement ends
 * the process through qFatal.
 */
#include "Baseline.h"

#include "db/SharedConnection.h"
#include "rig/TestRig.h"
#include "run/RunParams.h"
#include "sql/Statements.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>

#include <optional>

#include <sql.h>
#include <sqlext.h>

namespace Baseline {

namespace {
// Runs on the database thread, timed from before the open to after the
// close; PREPARE gets the open connection, EXECUTE each statement, FINISH
// runs before the close.
template <typename Prepare, typename Execute, typename Finish>
double timed(Prepare prepare, Execute execute, Finish finish) {
    double seconds = 0;
    TestRig::OnDbThread([&] {
        QElapsedTimer clock;
        clock.start();
        if (const QSqlError error = Global::OpenConnection(); error.isValid())
            qFatal("baseline cannot connect: %s", qPrintable(error.text()));
        prepare();
        const RunParameters &p = Global::RunParams();
        const Statements::ForRun statements(p, Global::TextLiterals());
        // The id is a qint64, so ++id cannot overflow when StopID is the largest qint32. Each id
        // is narrowed back to qint32 for Statement.
        for (qint64 id = p.StartID; id <= p.StopID; ++id) {
            if (const QSqlError error = execute(statements.Statement(qint32(id))); error.isValid())
                qFatal("baseline statement failed: %s", qPrintable(error.text()));
        }
        finish();
        Global::CloseConnection();
        // Covers open, statements and close. For example, 2 500 000 000 ns gives 2.5 seconds.
        seconds = clock.nsecsElapsed() / 1e9;
    });
    return seconds;
}
} // namespace

double KeptHandle() {
    // Prepare and finish do nothing here, because the run's own call needs no object of its own.
    return timed([] {}, [](const QString &text) { return Global::ExecuteNoRows(text); }, [] {});
}

double Query() {
    // Gone before the connection closes, which frees its statement handle.
    std::optional<QSqlQuery> query;
    return timed(
        [&] {
            // Built only in prepare, because the shared connection is open only from then on.
            // Forward-only needs no result buffering between statements.
            query.emplace(Global::SharedConnection());
            query->setForwardOnly(true);
        },
        [&](const QString &text) { return query->exec(text) ? QSqlError() : query->lastError(); },
        [&] { query.reset(); });
}

double WideCall() {
    SQLHSTMT stmt = nullptr;
    return timed(
        [&] {
            const QVariant handle = Global::SharedConnection().driver()->handle();
            // The driver's handle variant is read as the ODBC connection handle, so the statement
            // handle belongs to the connection timed() just opened.
            const SQLHDBC dbc = *static_cast<const SQLHDBC *>(handle.constData());
            if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
                qFatal("baseline cannot allocate a statement handle");
        },
        [&](const QString &text) {
            SQLRETURN r = SQLExecDirectW(
                stmt, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16())),
                SQLINTEGER(text.size()));
            // SQL_NO_DATA from SQLExecDirectW, such as an update that matches no row, also counts
            // as success. Every further result is then drained until SQLMoreResults reports
            // SQL_NO_DATA. The cursor is closed with SQL_CLOSE so the same handle can take the
            // next statement. Any other return code becomes an error.
            while (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) {
                r = SQLMoreResults(stmt);
                if (r == SQL_NO_DATA)
                    return SQL_SUCCEEDED(SQLFreeStmt(stmt, SQL_CLOSE))
                               ? QSqlError()
                               : QSqlError(QStringLiteral("close failed"));
            }
            return QSqlError(QStringLiteral("wide call failed"));
        },
        [&] { SQLFreeHandle(SQL_HANDLE_STMT, stmt); });
}

} // namespace Baseline
