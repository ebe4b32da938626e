// The PostgreSQL server dies in the middle of a run: the run ends with the
// failure message, nothing it reported is lost, and Velmoor works on once the
// server is back, without being restarted.
#include "db/SharedConnection.h"
#include "rig/FormDriver.h"
#include "rig/TestRig.h"

#include <QApplication>
#include <QTest>

#include <memory>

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
    QTest::newRow("insert") << true;
    QTest::newRow("update") << false;
}

void TestCrash::serverDiesMidRun() {
    QFETCH(bool, insert);
    constexpr int kLast = 4000;
    if (!insert)
        TestRig::SeedRows(1, kLast);
    FormDriver driver;
    driver.SetText("txtServer", TestRig::ServerName());
    driver.SetText("txtArchivePath", "new");
    bool killed = false;
    driver.Answerer().duringRun = [&](QDialog *progress) {
        const bool started = progress->windowTitle() != QLatin1String("Progress");
        if (killed || !started ||
            progress->findChild<QObject *>("pb1")->property("Value").toFloat() < 300)
            return;
        killed = true;
        TestRig::KillServer();
    };
    driver.Start("1", QString::number(kLast), insert);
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
    QVERIFY(!Global::SharedConnection().isOpen());
    QCOMPARE(ExecutableLogLines().size(), 1);
    QVERIFY(ExecutableLogLines()[0].endsWith("ProgressForm Timer1"));

    TestRig::ResumeServer();
    const QList<TestRig::Row> rows = TestRig::Rows();
    const qint64 written = std::count_if(rows.begin(), rows.end(), [](const TestRig::Row &row) {
        return row.archivePath.toString().startsWith("new");
    });
    QCOMPARE(written, reported);

    // The same Velmoor carries on: a lookup and a new run.
    driver.Answerer().duringRun = nullptr;
    driver.Click("cmdGetFreeID");
    QCOMPARE(driver.Text("txtIDStart"), QString::number(insert ? reported + 1 : kLast + 1));
    driver.Start(QString::number(kLast + 1), QString::number(kLast + 3), true);
    QCOMPARE(driver.Answerer().boxes.size(), 2);
    QCOMPARE(driver.Answerer().boxes[1].text, "3 ArchivePathes successfully inserted.");
    QCOMPARE(ExecutableLogLines().size(), 1);
}

QTEST_MAIN(TestCrash)
#include "test_crash.moc"
