#include "db/SharedConnection.h"

#include "db/OdbcStatement.h"
#include "db/Timeouts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace Global {

namespace {
constexpr char kConnectionName[] = "Velmoor";
// How often the waiting window handles its events while a login is under way.
constexpr int kLoginPollMs = 10;

// Each abandoned login leaves its connection behind: the next one has a new name.
int generation = 0;
QString connectionString;

QString connectionName() {
    return generation == 0
               ? QLatin1String(kConnectionName)
               : QStringLiteral("%1-%2").arg(QLatin1String(kConnectionName)).arg(generation);
}

OdbcStatement &keptStatement() {
    static OdbcStatement statement;
    return statement;
}

// What the login thread hands back. Shared, so that an abandoned thread
// still has it when it finally returns.
struct Login {
    QSqlDatabase db;
    QDeadlineTimer deadline;
    std::atomic<bool> done{false};
    bool opened = false;
};

// The login under way. Handlers that run while it is waited for (another
// lookup's click) wait for the same one: the connection is opened once.
std::shared_ptr<Login> pending;

// Waits, the window's events going on, until the login is done or its time
// is up; then it is no longer pending, and one given up on is abandoned.
// By value: the pending login it is handed is reset here.
QSqlError await(std::shared_ptr<Login> login) {
    while (!login->done.load(std::memory_order_acquire) && !login->deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kLoginPollMs);
        QThread::msleep(1);
    }
    if (pending == login)
        pending.reset();
    if (login->done.load(std::memory_order_acquire)) {
        if (!login->opened)
            return login->db.lastError();
        // A handler that ran meanwhile may have done its work and closed it.
        return login->db.isOpen() ? QSqlError() : OpenConnection();
    }
    // The login thread keeps the old connection; nothing here touches it again.
    if (connectionName() == login->db.connectionName()) {
        ++generation;
        SharedConnection();
    }
    // Numbered as drivers number their own login timeout (SQLSTATE HYT00).
    return QSqlError(QStringLiteral("QODBC: Unable to connect"),
                     QStringLiteral("Login timeout expired: the server did not answer within %1 "
                                    "seconds.")
                         .arg(Timeouts::LoginSeconds()),
                     QSqlError::ConnectionError, QStringLiteral("0"));
}
} // namespace

QSqlDatabase SharedConnection() {
    const QString name = connectionName();
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(connectionString);
    return db;
}

void SetConnectionString(const QString &text) {
    connectionString = text;
    SharedConnection().setDatabaseName(text);
}

QSqlError OpenConnection() {
    if (pending)
        return await(pending);
    QSqlDatabase db = SharedConnection();
    if (db.isOpen())
        return {};
    QCoreApplication::processEvents();
    if (pending)
        return await(pending);
    if (db.isOpen())
        return {};
    // Read at every open, so that a changed timeout takes effect.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                             .arg(Timeouts::LoginSeconds())
                             .arg(Timeouts::QuerySeconds()));

    // A driver may poll a silent server longer than the login timeout, or
    // for ever: the window goes on meanwhile, and the wait ends on time.
    auto login = std::make_shared<Login>();
    login->db = db;
    login->deadline.setRemainingTime(qint64(Timeouts::LoginSeconds()) * 1000);
    pending = login;
    std::thread([login] {
        login->opened = login->db.open();
        login->done.store(true, std::memory_order_release);
    }).detach();
    return await(login);
}

QSqlError CloseConnection() {
    QSqlDatabase db = SharedConnection();
    if (!db.isOpen())
        return {};
    const QSqlError released = keptStatement().Release();
    db.close();
    return released;
}

QSqlError Execute(const QString &statement, QSqlQuery *rows) {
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
    return keptStatement().QueryFirstRow(SharedConnection(), statement, row);
}

Statements::Literals TextLiterals() {
    const QSqlDatabase db = SharedConnection();
    return db.isOpen() && DbmsName(db).contains(QLatin1String("SQL Server"))
               ? Statements::Literals::National
               : Statements::Literals::Plain;
}

QSqlError ExecuteNoRows(const QString &statement) {
    return keptStatement().Execute(SharedConnection(), statement);
}

} // namespace Global
