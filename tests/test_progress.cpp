// The progress window as the run drives it through RunView: the bar's bounds
// and values (order, single precision, drawing), and Abort, Escape and the
// close box stopping a run on the database thread after its statement under way.
#include "db/DbThread.h"
#include "forms/progress/ArchiveProgressBar.h"
#include "forms/progress/ProgressForm.h"
#include "rig/TestMain.h"
#include "run/RunParams.h"
#include "run/RunView.h"
#include "sql/NumberText.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cmath>
#include <memory>

namespace {

// The bar's state after one of its setters, in the order the setters ran.
struct Step {
    QString name;
    float min, max, value;
    bool operator==(const Step &) const = default;
};

// Stands in for one statement: at least this long, never shorter.
void statement(qint64 microseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < microseconds * 1000) {
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void boundsInOrderAndSinglePrecision_data();
    void boundsInOrderAndSinglePrecision();
    void drawnValue_data();
    void drawnValue();
    void stopAfterTheStatementUnderWay_data();
    void stopAfterTheStatementUnderWay();

private:
    ArchiveProgressBar *bar() const { return form->findChild<ArchiveProgressBar *>("pb1"); }
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<ProgressForm> form;
};

void TestProgress::init() {
    Global::RunParams() = RunParameters{};
    owner = std::make_unique<QWidget>();
    owner->resize(400, 300);
    owner->show();
    form = std::make_unique<ProgressForm>(owner.get());
    // The tests play the run's part: no real run may start on the timer.
    form->DisableTimer();
    QVERIFY(bar());
}

void TestProgress::cleanup() {
    form.reset();
    owner.reset();
    Global::RunParams() = RunParameters{};
}

void TestProgress::boundsInOrderAndSinglePrecision_data() {
    QTest::addColumn<qint32>("start");
    QTest::addColumn<qint32>("stop");
    QTest::addColumn<QList<Step>>("steps");
    // From the fresh bar, 0 to 100 at 0. Min set first would pass Max here.
    QTest::newRow("range above the fresh one")
        << 500 << 1000
        << QList<Step>{{"Max", 0, 1000, 0}, {"Value", 0, 1000, 500}, {"Min", 500, 1000, 500}};
    // Value set last would stand below Min for a moment.
    QTest::newRow("range below zero")
        << -50 << -10
        << QList<Step>{{"Max", 0, -10, 0}, {"Value", 0, -10, -50}, {"Min", -50, -10, -50}};
    // 16777217 and 16777221 have no float: they become 16777216 and 16777220.
    QTest::newRow("beyond 2^24") << 16777217 << 16777221
                                 << QList<Step>{{"Max", 0, 16777220.f, 0},
                                                {"Value", 0, 16777220.f, 16777216.f},
                                                {"Min", 16777216.f, 16777220.f, 16777216.f}};
    QTest::newRow("whole 32-bit range")
        << qint32(-2147483647 - 1) << 2147483647
        << QList<Step>{{"Max", 0, 2147483648.f, 0},
                       {"Value", 0, 2147483648.f, -2147483648.f},
                       {"Min", -2147483648.f, 2147483648.f, -2147483648.f}};
}

// Max, then Value, then Min, each in single precision.
void TestProgress::boundsInOrderAndSinglePrecision() {
    QFETCH(qint32, start);
    QFETCH(qint32, stop);
    QFETCH(QList<Step>, steps);
    ArchiveProgressBar *pb1 = bar();
    QList<Step> seen;
    const auto note = [&](const char *name) {
        return [&, name] { seen.append({name, pb1->Min(), pb1->Max(), pb1->Value()}); };
    };
    connect(pb1, &ArchiveProgressBar::MaxChanged, this, note("Max"));
    connect(pb1, &ArchiveProgressBar::ValueChanged, this, note("Value"));
    connect(pb1, &ArchiveProgressBar::MinChanged, this, note("Min"));
    RunView &view = *form;
    view.SetBarBounds(start, stop);
    QCOMPARE(seen, steps);
}

void TestProgress::drawnValue_data() {
    QTest::addColumn<qint32>("start");
    QTest::addColumn<qint32>("stop");
    QTest::addColumn<qint32>("value");
    QTest::addColumn<int>("steps");
    const int full = ArchiveProgressBar::kSteps;
    QTest::newRow("start of range") << 10 << 20 << 10 << 0;
    QTest::newRow("middle") << 10 << 20 << 15 << full / 2;
    QTest::newRow("end") << 10 << 20 << 20 << full;
    QTest::newRow("range of one number is full") << 7 << 7 << 7 << full;
    QTest::newRow("negative range")
        << qint32(-2147483647 - 1) << -2147482624 << -2147483136 << full / 2;
    // Exactly halfway, but in single precision 16777219 rounds up to the end.
    QTest::newRow("beyond 2^24, drawn as a float") << 16777217 << 16777221 << 16777219 << full;
}

// The bar shows the value in single precision and the exact number as text.
void TestProgress::drawnValue() {
    QFETCH(qint32, start);
    QFETCH(qint32, stop);
    QFETCH(qint32, value);
    QFETCH(int, steps);
    RunView &view = *form;
    view.SetBarBounds(start, stop);
    view.SetBarValue(value);
    QCOMPARE(bar()->Value(), float(value));
    // Drawn within a frame, even with no further yield.
    QTRY_COMPARE(bar()->text(), NumberText(value));
    QCOMPARE(bar()->value(), steps);
}

void TestProgress::stopAfterTheStatementUnderWay_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Abort") << "Abort";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("close box") << "close box";
}

// A loop as the run's, on the database thread: the flag before each number,
// a statement of 1 ms. The window handles the request at once, the loop sees
// it before its next number, and the window stays open meanwhile.
void TestProgress::stopAfterTheStatementUnderWay() {
    QFETCH(QString, how);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    std::atomic<int> done{0};
    bool finished = false;
    DbThread::Post(form.get(), [&](const DbThread::Reply &reply) {
        const RunParameters &params = Global::RunParams();
        for (int number = 0; number < 100000 && !params.AbortRequested; ++number) {
            statement(1000);
            done.store(number + 1);
        }
        reply([&finished] { finished = true; });
    });
    QTRY_VERIFY(done.load() >= 20);
    if (how == QLatin1String("Abort"))
        QTest::mouseClick(form->findChild<QPushButton *>("cmdAbort"), Qt::LeftButton);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(form.get(), Qt::Key_Escape);
    else
        form->close();
    const int atRequest = done.load();
    QVERIFY(Global::RunParams().AbortRequested);
    QVERIFY(form->isVisible());
    QTRY_VERIFY(finished);
    // Only the statement under way when the request came.
    QVERIFY2(done.load() - atRequest <= 1,
             qPrintable(QStringLiteral("%1 after the request").arg(done.load() - atRequest)));
}

VELMOOR_TEST_MAIN(TestProgress)
#include "test_progress.moc"
