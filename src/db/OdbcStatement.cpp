#include "db/OdbcStatement.h"

#include "db/Timeouts.h"

#include <QSqlDriver>
#include <QVariant>

#ifdef _WIN32
// Windows' sql.h builds on the system's own types, and does not include them.
#include <windows.h>
#endif
// The plain names stay the narrow calls, as unixODBC has them: Qt builds for
// Windows with UNICODE defined, which would turn them into the wide ones.
#define SQL_NOUNICODEMAP
#include <sql.h>
#include <sqlext.h>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

namespace {

SQLHDBC connectionHandle(const QSqlDatabase &connection) {
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    // QODBC hands out its SQLHDBC, a void pointer, in the variant.
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHDBC *>(handle.constData());
}

// The driver's diagnostic records, joined as QODBC joins them.
QSqlError diagnostics(SQLSMALLINT type, SQLHANDLE handle, const QString &what) {
    QString text;
    SQLINTEGER firstNative = 0;
    bool haveNative = false;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLWCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRecW(type, handle, record, state, &native, message,
                                           SQL_MAX_MESSAGE_LENGTH, &length);
        if (!SQL_SUCCEEDED(r))
            break;
        if (!haveNative) {
            firstNative = native;
            haveNative = true;
        }
        if (!text.isEmpty())
            text += u' ';
        text += QString::fromUtf16(reinterpret_cast<const char16_t *>(message),
                                   qMin<qsizetype>(length, SQL_MAX_MESSAGE_LENGTH - 1));
    }
    return QSqlError(what, text, QSqlError::StatementError,
                     haveNative ? QString::number(firstNative) : QString());
}

// The SQLite ODBC driver has narrow entry points only; every other driver
// used here takes UTF-16.
bool hasNoWideEntryPoints(SQLHDBC dbc) {
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &length)))
        return false;
    return QByteArray(reinterpret_cast<const char *>(name)).contains("sqlite3odbc");
}

} // namespace

QString DbmsName(const QSqlDatabase &connection) {
    SQLHDBC dbc = connectionHandle(connection);
    if (!dbc)
        return {};
    SQLWCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                              qMin<qsizetype>(length / sizeof(SQLWCHAR), std::size(name) - 1));
}

OdbcStatement::~OdbcStatement() {
    // Nothing to report to at destruction; CloseConnection releases first.
    (void)Release();
}

QSqlError OdbcStatement::Release() {
    if (!statement_)
        return {};
    SQLHSTMT stmt = statement_;
    statement_ = nullptr;
    connection_ = nullptr;
    SQLRETURN r = SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (r == SQL_ERROR) {
        // A statement still under way cannot be freed: cancel it first.
        SQLCancel(stmt);
        r = SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    if (r == SQL_ERROR)
        return diagnostics(SQL_HANDLE_STMT, stmt,
                           QStringLiteral("QODBC: Unable to free statement handle"));
    // SQL_INVALID_HANDLE: the connection took it with it already.
    return {};
}

QSqlError OdbcStatement::prepare(const QSqlDatabase &connection) {
    SQLHDBC dbc = connection.isOpen() ? connectionHandle(connection) : nullptr;
    if (!dbc)
        return QSqlError(QStringLiteral("QODBC: no open connection"), QString(),
                         QSqlError::ConnectionError);
    // A handle kept from another connection is not used on this one.
    if (dbc != connection_) {
        if (QSqlError error = Release(); error.isValid())
            return error;
    }
    if (statement_)
        return {};
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        return diagnostics(SQL_HANDLE_DBC, dbc,
                           QStringLiteral("QODBC: Unable to allocate statement handle"));
    // A driver that cannot bound its statements still runs them; the login
    // and the connection's own timeout still hold there.
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(SQLULEN(Timeouts::QuerySeconds())), 0);
    statement_ = stmt;
    connection_ = dbc;
    narrow_ = hasNoWideEntryPoints(dbc);
    return {};
}

// Sends the text in the driver's own encoding: UTF-16 where it takes it, else
// UTF-8 through the narrow call. unixODBC's conversion for a driver without
// wide entry points is UCS-2, which mangles characters beyond the BMP.
SQLRETURN OdbcStatement::execDirect(const QString &statement) {
    if (!narrow_)
        return SQLExecDirectW(
            statement_,
            const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(statement.utf16())),
            SQLINTEGER(statement.size()));
    QByteArray utf8 = statement.toUtf8();
    return SQLExecDirect(statement_, reinterpret_cast<SQLCHAR *>(utf8.data()),
                         SQLINTEGER(utf8.size()));
}

// One value of the current row, read in pieces: a text may be longer than
// one buffer. False on a failure of the driver.
bool OdbcStatement::readValue(SQLUSMALLINT column, QVariant *value) {
    QByteArray bytes;
    for (;;) {
        char buffer[4096];
        SQLLEN indicator = 0;
        // The terminating zero takes one byte, or one UTF-16 unit.
        const qsizetype terminator = narrow_ ? 1 : 2;
        const SQLRETURN r = SQLGetData(statement_, column, narrow_ ? SQL_C_CHAR : SQL_C_WCHAR,
                                       buffer, sizeof buffer, &indicator);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            return false;
        if (indicator == SQL_NULL_DATA) {
            *value = QVariant();
            return true;
        }
        const qsizetype room = qsizetype(sizeof buffer) - terminator;
        const qsizetype length =
            indicator == SQL_NO_TOTAL || indicator > room ? room : qsizetype(indicator);
        bytes.append(buffer, length);
        if (r == SQL_SUCCESS)
            break;
    }
    *value = narrow_ ? QString::fromUtf8(bytes)
                     : QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                          bytes.size() / 2);
    return true;
}

// Closes the cursor, so that the handle serves the next statement.
QSqlError OdbcStatement::finish() {
    if (!SQL_SUCCEEDED(SQLFreeStmt(statement_, SQL_CLOSE)))
        return diagnostics(SQL_HANDLE_STMT, statement_,
                           QStringLiteral("QODBC: Unable to close the statement"));
    return {};
}

QSqlError OdbcStatement::Execute(const QSqlDatabase &connection, const QString &statement,
                                 qint64 *rowsWritten) {
    if (rowsWritten)
        *rowsWritten = 0;
    if (QSqlError error = prepare(connection); error.isValid())
        return error;
    SQLRETURN r = execDirect(statement);
    // An UPDATE that touches no row answers SQL_NO_DATA: not a failure. Then
    // every further result: a server may report an error after a row count.
    while (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) {
        r = SQLMoreResults(statement_);
        if (r == SQL_NO_DATA)
            return finish();
    }
    const QSqlError error = diagnostics(SQL_HANDLE_STMT, statement_,
                                        QStringLiteral("QODBC: Unable to execute statement"));
    // The statement's own count, which a server sends after a trigger's
    // error: SQLRowCount is refused after a failure, the diagnostics' header
    // still holds it (-1 or nothing: no count).
    SQLLEN count = -1;
    if (rowsWritten &&
        SQL_SUCCEEDED(SQLGetDiagField(SQL_HANDLE_STMT, statement_, 0, SQL_DIAG_ROW_COUNT, &count, 0,
                                      nullptr)) &&
        count > 0)
        *rowsWritten = count;
    // The statement's own error is the one to report.
    (void)finish();
    return error;
}

QSqlError OdbcStatement::QueryFirstRow(const QSqlDatabase &connection, const QString &statement,
                                       std::optional<QVariantList> *row) {
    row->reset();
    QList<QVariantList> rows;
    const QSqlError error = QueryRows(connection, statement, 1, &rows);
    if (!rows.isEmpty())
        *row = rows.first();
    return error;
}

QSqlError OdbcStatement::QueryRows(const QSqlDatabase &connection, const QString &statement,
                                   int maxRows, QList<QVariantList> *rows) {
    rows->clear();
    if (QSqlError error = prepare(connection); error.isValid())
        return error;
    const auto failed = [this, rows](const char *what) {
        rows->clear();
        const QSqlError error = diagnostics(SQL_HANDLE_STMT, statement_, QLatin1String(what));
        (void)finish();
        return error;
    };
    SQLRETURN r = execDirect(statement);
    if (!SQL_SUCCEEDED(r))
        return failed("QODBC: Unable to execute statement");
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement_, &columns)))
        return failed("QODBC: Unable to count the result columns");
    while (rows->size() < maxRows) {
        r = SQLFetch(statement_);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            return failed("QODBC: Unable to fetch a row");
        QVariantList values(columns);
        for (SQLUSMALLINT column = 1; column <= columns; ++column) {
            if (!readValue(column, &values[column - 1]))
                return failed("QODBC: Unable to read a value");
        }
        rows->append(values);
    }
    return finish();
}
