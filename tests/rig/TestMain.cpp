#include "rig/TestMain.h"

#include "db/DbThread.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace TestMain {

int Finish(int failures) {
    failures = DbThread::Finish(failures);
#ifdef Q_OS_WIN
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(failures));
#endif
    return failures;
}

} // namespace TestMain
