// Whole runs from the main window against a real database: rows written,
// Abort, the close box, refused statements and the reports.
#include "db/ConnectionString.h"
#include "db/SharedConnection.h"
#include "rig/FormDriver.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"
#include "run/RunParams.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// The run's completion text is the count followed by one of these suffixes, e.g. "5" + kInserted;
// interruptedRun strips the suffix to read the count back.
const QString kInserted = QStringLiteral(" ArchivePathes successfully inserted.");
const QString kUpdated = QStringLiteral(" ArchivePathes successfully updated.");

// How a test interrupts a run once the bar has passed a number.
enum class Interrupt { AbortButton, CloseBox, Escape, AbortBeforeFirstTick };

// Counts rows whose ArchivePath begins with prefix. Seeded rows carry "old" plus their id, so
// counting the prefix a run wrote ("new") gives the rows that run touched, in either mode.
qint64 countMatching(const QList<TestRig::Row> &rows, const QString &prefix) {
    return std::count_if(rows.begin(), rows.end(), [&](const TestRig::Row &row) {
        return row.archivePath.toString().startsWith(prefix);
    });
}
} // namespace

// Lets Interrupt serve as a QTest data column in interruptedRun_data.
Q_DECLARE_METATYPE(Interrupt)

class TestRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init();
    void cleanup();

    void insertRunRowByRow();
    void updateRunRowByRow();
    void sizeIsSticky();
    void oneNumberAndExtremeRanges_data();
    void oneNumberAndExtremeRanges();
    void interruptedRun_data();
    void interruptedRun();
    void refusedStatementEndsRun_data();
    void refusedStatementEndsRun();
    void secondStartShowsProgressAgain();
    void countBeyondSixteenBits();
    void connectionFailure();

private:
    // The message boxes the answerer saw, in the order they appeared; the tests read
    // boxes().size() as the number of boxes their own Starts produced.
    const QList<ModalAnswerer::Box> &boxes() { return driver->Answerer().boxes; }
    std::unique_ptr<FormDriver> driver;
};

// Each test starts from a fresh main window and answerer, so boxes and hooks never carry over
// between tests.
void TestRun::init() {
    driver = FreshForm();
}

// Fails a test that leaves a window open or the connection open.
void TestRun::cleanup() {
    // Read before the driver goes, so a connection the run left open is caught even if destroying
    // the form would close it.
    const bool open = TestRig::SharedConnectionOpen();
    driver.reset();
    // Any window still open fails the test by name, so one test's leftover dialog cannot answer
    // for the next.
    const QStringList left = CloseWindowsLeftOpen();
    QVERIFY2(left.isEmpty(), qPrintable("window left open: " + left.join(", ")));
    QVERIFY2(!open, "the connection was left open");
}

void TestRun::insertRunRowByRow() {
    driver->SetText("txtArchivePath", "D:\\Arc\\A");
    driver->SetText("txtArchiveUNC", "");
    driver->SetText("txtMirrorPath", "E:\\Mir\\A");
    driver->SetText("txtMirrorUNC", " ");
    driver->SetText("txtArchiveSize", "650");
    driver->Child<QCheckBox>("chkBlank_1")->setChecked(true); // plays no part in an insert
    QPoint progressCentre;
    // Called with the progress dialog while the run is going; only its centre is kept, to compare
    // with the main window's after Start returns.
    driver->Answerer().duringRun = [&](QDialog *progress) {
        progressCentre = progress->geometry().center();
    };
    // The numbers 17 to 21 inclusive: five rows, one box.
    driver->Start("17", "21", true);
    // Centred over the main window.
    QVERIFY((progressCentre - driver->Form().geometry().center()).manhattanLength() <= 2);

    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].text, "5" + kInserted);
    QCOMPARE(boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(boxes()[0].title, QStringLiteral("Velmoor"));
    QCOMPARE(boxes()[0].ownerTitle, QStringLiteral("Progress INSERT INTO"));
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(17 + i);
        QCOMPARE(rows[i].id, 17 + i);
        QCOMPARE(rows[i].archivePath.toString(), "D:\\Arc\\A" + n);
        // An empty text box writes NULL, while the single space in MirrorUNC is kept and gets the
        // number appended: " 17".
        QVERIFY(!rows[i].archiveUNC.isValid());
        QCOMPARE(rows[i].mirrorPath.toString(), "E:\\Mir\\A" + n);
        QCOMPARE(rows[i].mirrorUNC.toString(), " " + n);
        QCOMPARE(rows[i].archiveSize.toInt(), 650);
        // Inserted rows get Active 0; seeded rows have 1.
        QCOMPARE(rows[i].active.toInt(), 0);
    }
    // A successful run writes nothing to the error log.
    QVERIFY(ExecutableLogLines().isEmpty());
}

void TestRun::updateRunRowByRow() {
    // Rows 1 to 6 hold "old" plus their id, size 1 and Active 1; the range 2 to 7 leaves row 1
    // untouched.
    TestRig::SeedRows(1, 6);
    driver->SetText("txtArchivePath", "U\\");
    driver->Child<QCheckBox>("chkBlank_3")->setChecked(true); // MirrorUNC cleared
    driver->Child<QCheckBox>("chkBlank_0")->setChecked(true); // text given: set, not cleared
    // 7 has no row: its UPDATE changes nothing but is counted.
    driver->Start("2", "7", false);

    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].text, "6" + kUpdated);
    QCOMPARE(boxes()[0].ownerTitle, QStringLiteral("Progress UPDATE"));
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), 6);
    for (const TestRig::Row &row : rows) {
        const QString n = QString::number(row.id);
        const bool inRange = row.id >= 2;
        QCOMPARE(row.archivePath.toString(), inRange ? "U\\" + n : "old" + n);
        QCOMPARE(row.archiveUNC.toString(), "old" + n);
        QCOMPARE(row.mirrorPath.toString(), "old" + n);
        // A ticked blank box clears MirrorUNC to an empty value, not NULL: the next check shows it
        // is still valid.
        QCOMPARE(row.mirrorUNC.toString(), inRange ? QString() : "old" + n);
        QVERIFY(row.mirrorUNC.isValid());
        // The update writes only the path and the cleared column, so Size and Active stay as
        // seeded.
        QCOMPARE(row.archiveSize.toInt(), 1);
        QCOMPARE(row.active.toInt(), 1);
    }
}

// An empty size box keeps the size of the previous Start.
// An empty size box keeps the size of the previous Start, in both modes.
void TestRun::sizeIsSticky() {
    driver->SetText("txtArchivePath", "p");
    driver->SetText("txtArchiveSize", "500");
    driver->Start("1", "1", true);
    driver->SetText("txtArchiveSize", "");
    // Row 2 is inserted with 500 from the first Start, though the box is empty.
    driver->Start("2", "2", true);
    QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].archiveSize.toInt(), 500);

    driver->SetText("txtArchiveSize", "9");
    driver->Start("1", "1", false);
    driver->SetText("txtArchiveSize", "");
    // Row 2 gets 9 from the update just before, not 500: the sticky size is the last one typed.
    driver->Start("2", "2", false);
    QCOMPARE(boxes().size(), 4);
    QCOMPARE(boxes()[3].text, "1" + kUpdated);
    rows = TestRig::Rows();
    QCOMPARE(rows[0].archiveSize.toInt(), 9);
    QCOMPARE(rows[1].archiveSize.toInt(), 9);
    // The size lives on in the shared run parameters after the run.
    QCOMPARE(Global::RunParams().ArchiveSize, 9);
}

void TestRun::oneNumberAndExtremeRanges_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // qint64 so that -2147483648 can be written as a literal without overflow.
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("one number") << "7"
                                << "7" << QList<qint64>{7};
    QTest::newRow("top of 32 bits") << "2147483646"
                                    << "2147483647" << QList<qint64>{2147483646, 2147483647};
    QTest::newRow("bottom of 32 bits")
        << "-2147483648"
        << "-2147483647" << QList<qint64>{-2147483648LL, -2147483647};
    QTest::newRow("across zero") << "-1"
                                 << "1" << QList<qint64>{-1, 0, 1};
}

void TestRun::oneNumberAndExtremeRanges() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<qint64>, ids);
    driver->SetText("txtArchivePath", "P");
    driver->Start(from, to, true);
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].text, QString::number(ids.size()) + kInserted);
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), ids.size());
    // Rows come back in id order, so the i-th row matches the i-th expected id.
    for (int i = 0; i < ids.size(); ++i) {
        QCOMPARE(rows[i].id, ids[i]);
        QCOMPARE(rows[i].archivePath.toString(), "P" + QString::number(ids[i]));
    }
}

void TestRun::interruptedRun_data() {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<Interrupt>("how");
    QTest::newRow("insert, Abort") << true << Interrupt::AbortButton;
    QTest::newRow("update, Abort") << false << Interrupt::AbortButton;
    QTest::newRow("insert, close box") << true << Interrupt::CloseBox;
    QTest::newRow("update, Escape") << false << Interrupt::Escape;
    QTest::newRow("insert, Abort before the first tick") << true << Interrupt::AbortBeforeFirstTick;
}

// The count reported equals the rows written, the window goes, and the next
// Start runs in full: an Abort stops only its own run.
void TestRun::interruptedRun() {
    QFETCH(bool, insert);
    QFETCH(Interrupt, how);
    // Enough numbers that an interrupt after the 20th lands well before the end.
    constexpr int kLast = 3000;
    if (!insert)
        TestRig::SeedRows(1, kLast);
    bool done = false;
    bool stayedOpen = true;
    driver->Answerer().duringRun = [&](QDialog *progress) {
        // The hook may fire more than once during a run; done makes the interrupt happen only
        // once.
        if (done)
            return;
        const QObject *bar = progress->findChild<QObject *>("pb1");
        // The title stays "Progress" until the run sets its mode caption, so a changed title means
        // the run has begun.
        const bool started = progress->windowTitle() != QLatin1String("Progress");
        // Every case but AbortBeforeFirstTick waits until the bar has passed 20.
        if (how != Interrupt::AbortBeforeFirstTick &&
            (!started || bar->property("Value").toFloat() < 20))
            return;
        done = true;
        switch (how) {
        case Interrupt::AbortButton:
        case Interrupt::AbortBeforeFirstTick:
            QTest::mouseClick(progress->findChild<QPushButton *>("cmdAbort"), Qt::LeftButton);
            break;
        case Interrupt::CloseBox:
            progress->close();
            break;
        case Interrupt::Escape:
            QTest::keyClick(progress, Qt::Key_Escape);
            break;
        }
        // Read straight after the request: the window must stay up until the run itself ends.
        stayedOpen = progress->isVisible();
    };
    driver->SetText("txtArchivePath", "new");
    driver->Start("1", QString::number(kLast), insert);
    QVERIFY(done);
    QVERIFY2(stayedOpen, "the window closed while the run went on");

    QCOMPARE(boxes().size(), 1);
    const QString text = boxes()[0].text;
    const QString suffix = insert ? kInserted : kUpdated;
    QVERIFY2(text.endsWith(suffix), qPrintable(text));
    // E.g. "1234 ArchivePathes successfully inserted." minus the suffix leaves "1234".
    const qint64 reported = text.left(text.size() - suffix.size()).toLongLong();
    const qint64 written = countMatching(TestRig::Rows(), "new");
    QCOMPARE(reported, written);
    // Reported at least 20, since the interrupt waited for the bar to reach 20, and fewer than
    // kLast, since the run stopped early.
    if (how == Interrupt::AbortBeforeFirstTick)
        QCOMPARE(reported, 0);
    else
        QVERIFY2(reported >= 20 && reported < kLast, qPrintable(text));

    // With the hook cleared, 3001 to 3003 must run in full, showing the abort flag no longer stops
    // a new run.
    driver->Answerer().duringRun = nullptr;
    driver->SetText("txtArchivePath", "next");
    driver->Start(QString::number(kLast + 1), QString::number(kLast + 3), true);
    QCOMPARE(boxes().size(), 2);
    QCOMPARE(boxes()[1].text, "3" + kInserted);
}

void TestRun::refusedStatementEndsRun_data() {
    QTest::addColumn<bool>("insert");
    QTest::newRow("insert") << true;
    QTest::newRow("update") << false;
}

void TestRun::refusedStatementEndsRun() {
    QFETCH(bool, insert);
    if (!insert)
        TestRig::SeedRows(1, 10);
    // The test trigger refuses archive 5: numbers 1 to 4 are written, then the run ends with a
    // failure box and 6 to 10 are never tried.
    TestRig::RefuseNumber(5);
    driver->SetText("txtArchivePath", "new");
    driver->Start("1", "10", insert);

    QCOMPARE(boxes().size(), 1);
    const ModalAnswerer::Box &box = boxes()[0];
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Velmoor"));
    const QString head = "4" + (insert ? kInserted : kUpdated) + "\n\nArchive 5 failed: ";
    QVERIFY2(box.text.startsWith(head), qPrintable(box.text));
    QVERIFY2(box.text.contains("archive 5 refused by the test trigger"), qPrintable(box.text));

    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(countMatching(rows, "new"), 4);
    // The first row by id carries the run's text, so the rows before the refusal were written, not
    // merely counted.
    QCOMPARE(rows.first().archivePath.toString(), QStringLiteral("new1"));

    const QStringList log = ExecutableLogLines();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains("refused by the test trigger"), qPrintable(log[0]));
    // The log line ends with the place it came from, as it does for a connection failure.
    QVERIFY2(log[0].endsWith("ProgressForm Timer1"), qPrintable(log[0]));

    // The main window stays usable: the next run works.
    driver->Start("11", "12", insert);
    QCOMPARE(boxes().size(), 2);
    QCOMPARE(boxes()[1].text, "2" + (insert ? kInserted : kUpdated));
}

void TestRun::secondStartShowsProgressAgain() {
    // Rows 1 and 2 exist for the update; the insert adds 3 and 4.
    TestRig::SeedRows(1, 2);
    driver->SetText("txtArchivePath", "x");
    driver->Start("3", "4", true);
    driver->Start("1", "2", false);
    // Each Start shows the window afresh under its plain caption before the run sets the mode
    // caption seen as each box's owner.
    QCOMPARE(driver->Answerer().progressCaptions,
             QStringList({QStringLiteral("Progress"), QStringLiteral("Progress")}));
    QCOMPARE(boxes().size(), 2);
    QCOMPARE(boxes()[0].ownerTitle, QStringLiteral("Progress INSERT INTO"));
    QCOMPARE(boxes()[1].ownerTitle, QStringLiteral("Progress UPDATE"));
}

// A count past 32767 is reported in full. Updates of absent rows keep it quick.
void TestRun::countBeyondSixteenBits() {
    // No rows are seeded, so all 33000 updates change nothing yet each is counted.
    driver->SetText("txtArchiveSize", "3");
    driver->Start("1", "33000", false);
    QCOMPARE(boxes().size(), 1);
    // 33000 is past 32767, the largest signed 16-bit number.
    QCOMPARE(boxes()[0].text, "33000" + kUpdated);
}

void TestRun::connectionFailure() {
    // A server name that nothing answers, so opening the connection fails before any number.
    TestRig::Unreachable unreachable;
    driver->SetText("txtServer", unreachable.ServerName());
    driver->Start("1", "3", true);
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].icon, QMessageBox::Critical);
    QVERIFY2(boxes()[0].text.startsWith("0" + kInserted + "\n\nConnection failed: "),
             qPrintable(boxes()[0].text));
    // Something follows the prefix: the driver's reason for the failure is shown.
    QVERIFY(boxes()[0].text.size() > QString("0" + kInserted + "\n\nConnection failed: ").size());
    // The connection password reaches neither the box nor the log.
    QVERIFY(!boxes()[0].text.contains(QString::fromUtf16(Global::kConnectionPassword)));
    const QStringList log = ExecutableLogLines();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].endsWith("ProgressForm Timer1"), qPrintable(log[0]));
    QVERIFY(!log[0].contains(QString::fromUtf16(Global::kConnectionPassword)));
}

// The GUI variant of the test main, as these tests drive real windows; the range-run tests use the
// GUILESS one.
VELMOOR_TEST_MAIN(TestRun)
#include "test_run.moc"
