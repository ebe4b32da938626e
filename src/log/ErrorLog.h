#pragma once

#include <QDateTime>
#include <QString>

// Append-only failure log "Logs/Error.log" beside the executable. Logging never
// disturbs its caller: every failure inside is swallowed.
namespace mError {

// Logs under the executable's folder with the current local time.
void LogError(qint32 number, const QString &description, const QString &source);

// The same, with the folder and clock given; LogError calls this.
void LogErrorAt(const QString &baseFolder, const QDateTime &now, qint32 number,
                const QString &description, const QString &source);

// One log line without its line break.
QString LogLine(const QDateTime &now, qint32 number, const QString &description,
                const QString &source);

} // namespace mError
