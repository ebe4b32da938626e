#include "Baseline.h"

#include "db/SharedConnection.h"
#include "run/RunParams.h"
#include "sql/Statements.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sql.h>
#include <sqlext.h>

namespace Baseline {

namespace {
void open() {
    if (const QSqlError error = Global::OpenConnection(); error.isValid())
        qFatal("baseline cannot connect: %s", qPrintable(error.text()));
}

template <typename Execute> double loop(Execute execute) {
    const RunParameters &p = Global::RunParams();
    const Statements::ForRun statements(p, Global::TextLiterals());
    QElapsedTimer clock;
    clock.start();
    for (qint64 id = p.StartID; id <= p.StopID; ++id) {
        if (const QSqlError error = execute(statements.Statement(qint32(id))); error.isValid())
            qFatal("baseline statement failed: %s", qPrintable(error.text()));
    }
    return clock.nsecsElapsed() / 1e9;
}
} // namespace

double KeptHandle() {
    open();
    const double seconds = loop([](const QString &text) { return Global::ExecuteNoRows(text); });
    Global::CloseConnection();
    return seconds;
}

double Query() {
    open();
    double seconds = 0;
    {
        // Gone before the connection closes, which frees its statement handle.
        QSqlQuery query(Global::SharedConnection());
        query.setForwardOnly(true);
        seconds = loop([&](const QString &text) {
            return query.exec(text) ? QSqlError() : query.lastError();
        });
    }
    Global::CloseConnection();
    return seconds;
}

double WideCall() {
    open();
    const QVariant handle = Global::SharedConnection().driver()->handle();
    const SQLHDBC dbc = *static_cast<const SQLHDBC *>(handle.constData());
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        qFatal("baseline cannot allocate a statement handle");
    const double seconds = loop([stmt](const QString &text) {
        SQLRETURN r = SQLExecDirectW(
            stmt, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16())),
            SQLINTEGER(text.size()));
        while (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) {
            r = SQLMoreResults(stmt);
            if (r == SQL_NO_DATA)
                return SQL_SUCCEEDED(SQLFreeStmt(stmt, SQL_CLOSE))
                           ? QSqlError()
                           : QSqlError(QStringLiteral("close failed"));
        }
        return QSqlError(QStringLiteral("wide call failed"));
    });
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    Global::CloseConnection();
    return seconds;
}

} // namespace Baseline
