// Text beyond Latin-1 under the locale of the session that started the
// process: a bare session's POSIX locale (ASCII) and a Latin-1 one. CTest
// runs this once per backend and locale, naming the character set the
// session has in VELMOOR_TEST_CODESET.
#include "db/ConnectionString.h"
#include "db/DriverLocale.h"
#include "db/Lookups.h"
#include "db/SharedConnection.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"
#include "run/RangeRun.h"
#include "run/RunParams.h"
#include "run/RunView.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <array>
#include <langinfo.h>

namespace {
class RecordingView : public RunView {
public:
    QString caption, completion, failure;
    void DisableTimer() override {}
    QString Caption() const override { return caption; }
    void SetCaption(const QString &text) override { caption = text; }
    void SetBarBounds(qint32, qint32) override {}
    void SetBarValue(qint32) override {}
    void ShowCompletion(const QString &message) override { completion = message; }
    void ShowFailure(const QString &message) override { failure = message; }
    void Unload() override {}
};

// Each path column gets its own text, so that a mix-up shows too.
std::array<QString, PathColumns::kCount> pathsOf(const QString &text) {
    return {text + u'A', text + u'B', text + u'C', text + u'D'};
}

RecordingView insertRun(const QString &text, qint32 from, qint32 to) {
    RunParameters &p = Global::RunParams();
    p = RunParameters{};
    p.Paths = pathsOf(text);
    p.InsertMode = true;
    p.StartID = from;
    p.StopID = to;
    RecordingView view;
    TestRig::OnDbThread([&] { RangeRun(view); });
    return view;
}

// "Load last path entries" without its window.
QStringList lastPathes() {
    QStringList found(PathColumns::kCount);
    TestRig::OnDbThread([&] {
        const auto failure = Lookups::LastPathes(
            [&found](int column, const QString &text) { found[column] = text; });
        QVERIFY2(!failure, failure ? qPrintable(failure->description) : "");
        Global::CloseConnection();
    });
    return found;
}

// The rig's own connection hands the SQLite ODBC driver UTF-16 through
// unixODBC's UCS-2 mapping, which cannot carry text beyond the BMP in any
// locale; the program takes the narrow path there.
bool rigCannotWrite(const QString &text) {
    return TestRig::CurrentBackend() == TestRig::Backend::Sqlite &&
           std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

QString logText() {
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/Logs/Error.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestLocale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void texts_data();
    void writtenReadBackLookedUp_data() { texts_data(); }
    void writtenReadBackLookedUp();
    void refusalReasonKept_data() { texts_data(); }
    void refusalReasonKept();
};

void TestLocale::initTestCase() {
    // The session's own character set, before the rig switches it as the
    // program does: a locale that is not installed leaves POSIX in force,
    // and the Latin-1 rows would prove nothing.
    const QByteArray expected = qgetenv("VELMOOR_TEST_CODESET");
    if (!expected.isEmpty())
        QVERIFY2(expected == nl_langinfo(CODESET),
                 qPrintable(QStringLiteral("the session's character set is %1, not %2 (is the "
                                           "locale %3 installed? scripts/install-deps.sh test "
                                           "generates it)")
                                .arg(QLatin1String(nl_langinfo(CODESET)), QLatin1String(expected),
                                     qEnvironmentVariable("LC_ALL"))));
    TestRig::SetUp();
    QVERIFY(DriverLocale::IsUtf8());
}

void TestLocale::init() {
    TestRig::ResetTable();
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/Logs/Error.log"));
    TestRig::OnDbThread(
        [] { Global::SetConnectionString(Global::ConnectionString(TestRig::ServerName())); });
}

void TestLocale::texts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("Cyrillic") << QStringLiteral("Архив-");
    QTest::newRow("Chinese") << QStringLiteral("D:\\档案\\");
    QTest::newRow("emoji beyond the BMP") << QStringLiteral("\\\\srv\\\U0001F4C1\U0001F600-");
    QTest::newRow("Latin-1 beside Windows-1252 and Greek") << QStringLiteral("ÿé€Œ Ωμέγα-");
}

// The run writes, the rig's own connection reads back and writes a row of its
// own, and the lookup reads both kinds.
void TestLocale::writtenReadBackLookedUp() {
    QFETCH(QString, text);
    const RecordingView view = insertRun(text, 1, 2);
    QVERIFY2(view.failure.isEmpty(), qPrintable(view.failure));
    QCOMPARE(view.completion, QStringLiteral("2 ArchivePathes successfully inserted."));
    const auto paths = pathsOf(text);
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), 2);
    for (const TestRig::Row &row : rows) {
        const QString id = QString::number(row.id);
        QCOMPARE(row.archivePath.toString(), paths[0] + id);
        QCOMPARE(row.archiveUNC.toString(), paths[1] + id);
        QCOMPARE(row.mirrorPath.toString(), paths[2] + id);
        QCOMPARE(row.mirrorUNC.toString(), paths[3] + id);
    }
    QCOMPARE(lastPathes(),
             QStringList({paths[0] + "2", paths[1] + "2", paths[2] + "2", paths[3] + "2"}));
    QVERIFY(logText().isEmpty());
    if (rigCannotWrite(text))
        return;
    QVERIFY(TestRig::Exec(
        QStringLiteral("INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveUNC, "
                       "MirrorPath, MirrorUNC) VALUES (3, %1, %2, %3, %4)")
            .arg(TestRig::Literal(paths[0] + "3"), TestRig::Literal(paths[1] + "3"),
                 TestRig::Literal(paths[2] + "3"), TestRig::Literal(paths[3] + "3"))));
    QCOMPARE(lastPathes(),
             QStringList({paths[0] + "3", paths[1] + "3", paths[2] + "3", paths[3] + "3"}));
    QVERIFY(logText().isEmpty());
}

// The server's reason for refusing a statement reaches the message and the
// log as the server gave it.
void TestLocale::refusalReasonKept() {
    QFETCH(QString, text);
    const QString reason = text + QStringLiteral("refused");
    if (rigCannotWrite(reason))
        QSKIP("the rig cannot write this text to the SQLite ODBC driver");
    TestRig::RefuseNumber(2, reason);
    const RecordingView view = insertRun(text, 1, 3);
    QVERIFY2(view.failure.contains(reason), qPrintable(view.failure));
    QVERIFY2(logText().contains(reason), qPrintable(logText()));
    QCOMPARE(TestRig::Rows().size(), 1);
}

VELMOOR_GUILESS_TEST_MAIN(TestLocale)
#include "test_locale.moc"
