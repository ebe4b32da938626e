#pragma once

#include <QString>

namespace Global {

// Only the server varies; the login and database are fixed for this table.
inline constexpr char16_t kConnectionStringHead[] = u"driver={SQL Server};server=";
inline constexpr char16_t kConnectionStringTail[] = u";uid=C306;pwd=QrTsUv482;database=MVALT4";
// Kept so that failure texts never show it to the operator or the log.
inline constexpr char16_t kConnectionPassword[] = u"QrTsUv482";

// The server name is used as typed, even when empty.
QString ConnectionString(const QString &server);

} // namespace Global
