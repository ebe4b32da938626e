/*
 * Helpers for tests that drive a real MainForm. The driver shows the form and waits until it is
 * exposed, and its clicks wait for server work to end. FreshForm resets the table, the remembered
 * settings, the log and the global run parameters before building a form pointed at the rig's
 * server. The remaining functions close windows left shown and read or delete the program's
 * Error.log.
 */
#include "rig/FormDriver.h"

#include "rig/TestRig.h"
#include "run/RunParams.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

FormDriver::FormDriver() : form_(std::make_unique<MainForm>()) {
    form_->show();
    form_->activateWindow();
    // Not being exposed only warns, so the test goes on and fails at its own checks.
    if (!QTest::qWaitForWindowExposed(form_.get()))
        qWarning("MainForm was not exposed");
}

FormDriver::~FormDriver() = default;

void FormDriver::WaitForServerWork() {
    // Every wait on a server is bounded: a minute is far past any of them.
    QElapsedTimer clock;
    clock.start();
    while (form_->ServerWorkUnderWay()) {
        if (clock.elapsed() > 120000)
            qFatal("work on the server did not end");
        // Waits up to 20 ms for events instead of spinning; after 120 s the whole test process is
        // ended.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

void FormDriver::Start(const QString &from, const QString &to, bool insert) {
    SetText("txtIDStart", from);
    SetText("txtIDStop", to);
    auto *chkInsert = Child<QCheckBox>("chkInsert");
    // A click toggles the box, so it is clicked only when its state differs from INSERT.
    if (chkInsert->isChecked() != insert)
        Click("chkInsert");
    Click("cmdProcess");
}

std::unique_ptr<FormDriver> FreshForm() {
    TestRig::ResetTable();
    TestRig::ForgetSettings();
    ClearExecutableLog();
    Global::RunParams() = RunParameters{};
    auto driver = std::make_unique<FormDriver>();
    driver->SetText("txtServer", TestRig::ServerName());
    return driver;
}

QStringList CloseWindowsLeftOpen() {
    QApplication::processEvents();
    QStringList left;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            left << widget->objectName();
            widget->close();
        }
    }
    return left;
}

QString ExecutableLogPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Logs/Error.log");
}

QStringList ExecutableLogLines() {
    QFile file(ExecutableLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Lines end in CRLF. A missing file gives an empty list, and the empty piece after the final
    // CRLF is dropped: "a\r\nb\r\n" gives a and b.
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void ClearExecutableLog() {
    QFile::remove(ExecutableLogPath());
}
