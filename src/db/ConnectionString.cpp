#include "db/ConnectionString.h"

namespace Global {

QString ConnectionString(const QString &server) {
    return QString::fromUtf16(kConnectionStringHead) + server +
           QString::fromUtf16(kConnectionStringTail);
}

} // namespace Global
