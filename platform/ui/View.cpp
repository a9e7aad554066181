/*
 * Implements the view tree: geometry, appearance, ownership of subviews, layout, hit testing,
 * event forwarding and coordinate conversion. Setters change the model value at once, tell the
 * animation engine about frame, alpha and background changes, and raise one process-wide dirty
 * flag that asks for a redraw. A size change runs through setFrameInternal, which resizes the
 * subviews by their masks, marks layout as needed and calls the size hook. Moving a view rewires
 * the superview's list, the weak back link and the z order first, then runs the hooks, so a hook
 * sees the finished tree. Layout requests are only flagged and wake the run loop; layoutIfNeeded
 * does the work, superviews before subviews.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "platform/base/ProcessWide.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Internal.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {
// The order views were made in, which decides which of two siblings draws on
// top. Shared and never reset: views made before a reset may still live, and
// a new view must still come above them.
std::uint64_t& zCounter() {
    return base::sharedNeverReset<std::uint64_t>([] { return new std::uint64_t(0); });
}

// Whether something changed on screen since the host last drew it.
bool gScreenDirty = true;
// A reset draws the next screen whole, since what an earlier run drew is gone.
[[maybe_unused]] const bool kScreenReset =
    base::ResetRegistry::add(base::ResetLayer::Ui, "screen needs display", [] { gScreenDirty = true; });
}  // namespace

void setScreenNeedsDisplay() { gScreenDirty = true; }
// A running animation or turning spinner keeps this true even right after
// clearScreenNeedsDisplay(), which only lowers the flag.
bool screenNeedsDisplay() {
    return gScreenDirty || detail::anySpinnerTurning() || detail::AnimationEngine::anyRunning();
}
void clearScreenNeedsDisplay() { gScreenDirty = false; }

namespace detail {
double now() { return base::Clock::monotonicSeconds(); }
}  // namespace detail

View::View() : View(Rect{}) {}

// The layer keeps a plain pointer back to its view, which the destructor clears. The counter is
// raised before use, so the first view gets 1 and "one less than a sibling" in
// insertSubviewAtIndex cannot wrap below zero.
View::View(const Rect& frame) : _frame(frame), _layer(std::make_shared<Layer>()) {
    _layer->_view = this;
    _zOrder = ++zCounter();
}

// Subviews and the layer are shared pointers that others may also hold, so both can outlive this
// view. Their links back are cut here so that neither leads to a destroyed view.
View::~View() {
    detail::AnimationEngine::viewGone(this);
    for (auto& sub : _subviews) sub->_superview.reset();
    if (_layer) _layer->_view = nullptr;
}

std::uint64_t View::_nextZ() { return ++zCounter(); }

std::shared_ptr<View> View::superview() const { return _superview.lock(); }

void View::_setViewController(ViewController* vc) { _viewController = vc; }
void View::_clearViewController() { _viewController = nullptr; }

// Goes through the controller's own weak reference, so the result is none while no shared pointer
// owns the controller, for instance during its construction or destruction.
std::shared_ptr<ViewController> View::viewController() const {
    if (!_viewController) return nullptr;
    return _viewController->weak_from_this().lock();
}

// --- Geometry -----------------------------------------------------------------

void View::setFrame(const Rect& frame) { setFrameInternal(frame, true); }

void View::setFrameInternal(const Rect& frame, bool animatable) {
    VORL_MAIN_THREAD_ONLY();
    // An unchanged frame stops here, before the animation engine is told anything and without a
    // layout request.
    if (frame == _frame) return;
    if (animatable && detail::AnimationEngine::isOpen()) {
        // The starting value is what is on screen now, which differs from the model frame in
        // mid-animation. It must be read before _frame is overwritten, since presentationFrame()
        // falls back to that field.
        detail::AnimationEngine::propertyChanging(*this, detail::Property::Frame, presentationFrame(), 0, {});
    } else {
        detail::AnimationEngine::propertySetDirectly(*this, detail::Property::Frame);
    }
    Size oldSize = _frame.size;
    _frame = frame;
    if (oldSize != frame.size) {
        // Runs after _frame is replaced, because resizeSubviews takes the new size from _frame and
        // only the old one as an argument. A pure move skips all three calls, as the subviews'
        // coordinates are relative to this view.
        resizeSubviews(oldSize);
        setNeedsLayout();
        boundsSizeChanged(oldSize);
    }
    setScreenNeedsDisplay();
}

// A new size is applied around the current centre: frame (10, 10, 100, 50) has its centre at (60,
// 35), so bounds of 60 x 30 give frame (30, 20, 60, 30). When only the origin changes, as in
// scrolling, the frame stays put and no animation is recorded.
void View::setBounds(const Rect& bounds) {
    bool originChanged = bounds.origin != _boundsOrigin;
    _boundsOrigin = bounds.origin;
    if (bounds.size != _frame.size) {
        Point c = center();
        setFrame({c.x - bounds.size.width / 2, c.y - bounds.size.height / 2, bounds.size.width, bounds.size.height});
    } else if (originChanged) {
        setNeedsLayout();
        setScreenNeedsDisplay();
    }
}

void View::setCenter(Point c) {
    setFrame({c.x - _frame.size.width / 2, c.y - _frame.size.height / 2, _frame.size.width, _frame.size.height});
}

void View::boundsSizeChanged(Size) {}

// Splits the change in width and height among the parts each subview's mask marks as flexible.
// Example: the width grows from 100 to 160, and a subview at x 10, 60 wide, has both side margins
// flexible. The margins are 10 and 30, so the left one gets 60 * 10 / 40 = 15 and the subview
// moves to x 25 with its width unchanged.
void View::resizeSubviews(Size oldSize) {
    if (!_autoresizesSubviews) return;
    float dw = _frame.size.width - oldSize.width;
    float dh = _frame.size.height - oldSize.height;
    for (auto& sub : _subviews) {
        unsigned m = sub->_autoresizingMask;
        if (m == 0) continue;
        Rect f = sub->_frame;
        auto distribute = [](float delta, bool flexA, float a, bool flexB, float b, bool flexC, float c, float& outA,
                             float& outB) {
            // Shares delta among the flexible parts in proportion to their
            // sizes (equally when they are all zero).
            float total = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
            int n = int(flexA) + int(flexB) + int(flexC);
            // Only the changes to the leading margin and the length are returned. The trailing
            // margin counts in the total, and its share shows up as the space left over.
            outA = 0;
            outB = 0;
            if (n == 0) return;
            auto share = [&](bool flex, float v) {
                if (!flex) return 0.0f;
                // The equal split also applies when the total is negative, which happens when a
                // subview reaches past its superview's edge and the trailing margin falls below
                // zero.
                return total > 0 ? delta * v / total : delta / n;
            };
            outA = share(flexA, a);
            outB = share(flexB, b);
            (void)c;
        };
        float right = oldSize.width - f.maxX();
        float bottom = oldSize.height - f.maxY();
        float dx, dwid, dy, dhei;
        distribute(dw, m & AutoresizingFlexibleLeftMargin, f.x(), m & AutoresizingFlexibleWidth, f.width(),
                   m & AutoresizingFlexibleRightMargin, right, dx, dwid);
        distribute(dh, m & AutoresizingFlexibleTopMargin, f.y(), m & AutoresizingFlexibleHeight, f.height(),
                   m & AutoresizingFlexibleBottomMargin, bottom, dy, dhei);
        // Goes through the virtual setFrame, so overrides take part, a resized subview resizes its
        // own subviews in turn, and the change joins an open animation.
        sub->setFrame({f.x() + dx, f.y() + dy, f.width() + dwid, f.height() + dhei});
    }
}

// --- Appearance -------------------------------------------------------------------

void View::setAlpha(float alpha) {
    if (alpha == _alpha) return;
    if (detail::AnimationEngine::isOpen()) {
        detail::AnimationEngine::propertyChanging(*this, detail::Property::Alpha, {}, presentationAlpha(), {});
    } else {
        detail::AnimationEngine::propertySetDirectly(*this, detail::Property::Alpha);
    }
    _alpha = alpha;
    setScreenNeedsDisplay();
}

void View::setHidden(bool hidden) {
    if (hidden == _hidden) return;
    _hidden = hidden;
    setScreenNeedsDisplay();
}

// Unlike setAlpha, this does not compare with the old value, so setting the same colour again
// still reaches the animation engine and asks for a redraw.
void View::setBackgroundColor(std::optional<Color> color) {
    if (detail::AnimationEngine::isOpen()) {
        detail::AnimationEngine::propertyChanging(*this, detail::Property::Background, {}, 0,
                                                  presentationBackgroundColor());
    } else {
        detail::AnimationEngine::propertySetDirectly(*this, detail::Property::Background);
    }
    _backgroundColor = std::move(color);
    setScreenNeedsDisplay();
}

void View::setClipsToBounds(bool clips) {
    _clipsToBounds = clips;
    setScreenNeedsDisplay();
}

Rect View::presentationFrame() const {
    if (auto f = detail::AnimationEngine::presentationFrame(*this)) return *f;
    return _frame;
}

float View::presentationAlpha() const {
    if (auto a = detail::AnimationEngine::presentationAlpha(*this)) return *a;
    return _alpha;
}

std::optional<Color> View::presentationBackgroundColor() const {
    if (auto c = detail::AnimationEngine::presentationBackground(*this)) return *c;
    return _backgroundColor;
}

// --- Hierarchy -------------------------------------------------------------------

std::shared_ptr<Window> View::window() const {
    return findWindow();
}

// The search starts at the view itself, so a window finds itself. It gives none while no shared
// pointer owns this view, such as in its constructor.
std::shared_ptr<Window> View::findWindow() const {
    auto v = std::const_pointer_cast<View>(weak_from_this().lock());
    while (v) {
        if (auto w = std::dynamic_pointer_cast<Window>(v)) return w;
        v = v->superview();
    }
    return nullptr;
}

namespace {
// A view that adds subviews in its constructor would hand them a superview
// that no weak reference can follow; it adds them in didInit() instead.
[[noreturn]] void unownedSuperview(const std::string& className) {
    std::fprintf(stderr, "%s adds a subview before a shared pointer owns it; add it in didInit()\n",
                 className.c_str());
    std::abort();
}
}  // namespace

void View::addSubview(std::shared_ptr<View> view) { insertSubviewAtIndex(std::move(view), int(_subviews.size())); }

// Moves the view in from wherever it was; the index counts positions before the move and is
// clamped to the list. Null and the view itself are ignored. A move within the same window still
// calls didMoveToSuperview, but sends no window change.
void View::insertSubviewAtIndex(std::shared_ptr<View> view, int index) {
    VORL_MAIN_THREAD_ONLY();
    if (!view || view.get() == this) return;
    auto self = weak_from_this().lock();
    if (!self) unownedSuperview(className());
    // Must be read before the view is detached, since findWindow climbs the superview links.
    auto oldWindow = view->findWindow();
    // Keep the view alive while it moves between superviews.
    auto keep = view;
    if (auto old = view->superview()) {
        auto it = std::find(old->_subviews.begin(), old->_subviews.end(), view);
        if (it != old->_subviews.end()) {
            int oldIndex = int(it - old->_subviews.begin());
            old->_subviews.erase(it);
            // Taking the view out of this same list shifts later positions down by one. With [A,
            // B, C], moving A to index 2 (below C) becomes index 1 in [B, C] and gives [B, A, C].
            if (old == self && oldIndex < index) index--;
        }
        old->setNeedsLayout();
    }
    index = std::clamp(index, 0, int(_subviews.size()));
    _subviews.insert(_subviews.begin() + index, view);
    view->_superview = self;
    // Order for drawing with sublayers: after the neighbour below it.
    if (index == int(_subviews.size()) - 1) {
        view->_zOrder = _nextZ();
    } else {
        // Inserted below others: just under the next sibling.
        view->_zOrder = _subviews[index + 1]->_zOrder - 1;
        // One below the next sibling may already be taken. If B has 2 and C has 3, a view put
        // between them gets 2 and ties with B, so it and C take fresh numbers from the top of the
        // counter.
        if (index > 0 && _subviews[index - 1]->_zOrder >= view->_zOrder) {
            // Renumber the siblings above to keep the order strict.
            for (std::size_t i = index; i < _subviews.size(); ++i) _subviews[i]->_zOrder = _nextZ();
        }
    }
    auto newWindow = findWindow();
    view->didMoveToSuperview();
    if (oldWindow != newWindow) view->notifyWindowChange(oldWindow.get(), newWindow.get());
    setNeedsLayout();
    setScreenNeedsDisplay();
}

// A sibling that is not among the subviews, null included, puts the new view on top.
void View::insertSubviewBelowSubview(std::shared_ptr<View> view, const View* sibling) {
    auto it = std::find_if(_subviews.begin(), _subviews.end(), [&](auto& s) { return s.get() == sibling; });
    int index = it == _subviews.end() ? int(_subviews.size()) : int(it - _subviews.begin());
    insertSubviewAtIndex(std::move(view), index);
}

void View::removeFromSuperview() {
    VORL_MAIN_THREAD_ONLY();
    auto sup = superview();
    if (!sup) return;
    auto oldWindow = findWindow();
    // The superview may hold the last reference, so the view holds itself
    // until it is out.
    auto self = shared_from_this();
    auto it = std::find_if(sup->_subviews.begin(), sup->_subviews.end(), [&](auto& s) { return s.get() == this; });
    if (it != sup->_subviews.end()) sup->_subviews.erase(it);
    _superview.reset();
    sup->setNeedsLayout();
    didMoveToSuperview();
    // The old window was looked up before the link was cut; a view that was in no window gets no
    // window hook.
    if (oldWindow) notifyWindowChange(oldWindow.get(), nullptr);
    setScreenNeedsDisplay();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(_subviews.begin(), _subviews.end(), [&](auto& s) { return s.get() == view; });
    if (it == _subviews.end()) return;
    // This copy keeps the view alive between leaving the list and being put back at its end.
    auto v = *it;
    _subviews.erase(it);
    _subviews.push_back(v);
    v->_zOrder = _nextZ();
    setScreenNeedsDisplay();
}

// A view counts as its own descendant. A null view gives false.
bool View::isDescendantOfView(const View* view) const {
    if (this == view) return true;
    for (auto v = superview(); v; v = v->superview())
        if (v.get() == view) return true;
    return false;
}

// The view checks itself first, and tags start at 0, so searching for 0 on a view whose tag was
// never set returns that view.
std::shared_ptr<View> View::viewWithTag(int tag) {
    if (_tag == tag) return shared_from_this();
    for (auto& sub : _subviews)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

void View::notifyWindowChange(Window* oldWindow, Window* newWindow) {
    _windowChanged(oldWindow, newWindow);
    // The loop walks a copy, since the hooks may change the tree.
    auto subs = _subviews;
    for (auto& sub : subs) sub->notifyWindowChange(oldWindow, newWindow);
}

// The hook runs before the controller is told, and the controller learns only whether there is a
// window now, not which one it left.
void View::_windowChanged(Window*, Window* newWindow) {
    didMoveToWindow();
    if (auto vc = viewController()) vc->_viewMovedToWindow(newWindow != nullptr);
}

// --- Layout and display -------------------------------------------------------------

namespace {
bool gLayoutWakeupPending = false;
// The run loop's reset drops the posted wake-up that would clear the flag, so
// the flag is cleared with it.
[[maybe_unused]] const bool kReset =
    base::ResetRegistry::add(base::ResetLayer::Ui, "layout wake-up", [] { gLayoutWakeupPending = false; });
}  // namespace

namespace detail {
void forgetLayoutWakeup() { gLayoutWakeupPending = false; }
}  // namespace detail

// Many requests share one wake-up: the flag stays up until the posted task runs, so only the first
// request posts. The task itself does no layout; it merely makes the loop take a turn.
void View::setNeedsLayout() {
    VORL_MAIN_THREAD_ONLY();
    _needsLayout = true;
    setScreenNeedsDisplay();
    // Wakes the run loop so that its turn hook runs the layout pass soon.
    if (!gLayoutWakeupPending) {
        gLayoutWakeupPending = true;
        base::RunLoop::main().post([] { gLayoutWakeupPending = false; });
    }
}

void View::layoutIfNeeded() {
    VORL_MAIN_THREAD_ONLY();
    // A layout pass may ask for another (a table building its cells); a few
    // rounds settle it.
    for (int round = 0; round < 4 && _needsLayout; ++round) {
        // Lowered before the call, so a request made inside layoutSubviews raises it again and
        // earns another round. After four rounds a request still open stays flagged for a later
        // pass.
        _needsLayout = false;
        layoutSubviews();
    }
    // Subviews are visited even when this view needed nothing, since a request marks only the view
    // it was made on. The copy keeps the walk valid if a layout adds or removes subviews.
    auto subs = _subviews;
    for (auto& sub : subs) sub->layoutIfNeeded();
}

// The default answers with the current size, so sizeToFit changes nothing unless a subclass
// overrides this.
Size View::sizeThatFits(Size) { return _frame.size; }

void View::sizeToFit() {
    Size s = sizeThatFits(_frame.size);
    setFrame({_frame.x(), _frame.y(), s.width, s.height});
}

void View::setNeedsDisplay() { setScreenNeedsDisplay(); }

void View::drawRect(const Rect&) {}

// --- Hit testing and touches --------------------------------------------------------------

bool View::pointInsideWithEvent(Point p, const Event*) { return bounds().contains(p); }

// Subviews are tried from last to first, so the topmost one wins, and this view answers when none
// of them does. A point outside this view never reaches its subviews, even where they are drawn
// beyond its edges. Alpha is the value on screen, but positions are the model frames, so a moving
// view is hit where it will end up.
std::shared_ptr<View> View::hitTestWithEvent(Point p, const Event* event) {
    if (_hidden || presentationAlpha() < 0.01f || !_userInteraction) return nullptr;
    if (!pointInsideWithEvent(p, event)) return nullptr;
    auto subs = _subviews;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        auto& sub = *it;
        Rect f = sub->_frame;
        // Into the subview's own coordinates: with its frame at (20, 100) and its bounds origin at
        // (0, 40), point (50, 120) becomes (30, 60).
        Point q{p.x - f.x() + sub->_boundsOrigin.x, p.y - f.y() + sub->_boundsOrigin.y};
        if (auto hit = sub->hitTestWithEvent(q, event)) return hit;
    }
    return shared_from_this();
}

// By default each event climbs from superview to superview until an override keeps it, and is
// dropped at the top of the tree. The other touch phases and the motions below work alike.
void View::touchesBeganWithEvent(const TouchSet& t, const Event& e) {
    if (auto s = superview()) s->touchesBeganWithEvent(t, e);
}
void View::touchesMovedWithEvent(const TouchSet& t, const Event& e) {
    if (auto s = superview()) s->touchesMovedWithEvent(t, e);
}
void View::touchesEndedWithEvent(const TouchSet& t, const Event& e) {
    if (auto s = superview()) s->touchesEndedWithEvent(t, e);
}
void View::touchesCancelledWithEvent(const TouchSet& t, const Event& e) {
    if (auto s = superview()) s->touchesCancelledWithEvent(t, e);
}
bool View::watchTouch(const TouchRef&) { return false; }
void View::motionBeganWithEvent(MotionType m, const Event& e) {
    if (auto s = superview()) s->motionBeganWithEvent(m, e);
}
void View::motionEndedWithEvent(MotionType m, const Event& e) {
    if (auto s = superview()) s->motionEndedWithEvent(m, e);
}

// --- Coordinates ------------------------------------------------------------------------

namespace {
// From a view's coordinates to the screen's (or, out of any window, to the
// coordinates its topmost superview sits in).
Point toScreen(const View* v, Point p) {
    for (const View* cur = v; cur; cur = cur->superview().get()) {
        if (auto* w = dynamic_cast<const Window*>(cur)) return w->_contentToScreen(p);
        Rect f = cur->frame();
        Rect b = cur->bounds();
        p = {p.x - b.x() + f.x(), p.y - b.y() + f.y()};
    }
    return p;
}

// The reverse of toScreen. The chain is gathered from the view outwards and walked backwards,
// because the outermost conversion must be undone first. A null view leaves the point as it is.
Point fromScreen(const View* v, Point p) {
    std::vector<const View*> chain;
    for (const View* cur = v; cur; cur = cur->superview().get()) chain.push_back(cur);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (auto* w = dynamic_cast<const Window*>(*it)) {
            p = w->_screenToContent(p);
            continue;
        }
        Rect f = (*it)->frame();
        Rect b = (*it)->bounds();
        p = {p.x - f.x() + b.x(), p.y - f.y() + b.y()};
    }
    return p;
}

// Orders the corners, so the size is not negative whichever way they land: (30, 10) and (10, 50)
// give origin (10, 10) and size 20 x 40.
Rect boundingRect(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}
}  // namespace

// Every conversion passes through screen coordinates. Two views of one tree that is in no window
// still convert correctly, since both meet in the coordinates around their topmost superview.
Point View::convertPointToView(Point point, const View* view) const {
    Point s = toScreen(this, point);
    return view ? fromScreen(view, s) : s;
}

Point View::convertPointFromView(Point point, const View* view) const {
    Point s = view ? toScreen(view, point) : point;
    return fromScreen(this, s);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
    return boundingRect(convertPointToView(rect.origin, view), convertPointToView({rect.maxX(), rect.maxY()}, view));
}

namespace detail {
// Adds up the on-screen frames of the view and its superviews, so a view inside a moving superview
// is found where it is drawn now. The view's own frame is already in its superview's coordinates,
// so the walk starts there. Without a window above it, the result is relative to the topmost
// superview's surroundings.
Rect presentationScreenFrame(const View& view) {
    Rect own = view.presentationFrame();
    Point p{own.x(), own.y()};
    for (auto sup = view.superview(); sup; sup = sup->superview()) {
        if (auto* w = dynamic_cast<const Window*>(sup.get())) return w->_contentRectToScreen({p, own.size});
        Rect f = sup->presentationFrame();
        Rect b = sup->bounds();
        p.x += f.x() - b.x();
        p.y += f.y() - b.y();
    }
    return {p, own.size};
}
}  // namespace detail

}  // namespace platform::ui
