#include "rig/TestMain.h"

#include "db/DbThread.h"

#include <QDir>
#include <QStringList>

namespace TestMain {

namespace {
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
    const bool ended = DbThread::Shutdown();
#ifndef Q_OS_WIN
    if (ended)
        return failures;
#else
    (void)ended;
#endif
    for (const QString &folder : std::as_const(foldersToRemove()))
        QDir(folder).removeRecursively();
    DbThread::EndNow(failures);
}

} // namespace TestMain
