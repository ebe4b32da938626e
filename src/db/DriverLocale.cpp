#include "db/DriverLocale.h"

#include <clocale>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

// Windows' driver manager converts between wide and narrow calls itself,
// through the ANSI code page: the C library's locale plays no part there.
namespace DriverLocale {

bool IsUtf8() {
    return GetACP() == CP_UTF8;
}

QByteArray UseUtf8() {
    const char *now = std::setlocale(LC_CTYPE, nullptr);
    return QByteArray(now ? now : "");
}

} // namespace DriverLocale

#else
#include <langinfo.h>
#include <strings.h>

namespace DriverLocale {

bool IsUtf8() {
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (!strcasecmp(codeset, "UTF-8") || !strcasecmp(codeset, "utf8"));
}

QByteArray UseUtf8() {
    if (!IsUtf8()) {
        const char *current = std::setlocale(LC_CTYPE, nullptr);
        QByteArray language(current ? current : "C");
        // "de_DE.ISO-8859-1@euro" keeps "de_DE".
        for (const char end : {'.', '@'})
            if (const qsizetype at = language.indexOf(end); at >= 0)
                language.truncate(at);
        if (language == "POSIX")
            language = "C";
        for (const QByteArray &candidate : {language + ".UTF-8", QByteArray("C.UTF-8")})
            if (std::setlocale(LC_CTYPE, candidate.constData()) && IsUtf8())
                break;
    }
    const char *now = std::setlocale(LC_CTYPE, nullptr);
    return QByteArray(now ? now : "");
}

} // namespace DriverLocale
#endif
