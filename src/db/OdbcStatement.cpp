#include "db/OdbcStatement.h"

#include <QSqlDriver>
#include <QVariant>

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
    Release();
}

void OdbcStatement::Release() {
    if (statement_)
        SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    statement_ = nullptr;
    connection_ = nullptr;
}

QSqlError OdbcStatement::Execute(const QSqlDatabase &connection, const QString &statement) {
    SQLHDBC dbc = connectionHandle(connection);
    if (!dbc)
        return QSqlError(QStringLiteral("QODBC: no open connection"), QString(),
                         QSqlError::ConnectionError);
    if (dbc != connection_)
        Release();
    if (!statement_) {
        SQLHSTMT stmt = nullptr;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
            return diagnostics(SQL_HANDLE_DBC, dbc,
                               QStringLiteral("QODBC: Unable to allocate statement handle"));
        statement_ = stmt;
        connection_ = dbc;
    }
    return ExecuteKept(statement);
}

QSqlError OdbcStatement::ExecuteKept(const QString &statement) {
    const SQLRETURN r = SQLExecDirectW(
        statement_, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(statement.utf16())),
        SQLINTEGER(statement.size()));
    // An UPDATE that touches no row answers SQL_NO_DATA: not a failure.
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
        return diagnostics(SQL_HANDLE_STMT, statement_,
                           QStringLiteral("QODBC: Unable to execute statement"));
    SQLFreeStmt(statement_, SQL_CLOSE);
    return {};
}
