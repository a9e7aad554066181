/*
 * Checks the weak callbacks and delegate pointers of BindWeak.h against a Screen that gets shared
 * ownership from one base and an interface from another. The tests compare the screen's log with
 * what should have reached it, then drop the last owner and check that nothing more happens. The
 * timer test runs on virtual time, so it takes no real waiting.
 */
#include "platform/base/BindWeak.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"

using namespace platform::base;

namespace {
struct Listener {
    virtual ~Listener() = default;
    virtual void heard(const std::string& what) = 0;
};

// Shared ownership comes from a base class, as with views and screens.
struct Node : std::enable_shared_from_this<Node> {
    virtual ~Node() = default;
};

struct Screen : Node, Listener {
    std::vector<std::string> log;
    // Runs while the Screen is still being constructed, before make_shared has tied an owner to
    // it, so asDelegate finds none and gives nullptr.
    std::shared_ptr<Listener> madeAsDelegate = asDelegate<Listener>(this);  // inside the constructor

    void heard(const std::string& what) override { log.push_back(what); }
    void reload() { log.push_back("reload"); }
    void loaded(int generation, const std::string& url) { log.push_back(std::to_string(generation) + " " + url); }
    void tick(Timer&) { log.push_back("tick"); }

    std::function<void()> reloadLater() { return bindWeak(this, &Screen::reload); }
};
}  // namespace

// Each way of naming the receiver: its shared pointer, `this` inside a
// member, a weak pointer to one of its interfaces.
TEST(BindWeakTest, ACallbackToAnObjectThatIsGoneDoesNothing) {
    struct Case {
        const char* name;
        // Turns the shared pointer into a callback of one common type, so the three ways of
        // binding go through the same steps.
        std::function<std::function<void()>(const std::shared_ptr<Screen>&)> bind;
        std::vector<std::string> heard;
    } cases[] = {
        {"shared pointer", [](const auto& s) { return std::function<void()>(bindWeak(s, &Screen::reload)); }, {"reload"}},
        {"this", [](const auto& s) { return s->reloadLater(); }, {"reload"}},
        {"interface", [](const auto& s) {
             // Shares the screen's control block, so it expires with the screen although Listener
             // itself knows nothing of shared ownership.
             std::weak_ptr<Listener> listener = s;
             return std::function<void()>(bindWeak(listener, &Listener::heard, std::string("notice")));
         }, {"notice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<Screen>();
        auto callback = c.bind(screen);
        // The test's own pointer must be the only owner; a strong capture would make the count 2.
        EXPECT_EQ(screen.use_count(), 1) << "the callback does not keep its receiver";
        callback();
        EXPECT_EQ(screen->log, c.heard);
        screen.reset();
        callback();  // the receiver is gone: nothing happens (ASan would see a call)
    }
}

TEST(BindWeakTest, BoundArgumentsComeFirstThenTheCallersOnEveryCall) {
    auto screen = std::make_shared<Screen>();
    auto loaded = bindWeak(screen, &Screen::loaded, 7);
    loaded(std::string("a.png"));
    // The bound 7 is passed as a const reference and not moved out, so the second call still has
    // it.
    loaded(std::string("b.png"));
    EXPECT_EQ(screen->log, (std::vector<std::string>{"7 a.png", "7 b.png"}));
}

// A timer takes a callback with or without the timer: the bound method picks.
TEST(BindWeakTest, ATimerTakesTheCallbackThatFitsTheMethod) {
    Clock::useVirtual();
    RunLoop::main().bindToCurrentThread();
    ResetRegistry::resetAll();
    auto screen = std::make_shared<Screen>();
    // tick takes a Timer and reload takes nothing; the callback's requires clause lets each fit
    // only the matching form of schedule.
    Timer::schedule(1, false, bindWeak(screen, &Screen::tick));
    Timer::schedule(2, false, bindWeak(screen, &Screen::reload));
    Timer::schedule(3, false, bindWeak(screen, &Screen::reload));
    // Reaches second 2: the timers due at 1 and 2 fire, the one due at 3 still waits.
    RunLoop::main().advance(2);
    EXPECT_EQ(screen->log, (std::vector<std::string>{"tick", "reload"}));
    screen.reset();
    // Reaches second 4: the third timer fires into a screen that is gone, yet it is used up like
    // the others and none stays pending.
    RunLoop::main().advance(2);
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);
}

TEST(BindWeakTest, AsDelegateSharesTheOwnersLifeAndIsNoneBeforeThereIsOne) {
    auto screen = std::make_shared<Screen>();
    EXPECT_FALSE(screen->madeAsDelegate);
    auto delegate = asDelegate<Listener>(screen.get());
    ASSERT_TRUE(delegate);
    // Listener is the second base, so its address may differ from the screen's; the cast gives the
    // right one to compare with.
    EXPECT_EQ(delegate.get(), static_cast<Listener*>(screen.get()));
    EXPECT_EQ(screen.use_count(), 2);
    std::weak_ptr<Listener> weak = delegate;
    delegate.reset();
    screen.reset();
    EXPECT_TRUE(weak.expired());
}
