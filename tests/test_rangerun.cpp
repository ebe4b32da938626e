// The range run without its window: a recording view stands in for the
// progress window, the statements go to a real database.
#include "db/ConnectionString.h"
#include "db/SharedConnection.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"
#include "run/RangeRun.h"
#include "run/RunParams.h"
#include "run/RunView.h"
#include "sql/Queries.h"
#include "sql/Statements.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace {
// Records what the run asks of its window.
class RecordingView : public RunView {
public:
    QStringList calls;
    QList<qint32> values;
    QString caption = QStringLiteral("Progress");
    QString completion, failure;
    // Runs at every number reached, as a click on Abort would.
    std::function<void(qint32)> onValue;

    void DisableTimer() override { calls << "DisableTimer"; }
    QString Caption() const override { return caption; }
    void SetCaption(const QString &text) override { caption = text; }
    void SetBarBounds(qint32 startID, qint32 stopID) override {
        calls << QStringLiteral("SetBarBounds %1 %2").arg(startID).arg(stopID);
    }
    void SetBarValue(qint32 archiveID) override {
        values << archiveID;
        if (onValue)
            onValue(archiveID);
    }
    void ShowCompletion(const QString &message) override { completion = message; }
    void ShowFailure(const QString &message) override { failure = message; }
    void Unload() override { calls << "Unload"; }
};

void setRun(bool insert, qint32 from, qint32 to) {
    RunParameters &p = Global::RunParams();
    p = RunParameters{};
    p.Paths[0] = QStringLiteral("P");
    p.ArchiveSize = 5;
    p.InsertMode = insert;
    p.StartID = from;
    p.StopID = to;
}

QStringList logLines() {
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/Logs/Error.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
} // namespace

class TestRangeRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init();
    void cleanup() { QVERIFY(!TestRig::SharedConnectionOpen()); }

    void wholeRange_data();
    void wholeRange();
    void abortStopsAfterCurrentNumber();
    void abortAlreadySet();
    void refusedNumberCarriesNativeError();
    void serverReceivesStatementsVerbatim();
};

void TestRangeRun::init() {
    TestRig::ResetTable();
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/Logs/Error.log"));
    TestRig::OnDbThread(
        [] { Global::SetConnectionString(Global::ConnectionString(TestRig::ServerName())); });
}

void TestRangeRun::wholeRange_data() {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<qint32>("from");
    QTest::addColumn<qint32>("to");
    QTest::newRow("insert") << true << 1 << 5;
    QTest::newRow("update") << false << 1 << 5;
    QTest::newRow("insert at the top of 32 bits") << true << INT_MAX - 2 << INT_MAX;
    QTest::newRow("update at the bottom of 32 bits") << false << INT_MIN << INT_MIN + 2;
}

void TestRangeRun::wholeRange() {
    QFETCH(bool, insert);
    QFETCH(qint32, from);
    QFETCH(qint32, to);
    if (!insert)
        TestRig::SeedRows(from, to);
    setRun(insert, from, to);
    RecordingView view;
    TestRig::OnDbThread([&] { RangeRun(view); });

    const qint64 count = qint64(to) - from + 1;
    QCOMPARE(view.completion,
             QString::number(count) + (insert ? " ArchivePathes successfully inserted."
                                              : " ArchivePathes successfully updated."));
    QVERIFY(view.failure.isEmpty());
    QCOMPARE(view.caption, insert ? "Progress INSERT INTO" : "Progress UPDATE");
    // The timer first, the bar's bounds before any number, unloaded at the end.
    QCOMPARE(view.calls,
             QStringList({"DisableTimer", QStringLiteral("SetBarBounds %1 %2").arg(from).arg(to),
                          "Unload"}));
    QCOMPARE(view.values.size(), count);
    QCOMPARE(view.values.first(), from);
    QCOMPARE(view.values.last(), to);
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), count);
    for (const TestRig::Row &row : rows) {
        QCOMPARE(row.archivePath.toString(), "P" + QString::number(row.id));
        QCOMPARE(row.archiveSize.toInt(), 5);
    }
}

// Abort as the third number is reached: no statement follows it.
void TestRangeRun::abortStopsAfterCurrentNumber() {
    setRun(true, 1, 10);
    RecordingView view;
    view.onValue = [](qint32 id) {
        if (id == 3)
            Global::RunParams().AbortRequested = true;
    };
    TestRig::OnDbThread([&] { RangeRun(view); });
    QCOMPARE(view.completion, QStringLiteral("3 ArchivePathes successfully inserted."));
    QCOMPARE(TestRig::Rows().size(), 3);
    QCOMPARE(view.values.size(), 3);
}

// A run whose abort flag is already set executes nothing, but still opens
// and closes the connection: an unreachable server shows that it tries.
void TestRangeRun::abortAlreadySet() {
    setRun(true, 1, 10);
    Global::RunParams().AbortRequested = true;
    RecordingView view;
    TestRig::OnDbThread([&] { RangeRun(view); });
    QCOMPARE(view.completion, QStringLiteral("0 ArchivePathes successfully inserted."));
    QVERIFY(view.values.isEmpty());
    QCOMPARE(TestRig::Rows().size(), 0);

    TestRig::Unreachable unreachable;
    RecordingView refused;
    TestRig::OnDbThread([&] {
        Global::SetConnectionString(Global::ConnectionString(unreachable.ServerName()));
        RangeRun(refused);
    });
    QVERIFY2(
        refused.failure.startsWith("0 ArchivePathes successfully inserted.\n\nConnection failed: "),
        qPrintable(refused.failure));
}

// The statement handle's failure carries the driver's native number to the log.
void TestRangeRun::refusedNumberCarriesNativeError() {
    TestRig::RefuseNumber(3);
    setRun(true, 1, 5);
    RecordingView view;
    TestRig::OnDbThread([&] { RangeRun(view); });
    QVERIFY2(
        view.failure.startsWith("2 ArchivePathes successfully inserted.\n\nArchive 3 failed: "),
        qPrintable(view.failure));
    QVERIFY2(view.failure.contains("archive 3 refused by the test trigger"),
             qPrintable(view.failure));
    // Refused before it was written: no driver may claim otherwise.
    QVERIFY2(!view.failure.contains("as written before the error"), qPrintable(view.failure));
    const QStringList log = logLines();
    QCOMPARE(log.size(), 1);
    // SQLite's constraint code, psqlODBC's error level, SQL Server's RAISERROR:
    // the number right after the time, before the driver's text.
    const QString native = TestRig::CurrentBackend() == TestRig::Backend::Sqlite     ? "19"
                           : TestRig::CurrentBackend() == TestRig::Backend::Postgres ? "1"
                                                                                     : "50000";
    const QRegularExpression layout(QStringLiteral("^\\S+ \\S+ (-?\\d+) "));
    QCOMPARE(layout.match(log[0]).captured(1), native);
    QCOMPARE(TestRig::Rows().size(), 2);
}

// Through FreeTDS the TDS test server logs each batch as decoded: the texts
// arrive character for character as built, N'...' literals included, and
// what is stored comes back unchanged, beyond the code page and the BMP too.
void TestRangeRun::serverReceivesStatementsVerbatim() {
    if (TestRig::CurrentBackend() != TestRig::Backend::FreeTDS)
        QSKIP("only the TDS test server logs what it receives");
    const QString path = QStringLiteral("D:\\Arc\\O'Brien Архив 数据 \U0001F4C1 ");
    for (const bool insert : {true, false}) {
        setRun(insert, 41, 42);
        RunParameters &params = Global::RunParams();
        params.Paths[1] = path;
        params.Blank[2] = true;
        const qsizetype mark = TestRig::ServerLogMark();
        RecordingView view;
        TestRig::OnDbThread([&] { RangeRun(view); });
        QVERIFY2(view.failure.isEmpty(), qPrintable(view.failure));

        QStringList expected;
        const QString list = Statements::InsertColumnList(params);
        for (const qint32 id : {41, 42})
            expected << (insert ? Statements::InsertStatement(list, params, id,
                                                              Statements::Literals::National)
                                : Statements::UpdateStatement(params, id,
                                                              Statements::Literals::National));
        // One read of the columns' types, before the first statement.
        expected.prepend(Queries::ColumnTypes(Queries::Catalog::SqlServer));
        QStringList received = TestRig::ServerBatchesSince(mark);
        received.removeIf([](const QString &batch) { return !batch.contains("tblArchivepathes"); });
        QCOMPARE(received, expected);
    }
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].archiveUNC.toString(), path + "41");
    QCOMPARE(rows[1].archiveUNC.toString(), path + "42");
    QCOMPARE(rows[1].mirrorPath.toString(), QString());
}

VELMOOR_GUILESS_TEST_MAIN(TestRangeRun)
#include "test_rangerun.moc"
