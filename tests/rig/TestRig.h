#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include <functional>

// Test rig: a real ODBC driver registered under the name "SQL Server" in a
// private odbcinst.ini, a fresh tblArchivepathes, and settings and HOME kept
// in a temporary folder. unixODBC resolves a driver name once per process,
// so each test process works on one backend, named by VELMOOR_TEST_BACKEND
// ("sqlite", "postgres" or "freetds"); CTest runs every database test on both.
namespace TestRig {

// FreeTDS talks to the TDS test server (a SQL Server stand-in over SQLite)
// that CTest starts; VELMOOR_TEST_TDSDIR names its folder.
enum class Backend { Sqlite, Postgres, FreeTDS };

struct Row {
    qint64 id = 0;
    QVariant archivePath, archiveUNC, mirrorPath, mirrorUNC; // invalid when Null
    QVariant archiveSize, active;
};

// Call once, before anything touches ODBC or the settings.
void SetUp();

// A path of this machine as the test program opens it: as it is on Linux,
// on drive Z: under wine.
QString HostPath(const QString &path);

// The test's own folder (settings, the driver list, working files), removed
// at its end, however it ends.
QString TestFolder();

// Runs WORK on the program's database thread and waits for it, the test's
// events going on meanwhile. A login the window would give up on fails the
// test. For tests only: the program itself never waits on that thread.
void OnDbThread(const std::function<void()> &work);

// Whether the program's shared connection is open, asked on its thread.
bool SharedConnectionOpen();

// Runs the statements in braces on the database thread; a check that fails
// there ends the test function too. The rig's own calls stay outside: its
// connection belongs to the test's thread.
#define ON_DB_THREAD(...)                                                                          \
    do {                                                                                           \
        TestRig::OnDbThread([&] __VA_ARGS__);                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

Backend CurrentBackend();
QString BackendName();

// The ODBC driver library of a backend, for an odbcinst.ini of a test's own.
QString DriverLibrary(Backend backend);

// Removes the remembered server, as for a user who never ran the program.
void ForgetSettings();

// The text to type into the server box for this backend.
QString ServerName();

// The folder the test runs in (the SQLite file lives here).
QString WorkDir();

// Drops and recreates tblArchivepathes, empty.
void ResetTable();

// The same with the four path columns of type PATHTYPE ("VARCHAR(10)", ...).
void ResetTableWithPathType(const QString &pathType);

// Executes a statement on the rig's own connection; fails the test on error.
bool Exec(const QString &statement);

// Executes a statement, returning the driver's error text ("" on success).
QString TryExec(const QString &statement);

// A text literal as this backend's server needs it to keep every character.
QString Literal(const QString &text);

// Rows from..to in one statement: paths "old<id>" in all four columns, size 1, Active 1.
void SeedRows(qint32 from, qint32 to);

// While alive, the server name it gives leads to a connection that cannot be
// opened: a socket folder where no server listens, or, for SQLite, a working
// folder whose MVALT4 is a folder rather than a database file.
class Unreachable {
public:
    Unreachable();
    ~Unreachable();
    QString ServerName() const;

private:
    QString previousDir_;
};

// While alive, the server refuses the fixed login: PostgreSQL's role gets
// another password, the TDS test server refuses every login. SQLite has no
// login, so there the database is made unreachable instead.
class RefusedLogin {
public:
    RefusedLogin();
    ~RefusedLogin();
    QString ServerName() const;

private:
    Unreachable unreachable_;
};

// FreeTDS only: the TDS test server's fault switches ("key=value"; none:
// normal service) and the batch texts it received, exactly as decoded.
void SetServerFaults(const QStringList &switches);
qsizetype ServerLogMark();
QStringList ServerBatchesSince(qsizetype mark);
// How many cancels (ATTENTION) the TDS test server has received so far.
int ServerAttentions();

// FreeTDS only: while alive, a second TDS test server of its own, with an
// empty tblArchivepathes, beside the one CTest started.
class SecondTdsServer {
public:
    SecondTdsServer();
    ~SecondTdsServer();
    SecondTdsServer(const SecondTdsServer &) = delete;
    SecondTdsServer &operator=(const SecondTdsServer &) = delete;
    QString ServerName() const;
    qint64 RowCount();

private:
    QString dir_;
    QString server_;
};

// PostgreSQL only: an immediate shutdown of the server, as a crash leaves it,
// and its start again (with crash recovery). Each waits until it is done.
void KillServer();
void ResumeServer();
// The same shutdown from another thread, touching no connection.
void KillServerFromOutside();

// A trigger that refuses inserting or updating the row of one number, giving
// REASON (by default "archive ID refused by the test trigger").
void RefuseNumber(qint32 id, const QString &reason = {});

// All rows ordered by ArchiveID.
QList<Row> Rows();

// Whether the table still exists and answers a query.
bool TableIntact();

} // namespace TestRig
