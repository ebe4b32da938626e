#pragma once

#include <QDateTime>
#include <QString>

// Append-only failure log "Logs/Error.log" beside the executable. When that
// cannot be created or written, or the executable lies in a folder of the
// system (/usr, /bin, /sbin; Program Files on Windows), the line goes to
// "Logs/Error.log" in the per-user data folder instead
// (QStandardPaths::AppLocalDataLocation). Each line is written whole or not
// at all. Logging never disturbs its caller:
// every failure inside is swallowed, and a line that neither place takes is lost.
namespace mError {

// Logs under the executable's folder with the current local time.
void LogError(qint32 number, const QString &description, const QString &source);

// The same, with the folder and clock given; LogError calls this. The fallback
// stays the per-user data folder.
void LogErrorAt(const QString &baseFolder, const QDateTime &now, qint32 number,
                const QString &description, const QString &source);

// The per-user fallback folder that holds Logs/, without a trailing separator.
QString FallbackFolder();

// One log line without its line break.
QString LogLine(const QDateTime &now, qint32 number, const QString &description,
                const QString &source);

} // namespace mError
