#include "app/CommandLine.h"
#include "db/SharedConnection.h"
#include "forms/main/MainForm.h"

#include <cstdlib>

int main(int argc, char *argv[]) {
    const CommandLine::Outcome outcome = CommandLine::Handle(argc, argv);
    if (!outcome.openWindow)
        return outcome.exitCode;
    // The per-user log fallback and the launcher entry go by these names.
    QCoreApplication::setApplicationName(QStringLiteral("Velmoor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmoor.Velmoor"));
    const auto app = CommandLine::OpenApplication(argc, argv);
    MainForm form;
    form.show();
    const int code = app->exec();
    // A login given up on a silent server may still hold its driver call; the
    // connections' teardown would wait for it for ever, so the process ends here.
    if (Global::LoginAbandoned())
        std::_Exit(code);
    return code;
}
