#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include <QObject>

#include "base/cancel.h"

class QWidget;

// The one way to work off the interface thread. run(work, done) calls
// work(cancel) on a thread of its own and then done(result) on this object's
// thread, as a queued call. The work must hold what it uses (copies, or what
// it was handed for good) and touch no widget; the interface waits for it
// without a second event loop, by disabling a window or dropping input.
//
// Threads are joined, never detached. cancelAll() sets every running job's
// cancel flag and drops its result (a transfer then ends within a moment);
// the destructor cancels and joins what is left, so no job outlives the
// object that started it, and none runs after main() returns. Results come
// in the order the jobs end.
//
// Our own small class rather than QtConcurrent: a result is handed over under
// a std::mutex, which ThreadSanitizer sees (Qt's futures hand it over under
// Qt's own locks, hidden from it in the system's Qt build), and each owner
// joins its own jobs instead of a global pool that is torn down after main().
class JobRunner : public QObject {
    Q_OBJECT

public:
    explicit JobRunner(QObject* parent = nullptr);
    ~JobRunner() override;

    template <typename Work, typename Done> void run(Work work, Done done);
    // The same for a wait the user started from `window` (a network
    // exchange): its window is disabled and the cursor shows that the program
    // is busy until the result is delivered, or dropped.
    template <typename Work, typename Done>
    void runWhileWindowWaits(QWidget* window, Work work, Done done);

    void cancelAll();
    // Jobs started whose result has not been delivered or dropped yet.
    int pendingCount() const { return static_cast<int>(m_jobs.size()); }

signals:
    // From a job's thread, queued to collect(): some job has ended.
    void jobEnded(QPrivateSignal);

private:
    struct Job {
        std::thread thread;
        CancelFlag cancel{false};
        std::mutex mutex; // guards the two below
        bool ended = false;
        std::function<void()> deliver;
        std::function<void()> release; // on this thread: ends the wait, if any
    };

    // On the job's thread, last: hands the delivery over.
    void finish(Job& job, std::function<void()> deliver);
    void collect();
    std::function<void()> holdWindow(QWidget* window);
    static void release(Job& job);

    std::list<std::shared_ptr<Job>> m_jobs;
};

template <typename Work, typename Done> void JobRunner::run(Work work, Done done) {
    using Result = std::decay_t<std::invoke_result_t<Work&, const CancelFlag&>>;
    static_assert(!std::is_void_v<Result>, "a job returns what it found");
    auto job = std::make_shared<Job>();
    Job* const state = job.get(); // lives until its thread is joined
    job->thread = std::thread([this, state, work = std::move(work),
                               done = std::move(done)]() mutable {
        auto result = std::make_shared<Result>(work(state->cancel));
        finish(*state, [done = std::move(done), result]() mutable { done(std::move(*result)); });
    });
    m_jobs.push_back(std::move(job));
}

template <typename Work, typename Done>
void JobRunner::runWhileWindowWaits(QWidget* window, Work work, Done done) {
    std::function<void()> release = holdWindow(window);
    run(std::move(work), std::move(done));
    m_jobs.back()->release = std::move(release);
}
