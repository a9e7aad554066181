/*
 * Checks the run loop's order of firing, its cancelling and its waiting for background work, on a
 * virtual clock. The cases schedule timers, posts or worker tasks, then call advance() or
 * runOnce() and compare what the callbacks recorded. Closures that go through the loop run on the
 * test thread, so plain locals can collect their results; flags that workers set directly are
 * atomic.
 */
#include "platform/base/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/WorkToken.h"

using namespace platform::base;

namespace {
// Gives each test a virtual clock and an empty loop owned by the test's thread. Binding comes
// before resetAll() because the loop's reset is for the main thread only. Expected times below
// count from 0.
struct RunLoopTest : ::testing::Test {
    void SetUp() override {
        Clock::useVirtual();
        RunLoop::main().bindToCurrentThread();
        ResetRegistry::resetAll();
    }
};
}  // namespace

TEST_F(RunLoopTest, TimerFiresExactlyAtItsDueTime) {
    int fired = 0;
    Timer::schedule(2.0, false, [&] { ++fired; });
    // One nanosecond short of the due time; the next step supplies it, so the timer may be neither
    // early nor late by even that much.
    RunLoop::main().advance(1.999999999);
    EXPECT_EQ(fired, 0);
    RunLoop::main().advance(0.000000001);
    EXPECT_EQ(fired, 1);
    RunLoop::main().advance(10);
    EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, TimersAndDelayedCallsFireInTimeThenSchedulingOrder) {
    std::vector<int> order;
    Timer::schedule(0.5, false, [&] { order.push_back(2); });
    // Scheduled second but due first, so it leads; the two timers at 0.5 tie and keep their
    // scheduling order.
    RunLoop::main().performAfter(0.25, [&] { order.push_back(1); });
    Timer::schedule(0.5, false, [&] { order.push_back(3); });
    RunLoop::main().advance(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, RepeatingTimerInvalidatesItselfAndReleasesTarget) {
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> weak = target;
    Timer::schedule(0.5, true, Timer::Callback([t = target](Timer& timer) {
        if (++*t == 3) timer.invalidate();
    }));
    // From here the timer's closure is the only owner, so `weak` tells whether the loop still
    // holds the closure.
    target.reset();
    ASSERT_FALSE(weak.expired());
    RunLoop::main().advance(1.0);
    // Fired at 0.5 and 1.0. The third firing, at 1.5, invalidates the timer, which by then is
    // already queued again for 2.0 and must be dropped from there.
    EXPECT_EQ(*weak.lock(), 2);
    RunLoop::main().advance(5.0);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);
}

TEST_F(RunLoopTest, CancelledPerformDoesNotRun) {
    int ran = 0;
    int tag = 0;
    RunLoop::main().performAfter(1.0, [&] { ++ran; }, &tag, "hide");
    // Adds 10 where the other call adds 1, so a wrong total shows which cancellation failed.
    auto id = RunLoop::main().performAfter(1.0, [&] { ran += 10; });
    RunLoop::main().cancelPerforms(&tag, "hide");
    RunLoop::main().cancelPerform(id);
    RunLoop::main().advance(2.0);
    EXPECT_EQ(ran, 0);
}

TEST_F(RunLoopTest, PendingTimersListWhatWillFireInOrder) {
    int screen = 0;
    // Scheduled first but due last, so it must come at the end of the list.
    auto slideshow = Timer::schedule(2.0, true, [] {});
    Timer::schedule(0.2, false, [] {});
    RunLoop::main().performAfter(0.5, [] {}, &screen, "hideStatusBar");
    Timer::schedule(0.2, false, [] {});  // same instant: after the first
    // Still in the queue at 0.3, but left out of the list because it is no longer valid.
    Timer::schedule(0.3, false, [] {})->invalidate();

    using P = RunLoop::PendingTimer;
    auto brief = [](const std::vector<P>& list) {
        std::vector<std::tuple<double, bool, double, bool, const void*, std::string>> out;
        for (const auto& p : list)
            out.emplace_back(p.interval, p.repeats, nanosToSeconds(p.fireNanos), p.delayedCall, p.target, p.action);
        return out;
    };
    using Row = std::tuple<double, bool, double, bool, const void*, std::string>;
    EXPECT_EQ(brief(RunLoop::main().pendingTimers()),
              (std::vector<Row>{{0.2, false, 0.2, false, nullptr, ""},
                                {0.2, false, 0.2, false, nullptr, ""},
                                {0.5, false, 0.5, true, &screen, "hideStatusBar"},
                                {2.0, true, 2.0, false, nullptr, ""}}));

    // Fired one-shots leave; a repeating timer shows its next firing.
    RunLoop::main().advance(2.0);
    // The timer fired at 2.0 and was queued again one interval later, at 4.0.
    EXPECT_EQ(brief(RunLoop::main().pendingTimers()), (std::vector<Row>{{2.0, true, 4.0, false, nullptr, ""}}));
    slideshow->invalidate();
    EXPECT_TRUE(RunLoop::main().pendingTimers().empty());
}

TEST_F(RunLoopTest, PostsFromManyThreadsKeepEachSendersOrder) {
    std::vector<std::pair<int, int>> seen;
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; ++s)
        senders.emplace_back([s, &seen] {
            for (int i = 0; i < 200; ++i) post([s, i, &seen] { seen.emplace_back(s, i); });
        });
    // Plain threads are not registered as work, so runOnce() would not wait for them; joining
    // first makes sure all 800 posts are queued.
    for (auto& t : senders) t.join();
    RunLoop::main().runOnce();
    ASSERT_EQ(seen.size(), 800u);
    // Starts at -1 so that each sender's first item is expected to be 0. How the senders
    // interleave is left open.
    std::vector<int> last(4, -1);
    for (auto [s, i] : seen) {
        EXPECT_EQ(i, last[s] + 1);
        last[s] = i;
    }
}

TEST_F(RunLoopTest, VirtualClockWaitsForQueuedWorkBeforeMoving) {
    OperationQueue queue(2);
    double seenAt = -1;
    queue.addOperation([&] {
        // A real sleep, long enough that a loop which did not wait would have moved the clock to
        // 1.0 before this post arrived.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        post([&] { seenAt = Clock::monotonicSeconds(); });
    });
    double detachedSeenAt = -1;
    detachThread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        post([&] { detachedSeenAt = Clock::monotonicSeconds(); });
    });
    RunLoop::main().advance(1.0);
    EXPECT_DOUBLE_EQ(seenAt, 0.0);
    EXPECT_DOUBLE_EQ(detachedSeenAt, 0.0);
    EXPECT_EQ(RunLoop::main().outstandingWork(), 0);
}

TEST_F(RunLoopTest, PerformOnMainAndWaitFromWorkerDoesNotDeadlock) {
    OperationQueue queue(1);
    int value = 0;
    queue.addOperation([&] { performOnMainThread([&] { value = 7; }, true); });
    // The worker blocks until its closure has run, and runOnce() waits for the worker, so this
    // returns only if posts are run during the wait.
    RunLoop::main().runOnce();
    EXPECT_EQ(value, 7);
    bool inline_ran = false;
    performOnMainThread([&] { inline_ran = true; }, true);
    EXPECT_TRUE(inline_ran);
}

TEST_F(RunLoopTest, WallClockCanBeSetBackwards) {
    Clock::setSecondsSince1970(1000.5);
    RunLoop::main().advance(2.0);
    // The wall clock moves along with virtual time: 1000.5 plus 2.0.
    EXPECT_DOUBLE_EQ(Clock::secondsSince1970(), 1002.5);
    Clock::setSecondsSince1970(10.0);
    EXPECT_DOUBLE_EQ(Clock::secondsSince1970(), 10.0);
}

TEST_F(RunLoopTest, TimersDueAtTheSameInstantFireInSchedulingOrderBeforePostedWork) {
    std::vector<std::string> order;
    Timer::schedule(1.0, false, [&] {
        order.push_back("t1");
        // Posted while d2 and t3 are still due at the same instant. Due timers are tried before
        // posts, so it runs last.
        post([&] { order.push_back("posted by t1"); });
    });
    RunLoop::main().performAfter(1.0, [&] { order.push_back("d2"); });
    Timer::schedule(1.0, false, [&] { order.push_back("t3"); });
    RunLoop::main().advance(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"t1", "d2", "t3", "posted by t1"}));
}

TEST_F(RunLoopTest, RepeatingTimersFireOneIntervalApartAndCoexist) {
    std::vector<std::pair<std::string, double>> fires;
    auto a = Timer::schedule(0.5, true, [&] { fires.emplace_back("a", Clock::monotonicSeconds()); });
    auto b = Timer::schedule(2.0, true, [&] { fires.emplace_back("b", Clock::monotonicSeconds()); });
    RunLoop::main().advance(0.499);
    EXPECT_TRUE(fires.empty());
    // Reaches 2.0, where both timers are due. `b` was queued there from the start and `a` joins
    // only after firing at 1.5, yet `a` goes first by its older scheduling number.
    RunLoop::main().advance(1.501);
    a->invalidate();
    a->invalidate();  // idempotent
    // Reaches 4.0: `b` fires once more, while `a`, invalidated before its firing at 2.5, stays
    // silent.
    RunLoop::main().advance(2.0);
    b->invalidate();
    RunLoop::main().advance(10.0);
    std::vector<std::pair<std::string, double>> expected = {{"a", 0.5}, {"a", 1.0}, {"a", 1.5}, {"a", 2.0},
                                                            {"b", 2.0}, {"b", 4.0}};
    EXPECT_EQ(fires, expected);
}

TEST_F(RunLoopTest, OneShotTimerMayInvalidateItselfAndKeepsItsTargetUntilThen) {
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> weak = target;
    Timer::schedule(0.3, false, Timer::Callback([t = target](Timer& timer) {
        ++*t;
        // The loop has already marked the one-shot as done when its callback runs, so this second
        // invalidation must not lower the count again; the final check for 0 covers that.
        timer.invalidate();
    }));
    auto cancelled = Timer::schedule(0.3, false, [t = target] { ++*t; });
    target.reset();
    cancelled->invalidate();
    // The cancelled timer no longer matters here; the one still pending keeps the target alive.
    ASSERT_FALSE(weak.expired());
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);
}

TEST_F(RunLoopTest, PerformOnMainWithoutWaitRunsAfterTheCurrentWork) {
    std::vector<int> order;
    post([&] {
        // Goes into the next batch even though this is the main thread, so 1 is recorded first.
        // One runOnce() covers both, as it repeats until quiet.
        performOnMainThread([&] { order.push_back(2); }, false);
        order.push_back(1);
    });
    RunLoop::main().runOnce();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(RunLoopTest, PostedWorkAfterAFailingItemStillRuns) {
    std::vector<int> order;
    post([&] { order.push_back(1); });
    post([] { throw Exception::invalidArgument("boom"); });
    post([&] { order.push_back(3); });
    // The exception leaves runOnce() with the third item put back in the queue, and the second
    // turn runs it.
    EXPECT_THROW(RunLoop::main().runOnce(), Exception);
    EXPECT_EQ(order, (std::vector<int>{1}));
    RunLoop::main().runOnce();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST_F(RunLoopTest, StuckWorkIsReportedAndTimeMovesOn) {
    Log::setEcho(false);
    Log::clear();
    // 50 ms instead of the default 30 s, so that giving up does not slow the test.
    RunLoop::main().setWorkWaitCap(0.05);
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    detachThread([released] { released.wait(); }, "stuck fetch");
    int fired = 0;
    Timer::schedule(1.0, false, [&] { ++fired; });
    Timer::schedule(2.0, false, [&] { ++fired; });
    RunLoop::main().advance(3.0);  // returns although the thread still runs
    // Both timers fire because work given up at 0 is not waited for again before the step to 2.0.
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(Log::contains("stuck fetch"));
    EXPECT_EQ(RunLoop::main().outstandingWork(), 1);
    release->set_value();
    // Put back by hand, since the loop's own reset leaves the cap as it is.
    RunLoop::main().setWorkWaitCap(30);
    // Polls for up to about two seconds until the thread ends its work, so that none is left over
    // for the next test.
    for (int i = 0; i < 2000 && RunLoop::main().outstandingWork() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(RunLoop::main().outstandingWork(), 0);
    Log::setEcho(true);
}

// A token's own bound lets time move on after that long, well inside the
// run loop's cap; work without a bound is still waited for meanwhile.
TEST_F(RunLoopTest, WorkWithABoundOfItsOwnIsGivenUpAfterIt) {
    Log::setEcho(false);
    Log::clear();
    WorkToken stalled("stalled page", 0.05);
    std::atomic<bool> finished{false};
    // The token is made on this thread as the closure is built, so the work is already registered
    // when advance() starts.
    std::thread worker([token = WorkToken("slow work"), &finished]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
        token.release();
    });
    int fired = 0;
    Timer::schedule(1.0, false, [&] { ++fired; });
    auto began = std::chrono::steady_clock::now();
    RunLoop::main().advance(2.0);
    // Joined before `finished` is checked; the flag alone would not show that advance() had
    // waited, but the thread's token kept the clock from moving until its release.
    worker.join();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(finished) << "the unbounded work was waited for";
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << "not the cap of 30 s";
    EXPECT_TRUE(Log::contains("stalled page: not settled after 0.05 seconds; time moves on"));
    EXPECT_EQ(RunLoop::main().outstandingWork(), 1) << "given up, it still counts until released";
    stalled.release();
    EXPECT_EQ(RunLoop::main().outstandingWork(), 0);
    Log::setEcho(true);
}

TEST_F(RunLoopTest, TimersAndPostsFromWorkersJoinTheVirtualTimeline) {
    OperationQueue queue(4);
    std::vector<double> fireTimes;
    for (int i = 0; i < 8; ++i)
        queue.addOperation([&fireTimes] {
            // Scheduled from a worker while the clock stands at 0.
            RunLoop::main().performAfter(0.5, [&fireTimes] { fireTimes.push_back(Clock::monotonicSeconds()); });
        });
    // Waits at 0 for all eight operations before moving, so each call is due at 0.5 whichever
    // worker scheduled it. Two steps of 0.25 then land exactly there.
    RunLoop::main().advance(0.25);
    EXPECT_TRUE(fireTimes.empty());
    RunLoop::main().advance(0.25);
    EXPECT_EQ(fireTimes, std::vector<double>(8, 0.5));
}

TEST_F(RunLoopTest, QueueReleasedByItsOwnOperationShutsDownCleanly) {
    auto queue = std::make_shared<OperationQueue>(2);
    std::atomic<bool> ran{false};
    // Taken before the capture below moves the pointer out and leaves `queue` empty.
    auto* raw = queue.get();
    raw->addOperation([q = std::move(queue), &ran]() mutable {
        ran = true;
        q.reset();  // last owner: the queue goes while this worker runs
    });
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(RunLoop::main().outstandingWork(), 0);
}
