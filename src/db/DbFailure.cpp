#include "db/DbFailure.h"

#include "db/ConnectionString.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// Drivers join their diagnostic records into one text, each record led by
// "[vendor][component]"; FreeTDS reports an unreachable server with the same
// record twice. Each distinct record is kept once, in order.
QString distinctRecords(const QString &text) {
    static const QRegularExpression recordStart(QStringLiteral(" (?=\\[[^\\]]+\\]\\[[^\\]]+\\])"));
    QStringList records = text.split(recordStart);
    records.removeDuplicates();
    return records.join(u' ');
}
} // namespace

DbFailure FailureOf(const QSqlError &error) {
    DbFailure failure;
    bool ok = false;
    const qint32 native = error.nativeErrorCode().toInt(&ok);
    failure.number = ok ? native : -1;
    failure.description =
        distinctRecords(error.databaseText().isEmpty() ? error.driverText() : error.databaseText());
    failure.description.replace(QString::fromUtf16(Global::kConnectionPassword),
                                QStringLiteral("********"));
    return failure;
}
