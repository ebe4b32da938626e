#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

#include <optional>

// The server product the driver reports for an open connection (SQL_DBMS_NAME):
// "Microsoft SQL Server" through FreeTDS. Empty when there is none.
QString DbmsName(const QSqlDatabase &connection);

// Executes statements through one ODBC statement handle kept on an open
// QODBC connection, with a query timeout so that no statement waits for ever
// on a server that stopped answering. QSqlQuery frees and reallocates its
// handle and reads cursor attributes back on every exec, which on a fast
// local driver costs more than the statement itself, and it cannot bound
// the wait.
class OdbcStatement {
public:
    OdbcStatement() = default;
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement &) = delete;
    OdbcStatement &operator=(const OdbcStatement &) = delete;

    // The connection must be open. Every result of the statement is read
    // (a trigger may add row counts, rows and messages before the statement's
    // own), so that an error reported after a first row count fails the
    // statement and the driver has no results to cancel. Errors carry the
    // driver's native number and text. On a failure, *ROWSWRITTEN (when
    // given) receives the rows the server reported written by the failed
    // statement before its error (a trigger that raises an error without
    // rolling back leaves the row); 0 when it reported none.
    QSqlError Execute(const QSqlDatabase &connection, const QString &statement,
                      qint64 *rowsWritten = nullptr);

    // Executes a query and reads its first row: each value as text, or
    // invalid for Null; no row leaves *row empty.
    QSqlError QueryFirstRow(const QSqlDatabase &connection, const QString &statement,
                            std::optional<QVariantList> *row);

    // The same for up to MAXROWS rows.
    QSqlError QueryRows(const QSqlDatabase &connection, const QString &statement, int maxRows,
                        QList<QVariantList> *rows);

    // Frees the handle. Must run before the connection closes: its statements go with it.
    QSqlError Release();

private:
    QSqlError prepare(const QSqlDatabase &connection);
    QSqlError finish();
    short execDirect(const QString &statement);             // SQLRETURN
    bool readValue(unsigned short column, QVariant *value); // SQLUSMALLINT

    // The driver takes narrow text only (UTF-8), not UTF-16.
    bool narrow_ = false;
    void *connection_ = nullptr; // SQLHDBC the handle below belongs to
    void *statement_ = nullptr;  // SQLHSTMT
};
