#pragma once

#include <QProcess>
#include <QString>

// A private X server for the measurements that a user sees on a real display:
// started on the first free one of the displays this bench may use, and
// stopped with the object.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    // As DISPLAY names it: ":73".
    QString Display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};
