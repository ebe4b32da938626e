#pragma once

#include <QString>

// The server name remembered per user between runs of the program.
namespace ServerSetting {

inline constexpr char kApplication[] = "Velmoor";
inline constexpr char kSection[] = "General";
inline constexpr char kKey[] = "DBServer";
inline constexpr char kDefault[] = "(local)";

QString Read();
// Writes the setting to disk at once; false when it could not be written (an
// unusable settings file), which leaves the program working without it.
bool Store(const QString &server);

} // namespace ServerSetting
