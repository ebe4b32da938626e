/*
 * Times a command-line client that runs the script of the run's statements as a whole process:
 * sqlite3 or psql for the backend's own client, or unixODBC's isql. timed() starts the program in
 * the rig's work directory, gives it the script on standard input and discards standard output.
 * The clock runs from the process start to its exit. A non-zero exit, an abnormal end, or any text
 * on standard error ends the bench through qFatal. connectionValue reads the login and database
 * out of the connection string.
 */
#include "NativeClients.h"

#include "db/ConnectionString.h"
#include "rig/TestRig.h"

#include <QElapsedTimer>
#include <QProcess>

namespace NativeClients {

namespace {

// A value of the connection string Velmoor uses: the login and the database.
QString connectionValue(const QString &key) {
    // Items are split at ';' and then at their first '='. With the key "database", an item
    // "Database=x.db" gives "x.db", because the match ignores case. Items with no key before '='
    // are skipped.
    const QStringList items = Global::ConnectionString(TestRig::ServerName()).split(u';');
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq > 0 && item.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    // qFatal does not return, so no value follows.
    qFatal("the connection string has no %s", qPrintable(key));
}

double timed(const QString &program, const QStringList &arguments, const QString &script,
             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setWorkingDirectory(TestRig::WorkDir());
    process.setProcessEnvironment(env);
    process.setStandardInputFile(script);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    // Waits with no time limit.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    // Read before standard error is drained, so the check below is not counted in the time.
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Even a zero exit fails when the client wrote anything to standard error.
    if (const QByteArray errors = process.readAllStandardError(); !errors.isEmpty())
        qFatal("%s reported: %s", qPrintable(program), errors.constData());
    return seconds;
}

} // namespace

double Native(const QString &script) {
    const QString database = connectionValue(QStringLiteral("database"));
    // The database value serves as the SQLite file path, and the script comes in on standard
    // input.
    if (TestRig::CurrentBackend() == TestRig::Backend::Sqlite)
        // -bail: the first failing statement ends it with a non-zero code.
        return timed(QStringLiteral("sqlite3"),
                     {QStringLiteral("-batch"), QStringLiteral("-bail"), database}, script);
    // psql reads the script through -f, so standard input is /dev/null and the password goes
    // through PGPASSWORD. -X skips psqlrc and ON_ERROR_STOP=1 turns the first failing statement
    // into a non-zero exit.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf16(Global::kConnectionPassword));
    return timed(QStringLiteral("psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                  QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), TestRig::ServerName(),
                  QStringLiteral("-U"), connectionValue(QStringLiteral("uid")),
                  QStringLiteral("-d"), database, QStringLiteral("-f"), script},
                 QStringLiteral("/dev/null"), env);
}

double Isql(const QString &script) {
    // -b runs isql in batch mode without prompts, and -k hands it the whole connection string
    // rather than a data source name.
    return timed(QStringLiteral("isql"),
                 {QStringLiteral("-b"), QStringLiteral("-k"),
                  Global::ConnectionString(TestRig::ServerName())},
                 script);
}

} // namespace NativeClients
