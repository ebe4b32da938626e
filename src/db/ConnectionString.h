#pragma once

#include <QString>

namespace Global {

// Only the server varies; the login and database are fixed for this table.
// The test servers' scripts read the login from here too.
inline constexpr char16_t kConnectionDriver[] = u"SQL Server";
inline constexpr char16_t kConnectionLogin[] = u"C306";
inline constexpr char16_t kConnectionPassword[] = u"QrTsUv482";
inline constexpr char16_t kConnectionDatabase[] = u"MVALT4";

// "driver={SQL Server};server=<server>;uid=C306;pwd=...;database=MVALT4",
// the server name used as typed, even when empty.
QString ConnectionString(const QString &server);

} // namespace Global
