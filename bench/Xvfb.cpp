#include "Xvfb.h"

#include <QDeadlineTimer>

#include <csignal>
#include <sys/prctl.h>

namespace {
// The displays set aside for this bench on a shared machine.
constexpr int kDisplays[] = {73, 74};
} // namespace

Xvfb::Xvfb() {
    // Goes with this process, even when a failed step aborts it.
    server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    for (const int number : kDisplays) {
        const QString display = QStringLiteral(":%1").arg(number);
        // -displayfd: it writes the display number once it accepts clients.
        server_.start(QStringLiteral("Xvfb"),
                      {display, QStringLiteral("-displayfd"), QStringLiteral("1"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       // No reset when the last client goes: the next would find no server.
                       QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("1280x1024x24")});
        QDeadlineTimer deadline(20000);
        while (server_.state() != QProcess::NotRunning && !server_.canReadLine() &&
               !deadline.hasExpired())
            server_.waitForReadyRead(200);
        if (server_.canReadLine() && server_.readLine().trimmed() == QByteArray::number(number)) {
            display_ = display;
            return;
        }
        server_.kill();
        server_.waitForFinished();
    }
    qFatal("no X server: displays :73 and :74 are taken or Xvfb failed");
}

Xvfb::~Xvfb() {
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished();
    }
}
