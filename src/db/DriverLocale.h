#pragma once

#include <QByteArray>

// The character set the ODBC layer converts text through. unixODBC maps a
// wide call to a driver without wide entry points (the SQLite ODBC driver)
// through iconv's "char", the C library's LC_CTYPE character set, and back;
// FreeTDS takes its default client charset from the same place. Under the
// POSIX locale of a bare session that set is ASCII, and under a Latin-1
// session it is ISO-8859-1: text beyond it turns into '?' or the low bytes of
// its UTF-16 units, in both directions. Qt itself treats local 8-bit text as
// UTF-8 whatever the locale says.
namespace DriverLocale {

// Switches LC_CTYPE alone to a UTF-8 locale when it is not one already: the
// session's language with UTF-8 (de_DE.UTF-8 for de_DE.ISO-8859-1) where that
// is installed, else C.UTF-8. The other categories (messages, numbers, dates)
// stay as the session set them. Call once, after the QCoreApplication is
// made (it applies the session's locale) and before the first driver call;
// setlocale is not safe while another thread runs C library conversions.
// Returns the LC_CTYPE locale in force afterwards.
QByteArray UseUtf8();

// Whether LC_CTYPE's character set is UTF-8.
bool IsUtf8();

} // namespace DriverLocale
