#include "app/CommandLine.h"
#include "forms/main/MainForm.h"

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
    return app->exec();
}
