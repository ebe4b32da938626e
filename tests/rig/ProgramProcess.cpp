#include "rig/ProgramProcess.h"

#include "rig/TestRig.h"

#include <QDir>
#include <QFile>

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
}

ProgramProcess::~ProgramProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
}

QString ProgramProcess::Window() {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {"search", "--sync", "--onlyvisible", "--pid",
                  QString::number(process_.processId()), "--name", "^Velmoor$"});
    if (!search.waitForFinished(kWaitMs))
        search.kill();
    return QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}
