/*
 * Flattens the live view tree into a list of screen elements, and sends touches back at points
 * taken from it. elements() lays out the app, then a Walker goes depth first through the windows
 * that are not hidden, passing origin, clip and visibility down to the children. The dump, the
 * text searches and viewsOfClass each filter a freshly built list. Elements hold their views
 * weakly, so one kept while the run loop turns may outlive its view. Taps become screen points
 * sent through Application::sendTouch, so a view lying on top can take them; coverOf tells which.
 * Timed gestures also move the virtual clock between touches.
 */
#include "platform/ui/Inspector.h"

#include <algorithm>
#include <sstream>

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/base/Log.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// Collects elements in drawing order: a view comes before its parts, and its parts before its
// subviews. The searches that run from the end of the list rely on this to find the topmost match.
struct Walker {
    std::vector<ScreenElement> out;

    // The window being walked: frames are worked out in its content's
    // coordinates and turned onto the screen for the elements.
    const Window* window = nullptr;
    // Visibility is tested before this conversion, in the window's content coordinates, because
    // the clip is kept in those.
    Rect toScreen(const Rect& r) const { return window ? window->_contentRectToScreen(r) : r; }

    // `origin`: where the view's superview's content coordinates start in the
    // window's content; `clip`: what of it the ancestors leave visible.
    void walk(View& v, int depth, Point origin, Rect clip, bool parentVisible) {
        // Uses the presentation frame, so a view in the middle of an animation is reported where
        // it shows now and not where it will end.
        Rect f = v.presentationFrame();
        // The walk starts in the window's own content coordinates, so the window's place on the
        // screen must not be added here; toScreen brings it in.
        if (&v == window) f = window->contentBounds();
        Rect screen{origin.x + f.x(), origin.y + f.y(), f.width(), f.height()};
        float alpha = v.presentationAlpha();
        // Hidden or nearly transparent ancestors make the whole subtree invisible through
        // parentVisible. Alpha itself is not multiplied down: two nested views of alpha 0.05 both
        // still count as visible.
        bool visible = parentVisible && !v.isHidden() && alpha > 0.01f;
        // Being outside the clip is not handed down to the children, since a subview may reach out
        // of a parent that does not clip.
        bool onScreen = visible && screen.intersects(clip);
        ScreenElement e;
        e.kind = ScreenElement::Kind::View;
        e.depth = depth;
        e.className = v.className();
        e.frame = toScreen(screen);
        e.alpha = alpha;
        e.hidden = v.isHidden();
        e.visible = onScreen;
        e.tag = v.tag();
        e.text = v.visibleText();
        e.view = v.weak_from_this();
        out.push_back(e);

        Rect childClip = v.clipsToBounds() ? clip.intersection(screen) : clip;
        Rect b = v.bounds();
        // Where the point (0, 0) of the view's content falls, with scrolling taken off. A view at
        // y 64 whose bounds start at y 100 gives -36, so a child at y 150 shows at y 114.
        Point content{screen.x() - b.x(), screen.y() - b.y()};
        // Builds an element for something drawn by the view that is not a subview. `local` is in
        // the view's bounds coordinates; the part takes its owner's alpha and weak pointer, and
        // the caller adds it to the list, after setting further fields if needed.
        auto part = [&](ScreenElement::Kind kind, const std::string& cls, Rect local, std::string text) {
            ScreenElement p;
            p.kind = kind;
            p.depth = depth + 1;
            p.className = cls;
            Rect inContent = local.offsetBy(content.x, content.y);
            p.frame = toScreen(inContent);
            p.alpha = alpha;
            p.visible = visible && inContent.intersects(childClip);
            p.text = std::move(text);
            p.view = v.weak_from_this();
            return p;
        };

        if (auto* bar = dynamic_cast<Bar*>(&v)) {
            for (auto& slot : bar->slots()) {
                // Spaces only push other items apart and have nothing to show or tap.
                if (slot.item && slot.item->isSpace()) continue;
                ScreenElement::Kind kind = slot.role == BarItemSlot::Role::Title  ? ScreenElement::Kind::NavigationTitle
                                           : slot.role == BarItemSlot::Role::Back ? ScreenElement::Kind::BackButton
                                                                                  : ScreenElement::Kind::BarItem;
                const char* cls = kind == ScreenElement::Kind::NavigationTitle ? "NavigationTitle"
                                  : kind == ScreenElement::Kind::BackButton    ? "BackButton"
                                                                               : "BarButtonItem";
                auto p = part(kind, cls, slot.frame, slot.text);
                p.item = slot.item;
                // A slot may come without an item; its element then stays enabled, with tag 0 and
                // no system kind.
                if (slot.item) {
                    p.enabled = slot.item->isEnabled();
                    p.tag = slot.item->tag();
                    if (auto s = slot.item->systemItem()) p.systemItem = int(*s);
                }
                out.push_back(p);
            }
        }
        if (auto* web = dynamic_cast<WebView*>(&v)) {
            // The page's address, then its texts and links where they show.
            if (auto r = web->request())
                out.push_back(part(ScreenElement::Kind::PageText, "WebAddress", b, WebView::addressShown(r->url().absoluteString())));
            for (auto& t : web->pageTexts())
                out.push_back(part(ScreenElement::Kind::PageText, t.link ? "WebLink" : "WebText", t.frame, t.text));
        }
        if (auto* table = dynamic_cast<TableView*>(&v)) {
            for (auto& h : table->visibleHeaders())
                out.push_back(part(ScreenElement::Kind::SectionHeader, "SectionHeader", h.frame, h.title));
        }
        if (auto* alert = dynamic_cast<AlertPanel*>(&v)) {
            // Held weakly by the elements, which lets coverOf tell the parts of this alert from
            // whatever lies beneath it.
            auto weakAlert = std::static_pointer_cast<AlertPanel>(alert->shared_from_this());
            if (!alert->title().empty()) {
                auto p = part(ScreenElement::Kind::AlertText, "AlertTitle", alert->titleFrame(), alert->title());
                p.alert = weakAlert;
                out.push_back(p);
            }
            // An alert's message is a label of its own, in a scroll view.
            if (alert->kind() != AlertPanel::Kind::Alert && !alert->message().empty()) {
                // Reached for the other kinds alone: an alert's message label turns up in the walk
                // of the subviews, and adding it here would list it twice.
                auto p = part(ScreenElement::Kind::AlertText, "AlertMessage", alert->messageFrame(), alert->message());
                p.alert = weakAlert;
                out.push_back(p);
            }
            auto frames = alert->buttonFrames();
            for (int i = 0; i < int(frames.size()); ++i) {
                auto p = part(ScreenElement::Kind::AlertButton, "AlertButton", frames[i], alert->buttonTitleAtIndex(i));
                p.alert = weakAlert;
                // The position in buttonFrames is also the index the title is asked for, so the
                // two must keep the same order.
                p.buttonIndex = i;
                out.push_back(p);
            }
        }
        auto subs = v.subviews();
        for (auto& s : subs) walk(*s, depth + 1, content, childClip, visible);
    }
};

std::string fmtNum(float v) { return base::format("%g", double(v)); }

}  // namespace

std::vector<ScreenElement> Inspector::elements() {
    auto& app = Application::shared();
    // Frames are read straight after this; without it, views with pending layout would be listed
    // at their old places.
    app.layoutIfNeeded();
    Walker w;
    if (!app.isStatusBarHidden()) {
        ScreenElement s;
        s.kind = ScreenElement::Kind::StatusBar;
        s.className = "StatusBar";
        s.frame = {0, 0, Screen::kWidth, Screen::kStatusBarHeight};
        // On its side, the bar runs along the screen's long edge, so it is laid out kHeight wide
        // in the key window's content and then turned onto the screen. With no key window the
        // upright frame stays.
        if (auto key = app.keyWindow(); key && isLandscape(app.statusBarOrientation()))
            s.frame = key->_contentRectToScreen({0, 0, Screen::kHeight, Screen::kStatusBarHeight});
        w.out.push_back(s);
    }
    for (auto& win : detail::screenWindows()) {
        if (win->isHidden()) continue;
        // Must be set before the walk, since toScreen and the check for the root view both depend
        // on it.
        w.window = win.get();
        Rect content = win->contentBounds();
        w.walk(*win, 0, {0, 0}, content, true);
    }
    return w.out;
}

std::string Inspector::dump() {
    std::ostringstream os;
    for (auto& e : elements()) {
        os << e.depth << ' ' << std::string(std::size_t(e.depth) * 2, ' ') << e.className << " (" << fmtNum(e.frame.x())
           << ' ' << fmtNum(e.frame.y()) << ' ' << fmtNum(e.frame.width()) << ' ' << fmtNum(e.frame.height())
           << ") alpha=" << fmtNum(e.alpha) << (e.hidden ? " hidden" : "");
        // Hidden elements already say so; this marks those unseen for another reason, such as
        // clipping, transparency or a hidden ancestor.
        if (!e.visible && !e.hidden) os << " offscreen";
        if (!e.enabled) os << " disabled";
        if (e.systemItem) os << " kind=" << *e.systemItem;
        if (e.tag != 0) os << " tag=" << e.tag;
        if (!e.text.empty()) {
            std::string t = e.text;
            // Keeps a text of several lines on the element's single line of output.
            std::replace(t.begin(), t.end(), '\n', ' ');
            // What a page or a server wrote reaches the terminal as the log shows it.
            os << " \"" << base::Log::escape(t) << '"';
        }
        os << '\n';
    }
    return os.str();
}

std::vector<std::string> Inspector::visibleTexts() {
    std::vector<std::string> out;
    for (auto& e : elements())
        if (e.visible && !e.text.empty()) out.push_back(e.text);
    return out;
}

// Searches twice from the end of the list, where the topmost elements are. An exact match anywhere
// wins over a partial one on top: looking for "Save", a button "Save" is taken before a later
// "Save as". Case matters in both passes.
std::optional<ScreenElement> Inspector::findVisibleText(const std::string& text) {
    auto all = elements();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->visible && it->text == text) return *it;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->visible && !it->text.empty() && it->text.find(text) != std::string::npos) return *it;
    return std::nullopt;
}

Point Inspector::tapPoint(const ScreenElement& e) {
    // Aims at the part on the screen: a frame from x 300 to 340 on a screen 320 wide is touched at
    // x 310. A frame wholly outside falls back to its own centre, which is off the screen.
    Rect r = e.frame.intersection(Screen::bounds());
    if (r.isEmpty()) r = e.frame;
    return {r.midX(), r.midY()};
}

void Inspector::tapElement(const ScreenElement& e) {
    // The title and message of an alert are there to be read, so no touch is sent for them.
    if (e.kind == ScreenElement::Kind::AlertText) return;
    Input::tap(tapPoint(e));
}

// Asks the app which view would get a touch at the point tapElement uses, then compares it with
// the element's view. An element whose view is gone answers none, just as an uncovered one does.
std::optional<std::string> Inspector::coverOf(const ScreenElement& e) {
    auto view = e.view.lock();
    if (!view) return std::nullopt;
    auto& app = Application::shared();
    auto target = app.touchTargetAt(tapPoint(e));
    // The element's own view, a part inside it, or a view around it (a cell
    // around its label, a button around its title) takes the tap.
    if (target && (target == view || target->isDescendantOfView(view.get()) || view->isDescendantOfView(target.get())))
        return std::nullopt;
    // Comes after the check above, so an alert is named as the cover only when the tap would miss
    // the element. The alert's own parts are left out by comparing their weak pointer.
    if (auto alert = app.visibleAlert(); alert && e.alert.lock() != alert)
        return std::string(alert->kind() == AlertPanel::Kind::Alert ? "the alert " : "the action sheet ") + "\"" +
               base::Log::escape(alert->title()) + "\"";
    if (!target) return std::string("nothing: no view there takes a touch");
    // Named by the covering screen: the view just inside its window, with
    // the first text it shows.
    auto top = target;
    while (top->superview() && top->superview()->superview()) top = top->superview();
    std::string name = "a " + target->className();
    if (top != target) name += " of a " + top->className();
    for (const auto& other : elements()) {
        auto v = other.view.lock();
        // Takes the first visible text in list order that belongs to the covering view or lies
        // inside it.
        if (!other.visible || other.text.empty() || !v || !(v == top || v->isDescendantOfView(top.get()))) continue;
        name += " showing \"" + base::Log::escape(other.text) + "\"";
        break;
    }
    return name;
}

bool Inspector::tapText(const std::string& text) {
    auto e = findVisibleText(text);
    if (!e) return false;
    tapElement(*e);
    return true;
}

std::vector<std::shared_ptr<View>> Inspector::viewsOfClass(const std::string& className) {
    std::vector<std::shared_ptr<View>> out;
    // Parts such as bar items carry their owner's view pointer, so the check on kind keeps them
    // from adding the owner.
    for (auto& e : elements())
        if (e.kind == ScreenElement::Kind::View && e.visible && e.className == className)
            if (auto v = e.view.lock()) out.push_back(v);
    return out;
}

// --- Input ---------------------------------------------------------------------------------

namespace {
constexpr double kStep = 1.0 / 60;
// Runs the main run loop once after a touch, so work posted by its handlers gets a turn before the
// next touch is sent.
void turn() { base::RunLoop::main().runOnce(); }
}  // namespace

void Input::touchDown(Point p, int finger) {
    Application::shared().sendTouch(TouchPhase::Began, p, finger);
    turn();
}
void Input::touchMove(Point p, int finger) {
    Application::shared().sendTouch(TouchPhase::Moved, p, finger);
    turn();
}
void Input::touchUp(Point p, int finger) {
    Application::shared().sendTouch(TouchPhase::Ended, p, finger);
    turn();
}
void Input::touchCancel(int finger) {
    // The point is a placeholder; the finger number says which touch is cancelled.
    Application::shared().sendTouch(TouchPhase::Cancelled, {0, 0}, finger);
    turn();
}

void Input::tap(Point p) {
    touchDown(p);
    touchUp(p);
}

void Input::hold(Point p, double seconds) {
    touchDown(p);
    // The clock moves while the finger is down, so timers due within `seconds` can fire before the
    // release.
    base::RunLoop::main().advance(seconds);
    touchUp(p);
}

namespace {
void moveOver(Point from, Point to, double seconds) {
    // About 60 moves a second: 0.1 s gives 6 moves. At least one is made, so a duration of 0 does
    // not divide by zero and still arrives at `to`.
    int steps = std::max(1, int(std::lround(seconds / kStep)));
    double dt = seconds / steps;
    for (int i = 1; i <= steps; ++i) {
        // Time passes before the move is sent, so the moves are spread over the clock and the last
        // one, with k = 1, lands on `to`.
        base::RunLoop::main().advance(dt);
        float k = float(i) / float(steps);
        Application::shared().sendTouch(TouchPhase::Moved, {from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
        turn();
    }
}
}  // namespace

void Input::drag(Point from, Point to, double seconds) {
    touchDown(from);
    moveOver(from, to, seconds);
    // Rest before lifting, so the release carries no speed.
    base::RunLoop::main().advance(0.1);
    Application::shared().sendTouch(TouchPhase::Stationary, to);
    turn();
    touchUp(to);
}

void Input::flick(Point from, Point to) {
    // The finger lifts right after the last move with no rest between, unlike drag, so the release
    // still has the speed of the swipe.
    touchDown(from);
    moveOver(from, to, 0.1);
    touchUp(to);
}

}  // namespace platform::ui
