/*
 * Parses Velmoor's command line before any Qt application exists, and opens the QApplication with
 * a temporary message handler. Qt's messages are held while the display opens. A fatal one is
 * replaced by a single diagnosis line on stderr and exit code 1; otherwise the held messages are
 * passed on to the previous handler. The file-level list and saved handler are used only during
 * OpenApplication.
 */
#include "app/CommandLine.h"

#include "app/ConsoleText.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogContext>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace CommandLine {

namespace {
#ifdef _WIN32
const char kUsage[] =
    "Usage: velmoor [--help | --version]\n"
    "Maintains the table tblArchivepathes of a SQL Server database over ODBC.\n"
    "Without arguments, opens the main window.\n"
    "  -h, --help  show this text and exit\n"
    "  --version   show the name and version and exit\n"
    "Failures of the lookups go to Logs\\Error.log beside velmoor.exe, or, when that\n"
    "cannot be written, to %LOCALAPPDATA%\\Velmoor\\Logs\\Error.log.\n";
#else
const char kUsage[] =
    "Usage: velmoor [--help | --version]\n"
    "Maintains the table tblArchivepathes of a SQL Server database over ODBC.\n"
    "Without arguments, opens the main window; it needs a display (X11 or Wayland).\n"
    "  -h, --help  print this text and exit\n"
    "  --version   print the name and version and exit\n"
    "Failures of the lookups go to Logs/Error.log beside the program, or, when that\n"
    "cannot be written, to ~/.local/share/Velmoor/Logs/Error.log.\n";
#endif

// Messages Qt gives while it opens the display, held back until it is known
// whether it succeeded.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
// Filled only while OpenApplication constructs the QApplication; it is cleared before and after.
QList<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// A variable that is set but empty counts as not set.
bool isSet(const char *name) {
    const char *value = std::getenv(name);
    return value && *value;
}

// One line that says why no window can be opened.
QByteArray displayFailure() {
    // The case where nothing names a display is decided from the environment alone, before the
    // held messages are looked at.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM"))
        return "velmoor: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; "
               "Velmoor is a desktop program and needs an X11 or Wayland session "
               "(on a machine without one: ssh -X from a desktop, or xvfb-run -a velmoor)";
    bool unreachable = false, waylandUnreachable = false;
    QByteArray missingPlugin;
    for (const HeldMessage &m : held) {
        if (m.text.startsWith(QLatin1String("could not connect to display")))
            unreachable = true;
        if (m.text.startsWith(QLatin1String("Failed to create wl_display")))
            waylandUnreachable = true;
        const QLatin1String notFound("Could not find the Qt platform plugin \"");
        if (m.text.startsWith(notFound) && missingPlugin.isEmpty())
            missingPlugin = m.text.mid(notFound.size()).section(u'"', 0, 0).toLocal8Bit();
    }
    // The checks are ordered from most to least specific: an unreachable X display, a missing
    // Wayland plugin, an unreachable Wayland display, any missing plugin, then a generic line with
    // both variables.
    if (isSet("DISPLAY") && unreachable)
        return "velmoor: cannot connect to the display " + qgetenv("DISPLAY");
    if (isSet("WAYLAND_DISPLAY") && !isSet("DISPLAY") && missingPlugin == "wayland")
        return "velmoor: no display: DISPLAY is not set, and WAYLAND_DISPLAY needs Qt's "
               "Wayland plugin (Debian package qt6-wayland)";
    if (isSet("WAYLAND_DISPLAY") && !isSet("DISPLAY") && waylandUnreachable)
        return "velmoor: cannot connect to the Wayland display " + qgetenv("WAYLAND_DISPLAY");
    if (!missingPlugin.isEmpty())
        return "velmoor: the Qt platform plugin \"" + missingPlugin + "\" is not installed";
    return "velmoor: cannot open a window on the display (DISPLAY=" + qgetenv("DISPLAY") +
           ", WAYLAND_DISPLAY=" + qgetenv("WAYLAND_DISPLAY") + ")";
}

// std::_Exit runs no atexit handlers, hence the explicit flush. Other messages are kept with their
// category copied, since the context is valid only during this call.
void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtFatalMsg) {
        const QByteArray line = displayFailure() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    held.append({type, QByteArray(context.category ? context.category : ""), text});
}
} // namespace

// Examples: "velmoor --version" prints the version and gives {false, 0}; "velmoor --help extra"
// reports "extra" and gives exit 2; "velmoor -x" reports "-x". No arguments gives {true, 0}.
Outcome Handle(int argc, char *argv[]) {
    if (argc <= 1)
        return {true, 0};
    const char *first = argv[1];
    const bool help = !std::strcmp(first, "--help") || !std::strcmp(first, "-h");
    const bool version = !std::strcmp(first, "--version");
    const char *wrong = (help || version) ? (argc > 2 ? argv[2] : nullptr) : first;
    if (wrong) {
        ConsoleText::Show(ConsoleText::Kind::Error, "velmoor: unknown argument '" +
                                                        QByteArray(wrong) +
                                                        "' (try 'velmoor --help')\n");
        return {false, 2};
    }
    ConsoleText::Show(ConsoleText::Kind::Output,
                      help ? QByteArray(kUsage) : "Velmoor " VELMOOR_VERSION "\n");
    return {false, 0};
}

std::unique_ptr<QApplication> OpenApplication(int &argc, char *argv[]) {
    held.clear();
    // The handler is installed only around the construction, and the previous one is restored
    // before the held messages are replayed.
    previousHandler = qInstallMessageHandler(holdMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    // The display opened: what Qt said on the way goes out as it would have.
    for (const HeldMessage &m : held) {
        // The replayed context keeps only the category; file, line and function are null.
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        if (previousHandler)
            previousHandler(m.type, context, m.text);
    }
    held.clear();
    return app;
}

} // namespace CommandLine
