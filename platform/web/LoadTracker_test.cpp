/*
 * Drives a LoadTracker alone, without a page or an engine, mostly through tables of cases, and
 * checks what its questions answer afterwards. The load tests start from trackerIn(), which
 * reaches a state through the tracker's own events. The hold test passes in holds taken from a
 * ClockHold and counts those left, so one released too early or kept too long shows as a wrong
 * number. Each table case builds a new tracker, so no case depends on the one before it.
 */
#include "platform/web/LoadTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::web {
namespace {

using State = LoadTracker::State;

const char* nameOf(State state) {
    switch (state) {
    case State::Idle: return "Idle";
    case State::Requested: return "Requested";
    case State::Loading: return "Loading";
    case State::Finishing: return "Finishing";
    }
    // Reached only by a value outside the enumerators. Without a default label in the switch,
    // compilers can warn when a new state has no name here.
    return "?";
}

// A tracker brought to `state` the way the page brings it there, with an
// address, a painted document and a navigation of its own on the way.
LoadTracker trackerIn(State state) {
    LoadTracker load;
    // An Idle tracker has seen no event at all, so its serial is still 0 and it has no navigation
    // of its own.
    if (state == State::Idle) return load;
    load.onBegan();
    load.onAddressChanged("https://a.test/");
    load.onOwnNavigationSent(Navigation{"https://a.test/"});
    // The address and the own navigation are set before this return, so Requested, Loading and
    // Finishing all carry them. onOwnRequestPassed() is not called here, which is why the
    // navigation is still there in all three.
    if (state == State::Requested) return load;
    load.onLoaderKnown("L");
    // Painting comes after the return for Requested, so the tables expect hasPainted() to be false
    // there and true in the two later states.
    load.onPainted();
    if (state == State::Loading) return load;
    load.onLoadEvent();
    return load;
}

// What a tracker answers in each state, before any event.
TEST(LoadTrackerTest, EachStateAnswersItsQuestions) {
    struct Case {
        State state;
        bool loading, awaitsLoadEvent, painted;
        const char* loader;
    } cases[] = {
        {State::Idle, false, false, false, ""},
        {State::Requested, true, true, false, ""},
        {State::Loading, true, true, true, "L"},
        {State::Finishing, true, false, true, "L"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(nameOf(c.state));
        LoadTracker load = trackerIn(c.state);
        EXPECT_EQ(load.state(), c.state);
        EXPECT_EQ(load.isLoading(), c.loading);
        // The serial asked about is the tracker's own, so the answer rests on isLoading() alone:
        // Idle says no even though the numbers match.
        EXPECT_EQ(load.isCurrent(load.serial()), c.loading);
        EXPECT_EQ(load.awaitsLoadEvent(), c.awaitsLoadEvent);
        EXPECT_EQ(load.hasPainted(), c.painted);
        EXPECT_EQ(load.loader(), c.loader);
        EXPECT_EQ(load.ownNavigation().has_value(), c.state != State::Idle);
    }
}

// Each event of the load in each state: where it goes, whether it begins a
// new serial (an answer for the last load then finds it gone), and whether
// what belonged to the last load is forgotten.
TEST(LoadTrackerTest, EachEventInEachStateGoesWhereItShould) {
    struct Event {
        const char* name;
        std::function<void(LoadTracker&)> apply;
        // Where it goes from Idle, Requested, Loading, Finishing.
        State to[4];
        bool newSerial;  // it begins or ends a load: the last one's state goes
    } events[] = {
        {"onBegan", [](LoadTracker& l) { l.onBegan(); },
         {State::Requested, State::Requested, State::Requested, State::Requested}, true},
        {"onEnded", [](LoadTracker& l) { l.onEnded(); }, {State::Idle, State::Idle, State::Idle, State::Idle}, true},
        {"onLoaderKnown(L2)", [](LoadTracker& l) { l.onLoaderKnown("L2"); },
         {State::Idle, State::Loading, State::Loading, State::Finishing}, false},
        {"onLoaderKnown()", [](LoadTracker& l) { l.onLoaderKnown(""); },
         {State::Idle, State::Requested, State::Loading, State::Finishing}, false},
        {"onLoadEvent", [](LoadTracker& l) { l.onLoadEvent(); },
         {State::Idle, State::Finishing, State::Finishing, State::Finishing}, false},
        {"onAddressChanged", [](LoadTracker& l) { l.onAddressChanged("https://b.test/"); },
         {State::Idle, State::Requested, State::Loading, State::Finishing}, false},
        {"onOwnRequestPassed", [](LoadTracker& l) { l.onOwnRequestPassed(); },
         {State::Idle, State::Requested, State::Loading, State::Finishing}, false},
        {"onPainted", [](LoadTracker& l) { l.onPainted(); },
         {State::Idle, State::Requested, State::Loading, State::Finishing}, false},
    };
    // The order must match the columns of Event::to, because the same index picks the starting
    // state and the expected one.
    const State states[] = {State::Idle, State::Requested, State::Loading, State::Finishing};
    for (auto& e : events)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(e.name) + " in " + nameOf(states[i]));
            // A new tracker for each pair keeps one event's effects out of the next check.
            LoadTracker load = trackerIn(states[i]);
            // The serial and the painted flag are read before the event, since both are compared
            // with what it leaves.
            auto serial = load.serial();
            bool wasPainted = load.hasPainted();
            e.apply(load);
            EXPECT_EQ(load.state(), e.to[i]);
            EXPECT_EQ(load.serial() != serial, e.newSerial);
            // This matters for onBegan and onEnded: a tracker in Loading has serial 1, onBegan
            // makes it 2, and a question about 1 must get no, although a load is going on. For the
            // other events the second operand is false and the check passes by itself.
            EXPECT_FALSE(load.isCurrent(serial) && e.newSerial);
            if (e.newSerial) {
                EXPECT_EQ(load.loader(), "");
                EXPECT_EQ(load.address(), "");
                EXPECT_FALSE(load.ownNavigation());
                EXPECT_FALSE(load.hasPainted());
            }
            std::string name = e.name;
            // The event sets the flag even in Idle, but hasPainted() also asks for a load, so the
            // expected answer there stays false.
            if (name == "onPainted") {
                EXPECT_EQ(load.hasPainted(), states[i] != State::Idle);
            } else if (!e.newSerial) {
                // Later events must not lose the paint; onLoadEvent from Loading, for example,
                // ends in Finishing with the document still painted.
                EXPECT_EQ(load.hasPainted(), wasPainted);
            }
            if (name == "onOwnRequestPassed") {
                EXPECT_FALSE(load.ownNavigation());
            }
            if (name == "onAddressChanged") {
                EXPECT_EQ(load.address(), "https://b.test/");
            }
        }
}

// The kind of navigation the page said it asks for, by the engine's reason.
TEST(LoadTrackerTest, ARequestedNavigationsKindFollowsItsReasonUntilItsRequestIsSeen) {
    // Both form reasons match by their common prefix, while the others are compared whole. An
    // unlisted reason and an empty one fall through to Other.
    struct Case {
        const char* reason;
        NavigationKind kind;
    } cases[] = {
        {"anchorClick", NavigationKind::Link},
        {"formSubmissionGet", NavigationKind::Form},
        {"formSubmissionPost", NavigationKind::Form},
        {"reload", NavigationKind::Reload},
        {"scriptInitiated", NavigationKind::Other},
        {"", NavigationKind::Other},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reason);
        LoadTracker load;
        load.onNavigationRequested("https://a.test/", c.reason);
        EXPECT_TRUE(load.isNavigationRequested());
        EXPECT_EQ(load.kindOf("https://a.test/"), c.kind);
        // The reason is stored under the exact address, so a request for a different one learns
        // nothing from it.
        EXPECT_EQ(load.kindOf("https://other.test/"), NavigationKind::Other);
        load.onRequestSeen("https://a.test/");
        // The entry was erased when its request was seen, so a later navigation to the same
        // address does not inherit the old kind.
        EXPECT_EQ(load.kindOf("https://a.test/"), NavigationKind::Other);
    }
}

// The clock's holds kept for what an input asked for: what each sequence of
// events leaves held, and whether something still awaits its decision.
TEST(LoadTrackerTest, AnInputsHoldIsKeptUntilWhatItAskedIsDecided) {
    struct Case {
        const char* name;
        std::vector<const char*> steps;
        int held;  // the clock's holds left
        bool awaits;
    } cases[] = {
        {"an input that asks nothing lets go", {"input", "handled"}, 0, false},
        {"a navigation asked keeps the input's hold", {"input", "navigate", "handled"}, 1, true},
        {"its decision lets go", {"input", "navigate", "handled", "decided"}, 0, false},
        {"a decision before the input is handled", {"input", "navigate", "decided", "handled"}, 0, false},
        {"a new input forgets an undecided navigation", {"input", "navigate", "input", "handled"}, 0, false},
        {"a window asked holds until it arrives", {"ask"}, 1, true},
        {"and lets go when it does", {"ask", "arrived"}, 0, false},
        {"two windows hold until both arrive", {"ask", "ask", "arrived"}, 1, true},
        {"both arrived", {"ask", "ask", "arrived", "arrived"}, 0, false},
        {"the input's hold waits for its window", {"input", "ask", "handled", "arrived"}, 0, false},
        {"and is kept while the window is on its way", {"input", "ask", "handled"}, 2, true},
        {"a decision leaves a window on its way held", {"input", "navigate", "ask", "handled", "decided"}, 2, true},
        {"a window's arrival does not decide a navigation",
         {"input", "navigate", "ask", "handled", "arrived"}, 1, true},
        {"one hold is kept for two inputs", {"input", "navigate", "handled", "input", "navigate", "handled"}, 1, true},
        {"the window going lets go of everything", {"input", "navigate", "ask", "handled", "gone"}, 0, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the tracker, the clock is destroyed after it, so holds the tracker still
        // keeps at the end of a case go while the clock exists.
        ClockHold clock;
        LoadTracker load;
        // Copying each step into a std::string makes the comparisons below compare text; two const
        // char pointers would be compared by address.
        for (std::string step : c.steps) {
            if (step == "input") load.onInputBegan();
            if (step == "navigate") load.onNavigationRequested("https://a.test/", "anchorClick");
            // Each handled input brings a hold of its own, which the tracker keeps or releases. In
            // the case of two inputs, the second finds one kept already and is released, so the
            // count stays 1.
            if (step == "handled") load.onInputHandled(clock.take());
            if (step == "decided") load.onNavigationDecided();
            if (step == "ask") load.onWindowAsked(clock.take());
            if (step == "arrived") load.onWindowArrived();
            if (step == "gone") load.onWindowGone();
        }
        // A window and an input are held separately: input, ask, handled leaves 2. With a
        // navigation asked as well, the window's arrival frees its own hold and leaves 1 until the
        // decision.
        EXPECT_EQ(clock.count(), c.held);
        EXPECT_EQ(load.awaitsNavigation(), c.awaits);
    }
}

// Windows the engine's blocker kept are handed out together: how many, and
// the last one's address.
TEST(LoadTrackerTest, BlockedWindowsAreCountedUntilTakenOrTheWindowGoes) {
    LoadTracker load;
    EXPECT_EQ(load.blockedWindows(), 0);
    load.onWindowBlocked("https://a.test/");
    load.onWindowBlocked("https://b.test/");
    EXPECT_EQ(load.blockedWindows(), 2);
    // The count grows with each blocked window, but only the newest address is kept, so a.test has
    // been replaced.
    EXPECT_EQ(load.lastBlockedWindow(), "https://b.test/");
    load.onBlockedWindowsTaken();
    EXPECT_EQ(load.blockedWindows(), 0);
    EXPECT_FALSE(load.lastBlockedWindow());
    load.onWindowBlocked("https://c.test/");
    // The window going clears the count and the address just as handing them out does, so nothing
    // is left to open afterwards.
    load.onWindowGone();
    EXPECT_EQ(load.blockedWindows(), 0);
    EXPECT_FALSE(load.lastBlockedWindow());
}

// A refused certificate's code waits for the failure of its load, across a
// new load, and is read once.
TEST(LoadTrackerTest, ARefusedCertificatesCodeWaitsForTheFailureThatReadsIt) {
    LoadTracker load;
    load.onCertificateError("https://bad.test/", "net::ERR_CERT_DATE_INVALID");
    // Beginning a load resets the load's own fields but must leave the codes, which are read only
    // when a failure is reported.
    load.onBegan();
    EXPECT_EQ(load.certificateErrorAt("https://bad.test/"), "net::ERR_CERT_DATE_INVALID");
    EXPECT_FALSE(load.certificateErrorAt("https://other.test/"));
    // Reading forgets the codes of all addresses at once, so a later failure cannot pick up an old
    // one.
    load.onCertificateErrorsRead();
    EXPECT_FALSE(load.certificateErrorAt("https://bad.test/"));
}

}  // namespace
}  // namespace platform::web
