#pragma once

#include "rig/TestMain.h"

#include <QProcess>
#include <QString>

// A private X server (Xvfb, on a display it picks itself), by default with
// the openbox window manager on it, for tests that must see what a window
// manager does (frames, title bars, activation) and for measurements made on
// a real display. Both end with the object, and with the process.
class XSession {
public:
    explicit XSession(bool windowManager = true);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Whether the server and the window manager are up.
    bool Running() const { return why_.isEmpty(); }
    // Why not, when they are not.
    QString Why() const { return why_; }
    // Whether that is because the programs are not installed.
    bool Missing() const { return missing_; }
    // ":N".
    QString Display() const { return display_; }
    // Points this process's Qt at the session, when it is up; before the
    // application is made, which connects to the display it is given.
    void UseForThisProcess() const;

private:
    bool startServer();
    bool startWindowManager();

    QProcess server_;
    QProcess windowManager_;
    QString display_;
    QString why_;
    bool missing_ = false;
};

// Runs xdotool on the session's display and waits for it; true on success.
bool Xdo(const QStringList &arguments);

// A QtTest main whose application runs on its own X session; SESSION is the
// test's XSession pointer, set for the test's whole run.
#define VELMOOR_XSESSION_TEST_MAIN(TestClass, session)                                             \
    int main(int argc, char *argv[]) {                                                             \
        XSession x;                                                                                \
        session = &x;                                                                              \
        x.UseForThisProcess();                                                                     \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return TestMain::Finish(QTest::qExec(&test, argc, argv));                                  \
    }
