#include "rig/TestMain.h"

#include "db/DbThread.h"

namespace TestMain {

int Finish(int failures) {
    failures = DbThread::Finish(failures);
#ifdef Q_OS_WIN
    DbThread::EndNow(failures);
#endif
    return failures;
}

} // namespace TestMain
