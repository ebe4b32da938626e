// Benchmark of the range run and of start-up. The orchestrator (no arguments)
// starts its own X server, runs this program again once per measurement and
// backend (unixODBC resolves "SQL Server" once per process, and the Qt
// platform is fixed per process), and prints every figure with the goals it
// meets or misses. Every ratio compares two things measured in the same
// process, in alternating rounds, by their medians.
#include "Baseline.h"
#include "FormOutline.h"
#include "NativeClients.h"
#include "Report.h"
#include "Stats.h"
#include "VelmoorRun.h"
#include "Workload.h"
#include "rig/XSession.h"

#include "db/ConfigureConnection.h"
#include "forms/main/MainForm.h"
#include "rig/TestRig.h"
#include "sql/PathColumns.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <thread>

namespace {

// Start-up varies more than a run: more rounds than the runs have.
constexpr int kStartupRounds = 21;

// Returns the integer after NAME, or FALLBACK when NAME is absent. When NAME is the last argument,
// args.value gives an empty string and the result is 0, not FALLBACK; a value that is not a number
// also gives 0.
int argValue(const QStringList &args, const QString &name, int fallback) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 ? args.value(i + 1).toInt() : fallback;
}

void put(const QString &key, double value) {
    std::printf("%s %.9f\n", qPrintable(key), value);
    std::fflush(stdout);
}

// The prefix of every figure's key, so the insert and update figures of one child stay apart.
const char *modeName(bool insert) {
    return insert ? "insert" : "update";
}

// The main window as an operator leaves it before pressing Start.
std::unique_ptr<MainForm> shownMainForm() {
    // The caller owns the form; it stays shown for every run of the child process.
    auto form = std::make_unique<MainForm>();
    const auto set = [&](const char *name, const QString &text) {
        // Boxes are found by object name; a name the form lacks stops the child, rather than
        // letting it measure with a box left empty.
        auto *box = form->findChild<QLineEdit *>(QLatin1String(name));
        if (!box)
            qFatal("MainForm has no %s", name);
        box->setText(text);
    };
    set("txtServer", TestRig::ServerName());
    // Fills every path box in PathColumns::kColumns order, the i-th with Workload::Path(i).
    for (int i = 0; i < int(PathColumns::kCount); ++i)
        set(PathColumns::kColumns[i].box, Workload::Path(i));
    set("txtArchiveSize", QString::number(Workload::kArchiveSize));
    form->show();
    // A run is measured only on a window that is mapped and exposed; otherwise the child stops.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("MainForm was not exposed");
    return form;
}

// Every way of running the same statements, alternating within each round.
int measureRuns(int numbers, int rounds) {
    // The rig is set up and the connection pointed at the test server before the form exists, so
    // the form's runs use that server.
    TestRig::SetUp();
    ConfigureConnection(TestRig::ServerName());
    const auto form = shownMainForm();
    const QString script = TestRig::WorkDir() + QStringLiteral("/statements.sql");
    // The insert pass comes first, then the update pass; each pass prints seven medians under its
    // own prefix.
    for (const bool insert : {true, false}) {
        Workload::Set(insert, numbers);
        Workload::Fresh(insert, numbers);
        Workload::WriteScript(script);
        // Untimed once each: the driver, the file cache and the window warm up.
        Workload::Prepare(insert);
        Baseline::KeptHandle();
        Workload::Prepare(insert);
        VelmoorRun::Loop(*form);
        QList<double> a, start, b, query, wide, native, isql;
        // Within a round, each of the seven timed calls follows its own Workload::Prepare(insert),
        // always in the same order, so the ways alternate and a drift in the machine spreads over
        // all of them.
        for (int round = 0; round < rounds; ++round) {
            Workload::Prepare(insert);
            a << VelmoorRun::Loop(*form);
            Workload::Prepare(insert);
            b << Baseline::KeptHandle();
            Workload::Prepare(insert);
            start << VelmoorRun::WholeStart(*form);
            Workload::Prepare(insert);
            query << Baseline::Query();
            Workload::Prepare(insert);
            wide << Baseline::WideCall();
            Workload::Prepare(insert);
            native << NativeClients::Native(script);
            Workload::Prepare(insert);
            isql << NativeClients::Isql(script);
        }
        // For example, with 5 rounds each median is the third of the five sorted times, printed as
        // "insert.A", "insert.Start" and so on.
        const QString m = QLatin1String(modeName(insert));
        put(m + ".A", Stats::Median(a));
        put(m + ".Start", Stats::Median(start));
        put(m + ".B", Stats::Median(b));
        put(m + ".Bquery", Stats::Median(query));
        put(m + ".Bwide", Stats::Median(wide));
        put(m + ".C", Stats::Median(native));
        put(m + ".Cisql", Stats::Median(isql));
    }
    return 0;
}

// The run's loop against the bare loop only: for other sizes and platforms.
int measureLoops(int numbers, int rounds) {
    // No statement script is written here, because the native clients are not run; only A and B
    // are timed.
    TestRig::SetUp();
    ConfigureConnection(TestRig::ServerName());
    const auto form = shownMainForm();
    for (const bool insert : {true, false}) {
        Workload::Set(insert, numbers);
        Workload::Fresh(insert, numbers);
        Workload::Prepare(insert);
        Baseline::KeptHandle();
        QList<double> a, b;
        for (int round = 0; round < rounds; ++round) {
            Workload::Prepare(insert);
            a << VelmoorRun::Loop(*form);
            Workload::Prepare(insert);
            b << Baseline::KeptHandle();
        }
        const QString m = QLatin1String(modeName(insert));
        put(m + ".A", Stats::Median(a));
        put(m + ".B", Stats::Median(b));
    }
    return 0;
}

// Reads the VmHWM line of /proc/self/status. For example, "VmHWM:   123456 kB" becomes "123456 kB"
// after mid(6) and trimming, and its first word gives 123456. The result is -1 when the file
// cannot be opened or has no such line.
long peakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// One untimed insert run is made, then the peak since the process started is printed, so the
// figure includes Qt, the shown window and the run.
int measureMemory(int numbers) {
    TestRig::SetUp();
    ConfigureConnection(TestRig::ServerName());
    const auto form = shownMainForm();
    Workload::Set(true, numbers);
    Workload::Fresh(true, numbers);
    VelmoorRun::Loop(*form);
    put(QStringLiteral("peakKiB"), peakResidentKiB());
    return 0;
}

// The window is outlined only after it is exposed, so the places and sizes written are those of a
// shown window.
int writeOutline(const QString &path) {
    TestRig::SetUp();
    MainForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form) || !FormOutline::Write(FormOutline::Of(form), path))
        qFatal("cannot outline the main window");
    return 0;
}

// The orchestrator's view of one child run.
class Children {
public:
    // Holds the X display and the PostgreSQL socket folder that every child run is given.
    Children(const QString &display, const QString &pgSocket)
        : display_(display), pgSocket_(pgSocket) {}

    // Starts this same executable with ARGUMENTS and waits without a time limit. A crash or a
    // nonzero exit stops the orchestrator. The child's stderr passes through, and its stdout is
    // parsed into figures; lines without exactly two words, such as the empty one after the last
    // newline, are skipped.
    Report::Figures Run(const QString &backend, const QString &platform,
                        const QStringList &arguments) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMOOR_TEST_BACKEND"), backend);
        env.insert(QStringLiteral("VELMOOR_TEST_PGSOCKET"), pgSocket_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("DISPLAY"), display_);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), arguments);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            qFatal("benchmark step %s on %s failed", qPrintable(arguments.join(u' ')),
                   qPrintable(backend));
        Report::Figures figures;
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                figures.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
        }
        return figures;
    }

private:
    QString display_, pgSocket_;
};

// Start-up from fork to first paint, the three programs alternating.
Report::Startup measureStartup(const QString &display, const QString &outline, int rounds) {
    // This folder is the home of all three programs; it is removed when the function returns.
    QTemporaryDir home;
    if (!home.isValid())
        qFatal("no temporary folder");
    const QString dir = QCoreApplication::applicationDirPath();
    // The program under test comes first, then the empty window and the plain form. The last two
    // are given the outline, so they show the same widgets.
    const QList<QStringList> programs{
        {QStringLiteral(VELMOOR_EXECUTABLE)},
        {dir + QStringLiteral("/bench_empty_window"), outline},
        {dir + QStringLiteral("/bench_plain_form"), outline},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A user who never ran it: no remembered server, the same for all three.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    QList<QList<double>> times(programs.size());
    for (int round = -1; round < rounds; ++round) {
        for (qsizetype p = 0; p < programs.size(); ++p) {
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The probe starts the program with its arguments and prints nanoseconds to its first
            // paint; "812000000" becomes 0.812 seconds. A probe that takes over 60 s or exits
            // nonzero stops the run.
            probe.start(dir + QStringLiteral("/velmoor_firstpaint"), programs[p]);
            if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
                qFatal("first paint of %s not seen", qPrintable(programs[p].first()));
            // Round -1 is untimed: it fills the file cache.
            if (round >= 0)
                times[p] << probe.readAllStandardOutput().trimmed().toDouble() / 1e9;
        }
    }
    // The medians are given in the order of programs, with the number of timed rounds.
    return {Stats::Median(times[0]), Stats::Median(times[1]), Stats::Median(times[2]), rounds};
}

int orchestrate(int numbers, int rounds) {
    // The children reach PostgreSQL through this socket folder, so it must be set before any child
    // starts.
    const QString pgSocket = qEnvironmentVariable("VELMOOR_TEST_PGSOCKET");
    if (pgSocket.isEmpty())
        qFatal("VELMOOR_TEST_PGSOCKET names no PostgreSQL socket folder (run scripts/bench.sh)");
    // No window manager: the figures are the program's and the X server's own.
    const XSession x(false);
    if (!x.Running())
        qFatal("no X server: %s", qPrintable(x.Why()));
    // Qt asks for one; the children share it.
    QTemporaryDir runtime;
    // QProcessEnvironment::systemEnvironment reads the current environment, so every child started
    // after this line inherits the folder. The folder is removed when orchestrate returns.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    Children children(x.Display(), pgSocket);
    Report::Run run;
    run.numbers = numbers;
    run.rounds = rounds;
    run.cores = int(std::thread::hardware_concurrency());
    run.display = x.Display();
    const QString n = QString::number(numbers), r = QString::number(rounds);
    // For each backend: the full comparison on xcb, the loops offscreen, and the loops at a tenth
    // and ten times the size; with 10000 numbers these are 1000 and 100000.
    for (const char *backend : {"sqlite", "postgres"}) {
        Report::Backend &b = run.backends[QLatin1String(backend)];
        b.main = children.Run(QLatin1String(backend), QStringLiteral("xcb"),
                              {QStringLiteral("--runs"), n, r});
        b.offscreen = children.Run(QLatin1String(backend), QStringLiteral("offscreen"),
                                   {QStringLiteral("--loops"), n, r});
        for (const int size : {numbers / 10, numbers * 10})
            b.growth[size] = children.Run(QLatin1String(backend), QStringLiteral("xcb"),
                                          {QStringLiteral("--loops"), QString::number(size), r});
    }
    // Memory is measured only on sqlite, at the same two sizes, each in a fresh child so the peak
    // is that run's alone.
    for (const int size : {numbers / 10, numbers * 10})
        run.peakKiB[size] = children
                                .Run(QStringLiteral("sqlite"), QStringLiteral("xcb"),
                                     {QStringLiteral("--memory"), QString::number(size)})
                                .value(QStringLiteral("peakKiB"));
    // A child writes the outline here; the start-up programs read it, and the folder outlives
    // measureStartup.
    QTemporaryDir outlineDir;
    const QString outline = outlineDir.path() + QStringLiteral("/MainForm.outline");
    children.Run(QStringLiteral("sqlite"), QStringLiteral("xcb"),
                 {QStringLiteral("--outline"), outline});
    run.startup = measureStartup(x.Display(), outline, kStartupRounds);
    Report::Print(run);
    return 0;
}

} // namespace

// The first flag found, checked in this order, picks the mode. Measuring children get a
// QApplication because they show windows; the orchestrator gets only a QCoreApplication.
int main(int argc, char *argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Reads the number after the flag at i; the rounds are read from i + 2.
    const auto value = [&](int i) { return args.value(i + 1).toInt(); };
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0) {
        QApplication app(argc, argv);
        return measureRuns(value(i), args.value(i + 2).toInt());
    }
    if (const qsizetype i = args.indexOf(QStringLiteral("--loops")); i >= 0) {
        QApplication app(argc, argv);
        return measureLoops(value(i), args.value(i + 2).toInt());
    }
    if (const qsizetype i = args.indexOf(QStringLiteral("--memory")); i >= 0) {
        QApplication app(argc, argv);
        return measureMemory(value(i));
    }
    if (const qsizetype i = args.indexOf(QStringLiteral("--outline")); i >= 0) {
        QApplication app(argc, argv);
        return writeOutline(args.value(i + 1));
    }
    QCoreApplication app(argc, argv);
    // Smaller figures for a quick look while working: --numbers 1000 --rounds 1.
    return orchestrate(argValue(args, QStringLiteral("--numbers"), 10000),
                       argValue(args, QStringLiteral("--rounds"), 5));
}
