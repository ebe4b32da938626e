#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Executes statements that return no rows through one ODBC statement handle
// kept on an open QODBC connection. QSqlQuery frees and reallocates its
// handle and reads cursor attributes back on every exec, which on a fast
// local driver costs more than the statement itself.
// The server product the driver reports for an open connection (SQL_DBMS_NAME):
// "Microsoft SQL Server" through FreeTDS. Empty when there is none.
QString DbmsName(const QSqlDatabase &connection);

class OdbcStatement {
public:
    OdbcStatement() = default;
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement &) = delete;
    OdbcStatement &operator=(const OdbcStatement &) = delete;

    // The connection must be open. Errors carry the driver's native number and text.
    QSqlError Execute(const QSqlDatabase &connection, const QString &statement);

    // Executes on the handle kept from an earlier Execute, if there is one.
    bool IsKept() const { return statement_ != nullptr; }
    QSqlError ExecuteKept(const QString &statement);

    // Must run before the connection closes: its statements go with it.
    void Release();

private:
    void *connection_ = nullptr; // SQLHDBC the handle below belongs to
    void *statement_ = nullptr;  // SQLHSTMT
};
