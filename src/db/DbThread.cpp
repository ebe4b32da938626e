#include "db/DbThread.h"

#include "db/SharedConnection.h"
#include "db/Timeouts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

// The hand-overs between the threads go through std::mutex, not through
// Qt's event queue: the events posted to the window thread carry no data,
// only a wake-up, so that a thread checker sees every hand-over.
namespace DbThread {

namespace {
constexpr char kConnectionName[] = "Velmoor";

// A login's state and its number in one value, so that a deadline meant for
// one login can never give up on a later one.
enum LoginState { kIdle = 0, kWaiting = 1, kGivenUp = 2 };
constexpr int state(int login) {
    return login & 3;
}
constexpr int withState(int login, LoginState s) {
    return (login & ~3) | s;
}

struct Job : std::enable_shared_from_this<Job> {
    std::function<void(const Reply &)> work;
    int workerId = 0;
    std::atomic<int> login{kIdle};

    // The window thread's side.
    QPointer<QObject> context;
    std::function<void()> loginGivenUp;
    bool draining = false;

    std::mutex mutex;
    std::deque<std::function<void()>> replies;
};

struct Worker {
    int id = 0;
    QString connectionName;
    // A QThread, not a std::thread: Qt then starts and ends it itself and
    // cleans up its per-thread data on the thread, as it ends. A foreign thread
    // that uses Qt is adopted instead, and on Windows cleaned up after from a
    // watcher thread of Qt's own.
    QThread *thread = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> queue;
    bool busy = false;
    bool quit = false;
    bool abandoned = false;
    // Set last by the thread, under the mutex: after that it touches nothing
    // of the worker, so the window thread may delete it. QThread::wait alone
    // would do, but its synchronisation is inside Qt, where a thread checker
    // cannot see it.
    bool ended = false;
};

// The window thread's: the thread that serves now.
Worker *live = nullptr;
int workerIds = 0;
std::atomic<int> abandonedThreads{0};

// What the database threads hand to the window thread: jobs with replies to
// deliver, logins whose deadline is to start, and threads given up on that
// have done all they will do, to be deleted.
std::mutex handOverMutex;
std::deque<std::shared_ptr<Job>> toDeliver;
std::deque<std::pair<std::shared_ptr<Job>, int>> toArm;
std::deque<QThread *> toReap;

// On the window thread. The wait is for a thread past its last step,
// ending: not for a driver.
void reap() {
    for (;;) {
        QThread *thread = nullptr;
        {
            const std::lock_guard lock(handOverMutex);
            if (toReap.empty())
                return;
            thread = toReap.front();
            toReap.pop_front();
        }
        thread->wait();
        delete thread;
    }
}

void giveUp(const std::shared_ptr<Job> &job, int login);
void drain(const std::shared_ptr<Job> &job);

// Lives on the window thread; a wake-up makes it take what was handed over.
class Dispatcher : public QObject {
public:
    static constexpr QEvent::Type kWake = QEvent::User;

protected:
    bool event(QEvent *event) override {
        if (event->type() != kWake)
            return QObject::event(event);
        for (;;) {
            std::shared_ptr<Job> job;
            int login = -1;
            {
                const std::lock_guard lock(handOverMutex);
                if (!toArm.empty()) {
                    std::tie(job, login) = std::move(toArm.front());
                    toArm.pop_front();
                } else if (!toDeliver.empty()) {
                    job = std::move(toDeliver.front());
                    toDeliver.pop_front();
                } else {
                    break;
                }
            }
            if (login >= 0)
                QTimer::singleShot(qint64(Timeouts::LoginSeconds()) * 1000, this,
                                   [job, login] { giveUp(job, login); });
            else
                drain(job);
        }
        reap();
        return true;
    }
};

// Never deleted: a thread given up on may still hand something over.
Dispatcher *dispatcher = nullptr;

void wake() {
    QCoreApplication::postEvent(dispatcher, new QEvent(Dispatcher::kWake));
}

thread_local Worker *thisWorker = nullptr;
thread_local Job *thisJob = nullptr;

// On the window thread: hands each reply of JOB to its context, in order.
// A reply that runs a nested event loop (a message box) holds the rest back
// until it returns.
void drain(const std::shared_ptr<Job> &job) {
    if (job->draining)
        return;
    job->draining = true;
    for (;;) {
        std::function<void()> reply;
        {
            const std::lock_guard lock(job->mutex);
            if (job->replies.empty())
                break;
            reply = std::move(job->replies.front());
            job->replies.pop_front();
        }
        if (job->context && state(job->login.load()) != kGivenUp)
            reply();
    }
    job->draining = false;
}

void send(const std::shared_ptr<Job> &job, std::function<void()> reply) {
    {
        const std::lock_guard lock(job->mutex);
        job->replies.push_back(std::move(reply));
    }
    {
        const std::lock_guard lock(handOverMutex);
        toDeliver.push_back(job);
    }
    wake();
}

void serve(Worker *worker) {
    thisWorker = worker;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(worker->mutex);
            worker->wake.wait(lock, [worker] {
                return worker->quit || worker->abandoned || !worker->queue.empty();
            });
            if (worker->quit || worker->abandoned)
                break;
            job = std::move(worker->queue.front());
            worker->queue.pop_front();
            worker->busy = true;
        }
        thisJob = job.get();
        job->work([job](std::function<void()> reply) { send(job, std::move(reply)); });
        thisJob = nullptr;
        const std::lock_guard lock(worker->mutex);
        worker->busy = false;
        if (worker->abandoned)
            break;
    }
    // The connection belongs to this thread and goes with it.
    Global::EndThread();
    bool abandoned = false;
    {
        const std::lock_guard lock(worker->mutex);
        abandoned = worker->abandoned;
        worker->ended = true;
        worker->wake.notify_all();
    }
    // Nobody else holds a thread given up on: it cleans up after itself,
    // and hands its QThread over (through our own lock, which a thread checker
    // sees, rather than a queued signal inside Qt).
    if (abandoned) {
        QThread *thread = worker->thread;
        delete worker;
        {
            const std::lock_guard lock(handOverMutex);
            toReap.push_back(thread);
        }
        wake();
        --abandonedThreads;
    }
}

// Runs serve and nothing else of ours once it returns.
class WorkerThread : public QThread {
public:
    explicit WorkerThread(Worker *worker) : worker_(worker) {}

protected:
    void run() override { serve(worker_); }

private:
    Worker *worker_;
};

Worker *start() {
    // FreeTDS then gives up on a silent server by itself, instead of falling
    // back to an older protocol and waiting for ever; a user's own choice stays.
    if (workerIds == 0 && qEnvironmentVariableIsEmpty("TDSVER"))
        qputenv("TDSVER", "7.4");
    auto *worker = new Worker;
    worker->id = ++workerIds;
    worker->connectionName =
        worker->id == 1
            ? QLatin1String(kConnectionName)
            : QStringLiteral("%1-%2").arg(QLatin1String(kConnectionName)).arg(worker->id);
    worker->thread = new WorkerThread(worker);
    worker->thread->start();
    return worker;
}

// The live thread, stuck in a login, is left to itself; the next work gets
// a fresh one.
void abandon(int workerId) {
    if (!live || live->id != workerId)
        return;
    Worker *worker = live;
    live = nullptr;
    ++abandonedThreads;
    const std::lock_guard lock(worker->mutex);
    worker->abandoned = true;
    // Under the lock: once it is released, the thread may delete itself.
    worker->wake.notify_all();
}

void giveUp(const std::shared_ptr<Job> &job, int login) {
    int expected = login;
    if (!job->login.compare_exchange_strong(expected, withState(login, kGivenUp)))
        return;
    abandon(job->workerId);
    if (job->context && job->loginGivenUp)
        job->loginGivenUp();
}
} // namespace

void Post(QObject *context, std::function<void(const Reply &)> work,
          std::function<void()> loginGivenUp) {
    if (!dispatcher)
        dispatcher = new Dispatcher;
    if (!live)
        live = start();
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->workerId = live->id;
    job->context = context;
    job->loginGivenUp = std::move(loginGivenUp);
    const std::lock_guard lock(live->mutex);
    live->queue.push_back(std::move(job));
    live->wake.notify_one();
}

bool IsCurrent() {
    return thisWorker != nullptr;
}

void AssertCurrent(const char *where) {
    if (!IsCurrent())
        qFatal("%s was called off the database thread", where);
}

QString ConnectionName() {
    AssertCurrent("DbThread::ConnectionName");
    return thisWorker->connectionName;
}

void LoginBegins() {
    AssertCurrent("DbThread::LoginBegins");
    if (!thisJob)
        return;
    const int login = withState(thisJob->login.load() + 4, kWaiting);
    thisJob->login.store(login);
    {
        const std::lock_guard lock(handOverMutex);
        toArm.emplace_back(thisJob->shared_from_this(), login);
    }
    wake();
}

bool LoginReturned() {
    AssertCurrent("DbThread::LoginReturned");
    if (!thisJob)
        return true;
    int login = thisJob->login.load();
    if (state(login) != kWaiting)
        return state(login) != kGivenUp;
    return thisJob->login.compare_exchange_strong(login, withState(login, kIdle));
}

bool GivenUp() {
    return thisJob && state(thisJob->login.load()) == kGivenUp;
}

int Abandoned() {
    return abandonedThreads.load();
}

bool Shutdown() {
    if (live) {
        Worker *worker = live;
        {
            std::unique_lock lock(worker->mutex);
            if (worker->busy || !worker->queue.empty())
                return false;
            worker->quit = true;
            worker->wake.notify_all();
            worker->wake.wait(lock, [worker] { return worker->ended; });
        }
        worker->thread->wait();
        delete worker->thread;
        delete worker;
        live = nullptr;
    }
    reap();
    return abandonedThreads.load() == 0;
}

void EndNow(int exitCode) {
    std::fflush(nullptr);
#ifdef _WIN32
    // std::_Exit ends in ExitProcess, which still runs every DLL's detach
    // code, the driver's too, once the other threads are gone: one that waits
    // on a lock the thread left in the driver held would wait for ever.
    TerminateProcess(GetCurrentProcess(), UINT(exitCode));
#endif
    std::_Exit(exitCode);
}

int Finish(int exitCode) {
    if (!Shutdown())
        EndNow(exitCode);
    return exitCode;
}

} // namespace DbThread
