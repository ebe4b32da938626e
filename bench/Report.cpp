/*
 * Prints one run's medians as Markdown tables, then checks them against fixed goals. The sections
 * come in order: seconds per backend and mode, the run's call against the wide call, microseconds
 * per number by range size, peak memory and start-up, and last the goal table with its count of
 * missed goals. Figures are looked up by names such as "insert.B". QMap::value gives 0 for a
 * missing name, so a missing figure yields an inf or nan ratio. Any comparison with nan is false,
 * so such a goal is reported as not met.
 */
#include "Report.h"

#include <QFile>

#include <cstdio>

namespace Report {

namespace {

// Each backend is printed as an insert row, then an update row.
const char *const kModes[] = {"insert", "update"};

// Goals, as ratios that must not exceed these.
constexpr double kLoopGoal = 1.03;
// Applies to the whole Start divided by B.
constexpr double kStartGoal = 1.05;
// Whole Start divided by the native client: it must be no slower.
constexpr double kNativeGoal = 1.0;
// Per-number time at ten times N divided by that at N.
constexpr double kGrowthGoal = 1.2;
// Start-up compared with an empty QWidget.
constexpr double kEmptyGoal = 1.2;
// Start-up compared with a plain form holding the same widgets.
constexpr double kPlainGoal = 1.05;
// A difference in MiB, not a ratio.
constexpr double kMemoryGoalMiB = 2.0;

// Never reset in Print, so a second call in the same process adds to the first call's count.
int goalsMissed = 0;

void goal(const QString &what, const QString &figure, bool met) {
    if (!met)
        ++goalsMissed;
    // One row of the goal table. Every missed goal adds one to the count printed at the end.
    std::printf("| %-58s | %-22s | %-7s |\n", qPrintable(what), qPrintable(figure),
                met ? "met" : "not met");
}

QString ratio(double value) {
    // Three decimals: 1.0304 shows as "1.030" but still misses the 1.03 loop goal.
    return QString::number(value, 'f', 3);
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // The first three fields of /proc/loadavg are the 1, 5 and 15 minute averages. "?" is printed
    // where that file cannot be read.
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

double perNumberUs(const Figures &f, const QString &key, int numbers) {
    // Seconds divided by the count, times 1e6. For example, 2.0 s for 10 000 numbers gives 200.0
    // microseconds.
    return f.value(key) / numbers * 1e6;
}

} // namespace

void Print(const Run &run) {
    std::printf("Velmoor benchmark: N = %d numbers, %d alternated rounds per figure, medians; "
                "%d cores; xcb on Xvfb %s; load average at the end %s\n\n",
                run.numbers, run.rounds, run.cores, qPrintable(run.display),
                qPrintable(loadAverage()));

    std::printf("Seconds for N numbers. B: bare loop on the run's execute path, open to close "
                "on the database thread; B query: the same through QSqlQuery.\nA: the run in "
                "ProgressForm on xcb, Timer1 handing it over to its completion; A Start: "
                "click on Start to window gone, less Timer1's 100 ms.\nA off/B: loop A offscreen "
                "against its own B. C: sqlite3 or psql -f; isql: unixODBC's isql.\n\n");
    std::printf("| backend  | mode   |  B      | B query | A loop  | A Start | C       | isql    "
                "| A/B   | Start/B | Start/C | A off/B |\n");
    std::printf("| -------- | ------ | ------: | ------: | ------: | ------: | ------: | ------: "
                "| ----: | ------: | ------: | ------: |\n");
    for (auto it = run.backends.begin(); it != run.backends.end(); ++it) {
        const Figures &f = it->main;
        for (const char *mode : kModes) {
            const QString m = QLatin1String(mode);
            const double b = f.value(m + ".B"), a = f.value(m + ".A"),
                         start = f.value(m + ".Start"), c = f.value(m + ".C");
            // Loop A against B, both measured offscreen, so the X server's share is left out.
            const double off = it->offscreen.value(m + ".A") / it->offscreen.value(m + ".B");
            std::printf("| %-8s | %-6s | %7.3f | %7.3f | %7.3f | %7.3f | %7.3f | %7.3f | %5.3f "
                        "| %7.3f | %7.3f | %7.3f |\n",
                        qPrintable(it.key()), mode, b, f.value(m + ".Bquery"), a, start, c,
                        f.value(m + ".Cisql"), a / b, start / b, start / c, off);
        }
    }

    std::printf("\nThe run's call against the wide call (SQLExecDirectW) on the same "
                "connection: B / B UTF-16.\n\n| backend  | mode   | B UTF-16 | B / B UTF-16 |\n"
                "| -------- | ------ | -------: | -----------: |\n");
    for (auto it = run.backends.begin(); it != run.backends.end(); ++it) {
        for (const char *mode : kModes) {
            const QString m = QLatin1String(mode);
            // B divided by this is above 1 when the run's call is slower than the wide one.
            const double wide = it->main.value(m + ".Bwide");
            std::printf("| %-8s | %-6s | %8.3f | %12.3f |\n", qPrintable(it.key()), mode, wide,
                        it->main.value(m + ".B") / wide);
        }
    }

    // Integer division: N = 10 000 gives 1 000 and 100 000, and these must be the keys of growth
    // and peakKiB. N = 15 gives 1.
    const int small = run.numbers / 10, large = run.numbers * 10;
    std::printf("\nMicroseconds per number, loop A and B on xcb, by range size.\n\n");
    std::printf("| backend  | mode   | A %-6d | A %-6d | A %-6d | B %-6d | B %-6d | B %-6d | "
                "A growth | B growth |\n",
                small, run.numbers, large, small, run.numbers, large);
    std::printf("| -------- | ------ | -------: | -------: | -------: | -------: | -------: | "
                "-------: | -------: | -------: |\n");
    for (auto it = run.backends.begin(); it != run.backends.end(); ++it) {
        for (const char *mode : kModes) {
            const QString m = QLatin1String(mode);
            const double a[] = {perNumberUs(it->growth.value(small), m + ".A", small),
                                perNumberUs(it->main, m + ".A", run.numbers),
                                perNumberUs(it->growth.value(large), m + ".A", large)};
            const double b[] = {perNumberUs(it->growth.value(small), m + ".B", small),
                                perNumberUs(it->main, m + ".B", run.numbers),
                                perNumberUs(it->growth.value(large), m + ".B", large)};
            std::printf("| %-8s | %-6s | %8.1f | %8.1f | %8.1f | %8.1f | %8.1f | %8.1f | %8.3f "
                        "| %8.3f |\n",
                        qPrintable(it.key()), mode, a[0], a[1], a[2], b[0], b[1], b[2], a[2] / a[1],
                        b[2] / b[1]);
        }
    }

    // KiB to MiB, for example 20 480 KiB gives 20.0 MiB.
    const double smallMiB = run.peakKiB.value(small) / 1024,
                 largeMiB = run.peakKiB.value(large) / 1024;
    std::printf("\nPeak resident memory of an insert run on SQLite: %d numbers %.1f MiB, %d "
                "numbers %.1f MiB.\n",
                small, smallMiB, large, largeMiB);
    const Startup &s = run.startup;
    std::printf("Start-up, fork to first paint on Xvfb, %d alternated rounds: Velmoor %.1f ms, "
                "empty QWidget %.1f ms, plain form with the same widgets %.1f ms.\n\n",
                s.rounds, s.velmoor * 1e3, s.empty * 1e3, s.plain * 1e3);

    std::printf("| goal %-53s | figure                 | result  |\n", "");
    std::printf("| ---------------------------------------------------------- | "
                "---------------------- | ------- |\n");
    for (auto it = run.backends.begin(); it != run.backends.end(); ++it) {
        for (const char *mode : kModes) {
            const QString m = QLatin1String(mode);
            const QString where = it.key() + u' ' + m;
            const Figures &f = it->main;
            // Time in the window divided by the bare loop, both at N numbers.
            const double loop = f.value(m + ".A") / f.value(m + ".B");
            const double start = f.value(m + ".Start") / f.value(m + ".B");
            // Against the native client instead of B.
            const double native = f.value(m + ".Start") / f.value(m + ".C");
            goal(where + QStringLiteral(": loop A / B <= 1.03"), ratio(loop), loop <= kLoopGoal);
            goal(where + QStringLiteral(": whole Start / B <= 1.05"), ratio(start),
                 start <= kStartGoal);
            goal(where + QStringLiteral(": whole Start / native client <= 1.0"), ratio(native),
                 native <= kNativeGoal);
            // Per-number time at ten times N divided by that at N. A taking 1.0 s for 10 000
            // numbers and 12.0 s for 100 000 gives 120 divided by 100, which is 1.2: met.
            const double aGrowth =
                it->growth.value(large).value(m + ".A") / large / (f.value(m + ".A") / run.numbers);
            const double bGrowth =
                it->growth.value(large).value(m + ".B") / large / (f.value(m + ".B") / run.numbers);
            // Where the database itself grows, A may grow as much as B, within
            // the loop goal's own margin.
            goal(where + QStringLiteral(": A per number 100k/10k <= 1.2, or <= B's"),
                 ratio(aGrowth) + QStringLiteral(" (B ") + ratio(bGrowth) + u')',
                 aGrowth <= kGrowthGoal || aGrowth <= bGrowth * kLoopGoal);
        }
    }
    goal(QStringLiteral("start-up: Velmoor / empty QWidget <= 1.2"), ratio(s.velmoor / s.empty),
         s.velmoor / s.empty <= kEmptyGoal);
    goal(QStringLiteral("start-up: Velmoor / plain form <= 1.05"), ratio(s.velmoor / s.plain),
         s.velmoor / s.plain <= kPlainGoal);
    // The peak of the large insert run less that of the small one.
    goal(QStringLiteral("memory: 100k run at most 2 MiB above 1k run"),
         QString::number(largeMiB - smallMiB, 'f', 2) + QStringLiteral(" MiB"),
         largeMiB - smallMiB <= kMemoryGoalMiB);
    std::printf("\n%d goal(s) not met.\n", goalsMissed);
}

} // namespace Report
