// FreeTDS registered as "SQL Server" and pointed at a loopback port where
// nothing listens: the lookups log FreeTDS's own text and show nothing, and a
// run reports the connection failure.
#include "db/ConnectionString.h"
#include "db/ServerSetting.h"
#include "db/SharedConnection.h"
#include "db/Timeouts.h"
#include "rig/FormDriver.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

// Points the main form at the server name from TestRig::Unreachable and checks how a failed
// connection surfaces. initTestCase sets up the rig once, and init clears the executable log
// before each test, so each test counts only its own log lines. lookupIsLogged clicks each lookup
// button and expects one log line that names FreeTDS and the button, no message box, the button
// enabled again, no open shared connection, txtIDStart unchanged and the server setting saved.
// runReportsConnectionFailure starts a run from 1 to 3 and expects one critical box reporting zero
// inserts and the connection failure, and one log line.
class TestUnreachable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init() { ClearExecutableLog(); }
    void lookupIsLogged_data();
    void lookupIsLogged();
    void runReportsConnectionFailure();
};

void TestUnreachable::lookupIsLogged_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("next free ID") << "cmdGetFreeID";
    QTest::newRow("last paths") << "cmdLoadLastPathes";
}

void TestUnreachable::lookupIsLogged() {
    QFETCH(QString, button);
    FormDriver driver;
    driver.SetText("txtServer", TestRig::Unreachable().ServerName());
    driver.SetText("txtIDStart", "keep");
    QElapsedTimer clock;
    clock.start();
    driver.Click(qPrintable(button));
    // A closed port answers at once, well inside the login timeout.
    QVERIFY2(clock.elapsed() < Timeouts::kLoginSeconds * 1000 / 2,
             qPrintable(QString::number(clock.elapsed())));
    const QStringList log = ExecutableLogLines();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains("FreeTDS"), qPrintable(log[0]));
    // FreeTDS repeats this record; the log shows it once.
    QCOMPARE(log[0].count("Adaptive Server is unavailable or does not exist"), 1);
    QVERIFY2(log[0].endsWith("MainForm " + button), qPrintable(log[0]));
    // The connection password must not appear anywhere in the logged text.
    QVERIFY(!log[0].contains(QString::fromUtf16(Global::kConnectionPassword)));
    QVERIFY(driver.Answerer().boxes.isEmpty());
    QVERIFY(driver.Child(qPrintable(button))->isEnabled());
    QVERIFY(!TestRig::SharedConnectionOpen());
    // txtIDStart was set to keep before the click; the failed lookup leaves that text in place.
    QCOMPARE(driver.Text("txtIDStart"), QStringLiteral("keep"));
    QCOMPARE(ServerSetting::Read(), TestRig::Unreachable().ServerName());
}

void TestUnreachable::runReportsConnectionFailure() {
    FormDriver driver;
    driver.SetText("txtServer", TestRig::Unreachable().ServerName());
    driver.SetText("txtArchivePath", "p");
    driver.Start("1", "3", true);
    const auto &boxes = driver.Answerer().boxes;
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(
        boxes[0].text.startsWith("0 ArchivePathes successfully inserted.\n\nConnection failed: "),
        qPrintable(boxes[0].text));
    QVERIFY2(boxes[0].text.contains("FreeTDS"), qPrintable(boxes[0].text));
    QCOMPARE(ExecutableLogLines().size(), 1);
    QVERIFY(!TestRig::SharedConnectionOpen());
}

VELMOOR_TEST_MAIN(TestUnreachable)
#include "test_unreachable.moc"
