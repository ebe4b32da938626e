#include "db/SharedConnection.h"

#include "db/DbThread.h"
#include "db/OdbcStatement.h"
#include "db/Timeouts.h"

namespace Global {

namespace {
// Each database thread has its own: a thread given up on keeps its state.
struct ThreadState {
    QString connectionString;
    OdbcStatement statement;
};

// A plain pointer, deleted by EndThread, not a thread_local object: with
// mingw-w64, a thread_local's destructor may run at the thread's end after
// its storage was freed, a use after free that corrupted the heap.
thread_local ThreadState *threadState = nullptr;

ThreadState &state() {
    if (!threadState)
        threadState = new ThreadState;
    return *threadState;
}

OdbcStatement &keptStatement() {
    return state().statement;
}
} // namespace

QSqlDatabase SharedConnection() {
    DbThread::AssertCurrent("Global::SharedConnection");
    const QString name = DbThread::ConnectionName();
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(state().connectionString);
    return db;
}

void SetConnectionString(const QString &text) {
    DbThread::AssertCurrent("Global::SetConnectionString");
    state().connectionString = text;
    SharedConnection().setDatabaseName(text);
}

QSqlError LoginTimeoutError() {
    // Numbered as drivers number their own login timeout (SQLSTATE HYT00).
    return QSqlError(QStringLiteral("QODBC: Unable to connect"),
                     QStringLiteral("Login timeout expired: the server did not answer within %1 "
                                    "seconds.")
                         .arg(Timeouts::LoginSeconds()),
                     QSqlError::ConnectionError, QStringLiteral("0"));
}

QSqlError OpenConnection() {
    DbThread::AssertCurrent("Global::OpenConnection");
    QSqlDatabase db = SharedConnection();
    if (db.isOpen())
        return {};
    // Read at every open, so that a changed timeout takes effect.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                             .arg(Timeouts::LoginSeconds() + Timeouts::kDriverLoginMarginSeconds)
                             .arg(Timeouts::QuerySeconds()));
    DbThread::LoginBegins();
    const bool opened = db.open();
    if (!DbThread::LoginReturned()) {
        // The window gave up on this login: nothing more happens here.
        if (opened)
            db.close();
        return LoginTimeoutError();
    }
    return opened ? QSqlError() : db.lastError();
}

QSqlError CloseConnection() {
    DbThread::AssertCurrent("Global::CloseConnection");
    QSqlDatabase db = SharedConnection();
    if (!db.isOpen())
        return {};
    const QSqlError released = keptStatement().Release();
    db.close();
    return released;
}

void EndThread() {
    DbThread::AssertCurrent("Global::EndThread");
    (void)CloseConnection();
    delete threadState;
    threadState = nullptr;
    QSqlDatabase::removeDatabase(DbThread::ConnectionName());
}

QSqlError Execute(const QString &statement, QSqlQuery *rows) {
    DbThread::AssertCurrent("Global::Execute");
    QSqlQuery query(SharedConnection());
    // Some drivers refuse the static cursor QODBC asks for otherwise.
    query.setForwardOnly(true);
    if (!query.exec(statement))
        return query.lastError();
    if (rows)
        *rows = std::move(query);
    return {};
}

QSqlError QueryFirstRow(const QString &statement, std::optional<QVariantList> *row) {
    DbThread::AssertCurrent("Global::QueryFirstRow");
    return keptStatement().QueryFirstRow(SharedConnection(), statement, row);
}

Statements::Literals TextLiterals() {
    DbThread::AssertCurrent("Global::TextLiterals");
    const QSqlDatabase db = SharedConnection();
    return db.isOpen() && DbmsName(db).contains(QLatin1String("SQL Server"))
               ? Statements::Literals::National
               : Statements::Literals::Plain;
}

QSqlError QueryRows(const QString &statement, int maxRows, QList<QVariantList> *rows) {
    DbThread::AssertCurrent("Global::QueryRows");
    return keptStatement().QueryRows(SharedConnection(), statement, maxRows, rows);
}

std::optional<Queries::Catalog> ServerCatalog() {
    DbThread::AssertCurrent("Global::ServerCatalog");
    const QSqlDatabase db = SharedConnection();
    const QString name = db.isOpen() ? DbmsName(db) : QString();
    if (name.contains(QLatin1String("SQL Server")))
        return Queries::Catalog::SqlServer;
    if (name.contains(QLatin1String("PostgreSQL")))
        return Queries::Catalog::Postgres;
    if (name.contains(QLatin1String("SQLite")))
        return Queries::Catalog::Sqlite;
    return std::nullopt;
}

QSqlError ExecuteNoRows(const QString &statement, qint64 *rowsWritten) {
    DbThread::AssertCurrent("Global::ExecuteNoRows");
    return keptStatement().Execute(SharedConnection(), statement, rowsWritten);
}

} // namespace Global
