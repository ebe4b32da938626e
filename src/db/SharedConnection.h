#pragma once

#include "sql/Queries.h"
#include "sql/Statements.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>

// The one database connection of the process and the frame around its use:
// configure, open, work, close. Failures are returned, never shown. All of it
// runs on the database thread (DbThread), and each call checks that it does.
namespace Global {

// Created on first use, kept until the database thread ends (a thread given
// up on in a login keeps its own; the next thread gets a fresh one).
QSqlDatabase SharedConnection();

// Only possible while the connection is closed.
void SetConnectionString(const QString &connectionString);

// Opens when, and only when, closed. The window gives up on a login that
// does not end within the login timeout; this then reports that failure.
QSqlError OpenConnection();

// The failure of a login the window gave up on.
QSqlError LoginTimeoutError();

// Closes when, and only when, open.
QSqlError CloseConnection();

// At the database thread's end: closes its connection and lets go of all
// it kept, its connection's name too.
void EndThread();

// Executes one statement; a query's rows land in *rows when given. Not
// bounded by the query timeout: for the rig and tools, not for the program.
QSqlError Execute(const QString &statement, QSqlQuery *rows = nullptr);

// Executes a query, bounded by the query timeout, and reads its first row:
// each value a text, or invalid for Null; no row leaves *row empty.
QSqlError QueryFirstRow(const QString &statement, std::optional<QVariantList> *row);

// How text literals must be written for the server of the open connection:
// N'...' for SQL Server, which would otherwise store them in its code page.
Statements::Literals TextLiterals();

// Executes a query, bounded by the query timeout, and reads up to MAXROWS rows.
QSqlError QueryRows(const QString &statement, int maxRows, QList<QVariantList> *rows);

// Where the server of the open connection describes its columns; none for a
// server not known here.
std::optional<Queries::Catalog> ServerCatalog();

// Executes one statement that returns no rows, bounded by the query timeout,
// on a statement handle kept while the connection is open: the fast path of
// a range run. *ROWSWRITTEN as OdbcStatement::Execute gives it.
QSqlError ExecuteNoRows(const QString &statement, qint64 *rowsWritten = nullptr);

} // namespace Global
