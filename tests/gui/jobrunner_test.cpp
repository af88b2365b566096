/*
 * Exercises JobRunner, which runs each job function on another thread and hands its return value
 * to a delivery callback on the thread that called run. The tests cover the delivery thread and
 * count, starting a new job from inside a delivery, cancelling and destroying the runner while
 * jobs are busy, and runWhileWindowWaits, which disables a window and sets a busy cursor until the
 * result arrives or the job is cancelled. Jobs that must be cancelled spin in waitForCancel, so a
 * missing cancel shows up as a hung test.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QWidget>
#include <QtTest>

#include "app/jobrunner.h"

// The one way off the interface thread: results come back on it, in the
// order the jobs end; cancelled jobs deliver nothing; nothing outlives the
// runner.
class JobRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void deliversOnTheInterfaceThread();
    void deliveryMayStartTheNextJob();
    void cancelDropsResultsAndDestructionJoins();
    void windowWaitsUntilDeliveredOrCancelled();
};

namespace {

// Until the flag is set: a job that never looked at it would hang the test.
int waitForCancel(const CancelFlag& cancel) {
    // The flag is read through its conversion to bool; yield gives up the time slice on each pass.
    while (!cancel)
        std::this_thread::yield();
    // This value is never expected to be delivered, since the job returns only once cancelled.
    return -1;
}

} // namespace

void JobRunnerTest::deliversOnTheInterfaceThread() {
    JobRunner jobs;
    const std::thread::id interfaceThread = std::this_thread::get_id();
    std::vector<std::string> delivered;
    bool elsewhere = true;
    for (const std::string word : {"one", "two"}) {
        jobs.run(
            [word, interfaceThread](const CancelFlag&) {
                // The second member records whether the job body ran off the interface thread; it
                // must be checked here, because the delivery runs back on the interface thread.
                return std::make_pair(word + "!", std::this_thread::get_id() != interfaceThread);
            },
            [&](const std::pair<std::string, bool>& result) {
                QCOMPARE(std::this_thread::get_id(), interfaceThread);
                delivered.push_back(result.first);
                elsewhere = elsewhere && result.second;
            });
    }
    // Deliveries need the event loop, which first runs inside QTRY_COMPARE below, so both jobs are
    // still pending here.
    QCOMPARE(jobs.pendingCount(), 2);
    QTRY_COMPARE(delivered.size(), size_t(2));
    QVERIFY(elsewhere);
    // Jobs may end in either order, so the results are sorted before comparing.
    std::sort(delivered.begin(), delivered.end());
    QCOMPARE(delivered, (std::vector<std::string>{"one!", "two!"}));
    QCOMPARE(jobs.pendingCount(), 0);
}

void JobRunnerTest::deliveryMayStartTheNextJob() {
    JobRunner jobs;
    int last = 0;
    // Each delivery starts a job that returns value + 1 while value is below 3: 1 is delivered, a
    // job returns 2, 2 is delivered, a job returns 3, and the chain stops.
    std::function<void(int)> next = [&](int value) {
        last = value;
        if (value < 3)
            jobs.run([value](const CancelFlag&) { return value + 1; }, next);
    };
    jobs.run([](const CancelFlag&) { return 1; }, next);
    QTRY_COMPARE(last, 3);
    QTRY_COMPARE(jobs.pendingCount(), 0);
}

void JobRunnerTest::cancelDropsResultsAndDestructionJoins() {
    auto jobs = std::make_unique<JobRunner>();
    // Each job holds its own copy of the shared pointer, so the counter lives as long as any job.
    auto ended = std::make_shared<std::atomic<int>>(0);
    bool delivered = false;
    for (int i = 0; i < 2; ++i) {
        jobs->run(
            [ended](const CancelFlag& cancel) {
                const int result = waitForCancel(cancel);
                ++*ended;
                return result;
            },
            [&](int) { delivered = true; });
    }
    jobs->cancelAll();
    QTRY_COMPARE(jobs->pendingCount(), 0);
    // Both jobs really ended, yet neither result reached the delivery callback.
    QCOMPARE(*ended, 2);
    QVERIFY(!delivered);

    // Still waiting when the runner goes: cancelled and joined, not left behind.
    jobs->run(
        [ended](const CancelFlag& cancel) {
            const int result = waitForCancel(cancel);
            ++*ended;
            return result;
        },
        [&](int) { delivered = true; });
    // Destroying the runner must cancel the waiting job and join its thread before returning, so
    // the count is already 3 with no retry.
    jobs.reset();
    QCOMPARE(*ended, 3);
    QVERIFY(!delivered);
}

void JobRunnerTest::windowWaitsUntilDeliveredOrCancelled() {
    QWidget window;
    window.show();
    JobRunner jobs;
    bool delivered = false;
    jobs.runWhileWindowWaits(
        &window, [](const CancelFlag&) { return 7; },
        [&](int value) {
            // The wait is over before the result is acted on.
            QVERIFY(window.isEnabled());
            delivered = value == 7;
        });
    // The window is disabled and the busy cursor set as soon as the job starts, before any
    // delivery.
    QVERIFY(!window.isEnabled());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QTRY_VERIFY(delivered);
    QVERIFY(!QApplication::overrideCursor());

    bool cancelledDelivered = false;
    jobs.runWhileWindowWaits(
        &window, [](const CancelFlag& cancel) { return waitForCancel(cancel); },
        [&](int) { cancelledDelivered = true; });
    QVERIFY(!window.isEnabled());
    jobs.cancelAll();
    // cancelAll restores the window and cursor at once, without waiting for the job thread to see
    // the flag.
    QVERIFY(window.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QTRY_COMPARE(jobs.pendingCount(), 0);
    QVERIFY(!cancelledDelivered);

    // A window disabled before stays so.
    window.setEnabled(false);
    jobs.runWhileWindowWaits(
        &window, [](const CancelFlag&) { return 1; }, [](int) {});
    QTRY_COMPARE(jobs.pendingCount(), 0);
    // The runner re-enables only a window it disabled, so this one stays disabled after delivery.
    QVERIFY(!window.isEnabled());
}

QTEST_MAIN(JobRunnerTest)
#include "jobrunner_test.moc"
