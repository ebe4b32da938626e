// Benchmark of the range run. For each backend, in a process of its own (unixODBC
// resolves "SQL Server" once per process), it times alternately:
//   A  Velmoor's run: the real ProgressForm, from Timer1's tick to the completion message;
//   B  the same statement texts in a bare loop on the same driver and connection settings;
//   C  unixODBC's isql fed a file of the same statements.
// It also measures the peak resident memory of insert runs and the start-up of MainForm.
#include "db/ConfigureConnection.h"
#include "db/ConnectionString.h"
#include "db/SharedConnection.h"
#include "forms/main/MainForm.h"
#include "forms/progress/ProgressForm.h"
#include "rig/TestRig.h"
#include "run/RunParameters.h"
#include "run/Statements.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

int kNumbers = 10000;
int kPairs = 5;

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void setRun(bool insert, int from, int to) {
    RunParameters &p = Global::RunParams();
    p = RunParameters{};
    p.Paths = {QStringLiteral("D:\\Archive\\Vol"), QStringLiteral("\\\\archive-srv\\arc\\Vol"),
               QStringLiteral("E:\\Mirror\\Vol"), QStringLiteral("\\\\mirror-srv\\mir\\Vol")};
    p.ArchiveSize = 650;
    p.InsertMode = insert;
    p.StartID = from;
    p.StopID = to;
}

QStringList statements() {
    const RunParameters &p = Global::RunParams();
    const QString list = Statements::InsertColumnList(p);
    QStringList texts;
    for (qint64 id = p.StartID; id <= p.StopID; ++id)
        texts << (p.InsertMode ? Statements::InsertStatement(list, p, qint32(id))
                               : Statements::UpdateStatement(p, qint32(id)));
    return texts;
}

// Times the run between the first tick of Timer1 and the completion message,
// and answers the message.
class RunClock : public QObject {
public:
    QElapsedTimer clock;
    double seconds = 0;
    bool failed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Timer && watched->objectName() == QLatin1String("Timer1") &&
            !clock.isValid()) {
            clock.start();
        } else if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                seconds = clock.nsecsElapsed() / 1e9;
                failed = box->icon() == QMessageBox::Critical;
                QTimer::singleShot(0, box, &QMessageBox::accept);
            }
        }
        return false;
    }
};

double runA(QWidget &owner) {
    RunClock clock;
    qApp->installEventFilter(&clock);
    {
        ProgressForm form(&owner);
        form.exec();
    }
    qApp->removeEventFilter(&clock);
    if (clock.failed)
        qFatal("the run failed");
    return clock.seconds;
}

double runB() {
    QElapsedTimer clock;
    clock.start();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("bare"));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
    db.setDatabaseName(Global::ConnectionString(TestRig::ServerName()));
    if (!db.open())
        qFatal("baseline cannot connect");
    {
        const RunParameters &p = Global::RunParams();
        const QString list = Statements::InsertColumnList(p);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        for (qint64 id = p.StartID; id <= p.StopID; ++id) {
            if (!query.exec(p.InsertMode ? Statements::InsertStatement(list, p, qint32(id))
                                         : Statements::UpdateStatement(p, qint32(id))))
                qFatal("baseline statement failed");
        }
    }
    db.close();
    const double seconds = clock.nsecsElapsed() / 1e9;
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return seconds;
}

double runC(const QString &script) {
    QProcess isql;
    isql.setWorkingDirectory(TestRig::WorkDir());
    isql.setStandardInputFile(script);
    isql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    isql.start(QStringLiteral("isql"), {QStringLiteral("-b"), QStringLiteral("-k"),
                                        Global::ConnectionString(TestRig::ServerName())});
    if (!isql.waitForFinished(-1) || isql.exitCode() != 0)
        qFatal("isql failed: %s", isql.readAllStandardError().constData());
    return clock.nsecsElapsed() / 1e9;
}

void prepare(bool insert) {
    if (insert)
        TestRig::ResetTable();
}

int timeRuns() {
    TestRig::SetUp();
    ConfigureConnection(TestRig::ServerName());
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    for (const bool insert : {true, false}) {
        TestRig::ResetTable();
        if (!insert)
            TestRig::SeedRows(1, kNumbers);
        setRun(insert, 1, kNumbers);
        const QString script = TestRig::WorkDir() + QStringLiteral("/statements.sql");
        {
            QFile file(script);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write the isql script");
            file.write(statements().join(u'\n').toUtf8() + "\n");
        }
        // One untimed run of each warms the driver and the file cache.
        prepare(insert);
        runB();
        QList<double> a, b, c;
        for (int pair = 0; pair < kPairs; ++pair) {
            prepare(insert);
            a << runA(owner);
            prepare(insert);
            b << runB();
            prepare(insert);
            c << runC(script);
        }
        const double ma = median(a), mb = median(b), mc = median(c);
        std::printf("%-8s | %-6s | %8.3f | %8.3f | %8.3f | %5.2f | %5.2f\n",
                    qPrintable(TestRig::BackendName()), insert ? "insert" : "update", ma, mb, mc,
                    ma / mb, ma / mc);
        std::fflush(stdout);
    }
    return 0;
}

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

int measureMemory(int numbers) {
    TestRig::SetUp();
    TestRig::ResetTable();
    ConfigureConnection(TestRig::ServerName());
    QWidget owner;
    owner.show();
    setRun(true, 1, numbers);
    runA(owner);
    std::printf("%ld\n", peakResidentKiB());
    return 0;
}

// First paint of a window, from construction on.
template <typename Make> double timeToFirstPaint(Make make) {
    struct PaintSpy : QObject {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } spy;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QWidget> window = make();
    window->installEventFilter(&spy);
    window->show();
    while (!spy.painted)
        QApplication::processEvents();
    return clock.nsecsElapsed() / 1e9;
}

int measureStartup() {
    TestRig::SetUp();
    const auto minimal = [] {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("minimal"));
        window->resize(559, 370);
        return window;
    };
    const auto mainForm = [] { return std::unique_ptr<QWidget>(new MainForm); };
    // Untimed once each: the style, fonts and settings are loaded on first use.
    timeToFirstPaint(minimal);
    timeToFirstPaint(mainForm);
    QList<double> base, form;
    for (int i = 0; i < 21; ++i) {
        base << timeToFirstPaint(minimal);
        form << timeToFirstPaint(mainForm);
    }
    std::printf("%.6f %.6f\n", median(form), median(base));
    return 0;
}

// Runs this program again in another mode and backend, and returns what it printed.
QString child(const QStringList &arguments, const QString &backend) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOOR_TEST_BACKEND"), backend);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("benchmark step %s on %s failed", qPrintable(arguments.join(' ')),
               qPrintable(backend));
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

int orchestrate() {
    std::printf("Velmoor range-run benchmark: N = %d numbers, %d A/B/C rounds, medians in "
                "seconds, %u cores\n\n",
                kNumbers, kPairs, std::thread::hardware_concurrency());
    std::printf("backend  | mode   |  A (s)   |  B (s)   |  C (s)   |  A/B  |  A/C\n");
    std::printf("---------|--------|----------|----------|----------|-------|------\n");
    std::fflush(stdout);
    for (const char *backend : {"sqlite", "postgres"}) {
        std::printf("%s", qPrintable(child({QStringLiteral("--runs")}, QLatin1String(backend))));
        std::fflush(stdout);
    }
    const long small =
        child({QStringLiteral("--memory"), QStringLiteral("1000")}, QStringLiteral("sqlite"))
            .trimmed()
            .toLong();
    const long large =
        child({QStringLiteral("--memory"), QStringLiteral("100000")}, QStringLiteral("sqlite"))
            .trimmed()
            .toLong();
    std::printf("\nPeak resident memory, SQLite insert run: 1,000 numbers %.1f MiB, 100,000 "
                "numbers %.1f MiB, difference %.2f MiB\n",
                small / 1024.0, large / 1024.0, (large - small) / 1024.0);
    const QStringList startup =
        child({QStringLiteral("--startup")}, QStringLiteral("sqlite")).split(u' ');
    const double form = startup.value(0).toDouble(), base = startup.value(1).toDouble();
    std::printf("Start-up to first paint: MainForm %.2f ms, minimal window %.2f ms, ratio %.2f\n",
                form * 1e3, base * 1e3, form / base);
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Smaller figures for a quick look while working on the run.
    if (const qsizetype i = args.indexOf(QStringLiteral("--numbers")); i >= 0) {
        kNumbers = args.value(i + 1).toInt();
        kPairs = 1;
    }
    if (args.contains(QStringLiteral("--runs")))
        return timeRuns();
    if (const qsizetype i = args.indexOf(QStringLiteral("--memory")); i >= 0)
        return measureMemory(args.value(i + 1).toInt());
    if (args.contains(QStringLiteral("--startup")))
        return measureStartup();
    return orchestrate();
}
