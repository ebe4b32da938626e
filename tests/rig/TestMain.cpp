#include "rig/TestMain.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace TestMain {

int Finish(int failures) {
#ifdef Q_OS_WIN
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(failures));
#endif
    return failures;
}

} // namespace TestMain
