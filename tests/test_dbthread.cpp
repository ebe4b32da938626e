// The database thread without a database: the order of what work sends
// back, a login the window gives up on, the end of a process that left one
// behind, the thread rule, and the FreeTDS protocol version set for the process.
#include "db/DbFailure.h"
#include "db/DbThread.h"
#include "db/Lookups.h"
#include "db/SharedConnection.h"
#include "db/Timeouts.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Set in the environment of a copy of this test that makes one call from
// the wrong thread; its value names the call.
constexpr char kOffThreadCall[] = "VELMOOR_TEST_OFF_THREAD_CALL";

// A login that never returns while the process runs: only the teardown of
// the process's statics lets it go, as a driver's own timeout may at any moment.
std::atomic<bool> loginMayReturn{false};
std::atomic<bool> ranOn{false};
struct ReleasedAtTeardown {
    ~ReleasedAtTeardown() {
        loginMayReturn = true;
        for (int i = 0; i < 200 && !ranOn; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
} releasedAtTeardown;

// Gives up on a login, then ends through FINISH: as the program's main does
// (DbThread::Finish), or a test's (TestMain::Finish).
[[noreturn]] void endWithThreadInLogin(int (*finish)(int)) {
    Timeouts::SetForTests(1, 5);
    bool givenUp = false;
    QObject context;
    DbThread::Post(
        &context,
        [](const DbThread::Reply &) {
            DbThread::LoginBegins();
            while (!loginMayReturn)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // What a thread whose login fails does next: its error's text.
            const DbFailure failure = FailureOf(
                QSqlError(QStringLiteral("[FreeTDS][SQL Server] Unable to connect to data source"),
                          QStringLiteral("[FreeTDS][SQL Server] Login timed out"),
                          QSqlError::ConnectionError, QStringLiteral("0")));
            qInfo("the given-up thread ran on: %s", qPrintable(failure.description));
            ranOn = true;
        },
        [&givenUp] { givenUp = true; });
    const bool inTime = QTest::qWaitFor([&givenUp] { return givenUp; }, 5000);
    qInfo("given up: %s", inTime ? "yes" : "no");
    std::fflush(nullptr);
    std::exit(finish(3));
}

void callOffThread(const QByteArray &call) {
    if (call == "OpenConnection") {
        (void)Global::OpenConnection();
    } else if (call == "ExecuteNoRows") {
        (void)Global::ExecuteNoRows(QStringLiteral("SELECT 1"));
    } else if (call == "NextFreeID") {
        qint32 next = 0;
        (void)Lookups::NextFreeID(next);
    } else if (call == "EndWithThreadInLogin") {
        endWithThreadInLogin(DbThread::Finish);
    } else if (call == "EndTestWithThreadInLogin") {
        // A test's folder with something in it, as test_silent's has.
        QDir(TestRig::TestFolder()).mkpath(QStringLiteral("work"));
        endWithThreadInLogin(TestMain::Finish);
    } else if (call == "TdsVersion") {
        // Not a wrong call: the version in force once the thread has started.
        DbThread::Post(nullptr, [](const DbThread::Reply &) {});
        qInfo("TDSVER=%s", qgetenv("TDSVER").constData());
    }
}

// The environment of a copy of this test that makes CALL.
QProcessEnvironment copyEnvironment(const QString &call) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kOffThreadCall), call);
    environment.remove(QStringLiteral("TDSVER"));
    return environment;
}

// The output of a copy of this test started with ENVIRONMENT, and how it ended.
QString runCopy(const QProcessEnvironment &environment, QProcess::ExitStatus *status, int *code) {
    QProcess copy;
    copy.setProcessEnvironment(environment);
    // Without the crash handler: its stack dump through a debugger is slow on a busy machine.
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-nocrashhandler")});
    if (!copy.waitForFinished(60000))
        return QStringLiteral("the copy did not end");
    *status = copy.exitStatus();
    *code = copy.exitCode();
    return QString::fromUtf8(copy.readAllStandardError() + copy.readAllStandardOutput());
}
} // namespace

class TestDbThread : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void repliesInOrderOnTheWindowThread();
    void repliesDroppedWhenTheContextIsGone();
    void loginGivenUpLeavesTheThreadBehind();
    void threadsEndWhileOthersWork();
    void processEndsWithAThreadInTheDriver_data();
    void processEndsWithAThreadInTheDriver();
    void tdsVersionSetUnlessGiven();
    void driverCallOffTheThreadFails_data();
    void driverCallOffTheThreadFails();
};

void TestDbThread::initTestCase() {
    if (const QByteArray call = qgetenv(kOffThreadCall); !call.isEmpty()) {
        callOffThread(call);
        qInfo("the call went through");
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

void TestDbThread::repliesInOrderOnTheWindowThread() {
    QObject context;
    QStringList seen;
    bool onDbThread = false;
    const Qt::HANDLE window = QThread::currentThreadId();
    QList<Qt::HANDLE> replyThreads;
    DbThread::Post(&context, [&](const DbThread::Reply &reply) {
        onDbThread = DbThread::IsCurrent();
        for (const char *text : {"one", "two", "three"})
            reply([&, text] {
                seen << QLatin1String(text);
                replyThreads << QThread::currentThreadId();
            });
    });
    QTRY_COMPARE(seen, QStringList({"one", "two", "three"}));
    QVERIFY(onDbThread);
    QVERIFY(!DbThread::IsCurrent());
    for (const Qt::HANDLE thread : std::as_const(replyThreads))
        QCOMPARE(thread, window);
}

void TestDbThread::repliesDroppedWhenTheContextIsGone() {
    auto context = std::make_unique<QObject>();
    bool replied = false;
    std::atomic<bool> gone{false};
    DbThread::Post(context.get(), [&](const DbThread::Reply &reply) {
        while (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reply([&replied] { replied = true; });
    });
    context.reset();
    gone = true;
    // A later work's reply arrives, so the earlier one had its chance.
    QObject other;
    bool later = false;
    DbThread::Post(&other,
                   [&later](const DbThread::Reply &reply) { reply([&later] { later = true; }); });
    QTRY_VERIFY(later);
    QVERIFY(!replied);
}

// A login that does not return within the login timeout: the window hears
// of it on time, nothing the work sends afterwards arrives, the next work
// runs on a fresh thread at once, and the thread left behind ends when its
// login finally returns.
void TestDbThread::loginGivenUpLeavesTheThreadBehind() {
    Timeouts::SetForTests(1, 5);
    QObject context;
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false}, answer{true};
    bool givenUp = false, replied = false;
    QElapsedTimer clock;
    clock.start();
    DbThread::Post(
        &context,
        [&](const DbThread::Reply &reply) {
            DbThread::LoginBegins();
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            answer = DbThread::LoginReturned();
            returned = true;
            reply([&replied] { replied = true; });
        },
        [&givenUp] { givenUp = true; });
    QTRY_VERIFY_WITH_TIMEOUT(givenUp, 5000);
    QVERIFY2(clock.elapsed() >= 1000 && clock.elapsed() < 3000,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(DbThread::Abandoned(), 1);

    bool served = false;
    DbThread::Post(
        &context, [&served](const DbThread::Reply &reply) { reply([&served] { served = true; }); });
    QTRY_VERIFY(served);

    release = true;
    QTRY_VERIFY(returned);
    QVERIFY2(!answer, "the login was reported as returned in time");
    QTRY_COMPARE(DbThread::Abandoned(), 0);
    QVERIFY(!replied);
    Timeouts::SetForTests(Timeouts::kLoginSeconds, Timeouts::kQuerySeconds);
}

// Threads given up on end while a fresh one works, many times over: what a
// database thread keeps for itself must go with it and touch nothing else
// (with mingw-w64, thread_local objects with destructors broke the heap here).
void TestDbThread::threadsEndWhileOthersWork() {
    Timeouts::SetForTests(0, 5);
    QObject context;
    int givenUp = 0;
    for (int i = 0; i < 200; ++i) {
        DbThread::Post(
            &context,
            [i](const DbThread::Reply &) {
                Global::SetConnectionString(
                    QStringLiteral("Driver={SQL Server};Server=s%1").arg(i));
                DbThread::LoginBegins();
                while (!DbThread::GivenUp())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                (void)DbThread::LoginReturned();
            },
            [&givenUp] { ++givenUp; });
        QTRY_COMPARE(givenUp, i + 1);
    }
    QTRY_COMPARE(DbThread::Abandoned(), 0);
    Timeouts::SetForTests(Timeouts::kLoginSeconds, Timeouts::kQuerySeconds);
}

// A process that gave up on a login ends with its exit code at once, and the
// thread left in the driver does not run on while the process is torn down
// (it would format its error with statics already gone).
void TestDbThread::processEndsWithAThreadInTheDriver_data() {
    QTest::addColumn<QString>("call");
    QTest::newRow("the program's main") << "EndWithThreadInLogin";
    QTest::newRow("a test's main") << "EndTestWithThreadInLogin";
}

// Ending at once runs no destructor: the copy's temporary folders must go all
// the same.
void TestDbThread::processEndsWithAThreadInTheDriver() {
    QFETCH(QString, call);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QProcessEnvironment environment = copyEnvironment(call);
#ifdef Q_OS_WIN
    for (const char *name : {"TMP", "TEMP"})
#else
    for (const char *name : {"TMPDIR"})
#endif
        environment.insert(QLatin1String(name), QDir::toNativeSeparators(temp.path()));
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    const QString output = runCopy(environment, &status, &code);
    QVERIFY2(output.contains("given up: yes"), qPrintable(output));
    QVERIFY2(status == QProcess::NormalExit && code == 3, qPrintable(output));
    QVERIFY2(!output.contains("ran on"), qPrintable(output));
    const QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
}

// FreeTDS gives up on a silent server by itself only with the version fixed:
// the thread sets it before its first driver call, unless the operator chose one.
void TestDbThread::tdsVersionSetUnlessGiven() {
    QProcess::ExitStatus status;
    int code = -1;
    QProcessEnvironment environment = copyEnvironment(QStringLiteral("TdsVersion"));
    QString output = runCopy(environment, &status, &code);
    QVERIFY2(output.contains("TDSVER=7.4"), qPrintable(output));
    environment.insert(QStringLiteral("TDSVER"), QStringLiteral("7.2"));
    output = runCopy(environment, &status, &code);
    QVERIFY2(output.contains("TDSVER=7.2"), qPrintable(output));
}

void TestDbThread::driverCallOffTheThreadFails_data() {
    QTest::addColumn<QString>("call");
    QTest::newRow("open") << "OpenConnection";
    QTest::newRow("statement") << "ExecuteNoRows";
    QTest::newRow("lookup") << "NextFreeID";
}

// A copy of this test makes the call on its main thread: it must end with
// the thread rule's message instead of reaching the driver.
void TestDbThread::driverCallOffTheThreadFails() {
    QFETCH(QString, call);
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
    const QString output = runCopy(copyEnvironment(call), &status, &code);
    QVERIFY2(status == QProcess::CrashExit || code != 0, qPrintable(output));
    QVERIFY2(output.contains("was called off the database thread"), qPrintable(output));
    QVERIFY2(!output.contains("the call went through"), qPrintable(output));
}

VELMOOR_GUILESS_TEST_MAIN(TestDbThread)
#include "test_dbthread.moc"
