// Velmoor's windows under a real window manager (openbox on a private Xvfb),
// driven through the X server as an operator would: frames and title bars,
// activation and focus after modal windows, and the program as a process
// ending on Exit and on the close box, idle and in the middle of a lookup.
#include "db/ServerSetting.h"
#include "forms/TwipsLayout.h"
#include "forms/main/MainForm.h"
#include "forms/progress/ProgressForm.h"
#include "rig/ProgramProcess.h"
#include "rig/SilentServer.h"
#include "rig/TestRig.h"
#include "rig/XSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Generous for a loaded 2-core machine; every wait ends as soon as it can.
constexpr int kWaitMs = 30000;
constexpr int kRuns = 10;
// Far below the login timeout, which is what a lookup that ran on would take.
constexpr int kExitMs = 5000;

XSession *session = nullptr;

QString number(int value) {
    return QString::number(value);
}

// A real click through the X server on the middle of a widget of this process.
bool click(const QWidget *widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return Xdo({"mousemove", number(at.x()), number(at.y()), "click", "1"});
}

// Whether the X server's keyboard focus and the window manager's active
// window are both WINDOW: where typed keys go, whatever Qt believes.
bool xFocusOn(const QWidget *window) {
    for (const char *question : {"getwindowfocus", "getactivewindow"}) {
        QProcess xdo;
        xdo.start(QStringLiteral("xdotool"), {QLatin1String(question)});
        if (!xdo.waitForFinished(kWaitMs) ||
            xdo.readAllStandardOutput().trimmed().toULongLong() != window->winId())
            return false;
    }
    return true;
}

bool pressKey(const QString &key) {
    return Xdo({"key", key});
}

QPointF centre(const QRect &rect) {
    return QRectF(rect).center();
}

// Answers every message box with the Return key once the window manager has
// made it the active window, as an operator would, and notes the progress
// window's placement at that moment.
class KeyAnswerer : public QObject {
public:
    struct Seen {
        QString text;
        QRect progressFrame, progressClient;
    };

    KeyAnswerer() {
        connect(&timer_, &QTimer::timeout, this, &KeyAnswerer::poll);
        timer_.start(20);
    }
    QList<Seen> seen;

private:
    void poll() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == answered_ || !box->isActiveWindow())
            return;
        answered_ = box;
        Seen s{box->text(), {}, {}};
        if (auto *progress = qobject_cast<QWidget *>(box->parentWidget());
            progress && progress->objectName() == QLatin1String("ProgressForm")) {
            s.progressFrame = progress->frameGeometry();
            s.progressClient = progress->geometry();
        }
        seen << s;
        pressKey(QStringLiteral("Return"));
    }

    QTimer timer_;
    QPointer<QMessageBox> answered_;
};

} // namespace

class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressFrameCentredAndAlike();
    void focusReturnsAfterRuns();
    void focusReturnsAfterMessage_data();
    void focusReturnsAfterMessage();
    void previewFrameCentred();
    void exitEndsProgram_data();
    void exitEndsProgram();

private:
    template <typename T = QWidget> T *child(const char *name) const {
        T *widget = form->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("MainForm has no %s", name);
        return widget;
    }
    // Fills a range of three numbers and presses Start with a real click.
    bool startRun();

    std::unique_ptr<MainForm> form;
    std::unique_ptr<KeyAnswerer> answerer;
};

void TestWindows::initTestCase() {
    if (!session->Running()) {
        if (session->Missing())
            QSKIP(qPrintable(session->Why()));
        QFAIL(qPrintable(session->Why()));
    }
    TestRig::SetUp();
}

void TestWindows::init() {
    TestRig::ForgetSettings();
    TestRig::ResetTable();
    answerer = std::make_unique<KeyAnswerer>();
    form = std::make_unique<MainForm>();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get(), kWaitMs));
}

void TestWindows::cleanup() {
    form.reset();
    answerer.reset();
}

bool TestWindows::startRun() {
    TestRig::ResetTable();
    child<QLineEdit>("txtIDStart")->setText(QStringLiteral("1"));
    child<QLineEdit>("txtIDStop")->setText(QStringLiteral("3"));
    child<QLineEdit>("txtArchivePath")->setText(QStringLiteral("p"));
    return click(child("cmdProcess"));
}

// Frames over frames, title bars included; and both windows at one scale.
void TestWindows::progressFrameCentredAndAlike() {
    QVERIFY(startRun());
    QTRY_COMPARE_WITH_TIMEOUT(answerer->seen.size(), 1, kWaitMs);
    const KeyAnswerer::Seen &seen = answerer->seen[0];
    QVERIFY2(seen.progressFrame.height() > seen.progressClient.height(),
             "the window manager drew no title bar");
    const QPointF offset = centre(seen.progressFrame) - centre(form->frameGeometry());
    QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
             qPrintable(QStringLiteral("progress frame off centre by %1, %2 px")
                            .arg(offset.x())
                            .arg(offset.y())));
    QCOMPARE(seen.progressClient.size(), ToPixels(4845, 1350, form->LayoutScale()));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWaitMs);
}

// Each run ends with its message; once it is answered and the progress
// window has gone, the main window is active with the focus on Start, and
// the next key goes to it.
void TestWindows::focusReturnsAfterRuns() {
    for (int run = 1; run <= kRuns; ++run) {
        const QByteArray which = "run " + QByteArray::number(run);
        QVERIFY2(startRun(), which);
        QTRY_VERIFY2_WITH_TIMEOUT(
            answerer->seen.size() == run && !QApplication::activeModalWidget(), which, kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(xFocusOn(form.get()), which + ": main window inactive", kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(form->isActiveWindow(), kWaitMs);
        QCOMPARE(QApplication::focusWidget(), child("cmdProcess"));
        QVERIFY(pressKey(QStringLiteral("Tab")));
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == child("cmdExit"),
                                  which + ": a key went nowhere", kWaitMs);
    }
}

void TestWindows::focusReturnsAfterMessage_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Start refuses the range") << "(local)"
                                             << "cmdProcess"
                                             << "No valid Start ID."
                                             << "cmdProcess";
    // The lookup puts the focus on the server box after its warning.
    QTest::newRow("lookup warns of no server") << ""
                                               << "cmdGetFreeID"
                                               << "No Database Server specified!"
                                               << "txtServer";
}

void TestWindows::focusReturnsAfterMessage() {
    QFETCH(QString, server);
    QFETCH(QString, button);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    child<QLineEdit>("txtServer")->setText(server);
    child<QLineEdit>("txtIDStart")->setText(QStringLiteral("5"));
    child<QLineEdit>("txtIDStop")->setText(QStringLiteral("4"));
    QVERIFY(click(child(qPrintable(button))));
    QTRY_VERIFY_WITH_TIMEOUT(answerer->seen.size() == 1 && !QApplication::activeModalWidget() &&
                                 child(qPrintable(button))->isEnabled(),
                             kWaitMs);
    QCOMPARE(answerer->seen[0].text, message);
    QTRY_VERIFY2_WITH_TIMEOUT(xFocusOn(form.get()), "main window inactive", kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(form->isActiveWindow(), kWaitMs);
    QCOMPARE(QApplication::focusWidget(), child(qPrintable(focus)));
}

// Preview's window too: framed, centred over the main window's frame, and
// the active window that takes the keys.
void TestWindows::previewFrameCentred() {
    TestRig::ResetTable();
    child<QLineEdit>("txtIDStart")->setText(QStringLiteral("1"));
    child<QLineEdit>("txtIDStop")->setText(QStringLiteral("3"));
    child<QLineEdit>("txtArchivePath")->setText(QStringLiteral("p"));
    // The preview runs modally: it is looked at, and closed, from a timer.
    QRect frame, client;
    bool closed = false;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        QWidget *preview = QApplication::activeModalWidget();
        if (frame.isValid() || !preview || preview->objectName() != QLatin1String("PreviewForm") ||
            !preview->isActiveWindow() || !xFocusOn(preview))
            return;
        // The frame's extents reach Qt a little after the activation: only
        // then are the frame and its place final.
        if (preview->frameGeometry().height() <= preview->geometry().height())
            return;
        frame = preview->frameGeometry();
        client = preview->geometry();
        closed = pressKey(QStringLiteral("Escape"));
    });
    look.start(50);
    QVERIFY(click(child("cmdPreview")));
    QTRY_VERIFY2_WITH_TIMEOUT(closed, "no active, focused preview with a title bar", kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWaitMs);
    const QPointF offset = centre(frame) - centre(form->frameGeometry());
    QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
             qPrintable(QStringLiteral("preview frame off centre by %1, %2 px")
                            .arg(offset.x())
                            .arg(offset.y())));
    QTRY_VERIFY_WITH_TIMEOUT(xFocusOn(form.get()), kWaitMs);
}

void TestWindows::exitEndsProgram_data() {
    QTest::addColumn<bool>("closeBox");
    // The button whose login is under way, if any.
    QTest::addColumn<QString>("during");
    // Exit only once the login was given up on (its driver call still stuck).
    QTest::addColumn<bool>("afterGivingUp");
    QTest::newRow("Exit") << false << "" << false;
    QTest::newRow("close box") << true << "" << false;
    QTest::newRow("Exit during a lookup") << false << "cmdGetFreeID" << false;
    QTest::newRow("close box during a lookup") << true << "cmdGetFreeID" << false;
    QTest::newRow("Exit during a preview's count") << false << "cmdPreview" << false;
    QTest::newRow("Exit after a lookup gave up") << false << "cmdGetFreeID" << true;
}

// The program as a process: it ends with 0, and promptly. During a lookup
// against a server that never answers, nothing of the lookup runs on, and
// the server typed for it is already remembered on disk.
void TestWindows::exitEndsProgram() {
    QFETCH(bool, closeBox);
    QFETCH(QString, during);
    QFETCH(bool, afterGivingUp);
    const QString log =
        QFileInfo(QStringLiteral(VELMOOR_PROGRAM)).path() + QStringLiteral("/Logs/Error.log");
    QFile::remove(log);
    form->hide(); // the program's window must be the active one
    const SilentServer silent;
    const QString server = QStringLiteral("127.0.0.1,%1").arg(silent.Port());
    ProgramProcess program(QStringLiteral(VELMOOR_PROGRAM));
    const QString window = program.Window();
    QVERIFY2(!window.isEmpty(),
             qPrintable("the program showed no main window; it is " + program.State()));
    const auto clickOn = [&window, this](const char *name) {
        const QPoint at = child(name)->geometry().center();
        return Xdo({"mousemove", "--window", window, number(at.x()), number(at.y()), "click", "1"});
    };

    if (!during.isEmpty()) {
        QVERIFY(clickOn("txtServer"));
        QVERIFY(Xdo({"key", "ctrl+a", "type", server}));
        // A range a Start would accept, so that a preview goes on to its count.
        for (const char *box : {"txtIDStart", "txtIDStop", "txtArchivePath"}) {
            QVERIFY(clickOn(box));
            QVERIFY(Xdo({"type", "1"}));
        }
        QVERIFY(clickOn(qPrintable(during)));
        // Remembered when the lookup configures its connection, just before
        // the login that the silent server keeps waiting.
        QTRY_COMPARE_WITH_TIMEOUT(ServerSetting::Read(), server, kWaitMs);
    }
    // The program reports the login timeout; FreeTDS, without a fixed protocol
    // version, goes on waiting on its thread for ever.
    if (afterGivingUp)
        QTRY_VERIFY_WITH_TIMEOUT(QFile(log).size() > 0, kWaitMs);
    QElapsedTimer clock;
    clock.start();
    if (closeBox)
        QVERIFY(Xdo({"windowactivate", "--sync", window, "key", "alt+F4"}));
    else
        QVERIFY(clickOn("cmdExit"));
    QVERIFY2(program.Process().waitForFinished(kWaitMs), "the program is still running");
    QVERIFY2(clock.elapsed() < kExitMs, qPrintable(number(int(clock.elapsed())) + " ms"));
    QCOMPARE(program.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.Process().exitCode(), 0);
}

VELMOOR_XSESSION_TEST_MAIN(TestWindows, session)

#include "test_windows.moc"
