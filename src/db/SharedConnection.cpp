#include "db/SharedConnection.h"

#include "db/OdbcStatement.h"

#include <QCoreApplication>

namespace Global {

namespace {
constexpr char kConnectionName[] = "Velmoor";
// An unreachable server answers with an error instead of freezing the window.
constexpr char kConnectOptions[] = "SQL_ATTR_LOGIN_TIMEOUT=10";

OdbcStatement &keptStatement() {
    static OdbcStatement statement;
    return statement;
}
} // namespace

QSqlDatabase SharedConnection() {
    const QString name = QLatin1String(kConnectionName);
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setConnectOptions(QLatin1String(kConnectOptions));
    return db;
}

void SetConnectionString(const QString &connectionString) {
    SharedConnection().setDatabaseName(connectionString);
}

QSqlError OpenConnection() {
    QSqlDatabase db = SharedConnection();
    if (db.isOpen())
        return {};
    QCoreApplication::processEvents();
    if (!db.open())
        return db.lastError();
    return {};
}

void CloseConnection() {
    QSqlDatabase db = SharedConnection();
    if (db.isOpen()) {
        keptStatement().Release();
        db.close();
    }
}

Statements::Literals TextLiterals() {
    const QSqlDatabase db = SharedConnection();
    return db.isOpen() && DbmsName(db).contains(QLatin1String("SQL Server"))
               ? Statements::Literals::National
               : Statements::Literals::Plain;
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

QSqlError ExecuteNoRows(const QString &statement) {
    // The kept handle is released whenever the connection closes, so while it
    // exists it belongs to the open connection: no lookup per statement.
    OdbcStatement &kept = keptStatement();
    return kept.IsKept() ? kept.ExecuteKept(statement)
                         : kept.Execute(SharedConnection(), statement);
}

} // namespace Global
