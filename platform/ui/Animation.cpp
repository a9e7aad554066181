/*
 * Animates view properties without stepping them: a change sets the model value at once, and the
 * value on screen is worked out from the start value, the current model value and the clock when
 * someone asks. Beginning an animation pushes a block on a stack, property changes note their
 * start values in the innermost block, and committing turns that block into a group with a
 * one-shot timer. When the timer fires, the group's movements are dropped and its callbacks run.
 * All of this shares one State, so the setters count only between begin and commit.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/base/MainThread.h"
#include "platform/base/RecentRecords.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace detail {

namespace {

// One property on its way to a new value. Only the start is stored; the target is read from the
// view at each query. The view pointer is bare, so viewGone() must drop the entry before the
// view's memory goes.
struct PropAnim {
    const View* view;
    Property property;
    Rect fromFrame;
    float fromAlpha = 1;
    std::optional<Color> fromColor;
    std::uint64_t group = 0;
};

// An animation still being described. The values given here hold for whatever the caller does not
// set before the commit.
struct Block {
    std::string name;
    double duration = 0.2;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    WeakRef<const void> delegate;
    std::function<void()> didStop;
    // Unlike didStop, this does not depend on the delegate being alive.
    std::function<void(bool)> completion;
    ViewAnimationTransition transition = ViewAnimationTransition::None;
    std::weak_ptr<View> transitionView;
    // Copied when the transition is set, so the record can name the class even if the view is gone
    // by the commit.
    std::string transitionViewClass;
    std::vector<PropAnim> pending;
};

// A committed animation until it ends. It lives on its own, so callbacks still come when all its
// property movements have been replaced or removed.
struct Group {
    AnimationInfo info;
    WeakRef<const void> delegate;
    std::function<void()> didStop;
    std::function<void(bool)> completion;
    std::shared_ptr<base::Timer> timer;
};

// How many of the latest committed animations the record keeps.
constexpr std::size_t kCommittedKept = 256;

struct State {
    // Blocks can nest; the last one is the innermost and the one the setters change.
    std::vector<Block> open;
    std::vector<PropAnim> running;
    std::map<std::uint64_t, Group> groups;  // unfinished, by id (commit order)
    std::vector<AnimationInfo> committed;
    // The first id is 1, so 0 in a PropAnim means not yet committed. reset() leaves the counter
    // alone, which keeps ids unique across resets.
    std::uint64_t nextId = 0;
    bool enabled = true;
    // The latest end time of the view transitions, on the same clock as now().
    double transitionsUntil = -1;
};

// The application's reset forgets animations too; this one serves code that
// animates without ever asking for the application.
State& state() {
    static auto* s =
        base::withReset(new State(), base::ResetLayer::Ui, "animations", [](State&) { AnimationEngine::reset(); });
    return *s;
}

const char* propertyName(Property p) {
    switch (p) {
        case Property::Frame: return "frame";
        case Property::Alpha: return "alpha";
        case Property::Background: return "backgroundColor";
    }
    return "";
}

const PropAnim* findRunning(const View& view, Property property) {
    // At most one entry can match, because a commit removes the old movement of a property before
    // adding the new one. The pointer is good only until the running list changes.
    for (auto& a : state().running)
        if (a.view == &view && a.property == property) return &a;
    return nullptr;
}

// Progress 0..1 of a running property animation now.
double progressOf(const PropAnim& a) {
    auto it = state().groups.find(a.group);
    // A movement without a group counts as complete, which yields the model value.
    if (it == state().groups.end()) return 1;
    const auto& info = it->second.info;
    if (info.duration <= 0) return 1;
    // During a delay this is negative and clamps to 0, so the start value stays on screen. Begun
    // at 10 with a duration of 0.3, the time 10.15 gives 0.5 before easing.
    double t = (now() - info.beginTime) / info.duration;
    return ease(info.curve, std::clamp(t, 0.0, 1.0));
}

float lerp(float a, float b, double t) { return float(a + (b - a) * t); }

// Ends a group early or on time. A second call for the same id finds nothing, so the callbacks run
// once at most.
void finishGroup(std::uint64_t id, bool finished) {
    auto& s = state();
    auto it = s.groups.find(id);
    if (it == s.groups.end()) return;
    // Taken out of the map before any callback runs, since a callback may begin, commit or finish
    // animations and change the map.
    Group group = std::move(it->second);
    s.groups.erase(it);
    if (group.timer) group.timer->invalidate();
    // Movements that a later animation took over carry that one's id and stay.
    s.running.erase(std::remove_if(s.running.begin(), s.running.end(), [&](auto& a) { return a.group == id; }),
                    s.running.end());
    for (auto& c : s.committed)
        if (c.id == id) c.finished = true;
    setScreenNeedsDisplay();
    // With no delegate set the action runs; with one set that has since died it is dropped.
    bool delegateOk = !group.delegate.isSet() || group.delegate.lock() != nullptr;
    if (group.didStop && delegateOk) group.didStop();
    if (group.completion) group.completion(finished);
}

}  // namespace

// Maps linear progress to eased progress. For t = 0.25, EaseIn gives 0.0625, EaseOut 0.4375 and
// EaseInOut 0.15625.
double ease(AnimationCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case AnimationCurve::Linear: return t;
        case AnimationCurve::EaseIn: return t * t;
        case AnimationCurve::EaseOut: return 1 - (1 - t) * (1 - t);
        case AnimationCurve::EaseInOut: return t * t * (3 - 2 * t);
    }
    return t;
}

// Names other than the three tested, unknown ones included, get the EaseInOut curve.
double easeNamed(const std::string& timing, double t) {
    if (timing == kTimingLinear) return ease(AnimationCurve::Linear, t);
    if (timing == kTimingEaseIn) return ease(AnimationCurve::EaseIn, t);
    if (timing == kTimingEaseOut) return ease(AnimationCurve::EaseOut, t);
    return ease(AnimationCurve::EaseInOut, t);
}

// Has to be true before propertyChanging() is called, which takes the innermost block without
// checking that there is one.
bool AnimationEngine::isOpen() { return state().enabled && !state().open.empty(); }

void AnimationEngine::propertyChanging(View& view, Property property, const Rect& fromFrame, float fromAlpha,
                                       const std::optional<Color>& fromColor) {
    auto& block = state().open.back();
    for (auto& p : block.pending)
        if (p.view == &view && p.property == property) return;  // keep the first starting value
    block.pending.push_back({&view, property, fromFrame, fromAlpha, fromColor, 0});
}

// Stops one property's movement, so its model value shows. The group and its timer stay, and its
// callbacks still come on time.
void AnimationEngine::propertySetDirectly(View& view, Property property) {
    auto& r = state().running;
    r.erase(std::remove_if(r.begin(), r.end(), [&](auto& a) { return a.view == &view && a.property == property; }),
            r.end());
}

std::optional<Rect> AnimationEngine::presentationFrame(const View& view) {
    auto* a = findRunning(view, Property::Frame);
    if (!a) return std::nullopt;
    double t = progressOf(*a);
    // Read now, not at the commit, so the movement ends exactly at the model value.
    Rect to = view.frame();
    return Rect{lerp(a->fromFrame.x(), to.x(), t), lerp(a->fromFrame.y(), to.y(), t),
                lerp(a->fromFrame.width(), to.width(), t), lerp(a->fromFrame.height(), to.height(), t)};
}

std::optional<float> AnimationEngine::presentationAlpha(const View& view) {
    auto* a = findRunning(view, Property::Alpha);
    if (!a) return std::nullopt;
    return lerp(a->fromAlpha, view.alpha(), progressOf(*a));
}

// The outer optional tells whether a background animation runs, the inner one holds the colour. A
// missing colour at either end is blended as clear.
std::optional<std::optional<Color>> AnimationEngine::presentationBackground(const View& view) {
    auto* a = findRunning(view, Property::Background);
    if (!a) return std::nullopt;
    double t = progressOf(*a);
    auto from = a->fromColor.value_or(Color::clear()).rgba();
    auto toColor = view.backgroundColor();
    // A pattern has no single colour to blend towards, so it shows from the start.
    if (toColor && toColor->isPattern()) return std::optional<Color>(toColor);
    auto to = toColor.value_or(Color::clear()).rgba();
    return std::optional<Color>(Color::fromRGBA(lerp(from.red, to.red, t), lerp(from.green, to.green, t),
                                                lerp(from.blue, to.blue, t), lerp(from.alpha, to.alpha, t)));
}

// Compares the pointer and never follows it, so the view may already be partly destroyed. Blocks
// still open are searched too, as their commit would use the pointer.
void AnimationEngine::viewGone(const View* view) {
    auto& s = state();
    s.running.erase(std::remove_if(s.running.begin(), s.running.end(), [&](auto& a) { return a.view == view; }),
                    s.running.end());
    for (auto& b : s.open)
        b.pending.erase(
            std::remove_if(b.pending.begin(), b.pending.end(), [&](auto& a) { return a.view == view; }),
            b.pending.end());
}

bool AnimationEngine::anyRunning() { return !state().groups.empty() || now() < state().transitionsUntil; }

// Drops everything without running a callback.
void AnimationEngine::reset() {
    auto& s = state();
    for (auto& [id, g] : s.groups)
        if (g.timer) g.timer->invalidate();
    s.groups.clear();
    s.running.clear();
    s.open.clear();
    s.committed.clear();
    s.enabled = true;
    s.transitionsUntil = -1;
}

// Keeps the later end: a transition until 5.0 is not cut short by one until 4.2.
void noteTransition(double until) { state().transitionsUntil = std::max(state().transitionsUntil, until); }

}  // namespace detail

using detail::state;

void View::beginAnimations(const std::string& name) {
    VORL_MAIN_THREAD_ONLY();
    detail::Block b;
    b.name = name;
    state().open.push_back(std::move(b));
}

void View::setAnimationDuration(double seconds) {
    if (!state().open.empty()) state().open.back().duration = std::max(0.0, seconds);
}
void View::setAnimationCurve(AnimationCurve curve) {
    if (!state().open.empty()) state().open.back().curve = curve;
}
void View::setAnimationDelegate(WeakRef<const void> delegate) {
    if (!state().open.empty()) state().open.back().delegate = std::move(delegate);
}
void View::setAnimationDidStopAction(std::function<void()> action) {
    if (!state().open.empty()) state().open.back().didStop = std::move(action);
}

// Call this before making the changes, since the old look is captured here. The block holds the
// view weakly and does not keep it alive.
void View::setAnimationTransitionForView(ViewAnimationTransition transition, View& view, bool) {
    if (state().open.empty()) return;
    auto& b = state().open.back();
    b.transition = transition;
    b.transitionView = view.weak_from_this();
    b.transitionViewClass = view.className();
    // What the view shows before the changes of this animation.
    view.layer()._snapshot = Renderer::renderView(view, 2);
}

// Closes the innermost block; an enclosing one becomes current again. Without an open block
// nothing happens.
void View::commitAnimations() {
    VORL_MAIN_THREAD_ONLY();
    auto& s = state();
    if (s.open.empty()) return;
    detail::Block b = std::move(s.open.back());
    s.open.pop_back();
    double begin = detail::now() + b.delay;

    AnimationInfo info;
    info.id = ++s.nextId;
    info.name = b.name;
    info.duration = b.duration;
    info.delay = b.delay;
    info.beginTime = begin;
    info.curve = b.curve;
    info.hasDelegate = b.delegate.isSet();
    info.transition = b.transition;
    info.transitionView = b.transitionViewClass;
    for (auto& p : b.pending) {
        bool known = false;
        // Two views of the same class changing the same property give one entry, such as
        // "View.alpha".
        for (auto& name : info.properties) known |= name == p.view->className() + "." + detail::propertyName(p.property);
        if (!known) info.properties.push_back(p.view->className() + "." + detail::propertyName(p.property));
    }

    for (auto& p : b.pending) {
        // A newer animation replaces the older movement of the same property. Its start value was
        // noted when the property changed, so removing the old entry loses nothing.
        detail::AnimationEngine::propertySetDirectly(*const_cast<View*>(p.view), p.property);
        p.group = info.id;
        s.running.push_back(p);
    }

    if (b.transition != ViewAnimationTransition::None) {
        if (auto v = b.transitionView.lock()) {
            Transition t;
            switch (b.transition) {
                case ViewAnimationTransition::CurlUp: t.type = "curlUp"; break;
                case ViewAnimationTransition::CurlDown: t.type = "curlDown"; break;
                case ViewAnimationTransition::FlipFromLeft: t.type = "flipFromLeft"; break;
                case ViewAnimationTransition::FlipFromRight: t.type = "flipFromRight"; break;
                default: break;
            }
            t.duration = b.duration;
            t.timingFunction = kTimingEaseInEaseOut;
            // Put back after addAnimation(), so the transition starts from the picture taken
            // before the changes, whatever that call does to it.
            auto snap = v->layer()._snapshot;
            v->layer().addAnimation(t);
            v->layer()._snapshot = snap;
            // Moves the start of the transition just added to after the delay, in step with the
            // properties.
            v->layer()._animations.back().beginTime = begin;
            detail::noteTransition(begin + b.duration);
        }
    }

    detail::Group g;
    g.info = info;
    g.delegate = b.delegate;
    g.didStop = std::move(b.didStop);
    g.completion = std::move(b.completion);
    std::uint64_t id = info.id;
    double total = b.delay + b.duration;
    // The timer holds only the id, so a late firing finds no group and does nothing.
    g.timer = base::Timer::schedule(std::max(total, 0.0), false, [id] { detail::finishGroup(id, true); });
    s.groups.emplace(id, std::move(g));
    base::appendRecent(s.committed, info, detail::kCommittedKept);
    setScreenNeedsDisplay();
}

void View::setAnimationsEnabled(bool enabled) { state().enabled = enabled; }
bool View::areAnimationsEnabled() { return state().enabled; }

void View::animateWithDuration(double seconds, const std::function<void()>& changes,
                               std::function<void(bool)> completion) {
    beginAnimations();
    setAnimationDuration(seconds);
    // Set before the changes run, while the block just begun is surely the innermost.
    state().open.back().completion = std::move(completion);
    if (changes) changes();
    commitAnimations();
}

// The list is in commit order, because ids rise and the map is sorted by them.
std::vector<AnimationInfo> View::runningAnimations() {
    std::vector<AnimationInfo> out;
    for (auto& [id, g] : state().groups) out.push_back(g.info);
    return out;
}

std::vector<AnimationInfo> View::committedAnimations() { return state().committed; }

void View::finishAllAnimations() {
    // The ids are copied first, since each finish erases from the map. Animations that a callback
    // starts are not in the copy and keep running.
    std::vector<std::uint64_t> ids;
    for (auto& [id, g] : state().groups) ids.push_back(id);
    for (auto id : ids) detail::finishGroup(id, true);
}

}  // namespace platform::ui
