/*
 * Runs jobs on threads and delivers their results on the runner's thread. A job's thread calls
 * finish, which stores the delivery under the job's mutex and emits jobEnded. collect then runs on
 * the runner's thread: it joins each ended job, runs its release and then its delivery. holdWindow
 * builds one such release, which keeps the window disabled and the cursor busy until it is called.
 */
#include "app/jobrunner.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

JobRunner::JobRunner(QObject* parent)
    : QObject(parent) {
    // Queued, so collect runs on the runner's thread even when finish is called from a job's
    // thread.
    connect(this, &JobRunner::jobEnded, this, &JobRunner::collect, Qt::QueuedConnection);
}

JobRunner::~JobRunner() {
    cancelAll();
    // Joins every thread, ended or not, so destruction waits for each running job to return.
    for (const std::shared_ptr<Job>& job : m_jobs)
        job->thread.join();
}

void JobRunner::cancelAll() {
    for (const std::shared_ptr<Job>& job : m_jobs) {
        job->cancel = true;
        release(*job); // no result is coming to wait for
    }
}

void JobRunner::release(Job& job) {
    // exchange clears the release before calling it, so cancelAll followed by collect runs it only
    // once.
    if (const std::function<void()> end = std::exchange(job.release, nullptr))
        end();
}

std::function<void()> JobRunner::holdWindow(QWidget* window) {
    const QPointer<QWidget> top = window ? window->window() : nullptr;
    // Only a window that was enabled is enabled again, and the QPointer skips a window destroyed
    // in the meantime.
    const bool wasEnabled = top && top->isEnabled();
    if (top)
        top->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    return [top, wasEnabled] {
        QApplication::restoreOverrideCursor();
        if (top && wasEnabled)
            top->setEnabled(true);
    };
}

void JobRunner::finish(Job& job, std::function<void()> deliver) {
    {
        std::lock_guard<std::mutex> lock(job.mutex);
        job.deliver = std::move(deliver);
        job.ended = true;
    }
    emit jobEnded(QPrivateSignal());
}

void JobRunner::collect() {
    // Every ended job is joined and forgotten before any result is
    // delivered: a delivery may start new jobs, or end this object.
    std::vector<std::function<void()>> deliveries;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        Job& job = **it;
        std::function<void()> deliver;
        {
            std::lock_guard<std::mutex> lock(job.mutex);
            if (!job.ended) {
                ++it;
                continue;
            }
            deliver = std::move(job.deliver);
        }
        job.thread.join();
        release(job);
        // A cancelled job is still joined and released, but its result is dropped.
        if (!job.cancel)
            deliveries.push_back(std::move(deliver));
        it = m_jobs.erase(it);
    }
    const QPointer<JobRunner> alive(this);
    for (const std::function<void()>& deliver : deliveries) {
        if (!alive)
            return;
        deliver();
    }
}
