#include "log/ErrorLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace mError {

namespace {
// A fixed numeric form, so the log reads the same whatever the locale.
QString dateTimeText(const QDateTime &now) {
    // The time is shown to the second: all of 00:00:00 counts as midnight.
    if (now.time().msecsSinceStartOfDay() < 1000)
        return now.toString(QStringLiteral("yyyy-MM-dd"));
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Appends the line to BASE/Logs/Error.log; true when it was written whole.
bool appendTo(const QString &base, const QByteArray &line, bool wholePath) {
    const QString folder = base + QStringLiteral("/Logs");
    // Beside the executable only the last level is created; a failure shows up
    // when the file will not open.
    if (!QFileInfo(folder).isDir()) {
        if (wholePath)
            QDir().mkpath(folder);
        else
            QDir().mkdir(folder);
    }
    QFile file(folder + QStringLiteral("/Error.log"));
    // Unbuffered: the line goes out in one write, whose result tells all.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const qint64 before = file.size();
    if (file.write(line) == line.size())
        return true;
    // Part of the line got in (a full disk, a size limit): take it out again,
    // so that the line stands whole in one place only.
    file.resize(before);
    return false;
}

// A program installed for all users lies in a folder of the system: a log
// there would be made by whoever runs it as root, and fail for everyone else.
bool inSystemFolder(const QString &folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList system;
#ifdef Q_OS_WIN
    for (const char *name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        if (const QString root = qEnvironmentVariable(name); !root.isEmpty())
            system << QDir::cleanPath(QDir::fromNativeSeparators(root));
    }
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    system << QStringLiteral("/usr") << QStringLiteral("/bin") << QStringLiteral("/sbin");
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    for (const QString &root : std::as_const(system)) {
        if (path.compare(root, cs) == 0 || path.startsWith(root + u'/', cs))
            return true;
    }
    return false;
}
} // namespace

QString FallbackFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString LogLine(const QDateTime &now, qint32 number, const QString &description,
                const QString &source) {
    // A negative number's own minus sign stands where the blank would be.
    const QString numberPart =
        number < 0 ? QString::number(number) : u' ' + QString::number(number);
    // Driver texts may span lines; the log keeps one line per failure.
    QString flat = description;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\n', u' ')
        .replace(u'\r', u' ');
    return dateTimeText(now) + numberPart + u' ' + flat + source;
}

void LogErrorAt(const QString &baseFolder, const QDateTime &now, qint32 number,
                const QString &description, const QString &source) {
    const QByteArray line =
        (LogLine(now, number, description, source) + QStringLiteral("\r\n")).toLocal8Bit();
    if (!inSystemFolder(baseFolder) && appendTo(baseFolder, line, false))
        return;
    const QString fallback = FallbackFolder();
    // The per-user data folder may not exist yet: it is made as a whole.
    if (!fallback.isEmpty())
        appendTo(fallback, line, true);
}

void LogError(qint32 number, const QString &description, const QString &source) {
    LogErrorAt(QCoreApplication::applicationDirPath(), QDateTime::currentDateTime(), number,
               description, source);
}

} // namespace mError
