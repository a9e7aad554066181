/*
 * Exercises delivery, removal, late registration, weak observers and concurrent use of a
 * notification center. The fixture gives each test a center of its own, so no registration carries
 * over. Most tests use the addresses of local variables as observer keys and record calls in
 * captured locals, which therefore have to outlive the posts.
 */
#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform::base;

namespace {
struct NotificationTest : ::testing::Test {
    NotificationCenter center;
};
}  // namespace

TEST_F(NotificationTest, PostReachesEveryObserverOfTheNameSynchronouslyOnThePostingThread) {
    std::vector<std::string> seen;
    int a = 0, b = 0;
    center.addObserver(&a, "Active", [&](const Notification& n) {
        seen.push_back("a:" + n.userInfo.at("state").textOr("?"));
    });
    center.addObserver(&b, "Active", [&](const Notification&) { seen.push_back("b"); });
    center.addObserver(&b, "Other", [&](const Notification&) { seen.push_back("other"); });

    std::thread::id postedOn;
    center.addObserver(&a, "FromWorker", [&](const Notification&) { postedOn = std::this_thread::get_id(); });

    int sender1 = 0, sender2 = 0;
    // Each post runs both "Active" handlers in the order they were added, giving "a:on", "b" and
    // then "a:off", "b"; the "Other" handler adds nothing.
    center.post("Active", &sender1, {{"state", "on"}});
    center.post("Active", &sender2, {{"state", "off"}});  // any sender
    EXPECT_EQ(seen, (std::vector<std::string>{"a:on", "b", "a:off", "b"}));

    std::thread worker([&] { center.post("FromWorker"); });
    std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(postedOn, workerId);
}

TEST_F(NotificationTest, RemovingAnObserverStopsItsNoticesEvenDuringAPost) {
    int first = 0, second = 0;
    int calls1 = 0, calls2 = 0;
    // The first observer removes the second while the post is running.
    center.addObserver(&first, "N", [&](const Notification&) {
        ++calls1;
        // The running post has already copied both entries, so only the removed flag keeps the
        // second handler from being called.
        center.removeObserver(&second);
    });
    center.addObserver(&second, "N", [&](const Notification&) { ++calls2; });
    center.post("N");
    EXPECT_EQ(calls1, 1);
    EXPECT_EQ(calls2, 0);

    center.removeObserver(&first);
    center.post("N");
    EXPECT_EQ(calls1, 1);
    EXPECT_EQ(center.observerCount("N"), 0u);
}

TEST_F(NotificationTest, ObserverAddedDuringAPostWaitsForTheNextOne) {
    int calls = 0, key = 0;
    center.addObserver(&key, "N", [&](const Notification&) {
        // The first post takes calls from 0 to 1 and adds the second handler, which is not in that
        // post's copy. The next post runs both: 1 + 1 + 100 = 102. The address of calls serves
        // merely as a distinct key.
        if (calls++ == 0) center.addObserver(&calls, "N", [&](const Notification&) { calls += 100; });
    });
    center.post("N");
    EXPECT_EQ(calls, 1);
    center.post("N");
    EXPECT_EQ(calls, 102);
}

TEST_F(NotificationTest, WeaklyHeldObserverIsDroppedWhenItGoes) {
    struct Receiver {
        int count = 0;
    };
    auto receiver = std::make_shared<Receiver>();
    center.addObserver<Receiver>(receiver, "N", [](Receiver& r, const Notification&) { ++r.count; });
    center.post("N");
    EXPECT_EQ(receiver->count, 1);
    receiver.reset();
    // Checked before the post, while the dead entry is still in the list: the count must skip it
    // without any pruning.
    EXPECT_EQ(center.observerCount("N"), 0u);
    center.post("N");  // nothing to reach, nothing crashes
}

TEST_F(NotificationTest, ConcurrentPostsAndRemovalsAreSafe) {
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    int keys[8];
    std::thread churn([&] {
        for (int round = 0; round < 200; ++round)
            for (int& k : keys) {
                // Each add is paired with a removal, 200 rounds of 8 keys, while three threads
                // post. How many calls get through depends on timing, so only the final observer
                // count is checked.
                center.addObserver(&k, "N", [&](const Notification&) { ++calls; });
                center.removeObserver(&k);
            }
        stop = true;
    });
    std::vector<std::thread> posters;
    for (int i = 0; i < 3; ++i)
        posters.emplace_back([&] {
            while (!stop) center.post("N");
        });
    churn.join();
    for (auto& t : posters) t.join();
    EXPECT_EQ(center.observerCount("N"), 0u);
}
