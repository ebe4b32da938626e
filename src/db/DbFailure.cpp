#include "db/DbFailure.h"

#include "db/ConnectionString.h"

DbFailure FailureOf(const QSqlError &error) {
    DbFailure failure;
    bool ok = false;
    const qint32 native = error.nativeErrorCode().toInt(&ok);
    failure.number = ok ? native : -1;
    failure.description =
        error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    failure.description.replace(QString::fromUtf16(Global::kConnectionPassword),
                                QStringLiteral("********"));
    return failure;
}
