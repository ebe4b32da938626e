#include "log/ErrorLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace mError {

namespace {
// A fixed numeric form, so the log reads the same whatever the locale.
QString dateTimeText(const QDateTime &now) {
    if (now.time() == QTime(0, 0, 0))
        return now.toString(QStringLiteral("yyyy-MM-dd"));
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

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
    const QString folder = baseFolder + QStringLiteral("/Logs");
    // Only the last level is created; a failure shows up when the file will not open.
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
    QFile file(folder + QStringLiteral("/Error.log"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((LogLine(now, number, description, source) + QStringLiteral("\r\n")).toLocal8Bit());
    file.close();
}

void LogError(qint32 number, const QString &description, const QString &source) {
    LogErrorAt(QCoreApplication::applicationDirPath(), QDateTime::currentDateTime(), number,
               description, source);
}

} // namespace mError
