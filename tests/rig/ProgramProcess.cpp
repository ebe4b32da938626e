#include "rig/ProgramProcess.h"

#include "rig/TestRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {
// Generous for a loaded 2-core machine; every wait ends as soon as it can.
constexpr int kWaitMs = 30000;
} // namespace

ProgramProcess::ProgramProcess(const QString &program) {
    QDir(dir_.path()).mkpath(QStringLiteral("odbc"));
    QFile ini(dir_.path() + QStringLiteral("/odbc/odbcinst.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(ini.fileName()));
    ini.write("[SQL Server]\nDriver=" +
              QFile::encodeName(TestRig::DriverLibrary(TestRig::Backend::FreeTDS)) + "\n");
    ini.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ODBCSYSINI"), dir_.path() + QStringLiteral("/odbc"));
    environment.insert(QStringLiteral("ODBCINSTINI"), QStringLiteral("odbcinst.ini"));
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(dir_.path());
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(program, {});
    // Until then its state is Starting, not Running, and no window is searched for.
    process_.waitForStarted(kWaitMs);
}

ProgramProcess::~ProgramProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
}

// Asked again until it answers: a search fails at once with an X error when
// some other window goes away while it walks the tree.
QString ProgramProcess::Window() {
    // Until Qt has seen the exec succeed the process stays "Starting", and no
    // event loop runs here to see it: a program still starting would be taken
    // for one that showed no window.
    process_.waitForStarted(kWaitMs);
    QElapsedTimer clock;
    clock.start();
    while (process_.state() == QProcess::Running && clock.elapsed() < kWaitMs) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--pid", QString::number(process_.processId()),
                      "--name", "^Velmoor$"});
        if (!search.waitForFinished(kWaitMs))
            search.kill();
        const QString found =
            QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
        if (!found.isEmpty())
            return found;
        QThread::msleep(100);
    }
    return {};
}

QString ProgramProcess::State() const {
    if (process_.state() != QProcess::NotRunning)
        return QStringLiteral("running as %1").arg(process_.processId());
    if (process_.error() == QProcess::FailedToStart)
        return QStringLiteral("failed to start: ") + process_.errorString();
    return process_.exitStatus() == QProcess::CrashExit
               ? QStringLiteral("crashed: ") + process_.errorString()
               : QStringLiteral("ended with %1").arg(process_.exitCode());
}
