// The checks of Start and what a Start hands to its run, without a window.
#include "rig/TestMain.h"
#include "run/StartCheck.h"
#include "sql/PathColumns.h"

#include <QTest>

// Drives StartCheck::Apply and StartCheck::Check with table-driven inputs and no window; the
// metatype declaration lets StartInput be a QTest column. Each refused row pairs an input with the
// exact message Apply returns, and refused() then checks that the RunParameters passed in keep
// their earlier size, abort flag and zero StartID. Each accepted row checks the IDs, size, insert
// mode, paths and blank flags that reach the record, and that the abort flag is cleared.
// checkChangesNothing shows that Check hands back the would-be parameters in outcome.run and
// leaves the record it was given as it was.
Q_DECLARE_METATYPE(StartCheck::StartInput)

namespace {
// Only index 0 of paths and blank is written; the other three keep what a default StartInput
// holds, so every row exercises the first path column alone.
StartCheck::StartInput input(const QString &start, const QString &stop, const QString &size,
                             bool insert, const QString &path = QString(), bool blank = false) {
    StartCheck::StartInput in;
    in.idStart = start;
    in.idStop = stop;
    in.archiveSize = size;
    in.insert = insert;
    in.paths[0] = path;
    in.blank[0] = blank;
    return in;
}
} // namespace

class TestStartCheck : public QObject {
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void accepted_data();
    void accepted();
    void checkChangesNothing();
};

void TestStartCheck::refused_data() {
    QTest::addColumn<StartCheck::StartInput>("in");
    QTest::addColumn<QString>("message");
    // Rows are matched against these constants rather than literal text.
    const QString start = StartCheck::kNoValidStartID, stop = StartCheck::kNoValidStopID,
                  size = StartCheck::kNoValidArchiveSize, nothing = StartCheck::kNothingToUpdate;
    // With start 10 and stop 9 the start message is given, not the stop one, so an inverted range
    // is charged to the start.
    QTest::newRow("stop below start") << input("10", "9", "", true, "p") << start;
    QTest::newRow("empty start") << input("", "9", "", true, "p") << start;
    // 2147483648 is one above INT_MAX, so the start must fit a signed 32-bit value; the stop row
    // below is likewise one under INT_MIN.
    QTest::newRow("start beyond 32 bits") << input("2147483648", "9", "", true, "p") << start;
    QTest::newRow("bare minus") << input("-", "9", "", true, "p") << start;
    QTest::newRow("empty stop") << input("1", "", "", true, "p") << stop;
    QTest::newRow("stop below 32 bits") << input("1", "-2147483649", "", true, "p") << stop;
    // Exponent notation is refused as a size even though it denotes a number.
    QTest::newRow("size not a number") << input("1", "2", "1e3", true, "p") << size;
    // With insert false, no path and no blank flag, only the size can give the update something to
    // write, and an empty size, 0 or -5 all leave nothing.
    QTest::newRow("update with nothing to set") << input("1", "2", "", false) << nothing;
    QTest::newRow("update with size 0") << input("1", "2", "0", false) << nothing;
    QTest::newRow("update with negative size") << input("1", "2", "-5", false) << nothing;
}

void TestStartCheck::refused() {
    QFETCH(StartCheck::StartInput, in);
    QFETCH(QString, message);
    // A negative size in force: an update would not write it.
    RunParameters params;
    // -3 and true differ from what any refused row would write, so a field that was touched shows
    // up in the comparisons below.
    params.ArchiveSize = -3;
    params.AbortRequested = true;
    // Apply returns an optional message; value_or turns an absent one into an empty string, which
    // no row expects, so an accepted input fails here.
    QCOMPARE(StartCheck::Apply(in, params).value_or(QString()), message);
    // Nothing of a refused Start reaches the run parameters.
    QCOMPARE(params.ArchiveSize, -3);
    QVERIFY(params.AbortRequested);
    QCOMPARE(params.StartID, 0);
}

void TestStartCheck::accepted_data() {
    QTest::addColumn<StartCheck::StartInput>("in");
    QTest::addColumn<qint32>("startID");
    QTest::addColumn<qint32>("stopID");
    QTest::addColumn<qint32>("size");
    QTest::newRow("range of one") << input("7", "7", "650", true, "p") << 7 << 7 << 650;
    QTest::newRow("32-bit ends") << input("-2147483648", "2147483647", "1", true) << INT_MIN
                                 << INT_MAX << 1;
    // 500 is the size accepted() puts in force; an empty size text leaves it as it was.
    QTest::newRow("empty size keeps the last one") << input("1", "2", "", true) << 1 << 2 << 500;
    // A blank flag alone, with empty text, is enough for an update to go ahead.
    QTest::newRow("update with a blank flag only")
        << input("1", "2", "", false, "", true) << 1 << 2 << 500;
    // The same input that the refused rows reject with -3 in force is accepted here, because the
    // size of 500 in force gives the update a column to write.
    QTest::newRow("update with a sticky size only") << input("3", "4", "", false) << 3 << 4 << 500;
    // Leading zeros are read as decimal: 010 gives 10, not 8.
    QTest::newRow("leading zeros") << input("007", "010", "0650", true) << 7 << 10 << 650;
}

void TestStartCheck::accepted() {
    QFETCH(StartCheck::StartInput, in);
    QFETCH(qint32, startID);
    QFETCH(qint32, stopID);
    QFETCH(qint32, size);
    RunParameters params;
    params.ArchiveSize = 500;
    params.AbortRequested = true;
    // An empty optional means Apply accepted the input and wrote the record.
    QVERIFY(!StartCheck::Apply(in, params));
    QCOMPARE(params.StartID, startID);
    QCOMPARE(params.StopID, stopID);
    QCOMPARE(params.ArchiveSize, size);
    QCOMPARE(params.InsertMode, in.insert);
    QCOMPARE(params.Paths, in.paths);
    QCOMPARE(params.Blank, in.blank);
    // An Abort stops only the run it was clicked in.
    QVERIFY(!params.AbortRequested);
}

// What a Start would do is worked out without touching the parameters in force.
void TestStartCheck::checkChangesNothing() {
    RunParameters params;
    params.ArchiveSize = 500;
    params.AbortRequested = true;
    // outcome.run carries StopID 9 from the input and keeps the size of 500 in force, while params
    // itself still has StopID 0 and the abort flag set.
    const StartCheck::Outcome outcome = StartCheck::Check(input("1", "9", "", true, "p"), params);
    QVERIFY(outcome.run);
    QCOMPARE(outcome.run->ArchiveSize, 500);
    QCOMPARE(outcome.run->StopID, 9);
    QCOMPARE(params.StopID, 0);
    QVERIFY(params.AbortRequested);
}

VELMOOR_GUILESS_TEST_MAIN(TestStartCheck)
#include "test_startcheck.moc"
