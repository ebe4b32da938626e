#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include "run/Statements.h"

// The one database connection of the process and the frame around its use:
// configure, open, work, close. Failures are returned, never shown.
namespace Global {

// Created on first use, kept until the process ends.
QSqlDatabase SharedConnection();

// Only possible while the connection is closed.
void SetConnectionString(const QString &connectionString);

// Opens when, and only when, closed; yields to pending events once first.
QSqlError OpenConnection();

// Closes when, and only when, open.
void CloseConnection();

// How text literals must be written for the server of the open connection:
// N'...' for SQL Server, which would otherwise store them in its code page.
Statements::Literals TextLiterals();

// Executes one statement; a query's rows land in *rows when given.
QSqlError Execute(const QString &statement, QSqlQuery *rows = nullptr);

// Executes one statement that returns no rows, on a statement handle kept
// while the connection is open: the fast path of a range run.
QSqlError ExecuteNoRows(const QString &statement);

} // namespace Global
