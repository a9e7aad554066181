/*
 * Draws a bar of items over a gradient and turns a touch on one of them into its action.
 * Subclasses supply the slots, and both drawing and hit testing ask for them afresh, so what is
 * seen and what can be tapped follow the same layout. A touch that begins on a slot is remembered
 * as pressed, drawing shows it so, and the release runs the action if it ends on the same slot.
 * Each change of look or pressed state requests a redraw.
 */
#include "platform/ui/Bar.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

using graphics::DrawingContext;
using graphics::Font;

namespace {

bool darkStyle(BarStyle s) { return s != BarStyle::Default; }

}  // namespace

// Built on the first call and then reused. Widths are measured with the same font that draws the
// text, so a change here moves both together.
const Font& Bar::itemFont() {
    static const Font f = Font::boldSystemFont(12);
    return f;
}
const Font& Bar::titleFont() {
    static const Font f = Font::boldSystemFont(20);
    return f;
}

// The first rule that applies decides: an explicit width, even on a space, then text, then image,
// then 36. Text 50 wide gives 70, while text 10 wide gives the minimum of 34. An image 40 wide is
// clamped to 28 and gives 44.
float Bar::naturalWidth(const BarButtonItem& item) {
    if (item.width() > 0) return item.width();
    if (item.isSpace()) return 0;
    std::string text = item.displayText();
    if (!text.empty()) return std::max(graphics::measureText(text, itemFont()).width + 20, 34.0f);
    if (item.image()) return std::clamp(item.image()->size().width, 20.0f, 28.0f) + 16;
    return 36;
}

void Bar::setBarStyle(BarStyle style) {
    _barStyle = style;
    setScreenNeedsDisplay();
}

// An empty value returns the bar to the colours of its style. A tint shows on the default style
// alone; the dark styles ignore it when drawing.
void Bar::setTintColor(std::optional<Color> color) {
    _tintColor = std::move(color);
    setScreenNeedsDisplay();
}

Size Bar::sizeThatFits(Size size) { return {size.width > 0 ? size.width : Screen::kWidth, kBarHeight}; }

// Titles and spaces are passed over and never count as hit. Where the enlarged frames of two
// neighbours overlap, the earlier slot wins. The result is a copy, so it stays valid after the
// list of slots is gone.
std::optional<BarItemSlot> Bar::slotAt(Point p) const {
    auto all = slots();
    for (auto& s : all) {
        if (s.role == BarItemSlot::Role::Title) continue;
        if (s.item && s.item->isSpace()) continue;
        // A finger is wider than the button outline.
        if (s.frame.insetBy(-6, -8).contains(p)) return s;
    }
    return std::nullopt;
}

void Bar::touchesBeganWithEvent(const TouchSet& touches, const Event&) {
    _pressed = slotAt(touches.front()->locationInView(this));
    setScreenNeedsDisplay();
}

// Deliberately empty: the pressed look stays while the finger slides, and the place of release
// decides.
void Bar::touchesMovedWithEvent(const TouchSet&, const Event&) {}

void Bar::touchesEndedWithEvent(const TouchSet& touches, const Event&) {
    auto pressed = std::move(_pressed);
    // Moving out of an optional leaves it engaged, so it must be reset as well. This happens
    // before the action runs, which may itself change the bar.
    _pressed.reset();
    setScreenNeedsDisplay();
    if (!pressed) return;
    auto now = slotAt(touches.front()->locationInView(this));
    // Item and role are compared but not the frame, so a layout change during the touch does not
    // lose the tap. The role tells apart slots that carry no item.
    if (!now || now->item != pressed->item || now->role != pressed->role) return;
    slotTapped(*pressed);
}

void Bar::touchesCancelledWithEvent(const TouchSet&, const Event&) {
    _pressed.reset();
    setScreenNeedsDisplay();
}

// A slot without an item does nothing here; a subclass can override this to answer it. Disabled
// items get this far and are refused by invoke().
void Bar::slotTapped(const BarItemSlot& slot) {
    if (slot.item) slot.item->invoke();
}

void Bar::drawRect(const Rect&) {
    auto* ctx = DrawingContext::current();
    if (!ctx) return;
    Rect b = bounds();
    bool dark = darkStyle(_barStyle);
    Color top, bottom, line;
    if (_tintColor && !dark) {
        top = draw::mix(*_tintColor, Color::white(), 0.45f);
        bottom = *_tintColor;
        line = draw::mix(*_tintColor, Color::black(), 0.5f);
    } else if (dark) {
        float a = _barStyle == BarStyle::BlackTranslucent ? 0.65f : 1.0f;
        top = draw::hex(0x5a5a5a, a);
        bottom = draw::hex(0x0c0c0c, a);
        line = draw::hex(0x000000, a);
    } else {
        top = draw::hex(0xb4c0d2);
        bottom = draw::hex(0x6d83a1);
        line = draw::hex(0x2d3642);
    }
    draw::verticalGradient(*ctx, {b.x(), b.y(), b.width(), b.height() / 2}, draw::mix(top, Color::white(), 0.15f), top);
    // The lower half starts from a mix of both colours instead of where the upper half ended,
    // which leaves a visible step at mid height. In a bar 44 high each half is 22.
    draw::verticalGradient(*ctx, {b.x(), b.y() + b.height() / 2, b.width(), b.height() / 2}, draw::mix(top, bottom, 0.5f),
                           bottom);
    ctx->setFillColor(line);
    ctx->fillRect({b.x(), b.maxY() - 1, b.width(), 1});

    // Outside the dark styles the button colours derive from the bar's lower colour, so a tint
    // carries over to the buttons.
    Color buttonTop = dark ? draw::hex(0x444444, 0.9f) : draw::mix(bottom, Color::white(), 0.2f);
    Color buttonBottom = dark ? draw::hex(0x1a1a1a, 0.9f) : draw::mix(bottom, Color::black(), 0.15f);
    for (auto& slot : slots()) {
        bool pressed = _pressed && _pressed->item == slot.item && _pressed->role == slot.role;
        Rect f = slot.frame;
        if (slot.role == BarItemSlot::Role::Title) {
            draw::text(*ctx, slot.text, f, titleFont(), Color::white());
            continue;
        }
        auto& item = slot.item;
        if (item && item->isSpace()) continue;
        bool enabled = !item || item->isEnabled();
        // Keeps the dimming of a disabled item from reaching the next slot. Each way out of the
        // loop body after this needs its matching restoreState().
        ctx->saveState();
        if (!enabled) ctx->setAlpha(0.4f);
        if (slot.role == BarItemSlot::Role::Back) {
            // A button whose left edge points back.
            ctx->beginPath();
            // The tip sits at the left edge at mid height, the slanted sides end 10 points in, and
            // the right corners are rounded by 4.
            ctx->moveTo({f.x(), f.midY()});
            ctx->addLineTo({f.x() + 10, f.y()});
            ctx->addLineTo({f.maxX() - 4, f.y()});
            ctx->addArcToPoint({f.maxX(), f.y()}, {f.maxX(), f.y() + 4}, 4);
            ctx->addLineTo({f.maxX(), f.maxY() - 4});
            ctx->addArcToPoint({f.maxX(), f.maxY()}, {f.maxX() - 4, f.maxY()}, 4);
            ctx->addLineTo({f.x() + 10, f.maxY()});
            ctx->closePath();
            // A second saved state, so that the clip ends with the gradient and does not cut the
            // label.
            ctx->saveState();
            ctx->clipToPath();
            ctx->drawLinearGradient({{0, pressed ? buttonBottom : buttonTop}, {1, buttonBottom}}, {f.x(), f.y()},
                                    {f.x(), f.maxY()});
            ctx->restoreState();
            // The box is shifted right to clear the tip: for a slot 60 wide it runs from 8 to 58.
            draw::text(*ctx, slot.text, {f.x() + 8, f.y(), f.width() - 10, f.height()}, itemFont(), Color::white());
            ctx->restoreState();
            continue;
        }
        // Slots with the Item role must carry an item, which is dereferenced unchecked from here
        // on. A plain item with text still gets a frame; a plain one without text does not.
        bool framed = item->style() != BarButtonItemStyle::Plain || !item->displayText().empty();
        if (framed) {
            Color t = item->style() == BarButtonItemStyle::Done ? draw::hex(0x4a8cf0) : buttonTop;
            Color bt = item->style() == BarButtonItemStyle::Done ? draw::hex(0x1b56d8) : buttonBottom;
            // Equal colours at both ends make a pressed button look flat.
            if (pressed) t = bt;
            draw::roundedGradient(*ctx, f, 5, t, bt);
            draw::strokeRounded(*ctx, f, 5, draw::hex(0x000000, 0.35f));
        } else if (pressed) {
            ctx->setFillColor(Color::fromWhite(1, 0.3f));
            ctx->fillEllipseInRect(f.insetBy(2, 0));
        }
        std::string text = item->displayText();
        // Text wins over an image, and an image over a system icon.
        if (!text.empty()) {
            draw::text(*ctx, text, f, itemFont(), Color::white());
        } else if (item->image()) {
            draw::imageFitted(*ctx, *item->image(), f.insetBy(6, 4));
        } else if (item->systemItem()) {
            draw::systemIcon(*ctx, *item->systemItem(), f, Color::white());
        }
        ctx->restoreState();
    }
}

}  // namespace platform::ui
