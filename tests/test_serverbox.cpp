// The program as a process between two TDS test servers, driven through the
// X server: a lookup whose login server A answers slowly, and meanwhile the
// server box turned to B and Start pressed. What the run writes must go to
// the server in the box, never to A behind the operator's back.
#include "db/ServerSetting.h"
#include "forms/main/MainForm.h"
#include "rig/ProgramProcess.h"
#include "rig/TestRig.h"
#include "rig/XSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

namespace {
// Generous for a loaded 2-core machine; every wait ends as soon as it can.
constexpr int kWaitMs = 30000;
// A's login answers this late: well inside the program's login timeout, and
// long after the operator has turned the box to B.
constexpr int kSlowLoginMs = 6000;
// When the operator starts to turn the box to B, after clicking the lookup.
constexpr int kTurnAtMs = 600;

XSession *session = nullptr;

// What xdotool answers to one question, trimmed.
QString xdoAnswer(const QStringList &arguments) {
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), arguments);
    if (!xdo.waitForFinished(kWaitMs))
        xdo.kill();
    return QString::fromLatin1(xdo.readAllStandardOutput()).trimmed();
}

QString activeWindow() {
    return xdoAnswer({"getactivewindow"});
}

// A message box of the program's is active: titled "Velmoor", not the main window.
bool messageActive(const QString &mainWindow) {
    const QString active = activeWindow();
    return active != mainWindow && xdoAnswer({"getwindowname", active}) == "Velmoor";
}

bool lookupQueryOnA(qsizetype mark) {
    for (const QString &batch : TestRig::ServerBatchesSince(mark))
        if (batch.contains(QLatin1String("MAX(")))
            return true;
    return false;
}
} // namespace

class TestServerBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void runGoesToTheServerInTheBox();
};

void TestServerBox::initTestCase() {
    if (!session->Running()) {
        if (session->Missing())
            QSKIP(qPrintable(session->Why()));
        QFAIL(qPrintable(session->Why()));
    }
    TestRig::SetUp();
    TestRig::ForgetSettings();
    TestRig::ResetTable();
}

void TestServerBox::runGoesToTheServerInTheBox() {
    TestRig::SecondTdsServer b;
    TestRig::SeedRows(1, 4);
    const QString a = TestRig::ServerName();
    QVERIFY(ServerSetting::Store(a));
    // The same form in this process tells where each box of the program's lies.
    const MainForm layout;
    ProgramProcess program(QStringLiteral(VELMOOR_PROGRAM));
    const QString window = program.Window();
    QVERIFY2(!window.isEmpty(),
             qPrintable("the program showed no main window; it is " + program.State()));
    const auto clickOn = [&](const char *name) {
        auto *widget = layout.findChild<QWidget *>(QLatin1String(name));
        if (!widget)
            qFatal("MainForm has no %s", name);
        const QPoint at = widget->geometry().center();
        return Xdo({"mousemove", "--window", window, QString::number(at.x()),
                    QString::number(at.y()), "click", "1"});
    };
    const auto typeInto = [&](const char *box, const QString &text) {
        // Selected with keys that type nothing: the number boxes drop Ctrl+A.
        return clickOn(box) && Xdo({"key", "End", "shift+Home", "type", text});
    };
    const auto turnToB = [&] {
        return typeInto("txtServer", b.ServerName()) && typeInto("txtArchivePath", "new") &&
               typeInto("txtIDStart", "1") && typeInto("txtIDStop", "3") && clickOn("cmdProcess");
    };

    TestRig::SetServerFaults({QStringLiteral("slow_login_ms=%1").arg(kSlowLoginMs)});
    const qsizetype mark = TestRig::ServerLogMark();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(clickOn("cmdGetFreeID"));
    QTest::qWait(kTurnAtMs);
    QVERIFY(turnToB());
    QVERIFY2(clock.elapsed() < kSlowLoginMs,
             "the box was turned only after A had answered the login; the case did not arise");
    // A answers the lookup; a Start let through meanwhile would run right after.
    QTRY_VERIFY_WITH_TIMEOUT(lookupQueryOnA(mark), kWaitMs);
    QTest::qWait(2000);
    QCOMPARE(activeWindow(), window);
    QCOMPARE(TestRig::Rows().size(), 4);
    QCOMPARE(b.RowCount(), 0);
    QCOMPARE(ServerSetting::Read(), a);

    // With the lookup over, the same steps run on B.
    TestRig::SetServerFaults({});
    QVERIFY(turnToB());
    QTRY_COMPARE_WITH_TIMEOUT(b.RowCount(), 3, kWaitMs);
    // The message on the run's end, answered as an operator would.
    QTRY_VERIFY_WITH_TIMEOUT(messageActive(window), kWaitMs);
    QVERIFY(Xdo({"key", "Return"}));
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), window, kWaitMs);
    QCOMPARE(TestRig::Rows().size(), 4);
    QCOMPARE(ServerSetting::Read(), b.ServerName());
    QVERIFY(clickOn("cmdExit"));
    QVERIFY(program.Process().waitForFinished(kWaitMs));
    QCOMPARE(program.Process().exitCode(), 0);
}

VELMOOR_XSESSION_TEST_MAIN(TestServerBox, session)

#include "test_serverbox.moc"
