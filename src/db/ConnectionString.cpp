/*
 * Builds one ODBC connection string from fixed driver, login, password and database; only the
 * server comes from the caller.
 */
#include "db/ConnectionString.h"

namespace Global {

QString ConnectionString(const QString &server) {
    return QStringLiteral("driver={%1};server=%2;uid=%3;pwd=%4;database=%5")
        .arg(QString::fromUtf16(kConnectionDriver), server, QString::fromUtf16(kConnectionLogin),
             QString::fromUtf16(kConnectionPassword), QString::fromUtf16(kConnectionDatabase));
}

} // namespace Global
