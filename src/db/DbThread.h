#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The one thread that owns the database connection and makes every driver
// call. The window posts work to it and gets the results back as queued
// calls, so it never waits on the driver, not even inside a nested event loop.
namespace DbThread {

// How work sends something back: the function runs on the thread of the
// context the work was posted with, in the order sent. It is dropped when
// that context is gone or the work's login was given up on.
using Reply = std::function<void(std::function<void()>)>;

// Runs WORK on the database thread after the work posted before it. A login
// that WORK starts must end within the login timeout: otherwise the thread is
// given up on together with its connection and whatever WORK still sends, a
// fresh thread with a fresh connection serves the next work, and
// LOGINGIVENUP runs on CONTEXT's thread instead. Called on the window thread.
void Post(QObject *context, std::function<void(const Reply &)> work,
          std::function<void()> loginGivenUp = {});

// True on the database thread that serves the program now.
bool IsCurrent();

// Ends the program with a message when called anywhere else: every entry
// point that touches the connection calls it, so a driver call from the
// window thread cannot go unnoticed.
void AssertCurrent(const char *where);

// The connection name of this database thread: each thread has its own, so
// that a thread given up on keeps its connection to itself.
QString ConnectionName();

// Around the driver's login, on the database thread: the window's deadline
// runs from LoginBegins. LoginReturned answers false when the window gave up
// meanwhile; the caller then closes what it opened and reports to no one.
void LoginBegins();
bool LoginReturned();

// Whether the work under way on this thread was given up on.
bool GivenUp();

// Threads given up on that are still inside the driver.
int Abandoned();

// Closes the connection and ends the database thread, if it is idle; for
// the end of the program, on the window thread. Returns false when a thread
// is still busy or given up on: then only an immediate exit ends the process.
bool Shutdown();

// The end of a process that used the database thread, on the window thread
// while the application still exists: returns EXITCODE for main to return
// once the thread has ended. When a thread is still inside the driver (a
// login given up on), it ends the process at once with EXITCODE instead: that
// thread must not hold the end up, nor run on while the process's statics are
// torn down under it.
int Finish(int exitCode);

// Ends the process at once with EXITCODE, after flushing its standard
// streams: no destructor, no exit handler and, on Windows, no DLL's detach
// code runs.
[[noreturn]] void EndNow(int exitCode);

} // namespace DbThread
