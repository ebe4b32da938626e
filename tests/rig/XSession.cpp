/*
 * Runs a private Xvfb X server for tests and, when asked, the openbox window manager on it. The
 * constructor first checks that every program it needs can be found, then starts Xvfb; openbox
 * starts only once Xvfb has reported its display. Any step that fails leaves its reason in why_,
 * and Running() is true only while why_ is empty. UseForThisProcess points this process's Qt at
 * the display and sets DISPLAY, which the xdotool processes that Xdo starts then inherit. The
 * destructor stops openbox first and then Xvfb.
 */
#include "rig/XSession.h"
#include "rig/TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {
// Generous: a loaded machine may take seconds to start either program.
constexpr int kStartMs = 30000;
// Bounds each xdotool call; when it runs out, Xdo returns false.
constexpr int kXdoMs = 30000;

// A process that was never started, or has already ended, is left alone. Otherwise it gets
// SIGTERM, and only if it is still running after 5 seconds is it killed, with up to 5 more seconds
// to wait.
void stop(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
} // namespace

XSession::XSession(bool windowManager) {
    // All the programs are checked before any of them starts, so a missing one leaves nothing
    // running and sets missing_ as well as why_.
    const QList<const char *> programs = windowManager
                                             ? QList<const char *>{"Xvfb", "openbox", "xdotool"}
                                             : QList<const char *>{"Xvfb"};
    for (const char *program : programs) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
            missing_ = true;
            why_ = QStringLiteral("%1 is not installed (scripts/install-deps.sh test installs it)")
                       .arg(QLatin1String(program));
            return;
        }
    }
    // startWindowManager's result is not needed here: a failure is already recorded in why_, which
    // makes Running() false.
    if (startServer() && windowManager)
        startWindowManager();
}

XSession::~XSession() {
    // openbox is a client of the server, so it goes first.
    stop(windowManager_);
    stop(server_);
}

// Xvfb picks a free display itself and writes its number to -displayfd once
// it accepts connections.
bool XSession::startServer() {
    server_.setProgram(QStringLiteral("Xvfb"));
    // -noreset: the server stays as it is when its last client goes.
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // Goes with this process, even when a failed step aborts it.
    server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // stdout carries only the display number; stderr is kept apart so a failed start can report
    // it.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    QDeadlineTimer deadline(kStartMs);
    // Waits in 100 ms slices until a whole line is ready, Xvfb exits, or 30 seconds pass.
    while (!server_.canReadLine() && server_.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        server_.waitForReadyRead(100);
    // After an exit or a timeout there is no line, so number is empty. A line "99\n" gives ":99".
    const QByteArray number = server_.readLine().trimmed();
    if (number.isEmpty()) {
        why_ = QStringLiteral("Xvfb did not start: ") +
               QString::fromLocal8Bit(server_.readAllStandardError());
        return false;
    }
    display_ = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

// openbox runs its startup command once it manages the screen.
bool XSession::startWindowManager() {
    // Static: one folder serves every session in the process and lasts until the process ends.
    static TestMain::TempFolder dir;
    const QString ready = dir.path() + QStringLiteral("/openbox-ready");
    // DISPLAY is set only in openbox's environment; this process's own DISPLAY is left unchanged.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    windowManager_.setProcessEnvironment(environment);
    windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_.start(QStringLiteral("openbox"),
                         {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    QDeadlineTimer deadline(kStartMs);
    // Polls every 20 ms for the marker file, and stops early if openbox exits.
    while (!QFile::exists(ready) && windowManager_.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        QThread::msleep(20);
    if (!QFile::exists(ready)) {
        why_ = QStringLiteral("openbox did not start on ") + display_;
        return false;
    }
    return true;
}

bool Xdo(const QStringList &arguments) {
    QProcess xdo;
    // xdotool's output and errors go straight to the test's own output.
    xdo.setProcessChannelMode(QProcess::ForwardedChannels);
    xdo.start(QStringLiteral("xdotool"), arguments);
    // True only if xdotool finished within kXdoMs, did not crash, and exited with code 0.
    return xdo.waitForFinished(kXdoMs) && xdo.exitStatus() == QProcess::NormalExit &&
           xdo.exitCode() == 0;
}

void XSession::UseForThisProcess() const {
    if (!Running())
        return;
    qputenv("DISPLAY", display_.toLatin1());
    // Forces the X platform plugin, even if the environment named another one.
    qputenv("QT_QPA_PLATFORM", "xcb");
}
