/*
 * Turns touches into control events and runs the actions registered for them; the button adds a
 * look that depends on its state. A touch goes through began, moved and then ended or cancelled,
 * and `_tracking` makes the later steps ignore touches that did not begin here. Every change of
 * flag asks for a redraw, in which the button picks its title, image and colour anew.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Draw.h"

namespace platform::ui {

Control::Control() : Control(Rect{}) {}
Control::Control(const Rect& frame) : View(frame) {}

// An empty action or a mask of 0 is dropped, so the stored ones can be called unchecked. Adding
// the same action twice makes it run twice.
void Control::addTargetActionForControlEvents(Action action, std::uint32_t events) {
    if (action && events) _targets.emplace_back(events, std::move(action));
}

void Control::sendActionsForControlEvents(std::uint32_t events) {
    // Actions may remove this control; run a copy.
    auto keep = weak_from_this().lock();
    // The copy also keeps the loop valid when an action adds another one, which could move the
    // vector's storage; the new one first runs at the next send. An entry runs when its mask
    // shares any bit with `events`.
    auto targets = _targets;
    for (auto& [mask, action] : targets)
        if (mask & events) action();
}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    setNeedsDisplay();
}
void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    setNeedsDisplay();
}
void Control::setSelected(bool selected) {
    _selected = selected;
    setNeedsDisplay();
}

// A null answer takes the subviews of a disabled control out of reach as well.
std::shared_ptr<View> Control::hitTestWithEvent(Point point, const Event* event) {
    if (!_enabled) return nullptr;
    return View::hitTestWithEvent(point, event);
}

namespace {
// Touches this far outside still count as inside, as a finger is wide.
constexpr float kSlop = 40;
// A negative inset enlarges: a control of 100 by 40 takes touches from -40 to 140 across and -40
// to 80 down.
bool nearInside(const View& v, Point p) { return v.bounds().insetBy(-kSlop, -kSlop).contains(p); }
}  // namespace

void Control::touchesBeganWithEvent(const TouchSet&, const Event&) {
    _tracking = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesMovedWithEvent(const TouchSet& touches, const Event&) {
    if (!_tracking) return;
    bool inside = nearInside(*this, touches.front()->locationInView(this));
    // Redraws only when the finger crosses the enlarged edge, while the drag event goes out on
    // every move.
    if (inside != _highlighted) setHighlighted(inside);
    sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::touchesEndedWithEvent(const TouchSet& touches, const Event&) {
    if (!_tracking) return;
    // Tracking and highlight are cleared before the actions run, so these see the control
    // released. The send stays last because an action may remove the control, which may be gone
    // once it returns.
    _tracking = false;
    setHighlighted(false);
    bool inside = nearInside(*this, touches.front()->locationInView(this));
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

// Sends neither of the touch-up events, so an action for touch up inside does not run when the
// touch is taken away.
void Control::touchesCancelledWithEvent(const TouchSet&, const Event&) {
    if (!_tracking) return;
    _tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

// --- Button -------------------------------------------------------------------------

Button::Button(ButtonType type) : Button(type, Rect{}) {}

Button::Button(ButtonType type, const Rect& frame) : Control(frame), _type(type) {
    if (type == ButtonType::RoundedRect) _titleColors[ControlStateNormal] = draw::hex(0x324f85);
    else _titleColors[ControlStateNormal] = Color::white();
}

void Button::setTitleForState(std::string title, unsigned state) {
    _titles[state] = std::move(title);
    setNeedsDisplay();
}
// Falls back from the exact state to the normal one, then to empty. A title set to "" counts as
// found: with "Go" for normal and "" for highlighted, the button shows no text while pressed.
// Colours and images are looked up the same way.
std::string Button::titleForState(unsigned state) const {
    auto it = _titles.find(state);
    if (it != _titles.end()) return it->second;
    auto n = _titles.find(ControlStateNormal);
    return n == _titles.end() ? std::string() : n->second;
}
Color Button::titleColorForState(unsigned state) const {
    auto it = _titleColors.find(state);
    if (it != _titleColors.end()) return it->second;
    auto n = _titleColors.find(ControlStateNormal);
    return n == _titleColors.end() ? Color::white() : n->second;
}
ImageRef Button::imageForState(unsigned state) const {
    auto it = _images.find(state);
    if (it != _images.end()) return it->second;
    auto n = _images.find(ControlStateNormal);
    return n == _images.end() ? nullptr : n->second;
}
void Button::setFont(const graphics::Font& font) {
    _font = font;
    setNeedsDisplay();
}

// Gives one state, never a combination: disabled beats highlighted, which beats selected. A
// selected button therefore shows its highlighted title while pressed.
unsigned Button::state() const {
    if (!isEnabled()) return ControlStateDisabled;
    if (isHighlighted()) return ControlStateHighlighted;
    if (isSelected()) return ControlStateSelected;
    return ControlStateNormal;
}

std::string Button::currentTitle() const { return titleForState(state()); }
ImageRef Button::currentImage() const { return imageForState(state()); }

// Ignores the offered size and measures the current state, so the result can change with it. An
// image of 30 by 30 with text of 50 by 15 gives 30 + 70 = 100 by 30; with neither it is 0 by 0.
Size Button::sizeThatFits(Size) {
    Size s{0, 0};
    if (auto img = currentImage()) s = img->size();
    std::string t = currentTitle();
    if (!t.empty()) {
        Size ts = graphics::measureText(t, _font);
        s.width += ts.width + 20;
        s.height = std::max(s.height, ts.height + 12);
    }
    return s;
}

void Button::drawRect(const Rect&) {
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx) return;
    Rect b = bounds();
    bool pressed = isHighlighted();
    if (_type == ButtonType::RoundedRect) {
        draw::fillRounded(*ctx, b.insetBy(0.5f, 0.5f), 9, pressed ? draw::hex(0x2a6df1) : Color::white());
        draw::strokeRounded(*ctx, b, 9, draw::hex(0x8a8a8a));
    }
    // Set after the background, so a disabled rounded button fades its image and title but not its
    // outline.
    if (!isEnabled()) ctx->setAlpha(0.5f);
    auto img = currentImage();
    std::string t = currentTitle();
    if (img && t.empty()) {
        Size s = img->size();
        ctx->drawImage(*img, {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height});
    } else if (img) {
        Size s = img->size();
        ctx->drawImage(*img, {b.x() + 4, b.midY() - s.height / 2, s.width, s.height});
    }
    if (!t.empty()) {
        // The pressed fill is blue, so white replaces whatever colour the state has.
        Color c = _type == ButtonType::RoundedRect && pressed ? Color::white() : titleColorForState(state());
        draw::text(*ctx, t, b, _font, c);
    }
    // Drawn last so that the shade covers the image and title too.
    if (pressed && _type == ButtonType::Custom) {
        ctx->setFillColor(Color::fromWhite(0, 0.2f));
        ctx->fillRect(b);
    }
}

}  // namespace platform::ui
