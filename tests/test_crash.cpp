// The PostgreSQL server dies in the middle of a run: the run ends with the
// failure message, nothing it reported is lost, and Velmoor works on once the
// server is back, without being restarted.
#include "db/SharedConnection.h"
#include "rig/FormDriver.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"

#include <QApplication>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init() {
        TestRig::ResetTable();
        ClearExecutableLog();
    }
    void cleanup() { TestRig::ResumeServer(); }
    void serverDiesMidRun_data();
    void serverDiesMidRun();
};

void TestCrash::serverDiesMidRun_data() {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("duringStatement");
    QTest::newRow("insert, between statements") << true << false;
    QTest::newRow("update, between statements") << false << false;
    QTest::newRow("insert, during a statement") << true << true;
    QTest::newRow("update, during a statement") << false << true;
}

void TestCrash::serverDiesMidRun() {
    QFETCH(bool, insert);
    QFETCH(bool, duringStatement);
    constexpr int kLast = 4000;
    constexpr int kSlow = 400;
    if (!insert)
        TestRig::SeedRows(1, kLast);
    // The statement of one number hangs in the server; it is killed from
    // outside while the run waits for that statement's answer.
    if (duringStatement)
        QVERIFY(TestRig::Exec(
            QStringLiteral("CREATE OR REPLACE FUNCTION velmoor_refuse() RETURNS trigger AS $$ "
                           "BEGIN IF NEW.ArchiveID = %1 THEN PERFORM pg_sleep(20); END IF; "
                           "RETURN NEW; END $$ LANGUAGE plpgsql; CREATE TRIGGER refuse BEFORE "
                           "INSERT OR UPDATE ON tblArchivepathes FOR EACH ROW EXECUTE FUNCTION "
                           "velmoor_refuse()")
                .arg(kSlow)));
    std::thread killer;
    FormDriver driver;
    driver.SetText("txtServer", TestRig::ServerName());
    driver.SetText("txtArchivePath", "new");
    bool killed = false;
    driver.Answerer().duringRun = [&](QDialog *progress) {
        const bool started = progress->windowTitle() != QLatin1String("Progress");
        const float value = progress->findChild<QObject *>("pb1")->property("Value").toFloat();
        if (killed || !started || value < (duringStatement ? 1 : 300))
            return;
        killed = true;
        if (!duringStatement) {
            TestRig::KillServer();
            return;
        }
        // The run reaches the slow number within a fraction of a second and
        // then waits there for 20 s: the server dies during that wait.
        killer = std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            TestRig::KillServerFromOutside();
        });
    };
    driver.Start("1", QString::number(kLast), insert);
    if (killer.joinable())
        killer.join();
    QVERIFY(killed);

    QCOMPARE(driver.Answerer().boxes.size(), 1);
    const ModalAnswerer::Box box = driver.Answerer().boxes[0];
    QCOMPARE(box.icon, QMessageBox::Critical);
    const QString done =
        insert ? " ArchivePathes successfully inserted." : " ArchivePathes successfully updated.";
    const qint64 reported = box.text.section(u' ', 0, 0).toLongLong();
    QVERIFY2(box.text.startsWith(QString::number(reported) + done + "\n\nArchive " +
                                 QString::number(reported + 1) + " failed: "),
             qPrintable(box.text));
    QVERIFY(reported >= 300 && reported < kLast);
    if (duringStatement)
        QCOMPARE(reported, kSlow - 1);
    QVERIFY(!TestRig::SharedConnectionOpen());
    QCOMPARE(ExecutableLogLines().size(), 1);
    QVERIFY(ExecutableLogLines()[0].endsWith("ProgressForm Timer1"));

    TestRig::KillServer(); // already down: only forgets the rig's own session
    TestRig::ResumeServer();
    const QList<TestRig::Row> rows = TestRig::Rows();
    const qint64 written = std::count_if(rows.begin(), rows.end(), [](const TestRig::Row &row) {
        return row.archivePath.toString().startsWith("new");
    });
    // The outcome of a statement under way when the server died is unknown to
    // the client: its row may be there. Nothing else may be missing or extra.
    const bool failedRowThere = std::any_of(rows.begin(), rows.end(), [&](const TestRig::Row &row) {
        return row.id == reported + 1 && row.archivePath.toString().startsWith("new");
    });
    QCOMPARE(written, reported + (failedRowThere ? 1 : 0));
    for (const TestRig::Row &row : rows) {
        if (row.archivePath.toString().startsWith("new"))
            QVERIFY(row.id <= reported + 1);
    }
    if (duringStatement)
        QVERIFY(TestRig::Exec("DROP FUNCTION velmoor_refuse() CASCADE"));

    // The same Velmoor carries on: a lookup and a new run.
    driver.Answerer().duringRun = nullptr;
    driver.Click("cmdGetFreeID");
    const qint64 lastWritten = reported + (failedRowThere ? 1 : 0);
    QCOMPARE(driver.Text("txtIDStart"), QString::number(insert ? lastWritten + 1 : kLast + 1));
    driver.Start(QString::number(kLast + 1), QString::number(kLast + 3), true);
    QCOMPARE(driver.Answerer().boxes.size(), 2);
    QCOMPARE(driver.Answerer().boxes[1].text, "3 ArchivePathes successfully inserted.");
    QCOMPARE(ExecutableLogLines().size(), 1);
}

VELMOOR_TEST_MAIN(TestCrash)
#include "test_crash.moc"
