// What the server would change or refuse is found before a run writes
// anything; what a trigger adds to a statement's results is read to the end.

#include "db/ConnectionString.h"
#include "db/SharedConnection.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"
#include "run/RangeRun.h"
#include "run/RunParams.h"
#include "run/RunView.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <memory>

namespace {
class RecordingView : public RunView {
public:
    QString caption = QStringLiteral("Progress");
    QString completion, failure;

    void DisableTimer() override {}
    QString Caption() const override { return caption; }
    void SetCaption(const QString &text) override { caption = text; }
    void SetBarBounds(qint32, qint32) override {}
    void SetBarValue(qint32) override {}
    void ShowCompletion(const QString &message) override { completion = message; }
    void ShowFailure(const QString &message) override { failure = message; }
    void Unload() override {}
};

QStringList logLines() {
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/Logs/Error.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

bool tds() {
    return TestRig::CurrentBackend() == TestRig::Backend::FreeTDS;
}

// Runs the range with BASE in ArchivePath and MirrorUNC, shown on VIEW.
void run(RecordingView &view, bool insert, const QString &base, qint32 from, qint32 to) {
    RunParameters &p = Global::RunParams();
    p = RunParameters{};
    p.Paths[0] = base;
    p.Paths[3] = base;
    p.InsertMode = insert;
    p.StartID = from;
    p.StopID = to;
    TestRig::OnDbThread([&] { RangeRun(view); });
}

int statementsReceivedSince(qsizetype mark) {
    int statements = 0;
    for (const QString &batch : TestRig::ServerBatchesSince(mark))
        statements += batch.startsWith("INSERT") || batch.startsWith("UPDATE");
    return statements;
}
} // namespace

class TestColumns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init();
    void cleanup();

    void pathsCheckedAgainstColumns_data();
    void pathsCheckedAgainstColumns();
    void catalogDenied();
    void triggerResults_data();
    void triggerResults();
    void errorAfterWrite_data();
    void errorAfterWrite();
    void duplicateKeyWritesNothing();
};

void TestColumns::init() {
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/Logs/Error.log"));
    TestRig::ResetTable();
    TestRig::OnDbThread(
        [] { Global::SetConnectionString(Global::ConnectionString(TestRig::ServerName())); });
}

void TestColumns::cleanup() {
    if (tds())
        TestRig::SetServerFaults({});
    QVERIFY(!TestRig::SharedConnectionOpen());
}

void TestColumns::pathsCheckedAgainstColumns_data() {
    QTest::addColumn<QString>("backends"); // "all" or the one backend the row is for
    QTest::addColumn<QString>("pathType");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("base");
    QTest::addColumn<qint32>("from");
    QTest::addColumn<qint32>("to");
    QTest::addColumn<QString>("refusal"); // empty: the run writes every row verbatim

    const QString nine = QStringLiteral("D:\\Arc\\AB");
    QTest::newRow("last number one character too long")
        << "all"
        << "VARCHAR(10)" << true << nine << 9 << 10
        << "allows 10 characters; the path of archive 10, \"D:\\Arc\\AB10\", needs 11.";
    QTest::newRow("last number just fits") << "all"
                                           << "VARCHAR(10)" << true << nine << 1 << 9 << "";
    QTest::newRow("update one character too long")
        << "all"
        << "VARCHAR(10)" << false << nine << 9 << 10 << "allows 10 characters";
    QTest::newRow("negative start is the longest")
        << "all"
        << "VARCHAR(10)" << true << "D:\\Arc\\A" << -10 << 5
        << "the path of archive -10, \"D:\\Arc\\A-10\", needs 11.";
    QTest::newRow("varchar, Cyrillic and CJK")
        << "freetds"
        << "VARCHAR(255)" << true << QStringLiteral("D:\\Архив 数据 ") << 1 << 2
        << "The column ArchivePath (varchar(255), code page 1252) cannot hold these characters "
           "of \"D:\\Архив 数据 \": А р х и в 数 据.";
    QTest::newRow("varchar, Latin-1 and the euro sign")
        << "freetds"
        << "VARCHAR(255)" << true << QStringLiteral("D:\\Ünï ÿ€ ") << 1 << 2 << "";
    QTest::newRow("varchar(max), emoji")
        << "freetds"
        << "VARCHAR(MAX)" << true << QStringLiteral("D:\\\U0001F4C1") << 1 << 2
        << "cannot hold these characters";
    QTest::newRow("nvarchar, Cyrillic, CJK and emoji")
        << "freetds"
        << "NVARCHAR(255)" << true << QStringLiteral("D:\\Архив 数据 \U0001F4C1 ") << 1 << 2 << "";
    QTest::newRow("nvarchar counts an emoji twice")
        << "freetds"
        << "NVARCHAR(5)" << true << QStringLiteral("\U0001F4C1\U0001F4C1") << 9 << 10
        << "The column ArchivePath (nvarchar(5)) allows 5 characters";
    QTest::newRow("varchar in a UTF-8 collation")
        << "freetds"
        << "VARCHAR(255) COLLATE Latin1_General_100_CI_AS_SC_UTF8" << true
        << QStringLiteral("D:\\Архив 数据 \U0001F4C1 ") << 1 << 2 << "";
    QTest::newRow("varchar in a UTF-8 collation counts bytes")
        << "freetds"
        << "VARCHAR(10) COLLATE Latin1_General_100_CI_AS_SC_UTF8" << true << QStringLiteral("Архив")
        << 1 << 2 << "allows 10 bytes; the path of archive 2";
    QTest::newRow("text has no limit") << "postgres"
                                       << "TEXT" << true << QString(300, u'w') << 1 << 2 << "";
    QTest::newRow("varchar keeps Cyrillic")
        << "postgres"
        << "VARCHAR(20)" << true << QStringLiteral("Архив 数据 ") << 1 << 2 << "";
}

// A refused run writes nothing: no statement reaches the server, the table
// stays empty, and the message names the column and the reason.
void TestColumns::pathsCheckedAgainstColumns() {
    QFETCH(QString, backends);
    QFETCH(QString, pathType);
    QFETCH(bool, insert);
    QFETCH(QString, base);
    QFETCH(qint32, from);
    QFETCH(qint32, to);
    QFETCH(QString, refusal);
    if (backends != "all" && backends != TestRig::BackendName())
        QSKIP("a column type of another backend");
    TestRig::ResetTableWithPathType(pathType);
    if (!insert)
        TestRig::SeedRows(from, to);
    const qsizetype mark = tds() ? TestRig::ServerLogMark() : 0;
    // On the heap: a stack slot reused from test to test keeps the thread checker's
    // record of the earlier object.
    const auto view = std::make_unique<RecordingView>();
    run(*view, insert, base, from, to);
    if (refusal.isEmpty()) {
        QVERIFY2(view->failure.isEmpty(), qPrintable(view->failure));
        const QList<TestRig::Row> rows = TestRig::Rows();
        QCOMPARE(rows.size(), to - from + 1);
        for (const TestRig::Row &row : rows) {
            QCOMPARE(row.archivePath.toString(), base + QString::number(row.id));
            QCOMPARE(row.mirrorUNC.toString(), base + QString::number(row.id));
        }
        return;
    }
    const QString done = insert ? "0 ArchivePathes successfully inserted.\n\n"
                                : "0 ArchivePathes successfully updated.\n\n";
    QVERIFY2(view->failure.startsWith(done + "The column ArchivePath (") &&
                 view->failure.contains(refusal) && view->failure.endsWith("Nothing was written."),
             qPrintable(view->failure));
    QVERIFY(view->completion.isEmpty());
    if (insert)
        QCOMPARE(TestRig::Rows().size(), 0);
    else
        for (const TestRig::Row &row : TestRig::Rows())
            QCOMPARE(row.archivePath.toString(), "old" + QString::number(row.id));
    if (tds())
        QCOMPARE(statementsReceivedSince(mark), 0);
    QVERIFY(logLines().isEmpty());
}

// No right to read the catalog: the run goes on as without the check, and
// the log says why.
void TestColumns::catalogDenied() {
    if (!tds())
        QSKIP("only the TDS test server can deny its catalog");
    TestRig::SetServerFaults({"deny_catalog=true"});
    // On the heap: a stack slot reused from test to test keeps the thread checker's
    // record of the earlier object.
    const auto view = std::make_unique<RecordingView>();
    run(*view, true, QStringLiteral("P"), 1, 3);
    QCOMPARE(view->completion, "3 ArchivePathes successfully inserted.");
    QCOMPARE(TestRig::Rows().size(), 3);
    const QStringList log = logLines();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains("The SELECT permission was denied") &&
                 log[0].contains("not checked") && log[0].endsWith("ProgressForm Timer1"),
             qPrintable(log[0]));
}

void TestColumns::triggerResults_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("insert");
    for (const bool insert : {true, false}) {
        const char *mode = insert ? "insert" : "update";
        QTest::addRow("%s, a row written elsewhere", mode)
            << QStringList{"trigger_rowcount=true"} << insert;
        QTest::addRow("%s, a result set", mode) << QStringList{"trigger_resultset=true"} << insert;
        QTest::addRow("%s, an info message", mode) << QStringList{"trigger_message=true"} << insert;
        QTest::addRow("%s, all three", mode)
            << QStringList{"trigger_rowcount=true", "trigger_resultset=true",
                           "trigger_message=true"}
            << insert;
    }
}

// A trigger's extra results are read to the end: the count is the rows
// written, and the driver never has to cancel what was left unread.
void TestColumns::triggerResults() {
    if (!tds())
        QSKIP("only the TDS test server has the trigger switches");
    QFETCH(QStringList, switches);
    QFETCH(bool, insert);
    if (!insert)
        TestRig::SeedRows(1, 5);
    TestRig::SetServerFaults(switches);
    const int attentions = TestRig::ServerAttentions();
    // On the heap: a stack slot reused from test to test keeps the thread checker's
    // record of the earlier object.
    const auto view = std::make_unique<RecordingView>();
    run(*view, insert, QStringLiteral("T"), 1, 5);
    QVERIFY2(view->failure.isEmpty(), qPrintable(view->failure));
    QCOMPARE(view->completion, insert ? "5 ArchivePathes successfully inserted."
                                      : "5 ArchivePathes successfully updated.");
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), 5);
    for (const TestRig::Row &row : rows)
        QCOMPARE(row.archivePath.toString(), "T" + QString::number(row.id));
    QCOMPARE(TestRig::ServerAttentions(), attentions);
}

void TestColumns::errorAfterWrite_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("rowStays");
    QTest::newRow("error, the row stays") << "trigger_error=3" << true;
    QTest::newRow("error and rollback") << "trigger_error_rollback=3" << false;
    QTest::newRow("a row written elsewhere, then an error")
        << "trigger_rowcount=true,trigger_error=3" << true;
}

// An error of severity 16 from a trigger ends the run as failed at that
// number, with the count of statements that succeeded, and without a cancel.
// Where the row stays, the server reported it written, and the message says
// so; a trigger that rolled it back leaves nothing to look at.
void TestColumns::errorAfterWrite() {
    if (!tds())
        QSKIP("only the TDS test server has the trigger switches");
    QFETCH(QString, trigger);
    QFETCH(bool, rowStays);
    TestRig::SetServerFaults(trigger.split(u','));
    const int attentions = TestRig::ServerAttentions();
    // On the heap: a stack slot reused from test to test keeps the thread checker's
    // record of the earlier object.
    const auto view = std::make_unique<RecordingView>();
    run(*view, true, QStringLiteral("E"), 1, 5);
    QVERIFY2(
        view->failure.startsWith("2 ArchivePathes successfully inserted.\n\nArchive 3 failed: ") &&
            view->failure.contains("raised an error after the row was written"),
        qPrintable(view->failure));
    const QString written = "\n\nThe server reported the row of archive 3 as written before the "
                            "error: check that row in the table.";
    QCOMPARE(view->failure.endsWith(written), rowStays);
    QCOMPARE(TestRig::Rows().size(), rowStays ? 3 : 2);
    QCOMPARE(TestRig::ServerAttentions(), attentions);
    QCOMPARE(logLines().size(), 1);
}

// A number that already has a row is refused before anything is written:
// the message makes no claim of a row written, on any driver.
void TestColumns::duplicateKeyWritesNothing() {
    TestRig::SeedRows(3, 3);
    // On the heap: a stack slot reused from test to test keeps the thread checker's
    // record of the earlier object.
    const auto view = std::make_unique<RecordingView>();
    run(*view, true, QStringLiteral("D"), 1, 5);
    QVERIFY2(
        view->failure.startsWith("2 ArchivePathes successfully inserted.\n\nArchive 3 failed: ") &&
            !view->failure.contains("as written before the error"),
        qPrintable(view->failure));
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2].archivePath.toString(), "old3");
}

VELMOOR_GUILESS_TEST_MAIN(TestColumns)
#include "test_columns.moc"
