// Velmoor's command line, run as a process with no display at all: no
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM in the child's environment.
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A run's outcome: the exit code, or -1 when it timed out and -2 when it crashed, with both output
// channels as text.
struct Result {
    int exitCode;
    QString out;
    QString err;
};

// EXTRA holds NAME=VALUE pairs set in the child's otherwise display-less environment.
Result runVelmoor(const QStringList &arguments, const QStringList &extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that the child sees no display unless EXTRA sets one.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const QString &pair : extra)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELMOOR_BINARY), arguments);
    // A process still running after 60 s is killed and reaped, and the result carries "timed out"
    // on stderr with code -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("timed out")};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Both channels are decoded in the local 8-bit encoding.
    return {code, QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void cases_data();
    void cases();
    void helpNamesBothOptions();
};

void TestCommandLine::cases_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    // A pattern the whole of stdout must match, and one for the single stderr line
    // (empty: nothing on stderr).
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Patterns are matched against the whole output, so literal texts are escaped; in the
    // unknown-argument pattern the parentheses are escaped by hand.
    const QString version = QStringLiteral("Velmoor " VELMOOR_VERSION "\n");
    const QString none;
    const QString unknown =
        QStringLiteral("velmoor: unknown argument '%1' \\(try 'velmoor --help'\\)");

    QTest::newRow("--version") << QStringList{"--version"} << QStringList{} << 0
                               << QRegularExpression::escape(version) << none;
    QTest::newRow("--help") << QStringList{"--help"} << QStringList{} << 0
                            << "Usage: velmoor \\[--help \\| --version\\]\n(.+\n){3,}" << none;
    QTest::newRow("-h") << QStringList{"-h"} << QStringList{} << 0
                        << "Usage: velmoor .*\n(.+\n){3,}" << none;
    QTest::newRow("unknown option")
        << QStringList{"--verbose"} << QStringList{} << 2 << none << unknown.arg("--verbose");
    // A word that is no option is refused like an unknown option, with exit code 2.
    QTest::newRow("plain word") << QStringList{"MVALT4"} << QStringList{} << 2 << none
                                << unknown.arg("MVALT4");
    QTest::newRow("empty argument")
        << QStringList{""} << QStringList{} << 2 << none << unknown.arg("");
    QTest::newRow("Qt's own -platform") << QStringList{"-platform", "offscreen"} << QStringList{}
                                        << 2 << none << unknown.arg("-platform");
    // With an option followed by more, the argument after it is the one named, and the run exits
    // with 2.
    QTest::newRow("--version with more") << QStringList{"--version", "--help"} << QStringList{} << 2
                                         << none << unknown.arg("--help");
    QTest::newRow("--help with more")
        << QStringList{"--help", "x"} << QStringList{} << 2 << none << unknown.arg("x");
    QTest::newRow("no arguments, no display")
        << QStringList{} << QStringList{} << 1 << none
        << "velmoor: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; .*\\(on a machine "
           "without one: ssh -X from a desktop, or xvfb-run -a velmoor\\)";
    // An X display number that nothing listens on, so the program must report a failed connection
    // rather than a missing display.
    QTest::newRow("no arguments, unreachable X display")
        << QStringList{} << QStringList{"DISPLAY=:1999"} << 1 << none
        << "velmoor: cannot connect to the display :1999";
    // Which of the two a machine gets depends on Qt's Wayland plugin being there.
    const bool waylandPlugin =
        QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                          QStringLiteral("/platforms/libqwayland-generic.so"));
    // A session's own runtime folder, which a Wayland client expects.
    static const QTemporaryDir runtime;
    QTest::newRow("no arguments, unreachable Wayland display")
        << QStringList{}
        << QStringList{"WAYLAND_DISPLAY=velmoor-none-1999", "XDG_RUNTIME_DIR=" + runtime.path()}
        << 1 << none
        << QRegularExpression::escape(
               waylandPlugin
                   ? QStringLiteral("velmoor: cannot connect to the Wayland display "
                                    "velmoor-none-1999")
                   : QStringLiteral("velmoor: no display: DISPLAY is not set, and "
                                    "WAYLAND_DISPLAY needs Qt's Wayland plugin (Debian package "
                                    "qt6-wayland)"));
}

void TestCommandLine::cases() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Result r = runVelmoor(arguments, environment);
    // On a wrong exit code the message shows the code received and stderr.
    QVERIFY2(r.exitCode == exitCode,
             qPrintable(QStringLiteral("exit %1, stderr: %2").arg(r.exitCode).arg(r.err)));
    // anchoredPattern makes the pattern match all of stdout, not just a part of it.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(out)).match(r.out).hasMatch(),
             qPrintable(r.out));
    if (err.isEmpty()) {
        // An empty expected pattern means nothing at all may reach stderr.
        QCOMPARE(r.err, QString());
    } else {
        // Exactly one line, and it is the expected one.
        QVERIFY2(r.err.endsWith(u'\n') && r.err.count(u'\n') == 1, qPrintable(r.err));
        // The trailing newline is chopped before matching, since the pattern describes only the
        // line's text.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(err))
                     .match(r.err.chopped(1))
                     .hasMatch(),
                 qPrintable(r.err));
    }
}

void TestCommandLine::helpNamesBothOptions() {
    const Result r = runVelmoor({"--help"});
    // Only presence is checked, not where in the text the names stand.
    QVERIFY(r.out.contains("--version"));
    QVERIFY(r.out.contains("--help"));
    QVERIFY(r.out.contains("Error.log"));
}

// The test process itself needs no display: it only starts the program and reads its output.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
