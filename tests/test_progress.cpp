// The progress window as the run drives it through RunView: the bar's bounds
// and values (order, single precision, drawing), and how often the run lets
// events through: once a frame, so that Abort, Escape and the close box stop
// the run within a frame and a statement while the bar keeps being drawn.
#include "forms/progress/ArchiveProgressBar.h"
#include "forms/progress/ProgressForm.h"
#include "run/RunParams.h"
#include "run/RunView.h"
#include "sql/NumberText.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <cmath>
#include <memory>

namespace {

// The bar's state after one of its setters, in the order the setters ran.
struct Step {
    QString name;
    float min, max, value;
    bool operator==(const Step &) const = default;
};

// Counts paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;
    QList<qint64> paintedAt; // loop iteration of each paint
    qint64 iteration = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            paintedAt << iteration;
        }
        return false;
    }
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
    void yieldsOncePerFrame();
    void stopWithinAFrameAndAStatement_data();
    void stopWithinAFrameAndAStatement();
    void barDrawnEveryFrame();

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

// The first yield of a run lets events through; the next ones only once a
// frame has passed since.
void TestProgress::yieldsOncePerFrame() {
    form->show();
    RunView &view = *form;
    int handled = 0;
    const auto post = [&] {
        QMetaObject::invokeMethod(
            this, [&] { ++handled; }, Qt::QueuedConnection);
    };
    post();
    QElapsedTimer clock;
    clock.start();
    view.Yield();
    QCOMPARE(handled, 1);
    post();
    view.Yield();
    if (clock.elapsed() < ArchiveProgressBar::kFrameMs)
        QCOMPARE(handled, 1);
    QThread::msleep(ArchiveProgressBar::kFrameMs);
    view.Yield();
    QCOMPARE(handled, 2);
}

void TestProgress::stopWithinAFrameAndAStatement_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Abort") << "Abort";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("close box") << "close box";
}

// A loop as the run's: the flag before each number, a yield, a statement of at
// least 1 ms. A stop request is seen after at most a frame's worth of
// statements and the one under way, and the window stays open.
void TestProgress::stopWithinAFrameAndAStatement() {
    QFETCH(QString, how);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    RunView &view = *form;
    constexpr int kStatementUs = 1000;
    constexpr int kRequestAt = 50;
    const RunParameters &params = Global::RunParams();
    int number = 0;
    for (; number < 10000 && !params.AbortRequested; ++number) {
        if (number == kRequestAt) {
            QMetaObject::invokeMethod(
                form.get(),
                [&] {
                    if (how == QLatin1String("Abort"))
                        QTest::mouseClick(form->findChild<QPushButton *>("cmdAbort"),
                                          Qt::LeftButton);
                    else if (how == QLatin1String("Escape"))
                        QTest::keyClick(form.get(), Qt::Key_Escape);
                    else
                        form->close();
                },
                Qt::QueuedConnection);
        }
        view.Yield();
        statement(kStatementUs);
    }
    QVERIFY2(params.AbortRequested, "the request was never seen");
    QVERIFY(form->isVisible());
    // Statements after the request: those of one frame, and the one under way.
    const int after = number - kRequestAt;
    QVERIFY2(after <= ArchiveProgressBar::kFrameMs * 1000 / kStatementUs + 1,
             qPrintable(QString::number(after)));
}

// Set for every number, drawn once a frame: never two drawings within a frame,
// and never more than a frame's worth of numbers without one.
void TestProgress::barDrawnEveryFrame() {
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    RunView &view = *form;
    PaintCounter counter(bar());
    constexpr int kStatementUs = 200;
    constexpr qint32 kLast = 1500;
    view.SetBarBounds(1, kLast);
    QElapsedTimer clock;
    clock.start();
    for (qint32 id = 1; id <= kLast; ++id) {
        counter.iteration = id;
        view.Yield();
        statement(kStatementUs);
        view.SetBarValue(id);
    }
    const qint64 elapsedMs = clock.elapsed();
    QVERIFY2(counter.paints <= elapsedMs / ArchiveProgressBar::kFrameMs + 2,
             qPrintable(QStringLiteral("%1 paints in %2 ms").arg(counter.paints).arg(elapsedMs)));
    // A frame holds at most this many statements; the next yield draws.
    const qint64 perFrame = ArchiveProgressBar::kFrameMs * 1000 / kStatementUs + 2;
    qint64 previous = 0;
    for (const qint64 at : std::as_const(counter.paintedAt)) {
        QVERIFY2(at - previous <= perFrame,
                 qPrintable(QStringLiteral("no drawing from %1 to %2").arg(previous).arg(at)));
        previous = at;
    }
    QVERIFY(kLast - previous <= perFrame);
    // And it ends on the last number.
    QTRY_COMPARE(bar()->text(), NumberText(kLast));
    QCOMPARE(bar()->value(), ArchiveProgressBar::kSteps);
}

QTEST_MAIN(TestProgress)
#include "test_progress.moc"
