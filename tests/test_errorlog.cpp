// The failure log: line layout to the character, append-only, never failing its caller.
#include "log/ErrorLog.h"
#include "rig/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>

#include <sys/resource.h>
#endif

namespace {
const QDateTime kAfternoon(QDate(2026, 3, 9), QTime(14, 5, 7));

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestErrorLog : public QObject {
    Q_OBJECT
    // The per-user data folder lies in here, never in the real home. On
    // Windows it is %LOCALAPPDATA%\Velmoor, in a wine prefix of the test's own.
    QTemporaryDir dataHome;
    QString fallbackLog() const { return mError::FallbackFolder() + "/Logs/Error.log"; }
private slots:
    void initTestCase();
    void init();
    void line_data();
    void line();
    void createsFolderAndAppends();
    void folderCannotBeCreated_data();
    void folderCannotBeCreated();
    void besideTheExecutable();
    void ansiCodePage();
    void fallbackAppends_data();
    void fallbackAppends();
    void besideStaysFirstChoice();
    void neitherWritable();
    void partlyWrittenLineTakenOut();
    void systemFolderGoesStraightToTheUser_data();
    void systemFolderGoesStraightToTheUser();
};

void TestErrorLog::initTestCase() {
#ifdef Q_OS_WIN
    // The program's name, as main() sets it, names the per-user folder.
    QCoreApplication::setApplicationName("Velmoor");
    const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    QVERIFY(!local.isEmpty());
    QCOMPARE(mError::FallbackFolder().toLower(), (local + "/Velmoor").toLower());
#else
    QVERIFY(dataHome.isValid());
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QVERIFY(mError::FallbackFolder().startsWith(dataHome.path() + '/'));
#endif
}

void TestErrorLog::init() {
#ifdef Q_OS_WIN
    QDir(mError::FallbackFolder()).removeRecursively();
#else
    QDir(dataHome.path()).removeRecursively();
    QVERIFY(QDir().mkpath(dataHome.path()));
#endif
}

void TestErrorLog::line_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    QTest::newRow("positive number") << kAfternoon << 94 << "D"
                                     << "S"
                                     << "2026-03-09 14:05:07 94 DS";
    QTest::newRow("number 0") << kAfternoon << 0 << "Lost"
                              << "MainForm cmdGetFreeID"
                              << "2026-03-09 14:05:07 0 LostMainForm cmdGetFreeID";
    QTest::newRow("negative number takes the blank's place")
        << kAfternoon << -2147467259 << "Failed"
        << "X"
        << "2026-03-09 14:05:07-2147467259 FailedX";
    QTest::newRow("empty description") << kAfternoon << 5 << ""
                                       << "MainForm cmdLoadLastPathes"
                                       << "2026-03-09 14:05:07 5 MainForm cmdLoadLastPathes";
    QTest::newRow("empty source") << kAfternoon << 5 << "D"
                                  << ""
                                  << "2026-03-09 14:05:07 5 D";
    QTest::newRow("line breaks kept on one line")
        << kAfternoon << 101 << "failed\n\tIs it running?\r\nx\ry"
        << "S"
        << "2026-03-09 14:05:07 101 failed \tIs it running? x yS";
    QTest::newRow("midnight shows the date alone")
        << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0)) << 1 << "D"
        << "S"
        << "2026-12-31 1 DS";
    // The time of day is shown to the second, so midnight lasts one second.
    QTest::newRow("half a second after midnight")
        << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0, 500)) << 1 << "D"
        << "S"
        << "2026-12-31 1 DS";
    QTest::newRow("one second after midnight")
        << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 1)) << 1 << "D"
        << "S"
        << "2026-12-31 00:00:01 1 DS";
}

void TestErrorLog::line() {
    QFETCH(QDateTime, when);
    QFETCH(qint32, number);
    QFETCH(QString, description);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(mError::LogLine(when, number, description, source), expected);
}

void TestErrorLog::createsFolderAndAppends() {
    QTemporaryDir base;
    const QString log = base.path() + "/Logs/Error.log";
    mError::LogErrorAt(base.path(), kAfternoon, 1, "first", "A");
    QCOMPARE(readAll(log), QByteArray("2026-03-09 14:05:07 1 firstA\r\n"));
    mError::LogErrorAt(base.path(), kAfternoon, -2, "second", "B");
    QCOMPARE(readAll(log),
             QByteArray("2026-03-09 14:05:07 1 firstA\r\n2026-03-09 14:05:07-2 secondB\r\n"));
}

// Each case leaves no line beside and lets the caller go on; the line goes to
// the per-user fallback instead.
void TestErrorLog::folderCannotBeCreated_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("missing parent folder") << "missing";
    QTest::newRow("Logs is a file") << "logs-file";
    QTest::newRow("Error.log is a folder") << "log-folder";
}

void TestErrorLog::folderCannotBeCreated() {
    QFETCH(QString, setup);
    QTemporaryDir temp;
    QString base = temp.path();
    if (setup == "missing") {
        base += "/no/such/folder";
    } else if (setup == "logs-file") {
        QFile file(base + "/Logs");
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir(base).mkpath("Logs/Error.log"));
    }
    mError::LogErrorAt(base, kAfternoon, 3, "lost", "S");
    QVERIFY(!QFileInfo(base + "/Logs/Error.log").isFile());
    QVERIFY(!QFileInfo::exists(temp.path() + "/no"));
    QCOMPARE(readAll(fallbackLog()), QByteArray("2026-03-09 14:05:07 3 lostS\r\n"));
}

// "Logs" beside the executable unusable (root ignores permissions, so a file
// stands in the folder's place, or a folder in the file's): every line goes
// to the per-user folder, made from nothing, in the same layout, appended.
void TestErrorLog::fallbackAppends_data() {
    QTest::addColumn<bool>("logsIsFile");
    QTest::newRow("Logs is a file") << true;
    QTest::newRow("Error.log is a folder") << false;
}

void TestErrorLog::fallbackAppends() {
    QFETCH(bool, logsIsFile);
    QTemporaryDir beside;
    if (logsIsFile) {
        QFile file(beside.path() + "/Logs");
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir(beside.path()).mkpath("Logs/Error.log"));
    }
    QVERIFY(!QFileInfo::exists(mError::FallbackFolder()));
    mError::LogErrorAt(beside.path(), kAfternoon, 1, "first", "A");
    mError::LogErrorAt(beside.path(), kAfternoon, -2, "second", "B");
    QCOMPARE(readAll(fallbackLog()),
             QByteArray("2026-03-09 14:05:07 1 firstA\r\n2026-03-09 14:05:07-2 secondB\r\n"));
    // Nothing else appeared beside the executable.
    QCOMPARE(QDir(beside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"Logs"});
    QCOMPARE(QFileInfo(beside.path() + "/Logs").isFile(), logsIsFile);
}

// Where the folder beside is writable, the per-user folder is never touched,
// even when an earlier line went there.
void TestErrorLog::besideStaysFirstChoice() {
    QTemporaryDir beside;
    QFile blocker(beside.path() + "/Logs");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    mError::LogErrorAt(beside.path(), kAfternoon, 1, "away", "A");
    QVERIFY(QFile::remove(beside.path() + "/Logs"));
    mError::LogErrorAt(beside.path(), kAfternoon, 2, "home", "B");
    QCOMPARE(readAll(beside.path() + "/Logs/Error.log"),
             QByteArray("2026-03-09 14:05:07 2 homeB\r\n"));
    QCOMPARE(readAll(fallbackLog()), QByteArray("2026-03-09 14:05:07 1 awayA\r\n"));
}

// Both places unusable: the line is lost, silently, and nothing is made.
void TestErrorLog::neitherWritable() {
    QTemporaryDir beside;
    QFile blocker(beside.path() + "/Logs");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file where the per-user folder's Logs would go.
    QVERIFY(QDir().mkpath(mError::FallbackFolder()));
    QFile other(mError::FallbackFolder() + "/Logs");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    mError::LogErrorAt(beside.path(), kAfternoon, 3, "lost", "S");
    QCOMPARE(QFileInfo(beside.path() + "/Logs").size(), 0);
    QCOMPARE(QFileInfo(mError::FallbackFolder() + "/Logs").size(), 0);
    QVERIFY(QFileInfo(mError::FallbackFolder() + "/Logs").isFile());
}

void TestErrorLog::besideTheExecutable() {
    const QString log = QCoreApplication::applicationDirPath() + "/Logs/Error.log";
    QFile::remove(log);
    mError::LogError(7, "desc", "src");
    const QByteArray text = readAll(log);
    QVERIFY2(text.endsWith(" 7 descsrc\r\n"), text.constData());
    QCOMPARE(text.count('\n'), 1);
    QFile::remove(log);
    QVERIFY(!QFileInfo::exists(fallbackLog()));
}

// The log is in the ANSI code page on Windows (as Notepad and the tools of
// the system read it), in the locale's encoding (UTF-8) elsewhere: a Latin-1
// letter is one byte there, two here.
void TestErrorLog::ansiCodePage() {
    QTemporaryDir base;
    mError::LogErrorAt(base.path(), kAfternoon, 9,
                       QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                         "e"),
                       "S");
#ifdef Q_OS_WIN
    QCOMPARE(GetACP(), 1252u);
    const QByteArray letters("Gr\xF6\xDF"
                             "e");
#else
    const QByteArray letters("Gr\xC3\xB6\xC3\x9F"
                             "e");
#endif
    QCOMPARE(readAll(base.path() + "/Logs/Error.log"),
             "2026-03-09 14:05:07 9 " + letters + "S\r\n");
}

// A line that only partly fits beside the program (here a file size limit
// stands in for a full disk) is taken out again and written whole, once, in
// the per-user folder.
void TestErrorLog::partlyWrittenLineTakenOut() {
#ifdef Q_OS_WIN
    QSKIP("a file size limit of the process is POSIX's");
#else
    QTemporaryDir beside;
    QVERIFY(QDir(beside.path()).mkpath("Logs"));
    const QByteArray earlier(1000, 'x');
    {
        QFile log(beside.path() + "/Logs/Error.log");
        QVERIFY(log.open(QIODevice::WriteOnly));
        QCOMPARE(log.write(earlier), earlier.size());
    }
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the limit a write is cut short (or refused with SIGXFSZ, ignored here).
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = earlier.size() + 10;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    mError::LogErrorAt(beside.path(), kAfternoon, 5, "a description longer than ten bytes", "S");
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previousHandler);
    QCOMPARE(readAll(beside.path() + "/Logs/Error.log"), earlier);
    QCOMPARE(readAll(fallbackLog()),
             QByteArray("2026-03-09 14:05:07 5 a description longer than ten bytesS\r\n"));
#endif
}

void TestErrorLog::systemFolderGoesStraightToTheUser_data() {
    QTest::addColumn<QString>("folder");
#ifdef Q_OS_WIN
    const QString programFiles = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramFiles"));
    QVERIFY(!programFiles.isEmpty());
    QVERIFY(QDir().mkpath(programFiles + "/Velmoor"));
    QTest::newRow("Program Files") << programFiles + "/Velmoor";
    QTest::newRow("Program Files, other case") << programFiles.toUpper() + "/Velmoor";
#else
    QTest::newRow("/usr/bin") << "/usr/bin";
    QTest::newRow("/usr/local/bin") << "/usr/local/bin";
    QTest::newRow("/bin") << "/bin";
#endif
}

// An installed program writes no Logs folder into the system's folders,
// even when run by root, who could.
void TestErrorLog::systemFolderGoesStraightToTheUser() {
    QFETCH(QString, folder);
    const bool existed = QFileInfo::exists(folder + "/Logs");
    mError::LogErrorAt(folder, kAfternoon, 4, "installed", "S");
    QCOMPARE(QFileInfo::exists(folder + "/Logs"), existed);
    QCOMPARE(readAll(fallbackLog()), QByteArray("2026-03-09 14:05:07 4 installedS\r\n"));
}

VELMOOR_GUILESS_TEST_MAIN(TestErrorLog)
#include "test_errorlog.moc"
