/*
 * Sets up the test environment around a real ODBC driver and gives tests a connection of their own
 * to the same database the program uses. SetUp must run first: it creates the temporary folder,
 * points unixODBC, HOME and FreeTDS at files inside it, and writes the driver list that maps "SQL
 * Server" to the backend's library. Each helper then picks its SQL by CurrentBackend, which is
 * read from the environment on every call. The rig's statements go through one lazily opened QODBC
 * connection on the test's thread, while OnDbThread posts work to the program's database thread
 * and runs the test's events until that work has finished. Scoped classes put the server into
 * failing states and undo them in their destructors.
 */
#include "rig/TestRig.h"
#include "rig/TestMain.h"

#include "db/ConnectionString.h"
#include "db/DbThread.h"
#include "db/DriverLocale.h"
#include "db/OdbcStatement.h"
#include "db/SharedConnection.h"
#include "sql/Statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace TestRig {

namespace {
// Qt's name for the rig's connection. rigConnection looks it up again on every use, and KillServer
// closes it when the server dies.
constexpr char kRigConnection[] = "TestRig";
// Absolute driver library paths written into odbcinst.ini. Under wine they stay Linux paths,
// because the driver manager there is the host's unixODBC.
constexpr char kSqliteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr char kPsqlDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
constexpr char kTdsDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";

// A loopback port on which nothing listens: bound once, then released.
quint16 closedLoopbackPort() {
    // Computed once per process in a static initializer. The socket is bound only to learn a free
    // port number and is then closed, so nothing listens on that port afterwards.
    static const quint16 port = [] {
#ifdef _WIN32
        // Winsock must be started before any socket call on Windows. This happens only once,
        // because the lambda runs only once.
        WSADATA wsa;
        if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
            qFatal("no sockets");
        const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const bool opened = fd != INVALID_SOCKET;
        // The length is an int for Winsock and a socklen_t elsewhere, because getsockname takes it
        // through a pointer of each platform's own type.
        int size = sizeof(sockaddr_in);
#else
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const bool opened = fd >= 0;
        socklen_t size = sizeof(sockaddr_in);
#endif
        // Port zero lets bind pick any free port, and getsockname below reads back the number it
        // chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!opened || ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            qFatal("cannot find a free loopback port");
#ifdef _WIN32
        ::closesocket(fd);
#else
        ::close(fd);
#endif
        // Converted from network byte order. The socket is already closed by now, so connections
        // to this port find no listener.
        return ntohs(address.sin_port);
    }();
    return port;
}

// A static TempFolder created on first use. It registers itself, so Finish removes it even when
// the process ends at once; every folder the rig makes lies under it.
QTemporaryDir &tempDir() {
    static TestMain::TempFolder dir;
    return dir;
}

// Empty when the variable is unset. SetUp stops a PostgreSQL run in that case, and ServerName
// returns this value as the server text.
QString pgSocketDir() {
    return qEnvironmentVariable("VELMOOR_TEST_PGSOCKET");
}

// Writes a one-entry driver list that makes the name SQL Server resolve to the current backend's
// library. Opening it WriteOnly truncates any earlier file.
void writeOdbcinst(const QString &folder) {
    QFile ini(folder + QStringLiteral("/odbcinst.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(ini.fileName()));
    // FreeTDS is the fallback: any backend other than SQLite and PostgreSQL gets kTdsDriver,
    // matching DriverLibrary.
    const Backend backend = CurrentBackend();
    const char *driver = backend == Backend::Sqlite     ? kSqliteDriver
                         : backend == Backend::Postgres ? kPsqlDriver
                                                        : kTdsDriver;
    // For the postgres backend, for example, the file holds a [SQL Server] section whose Driver
    // line names psqlodbcw.so.
    ini.write(QByteArray("[SQL Server]\nDescription=Velmoor test backend\nDriver=") + driver +
              "\n");
}

// Empty when unset, and several callers treat that as "no TDS server". Paths built from it are
// Linux paths, which is why tdsFile passes them through HostPath.
QString tdsDir() {
    return qEnvironmentVariable("VELMOOR_TEST_TDSDIR");
}

// The TDS test server's own files, as this program opens them.
QString tdsFile(const char *name) {
    return HostPath(tdsDir() + u'/' + QLatin1String(name));
}

// Guards against a driver mapping that silently points at another backend.
void confirmBackend(const QSqlDatabase &db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // mark stays empty for SQLite, and every string contains the empty string, so there any answer
    // to sqlite_version() passes the check.
    QString question, mark;
    switch (CurrentBackend()) {
    case Backend::Sqlite:
        question = QStringLiteral("SELECT sqlite_version()");
        break;
    case Backend::Postgres:
        question = QStringLiteral("SELECT version()");
        mark = QStringLiteral("PostgreSQL");
        break;
    case Backend::FreeTDS:
        question = QStringLiteral("SELECT @@VERSION");
        mark = QStringLiteral("Velmoor TDS test double");
        break;
    }
    // answered needs both a successful exec and at least one row; a driver that fails or returns
    // nothing fails the check.
    const bool answered = query.exec(question) && query.next();
    // Through FreeTDS the program must see SQL Server, as it would a real one.
    if (!answered || !query.value(0).toString().contains(mark) ||
        (CurrentBackend() == Backend::FreeTDS &&
         DbmsName(db) != QLatin1String("Microsoft SQL Server")))
        qFatal("the driver behind \"SQL Server\" is not the %s backend", qPrintable(BackendName()));
}

// Created once under kRigConnection and reused. database(name, false) does not open it implicitly,
// so a connection that KillServer closed is reopened here and its backend confirmed again. A
// failed open ends the whole test process.
QSqlDatabase rigConnection() {
    const QString name = QLatin1String(kRigConnection);
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    if (!db.isOpen()) {
        // Uses the same connection string builder as the program, so the rig reaches the same
        // database the program will.
        db.setDatabaseName(Global::ConnectionString(ServerName()));
        if (!db.open())
            qFatal("test rig cannot connect: %s", qPrintable(db.lastError().text()));
        confirmBackend(db);
    }
    return db;
}

// The definition the demo database uses too: nullable paths, as a table of
// the real system may hold them, and ArchiveID as its key. On the SQL Server
// stand-in the paths are nvarchar, which keeps every character; SQLite and
// PostgreSQL (a UTF-8 database) keep every character in varchar. So both
// kinds of column serve the suites.
QString createTable() {
    // VELMOOR_TABLE_SQL is a Linux path supplied as a macro, so under wine it must go through
    // HostPath.
    QFile file(HostPath(QStringLiteral(VELMOOR_TABLE_SQL)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", VELMOOR_TABLE_SQL);
    QString definition = QString::fromUtf8(file.readAll()).trimmed();
    // The replacement is case-sensitive and needs a leading space, so only a column type written
    // as " VARCHAR(" in the definition is widened.
    if (CurrentBackend() == Backend::FreeTDS)
        definition.replace(QStringLiteral(" VARCHAR("), QStringLiteral(" NVARCHAR("));
    return definition;
}

// The handler that was in place before SetUp installed dropPlatformNoise. Every message that is
// not dropped is passed on to it when it is set.
QtMessageHandler qtHandler = nullptr;

// The offscreen platform warns on every window it shows that it cannot pass
// size hints on; that says nothing about the test and buries its real
// messages. Exactly that warning is dropped, everything else passes on.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtWarningMsg &&
        text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (qtHandler)
        qtHandler(type, context, text);
}

// Maps SQL NULL to an invalid QVariant, which Row treats as its Null, instead of whatever value
// the driver reports for a NULL column.
QVariant valueOrNull(const QSqlQuery &query, int column) {
    return query.isNull(column) ? QVariant() : query.value(column);
}
} // namespace

// Blocks the caller until the posted work has run or the job has been given up. done and givenUp
// live on this stack frame, which stays alive because the function does not return before one of
// them is set.
void OnDbThread(const std::function<void()> &work) {
    QEventLoop loop;
    bool done = false, givenUp = false;
    QObject context;
    DbThread::Post(
        &context,
        [work, &done](const DbThread::Reply &reply) {
            // work runs first, and done is set through reply only after it returns, so the loop
            // below cannot end while the work is still running.
            work();
            reply([&done] { done = true; });
        },
        [&givenUp] { givenUp = true; });
    // WaitForMoreEvents with a 50 ms cap sleeps between events instead of spinning, while the
    // test's own events keep being delivered.
    while (!done && !givenUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (givenUp)
        qFatal("the database thread's login was given up on");
}

bool SharedConnectionOpen() {
    bool open = false;
    // Read on the database thread because the shared connection belongs to that thread. The lambda
    // writes the local through a reference, which works because OnDbThread waits until the work is
    // done.
    OnDbThread([&open] { open = Global::SharedConnection().isOpen(); });
    return open;
}

// Read again on every call. Unset means sqlite, and any other name ends the process; the
// comparison is case-sensitive, so "Postgres" counts as unknown.
Backend CurrentBackend() {
    const QString name = qEnvironmentVariable("VELMOOR_TEST_BACKEND", QStringLiteral("sqlite"));
    if (name == QLatin1String("postgres"))
        return Backend::Postgres;
    if (name == QLatin1String("freetds"))
        return Backend::FreeTDS;
    if (name != QLatin1String("sqlite"))
        qFatal("unknown VELMOOR_TEST_BACKEND %s", qPrintable(name));
    return Backend::Sqlite;
}

// Uses the same three paths as writeOdbcinst, so an odbcinst.ini of a test's own resolves to the
// same libraries.
QString DriverLibrary(Backend backend) {
    switch (backend) {
    case Backend::Sqlite:
        return QLatin1String(kSqliteDriver);
    case Backend::Postgres:
        return QLatin1String(kPsqlDriver);
    case Backend::FreeTDS:
        break;
    }
    return QLatin1String(kTdsDriver);
}

// Returns the same spelling that VELMOOR_TEST_BACKEND takes; it is used in fatal messages.
QString BackendName() {
    switch (CurrentBackend()) {
    case Backend::Sqlite:
        return QStringLiteral("sqlite");
    case Backend::Postgres:
        return QStringLiteral("postgres");
    case Backend::FreeTDS:
        break;
    }
    return QStringLiteral("freetds");
}

// Under wine the Linux root is seen as drive Z:, so a path such as /tmp/x becomes Z:/tmp/x.
QString HostPath(const QString &path) {
#ifdef Q_OS_WIN
    return QStringLiteral("Z:") + path;
#else
    return path;
#endif
}

// Order matters: the message handler and the temporary folder come first. The working folder is
// created and entered before any SQLite file is opened. The ODBC variables are set before the
// first ODBC call, since unixODBC reads them only then.
void SetUp() {
    // As the program does at its start, once Qt has applied the session's locale.
    DriverLocale::UseUtf8();
    qtHandler = qInstallMessageHandler(dropPlatformNoise);
    QTemporaryDir &dir = tempDir();
    if (!dir.isValid())
        qFatal("no temporary folder");
    const QString root = dir.path();
    // mkpath also creates any missing parent folders and succeeds when work already exists.
    QDir(root).mkpath(QStringLiteral("work"));
    QDir::setCurrent(WorkDir());
    if (CurrentBackend() == Backend::Postgres && pgSocketDir().isEmpty())
        qFatal("VELMOOR_TEST_PGSOCKET names no PostgreSQL socket folder");
#ifdef Q_OS_WIN
    // Under wine the driver manager is the host's unixODBC, and the driver
    // FreeTDS: both read their settings from the Linux side's environment,
    // set before the program starts (cmake/wine-run.sh, CTest). The settings
    // are the registry of a wine prefix of this run's own.
    if (qEnvironmentVariableIsEmpty("ODBCSYSINI"))
        qFatal("ODBCSYSINI names no folder for the driver list");
    // ODBCSYSINI holds a Linux path from the host environment, so it is turned into its drive Z:
    // form before the file is written.
    writeOdbcinst(HostPath(qEnvironmentVariable("ODBCSYSINI")));
    if (CurrentBackend() == Backend::FreeTDS && !tdsDir().isEmpty() &&
        qEnvironmentVariableIsEmpty("FREETDSCONF"))
        qFatal("FREETDSCONF names no FreeTDS settings");
#else
    // odbc holds the private driver list, and home/.config stands in for the user's configuration,
    // so settings the program writes land in the test folder.
    QDir(root).mkpath(QStringLiteral("odbc"));
    QDir(root).mkpath(QStringLiteral("home/.config"));
    writeOdbcinst(root + QStringLiteral("/odbc"));
    // unixODBC reads these at its first call; the user's own files stay out of it.
    qputenv("ODBCSYSINI", QFile::encodeName(root + QStringLiteral("/odbc")));
    // Taken relative to ODBCSYSINI, so unixODBC reads root/odbc/odbcinst.ini rather than a
    // system-wide file.
    qputenv("ODBCINSTINI", "odbcinst.ini");
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/home/.config")));
    // Where the error log falls back to when the executable's folder is unusable.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/share")));
    // FreeTDS reads its settings (client charset) from here. Its [global] TDS
    // version does not hold for a "host,port" server name; TDSVER does, and
    // without a fixed version a silent server keeps its login waiting for ever.
    if (CurrentBackend() == Backend::FreeTDS && !tdsDir().isEmpty()) {
        // Set only when a TDS folder is named; without VELMOOR_TEST_TDSDIR, ServerName stops a
        // FreeTDS run later anyway.
        qputenv("FREETDSCONF", QFile::encodeName(tdsDir() + QStringLiteral("/freetds.conf")));
        qputenv("TDSVER", "7.4");
    }
#endif
}

// Opens the same native user-scope settings that belong to organization and application Velmoor.
// On Linux that is a file under XDG_CONFIG_HOME, which SetUp pointed into the test folder.
void ForgetSettings() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmoor"),
                       QStringLiteral("Velmoor"));
#ifdef Q_OS_WIN
    // The registry key has no file to remove.
    settings.clear();
    // sync pushes the cleared keys to the registry now, rather than whenever the object would
    // otherwise write them.
    settings.sync();
#else
    QFile::remove(settings.fileName());
#endif
}

QString ServerName() {
    switch (CurrentBackend()) {
    case Backend::Sqlite:
        // The SQLite server text is fixed; which database actually opens depends on the working
        // folder, which Unreachable relies on.
        return QStringLiteral("(local)");
    case Backend::Postgres:
        return pgSocketDir();
    case Backend::FreeTDS:
        break;
    }
    QFile port(tdsFile("port"));
    if (tdsDir().isEmpty() || !port.open(QIODevice::ReadOnly))
        qFatal("VELMOOR_TEST_TDSDIR names no running TDS test server");
    // trimmed removes surrounding whitespace, such as a trailing newline in the port file.
    return QStringLiteral("127.0.0.1,%1").arg(QString::fromLatin1(port.readAll()).trimmed());
}

QString TestFolder() {
    return tempDir().path();
}

QString WorkDir() {
#ifdef Q_OS_WIN
    // The SQLite driver runs on the Linux side, in the folder wine was started
    // in (changing the folder of a Windows program does not move it): that is
    // the run's own folder, which cmake/wine-run.sh names.
    const QString work = qEnvironmentVariable("VELMOOR_WINE_WORKDIR");
    if (work.isEmpty())
        qFatal("VELMOOR_WINE_WORKDIR names no working folder");
    return HostPath(work);
#else
    // The same folder that SetUp created and made current.
    return tempDir().path() + QStringLiteral("/work");
#endif
}

// Does not warn, so a caller that expects a failure can inspect the returned text; an empty string
// means success.
QString TryExec(const QString &statement) {
    QSqlQuery query(rigConnection());
    query.setForwardOnly(true);
    if (!query.exec(statement))
        return query.lastError().text();
    return {};
}

// A failure is logged with the statement and the driver's text and reported as false; the test
// goes on unless the caller checks the result.
bool Exec(const QString &statement) {
    const QString error = TryExec(statement);
    if (!error.isEmpty()) {
        qWarning("rig statement failed: %s\n  %s", qPrintable(statement), qPrintable(error));
        return false;
    }
    return true;
}

// On PostgreSQL, RefuseNumber's trigger function is dropped first, and CASCADE removes its trigger
// with it. On the other backends the refuse triggers belong to the table and go with its drop.
void ResetTable() {
    if (CurrentBackend() == Backend::Postgres)
        Exec(QStringLiteral("DROP FUNCTION IF EXISTS velmoor_refuse() CASCADE"));
    Exec(QStringLiteral("DROP TABLE IF EXISTS tblArchivepathes"));
    Exec(createTable());
}

// ResetTable runs first so the PostgreSQL trigger function is gone as well. The fresh table is
// then dropped again and rebuilt with every VARCHAR(255) or NVARCHAR(255) swapped: with pathType
// VARCHAR(10), " NVARCHAR(255)" becomes " VARCHAR(10)". Only columns declared with length 255
// change.
void ResetTableWithPathType(const QString &pathType) {
    ResetTable();
    Exec(QStringLiteral("DROP TABLE tblArchivepathes"));
    QString definition = createTable();
    definition.replace(QRegularExpression(QStringLiteral(" N?VARCHAR\\(255\\)")), u' ' + pathType);
    Exec(definition);
}

QString Literal(const QString &text) {
    return Statements::Quoted(text, CurrentBackend() == Backend::FreeTDS
                                        ? Statements::Literals::National
                                        : Statements::Literals::Plain);
}

// One seven-value tuple feeds both forms: i as ArchiveID, 'old' || i for each path, then 1 and 1.
// No column list is given, so it follows the table's column order. With from 3 and to 5, the rows
// 3, 4 and 5 get paths old3, old4 and old5. If from exceeds to, the recursive form still inserts
// the single row from, while generate_series inserts none.
void SeedRows(qint32 from, qint32 to) {
    const QString values =
        QStringLiteral("i, 'old' || i, 'old' || i, 'old' || i, 'old' || i, 1, 1");
    if (CurrentBackend() != Backend::Postgres)
        Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < %2) INSERT INTO tblArchivepathes SELECT %3 FROM n")
                 .arg(from)
                 .arg(to)
                 .arg(values));
    else
        Exec(QStringLiteral("INSERT INTO tblArchivepathes SELECT %3 FROM generate_series(%1, %2) i")
                 .arg(from)
                 .arg(to)
                 .arg(values));
}

// Each switch is key=value; an empty list clears every fault, as RefusedLogin's destructor does.
void SetServerFaults(const QStringList &switches) {
    const QString script = qEnvironmentVariable("VELMOOR_TEST_TDSSCRIPT");
    if (CurrentBackend() != Backend::FreeTDS || script.isEmpty())
        qFatal("no TDS test server script");
#ifdef Q_OS_WIN
    // Under wine a Linux program started from here cannot be waited for: the
    // switches go straight into the file the script would write (its "fault"
    // command), replaced whole as it does.
    QJsonObject faults;
    for (const QString &pair : switches) {
        // section(u'=', 1) keeps everything after the first =, so a=b=c maps key a to b=c.
        const QString key = pair.section(u'=', 0, 0), value = pair.section(u'=', 1);
        bool number = false;
        const qint64 n = value.toLongLong(&number);
        // Values are typed: 42 becomes a JSON number, true and false become booleans, and anything
        // else stays a string.
        faults.insert(key, number                            ? QJsonValue(n)
                           : value == QLatin1String("true")  ? QJsonValue(true)
                           : value == QLatin1String("false") ? QJsonValue(false)
                                                             : QJsonValue(value));
    }
    // Written under a temporary name and then renamed to faults.json, so the server is not handed
    // a half-written file. QFile::rename does not replace an existing file, which is why the old
    // one is removed first.
    QFile file(tdsFile("faults.json.tmp"));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(faults).toJson(QJsonDocument::Compact) + '\n') < 0)
        qFatal("cannot write the TDS test server's faults");
    file.close();
    QFile::remove(tdsFile("faults.json"));
    if (!file.rename(tdsFile("faults.json")))
        qFatal("cannot set the TDS test server's faults");
#else
    // The script's fault command receives the server folder and the switches as separate
    // arguments, and execute waits for it to finish.
    if (QProcess::execute(script, QStringList{QStringLiteral("fault"), tdsDir()} + switches) != 0)
        qFatal("the TDS test server script failed to set %s", qPrintable(switches.join(u' ')));
#endif
}

namespace {
// Qt name of the connection to the second TDS server, kept apart from the rig's own connection.
constexpr char kSecondConnection[] = "TestRigSecond";

QString tdsScript() {
    const QString script = qEnvironmentVariable("VELMOOR_TEST_TDSSCRIPT");
    if (CurrentBackend() != Backend::FreeTDS || script.isEmpty())
        qFatal("no TDS test server script");
    return HostPath(script);
}
} // namespace

// dir_ lies inside the rig's temporary folder, so Finish's removal covers it even if the
// destructor never runs. The start command must have written the port file by the time it returns,
// because the file is read straight after.
SecondTdsServer::SecondTdsServer() : dir_(tempDir().path() + QStringLiteral("/tds2")) {
    if (QProcess::execute(tdsScript(), {QStringLiteral("start"), dir_}) != 0)
        qFatal("the second TDS test server did not start");
    QFile port(dir_ + QStringLiteral("/port"));
    if (!port.open(QIODevice::ReadOnly))
        qFatal("the second TDS test server wrote no port");
    server_ = QStringLiteral("127.0.0.1,%1").arg(QString::fromLatin1(port.readAll()).trimmed());
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QLatin1String(kSecondConnection));
    db.setDatabaseName(Global::ConnectionString(server_));
    if (!db.open())
        qFatal("test rig cannot connect to the second server: %s",
               qPrintable(db.lastError().text()));
    // The second server starts without the table, so it is created here from the same definition,
    // including the NVARCHAR columns.
    QSqlQuery query(db);
    if (!query.exec(createTable()))
        qFatal("no table on the second server: %s", qPrintable(query.lastError().text()));
}

// The Qt connection is closed and removed before the server is stopped, and only then is the
// folder deleted; the stop command's exit code is ignored.
SecondTdsServer::~SecondTdsServer() {
    QSqlDatabase::database(QLatin1String(kSecondConnection), false).close();
    QSqlDatabase::removeDatabase(QLatin1String(kSecondConnection));
    QProcess::execute(tdsScript(), {QStringLiteral("stop"), dir_});
    QDir(dir_).removeRecursively();
}

QString SecondTdsServer::ServerName() const {
    return server_;
}

// Any error here is fatal, so a returned zero means the table exists and is empty.
qint64 SecondTdsServer::RowCount() {
    QSqlQuery query(QSqlDatabase::database(QLatin1String(kSecondConnection), false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM tblArchivepathes")) || !query.next())
        qFatal("rig cannot count the second server's rows: %s",
               qPrintable(query.lastError().text()));
    return query.value(0).toLongLong();
}

// Counts every attention event from the start of the log, not from a mark. A missing log counts as
// none, and a line that is not JSON becomes an empty object and is skipped.
int ServerAttentions() {
    QFile log(tdsDir() + QStringLiteral("/log.jsonl"));
    int attentions = 0;
    if (!log.open(QIODevice::ReadOnly))
        return attentions;
    while (!log.atEnd()) {
        const QJsonObject event = QJsonDocument::fromJson(log.readLine()).object();
        if (event.value(QLatin1String("event")).toString() == QLatin1String("attention"))
            ++attentions;
    }
    return attentions;
}

// The mark is the number of batches logged so far. If 7 batches are logged, the mark is 7, and
// after two more batches ServerBatchesSince(7) returns just those two.
qsizetype ServerLogMark() {
    return ServerBatchesSince(0).size();
}

QStringList ServerBatchesSince(qsizetype mark) {
    QFile log(tdsFile("log.jsonl"));
    QStringList batches;
    if (!log.open(QIODevice::ReadOnly))
        return batches;
    while (!log.atEnd()) {
        const QJsonObject event = QJsonDocument::fromJson(log.readLine()).object();
        if (event.value(QLatin1String("event")).toString() == QLatin1String("batch"))
            batches << event.value(QLatin1String("text")).toString();
    }
    // mid with a mark past the end returns an empty list.
    return batches.mid(mark);
}

// The current folder is saved for every backend because the destructor always restores it; only
// SQLite needs anything more.
Unreachable::Unreachable() : previousDir_(QDir::currentPath()) {
    if (CurrentBackend() != Backend::Sqlite)
        return;
    // Opening the rig connection before the change keeps it on the real database, so the rig's
    // helpers keep working while the program's open fails.
    rigConnection(); // opened on the real database first
#ifdef Q_OS_WIN
    // The driver's folder cannot be changed from here: the database file
    // steps aside for a folder of its name instead, the rig's open
    // connection keeping the file itself.
    QFile::rename(WorkDir() + QStringLiteral("/MVALT4"),
                  WorkDir() + QStringLiteral("/MVALT4.away"));
    // A folder named MVALT4 now stands where the database file was, so a connection opened
    // afterwards fails.
    QDir(WorkDir()).mkdir(QStringLiteral("MVALT4"));
#else
    // A fresh working folder whose MVALT4 is a folder. Entering it affects only connections opened
    // after this point.
    const QString dir = tempDir().path() + QStringLiteral("/unreachable");
    QDir(dir).mkpath(QStringLiteral("MVALT4"));
    QDir::setCurrent(dir);
#endif
}

Unreachable::~Unreachable() {
#ifdef Q_OS_WIN
    if (CurrentBackend() == Backend::Sqlite) {
        QDir(WorkDir()).rmdir(QStringLiteral("MVALT4"));
        QFile::rename(WorkDir() + QStringLiteral("/MVALT4.away"),
                      WorkDir() + QStringLiteral("/MVALT4"));
    }
#endif
    QDir::setCurrent(previousDir_);
}

QString Unreachable::ServerName() const {
    switch (CurrentBackend()) {
    case Backend::Sqlite:
        return QStringLiteral("(local)");
    case Backend::Postgres:
        // A folder of this machine where no server has its socket.
        return pgSocketDir() + QStringLiteral("/nowhere");
    case Backend::FreeTDS:
        break;
    }
    // For FreeTDS the server text is a loopback port with no listener, so the connection attempt
    // fails instead of waiting.
    return QStringLiteral("127.0.0.1,%1").arg(closedLoopbackPort());
}

// The rig's own session stays logged in, so it can set the password back.
RefusedLogin::RefusedLogin() {
    // On SQLite nothing happens here, because the unreachable_ member, built before this body
    // runs, has already made the database unreachable. On PostgreSQL the login role's password
    // changes, so the program's fixed password no longer matches.
    if (CurrentBackend() == Backend::Postgres)
        Exec(QStringLiteral("ALTER ROLE \"C306\" PASSWORD 'changed-by-the-test'"));
    if (CurrentBackend() == Backend::FreeTDS)
        SetServerFaults({QStringLiteral("refuse_login=true")});
}

QString RefusedLogin::ServerName() const {
    // On SQLite the server text comes from unreachable_; the other backends keep their normal
    // server and refuse the login instead.
    return CurrentBackend() == Backend::Sqlite ? unreachable_.ServerName() : TestRig::ServerName();
}

RefusedLogin::~RefusedLogin() {
    // Sets the role's password back to Global::kConnectionPassword through the rig's session.
    // unreachable_ is destroyed after this body and restores the SQLite folder.
    if (CurrentBackend() == Backend::Postgres)
        Exec(QStringLiteral("ALTER ROLE \"C306\" PASSWORD '%1'")
                 .arg(QString::fromUtf16(Global::kConnectionPassword)));
    if (CurrentBackend() == Backend::FreeTDS)
        SetServerFaults({});
}

namespace {
// Runs the PostgreSQL script with the socket folder and waits for it; a nonzero exit code ends the
// test process.
void runServerScript(const char *command) {
    const QString script = qEnvironmentVariable("VELMOOR_TEST_PGSCRIPT");
    if (CurrentBackend() != Backend::Postgres || script.isEmpty())
        qFatal("no PostgreSQL server script for %s", command);
    if (QProcess::execute(HostPath(script), {QLatin1String(command), pgSocketDir()}) != 0)
        qFatal("the PostgreSQL server script failed to %s", command);
}
} // namespace

void KillServer() {
    // After the kill, the rig connection is closed, so rigConnection reopens it on its next use,
    // which needs ResumeServer to have run first.
    runServerScript("kill");
    // The rig's own session died with the server.
    QSqlDatabase::database(QLatin1String(kRigConnection), false).close();
}

void ResumeServer() {
    runServerScript("resume");
}

void KillServerFromOutside() {
    // Runs through the shell with std::system rather than QProcess, using the script path as
    // given; a failure here only warns.
    const QByteArray command = QFile::encodeName(qEnvironmentVariable("VELMOOR_TEST_PGSCRIPT")) +
                               " kill " + QFile::encodeName(pgSocketDir());
    if (std::system(command.constData()) != 0)
        qWarning("the PostgreSQL server script failed to kill the server");
}

void RefuseNumber(qint32 id, const QString &reason) {
    // The default text names the id, for example "archive 12 refused by the test trigger", and is
    // quoted as a literal for the backend.
    const QString because =
        Literal(reason.isEmpty() ? QStringLiteral("archive %1 refused by the test trigger").arg(id)
                                 : reason);
    if (CurrentBackend() != Backend::Postgres) {
        // SQLite trigger syntax, used for the FreeTDS backend as well: it creates two triggers,
        // refuse_INSERT and refuse_UPDATE, which abort with the reason.
        for (const char *event : {"INSERT", "UPDATE"})
            Exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON tblArchivepathes "
                                "WHEN NEW.ArchiveID = %2 BEGIN SELECT RAISE(ABORT, %3); END")
                     .arg(QLatin1String(event))
                     .arg(id)
                     .arg(because));
        return;
    }
    // PostgreSQL needs a trigger function; ResetTable's DROP FUNCTION with CASCADE later removes
    // both the function and the trigger.
    Exec(QStringLiteral("CREATE OR REPLACE FUNCTION velmoor_refuse() RETURNS trigger AS $$ BEGIN "
                        "IF NEW.ArchiveID = %1 THEN RAISE EXCEPTION %2; END IF; RETURN NEW; "
                        "END $$ LANGUAGE plpgsql")
             .arg(id)
             .arg(because));
    Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON tblArchivepathes "
                        "FOR EACH ROW EXECUTE FUNCTION velmoor_refuse()"));
}

QList<Row> Rows() {
    QList<Row> rows;
    QSqlQuery query(rigConnection());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT ArchiveID, ArchivePath, ArchiveUNC, MirrorPath, "
                                   "MirrorUNC, ArchiveSize, Active FROM tblArchivepathes "
                                   "ORDER BY ArchiveID"))) {
        // On failure this warns and returns an empty list, just as for an empty table; TableIntact
        // tells the two cases apart.
        qWarning("rig cannot read rows: %s", qPrintable(query.lastError().text()));
        return rows;
    }
    while (query.next()) {
        Row row;
        // ArchiveID is read without a NULL check, so a NULL key would become 0.
        row.id = query.value(0).toLongLong();
        row.archivePath = valueOrNull(query, 1);
        row.archiveUNC = valueOrNull(query, 2);
        row.mirrorPath = valueOrNull(query, 3);
        row.mirrorUNC = valueOrNull(query, 4);
        row.archiveSize = valueOrNull(query, 5);
        row.active = valueOrNull(query, 6);
        rows.append(row);
    }
    return rows;
}

bool TableIntact() {
    QSqlQuery query(rigConnection());
    query.setForwardOnly(true);
    // True only if the count query runs and returns a row; the count itself is ignored, so an
    // empty table counts as intact.
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM tblArchivepathes")) && query.next();
}

} // namespace TestRig
