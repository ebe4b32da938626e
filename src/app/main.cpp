#include "app/CommandLine.h"
#include "db/DbThread.h"
#include "db/DriverLocale.h"
#include "forms/main/MainForm.h"

int main(int argc, char *argv[]) {
    const CommandLine::Outcome outcome = CommandLine::Handle(argc, argv);
    if (!outcome.openWindow)
        return outcome.exitCode;
    // The per-user log fallback and the launcher entry go by these names.
    QCoreApplication::setApplicationName(QStringLiteral("Velmoor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmoor.Velmoor"));
    const auto app = CommandLine::OpenApplication(argc, argv);
    // Qt has applied the session's locale; the drivers need UTF-8 under any.
    DriverLocale::UseUtf8();
    int exitCode = 0;
    {
        MainForm form;
        form.show();
        exitCode = app->exec();
    }
    return DbThread::Finish(exitCode);
}
