#include "rig/TestMain.h"

#include "db/DbThread.h"

#include <QDir>
#include <QStringList>

namespace TestMain {

namespace {
// On Windows a test always ends at once (see Finish in TestMain.h).
#ifdef Q_OS_WIN
constexpr bool kAlwaysAtOnce = true;
#else
constexpr bool kAlwaysAtOnce = false;
#endif

QStringList &foldersToRemove() {
    static QStringList folders;
    return folders;
}
} // namespace

TempFolder::TempFolder() {
    // An invalid one has no path, and QDir("") would be the working folder.
    if (isValid())
        foldersToRemove() << path();
}

int Finish(int failures) {
    if (DbThread::Shutdown() && !kAlwaysAtOnce)
        return failures;
    for (const QString &folder : std::as_const(foldersToRemove()))
        QDir(folder).removeRecursively();
    DbThread::EndNow(failures);
}

} // namespace TestMain
