#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Velmoor itself, started as a process on the X session's display in a
// folder of its own, with FreeTDS registered as "SQL Server" there and the
// test's settings folder; killed with the object if still running.
class ProgramProcess {
public:
    explicit ProgramProcess(const QString &program);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    // The main window's X id once it is shown; empty if it never is.
    QString Window();
    QProcess &Process() { return process_; }
    // What became of the process, for a failure's message.
    QString State() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
};
