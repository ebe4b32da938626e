// A server that stops answering: every wait on it ends in time, with the
// failure logged or reported, and the window handles its events meanwhile.
// The TDS test server goes silent on request; PostgreSQL is made slow by a
// trigger, since a stopped PostgreSQL is not bounded by any psqlODBC setting.
#include "db/DbThread.h"
#include "db/ServerSetting.h"
#include "db/SharedConnection.h"
#include "db/Timeouts.h"
#include "rig/FormDriver.h"
#include "rig/SilentServer.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"
#include "sql/RunParameters.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
constexpr int kLoginSeconds = 2;
constexpr int kQuerySeconds = 2;
// FreeTDS waits one query timeout for the answer and one for the
// acknowledgement of its cancel; the rest is slack for a loaded machine.
constexpr qint64 kQueryBoundMs = 2 * kQuerySeconds * 1000 + 2500;
constexpr qint64 kLoginBoundMs = kLoginSeconds * 1000 + 1500;

bool tds() {
    return TestRig::CurrentBackend() == TestRig::Backend::FreeTDS;
}

// Counts the event loop's turns while a handler waits on the server.
class Heartbeat {
public:
    Heartbeat() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++beats; });
        timer_.start(50);
    }
    int beats = 0;

private:
    QTimer timer_;
};
} // namespace

class TestSilent : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void silentLogin_data();
    void silentLogin();
    void silentLookup_data();
    void silentLookup();
    void silentMidRun();
    void silentAtColumnRead();
    void oneServerWorkAtATime();
    void runGoesToTheServerInTheBox();
    void silentLoginsDoNotPileUp();

private:
    std::unique_ptr<FormDriver> driver;
};

void TestSilent::initTestCase() {
    TestRig::SetUp();
    if (TestRig::CurrentBackend() == TestRig::Backend::Sqlite)
        QSKIP("SQLite has no server that could fall silent");
    Timeouts::SetForTests(kLoginSeconds, kQuerySeconds);
}

void TestSilent::init() {
    if (tds())
        TestRig::SetServerFaults({});
    driver = FreshForm();
}

void TestSilent::cleanup() {
    if (tds())
        TestRig::SetServerFaults({});
    driver.reset();
    const QStringList left = CloseWindowsLeftOpen();
    QVERIFY2(left.isEmpty(), qPrintable("window left open: " + left.join(", ")));
    QVERIFY(!TestRig::SharedConnectionOpen());
}

void TestSilent::silentLogin_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("next free ID") << "cmdGetFreeID";
    QTest::newRow("last paths") << "cmdLoadLastPathes";
    QTest::newRow("start") << "cmdProcess";
}

// Silent from the login on: the lookup logs, Start reports, within the login timeout.
void TestSilent::silentLogin() {
    if (!tds())
        QSKIP("only the TDS test server can stay silent at the login");
    QFETCH(QString, button);
    TestRig::SetServerFaults({"silent_login=true"});
    driver->SetText("txtArchivePath", "p");
    driver->SetText("txtIDStart", "1");
    driver->SetText("txtIDStop", "3");
    Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    driver->Click(qPrintable(button));
    QVERIFY2(clock.elapsed() < kLoginBoundMs, qPrintable(QString::number(clock.elapsed())));
    // About twenty beats a second while the login was waited for.
    QVERIFY2(heartbeat.beats >= 10 * kLoginSeconds, qPrintable(QString::number(heartbeat.beats)));
    const QStringList log = ExecutableLogLines();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains("Login timeout expired"), qPrintable(log[0]));
    if (button == "cmdProcess") {
        QCOMPARE(driver->Answerer().boxes.size(), 1);
        QVERIFY2(driver->Answerer().boxes[0].text.startsWith(
                     "0 ArchivePathes successfully inserted.\n\nConnection failed: "),
                 qPrintable(driver->Answerer().boxes[0].text));
        QVERIFY(log[0].endsWith("ProgressForm Timer1"));
    } else {
        QVERIFY(driver->Answerer().boxes.isEmpty());
        QVERIFY(log[0].endsWith("MainForm " + button));
        QVERIFY(driver->Child(qPrintable(button))->isEnabled());
    }

    // The server answers again: the same program works on.
    TestRig::SetServerFaults({});
    TestRig::SeedRows(1, 4);
    driver->Click("cmdGetFreeID");
    QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("5"));
}

void TestSilent::silentLookup_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("next free ID") << "cmdGetFreeID";
    QTest::newRow("last paths") << "cmdLoadLastPathes";
}

// Logged in, then silent on the query: one log line within the query timeout.
void TestSilent::silentLookup() {
    QFETCH(QString, button);
    TestRig::SeedRows(1, 4);
    if (tds())
        TestRig::SetServerFaults({"silent_from_batch=1"});
    else
        // A lock the lookup's query must wait for: the rig's own session holds it.
        QVERIFY(TestRig::Exec("BEGIN; LOCK TABLE tblArchivepathes IN ACCESS EXCLUSIVE MODE"));
    driver->SetText("txtIDStart", "keep");
    QElapsedTimer clock;
    clock.start();
    driver->Click(qPrintable(button));
    if (!tds())
        QVERIFY(TestRig::Exec("ROLLBACK"));
    QVERIFY2(clock.elapsed() < kQueryBoundMs, qPrintable(QString::number(clock.elapsed())));
    const QStringList log = ExecutableLogLines();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].endsWith("MainForm " + button), qPrintable(log[0]));
    QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("keep"));
    QVERIFY(driver->Answerer().boxes.isEmpty());
}

// Silent (or, on PostgreSQL, stuck) at the fourth statement of a run: the
// failure names archive 4 in time, and the three rows before it stay.
void TestSilent::silentMidRun() {
    if (tds())
        // The run's first batch is the read of the columns' types.
        TestRig::SetServerFaults({"silent_from_batch=5"});
    else
        QVERIFY(TestRig::Exec(
            "CREATE OR REPLACE FUNCTION velmoor_refuse() RETURNS trigger AS $$ BEGIN IF "
            "NEW.ArchiveID = 4 THEN PERFORM pg_sleep(30); END IF; RETURN NEW; END $$ LANGUAGE "
            "plpgsql; CREATE TRIGGER refuse BEFORE INSERT ON tblArchivepathes FOR EACH ROW "
            "EXECUTE FUNCTION velmoor_refuse()"));
    driver->SetText("txtArchivePath", "new");
    QElapsedTimer clock;
    clock.start();
    driver->Start("1", "10", true);
    QVERIFY2(clock.elapsed() < kQueryBoundMs + 1000, qPrintable(QString::number(clock.elapsed())));
    const auto &boxes = driver->Answerer().boxes;
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(
        boxes[0].text.startsWith("3 ArchivePathes successfully inserted.\n\nArchive 4 failed: "),
        qPrintable(boxes[0].text));
    if (tds())
        TestRig::SetServerFaults({});
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i].archivePath.toString(), QStringLiteral("new%1").arg(i + 1));
}

// Silent from the run's first batch, the read of the columns' types: that
// read is bounded like every other wait, and the run ends within the bound
// with nothing written.
void TestSilent::silentAtColumnRead() {
    if (!tds())
        QSKIP("only the TDS test server falls silent on a given batch");
    TestRig::SetServerFaults({"silent_from_batch=1"});
    driver->SetText("txtArchivePath", "new");
    QElapsedTimer clock;
    clock.start();
    driver->Start("1", "10", true);
    QVERIFY2(clock.elapsed() < kQueryBoundMs + 1000, qPrintable(QString::number(clock.elapsed())));
    const auto &boxes = driver->Answerer().boxes;
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith("0 ArchivePathes successfully inserted.\n\n"),
             qPrintable(boxes[0].text));
    TestRig::SetServerFaults({});
    QCOMPARE(TestRig::Rows().size(), 0);
    // The log says which wait ran out, before the run's own failure.
    const QStringList log = ExecutableLogLines();
    QVERIFY(!log.isEmpty());
    QVERIFY2(log[0].contains("Timeout expired (reading the path columns' types; not checked)"),
             qPrintable(log[0]));
}

// While a lookup's login is under way (the server answers it slowly), the
// other lookup, Preview and Start do nothing and the server box takes no
// text: one piece of work at a time, on the server it was meant for. After
// it each is back as it was, and the focus too.
void TestSilent::oneServerWorkAtATime() {
    if (!tds())
        QSKIP("only the TDS test server can answer a login slowly");
    TestRig::SeedRows(1, 4);
    TestRig::SetServerFaults({"slow_login_ms=1500"});
    driver->SetText("txtArchivePath", "p");
    driver->SetText("txtIDStop", "3");
    const QStringList buttons{"cmdProcess", "cmdPreview", "cmdGetFreeID", "cmdLoadLastPathes"};
    auto *server = driver->Child<QLineEdit>("txtServer");
    const QString before = server->text();
    driver->Child("cmdGetFreeID")->setFocus();
    driver->Press("cmdGetFreeID");
    QVERIFY(driver->Form().ServerWorkUnderWay());
    for (const QString &button : buttons)
        QVERIFY2(!driver->Child(qPrintable(button))->isEnabled(), qPrintable(button));
    QVERIFY(server->isReadOnly());
    QTest::keyClicks(server, "elsewhere");
    for (const char *button : {"cmdLoadLastPathes", "cmdPreview", "cmdProcess"})
        driver->Press(button);
    driver->WaitForServerWork();

    QCOMPARE(server->text(), before);
    QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("5"));
    QCOMPARE(driver->Text("txtArchivePath"), QStringLiteral("p"));
    QCOMPARE(TestRig::Rows().size(), 4);
    QVERIFY(driver->Answerer().boxes.isEmpty());
    QCOMPARE(ExecutableLogLines(), QStringList());
    for (const QString &button : buttons)
        QVERIFY2(driver->Child(qPrintable(button))->isEnabled(), qPrintable(button));
    QVERIFY(!server->isReadOnly());
    QCOMPARE(driver->Form().focusWidget(), driver->Child("cmdGetFreeID"));
}

// An operator starts a lookup on server A, whose login is slow, then turns
// to server B and presses Start. Nothing may reach A but the lookup; once
// the lookup is over, the run goes to B.
void TestSilent::runGoesToTheServerInTheBox() {
    if (!tds())
        QSKIP("only the TDS test server can answer a login slowly");
    TestRig::SecondTdsServer b;
    TestRig::SeedRows(1, 4);
    TestRig::SetServerFaults({"slow_login_ms=1500"});
    auto *server = driver->Child<QLineEdit>("txtServer");
    const auto turnToB = [&] {
        server->setFocus();
        server->selectAll();
        QTest::keyClicks(server, b.ServerName());
        driver->SetText("txtArchivePath", "new");
        driver->SetText("txtIDStart", "1");
        driver->SetText("txtIDStop", "3");
        driver->Press("cmdProcess");
    };
    bool turned = false;
    QTimer::singleShot(600, &driver->Form(), [&] {
        turnToB();
        turned = true;
    });
    driver->Click("cmdGetFreeID");
    QVERIFY(turned);
    // The lookup answered for A, into the form meant for A.
    QCOMPARE(server->text(), TestRig::ServerName());
    QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("5"));
    QCOMPARE(TestRig::Rows().size(), 4);
    QCOMPARE(b.RowCount(), 0);

    TestRig::SetServerFaults({});
    turnToB();
    driver->WaitForServerWork();
    QCOMPARE(driver->Answerer().boxes.size(), 1);
    QCOMPARE(driver->Answerer().boxes[0].text,
             QStringLiteral("3 ArchivePathes successfully inserted."));
    QCOMPARE(b.RowCount(), 3);
    QCOMPARE(TestRig::Rows().size(), 4);
    QCOMPARE(ServerSetting::Read(), b.ServerName());
}

// Lookups against a port that never answers, one after another: each is
// given up on in time and logged, and the threads left in the driver end by
// themselves instead of piling up.
void TestSilent::silentLoginsDoNotPileUp() {
    if (!tds())
        QSKIP("FreeTDS's own login timeout is what ends the threads left behind");
    constexpr int kLookups = 20;
    const SilentServer silent;
    driver->SetText("txtServer", QStringLiteral("127.0.0.1,%1").arg(silent.Port()));
    Timeouts::SetForTests(1, kQuerySeconds);
    int most = 0;
    for (int i = 0; i < kLookups; ++i) {
        driver->Click("cmdGetFreeID");
        most = qMax(most, DbThread::Abandoned());
    }
    Timeouts::SetForTests(kLoginSeconds, kQuerySeconds);
    const QStringList log = ExecutableLogLines();
    QCOMPARE(log.size(), kLookups);
    for (const QString &line : log)
        QVERIFY2(line.contains("Login timeout expired"), qPrintable(line));
    QVERIFY2(most <= 3, qPrintable(QStringLiteral("%1 threads stuck at once").arg(most)));
    QTRY_VERIFY_WITH_TIMEOUT(DbThread::Abandoned() <= 1, 5000);
    qInfo("at most %d threads stuck at once; %d left", most, DbThread::Abandoned());
}

VELMOOR_TEST_MAIN(TestSilent)
#include "test_silent.moc"
