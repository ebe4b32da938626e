#include "app/ConsoleText.h"

#include <cstdio>

#ifdef _WIN32
#include <QString>
#include <windows.h>
#endif

namespace ConsoleText {

#ifdef _WIN32
namespace {
// The standard handle the program inherited: a file, a pipe or a console.
bool inherited(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
} // namespace
#endif

void Show(Kind kind, const QByteArray &text) {
    std::FILE *stream = kind == Kind::Output ? stdout : stderr;
#ifdef _WIN32
    const DWORD which = kind == Kind::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    if (!inherited(which)) {
        // Started from a command prompt: its console takes the text (after
        // the prompt, which does not wait for a windowed program).
        if (AttachConsole(ATTACH_PARENT_PROCESS) &&
            std::freopen("CONOUT$", "w", stream) != nullptr) {
            std::fputs("\n", stream);
        } else {
            // From Explorer or a shortcut: nobody would see a console.
            const QString message = QString::fromLocal8Bit(text).trimmed();
            MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(message.utf16()), L"Velmoor",
                        MB_OK | (kind == Kind::Output ? MB_ICONINFORMATION : MB_ICONERROR));
            return;
        }
    }
#endif
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fflush(stream);
}

} // namespace ConsoleText
