/*
 * Lays out, draws and handles taps for the toolbar, the navigation bar and the tab bar. The first
 * two keep no layout: slots() works it out afresh from the items and the bounds, and both drawing
 * and hit testing go through it, so they agree on where a button lies. Touch down stores a copy of
 * the slot found; touch up looks again and calls slotTapped when item and role still match. The
 * tab bar shares frameOfItem between drawing and hits in the same way, but decides on touch up
 * alone.
 */
#include "platform/ui/Bars.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

using graphics::DrawingContext;
using graphics::Font;

namespace {

// Both measuring and drawing of button text use this font; a different one in either place would
// make the outlines misfit their text.
const Font& itemFont() {
    static const Font f = Font::boldSystemFont(12);
    return f;
}
const Font& titleFont() {
    static const Font f = Font::boldSystemFont(20);
    return f;
}

// An explicit width wins, then a space counts as 0, then text, image and icon in the order
// drawRect picks them. Text 40 wide gives 60, text 10 wide is raised to 34; an image 50 wide is
// held to 28 and gives 44; a bare icon gets 36.
float naturalWidth(const BarButtonItem& item) {
    if (item.width() > 0) return item.width();
    if (item.isSpace()) return 0;
    std::string text = item.displayText();
    if (!text.empty()) return std::max(graphics::measureText(text, itemFont()).width + 20, 34.0f);
    if (item.image()) return std::clamp(item.image()->size().width, 20.0f, 28.0f) + 16;
    return 36;
}

bool darkStyle(BarStyle s) { return s != BarStyle::Default; }

}  // namespace

// --- Bar -----------------------------------------------------------------------------

void Bar::setBarStyle(BarStyle style) {
    _barStyle = style;
    setScreenNeedsDisplay();
}

void Bar::setTintColor(std::optional<Color> color) {
    _tintColor = std::move(color);
    setScreenNeedsDisplay();
}

// The offered height is ignored: {320, 0} gives 320 by 44, and a width of 0 or less gives the
// screen's width.
Size Bar::sizeThatFits(Size size) { return {size.width > 0 ? size.width : Screen::kWidth, kBarHeight}; }

// The first slot that matches wins. Widened by 6 on each side, toolbar buttons 6 apart overlap in
// the gap: with one ending at 42 and the next starting at 48, a touch at 45 is in both and goes to
// the left one. Titles and spaces never answer.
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

// Keeps a copy of the slot, and with it a reference to the item, since slots() builds a new list
// on each call. Needs at least one touch in the set.
void Bar::touchesBeganWithEvent(const TouchSet& touches, const Event&) {
    _pressed = slotAt(touches.front()->locationInView(this));
    setScreenNeedsDisplay();
}

// Dragging changes nothing, so the button keeps its pressed look until the finger lifts; where it
// lifts then decides.
void Bar::touchesMovedWithEvent(const TouchSet&, const Event&) {}

void Bar::touchesEndedWithEvent(const TouchSet& touches, const Event&) {
    // The local copy owns the item until this method returns. An action may replace its own item
    // in the bar, which can drop the last other reference while the action is still running.
    auto pressed = std::move(_pressed);
    // Moving from an optional leaves it engaged, so it must be cleared by hand. This comes before
    // the action, which then finds no pressed slot.
    _pressed.reset();
    setScreenNeedsDisplay();
    if (!pressed) return;
    auto now = slotAt(touches.front()->locationInView(this));
    // Frames are not compared, so a layout that shifted during the press still counts. The role is
    // needed because a back slot may have a null item.
    if (!now || now->item != pressed->item || now->role != pressed->role) return;
    slotTapped(*pressed);
}

void Bar::touchesCancelledWithEvent(const TouchSet&, const Event&) {
    _pressed.reset();
    setScreenNeedsDisplay();
}

// Whether the item is enabled is tested in invoke(), not here; a slot with no item does nothing.
void Bar::slotTapped(const BarItemSlot& slot) {
    if (slot.item) slot.item->invoke();
}

void Bar::drawRect(const Rect&) {
    auto* ctx = DrawingContext::current();
    if (!ctx) return;
    Rect b = bounds();
    bool dark = darkStyle(_barStyle);
    Color top, bottom, line;
    // A tint shows in the default style only; the black styles ignore it.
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
    // The lower half starts at the even mix of top and bottom rather than where the upper half
    // ended, which gives the edge of the gloss at mid height.
    draw::verticalGradient(*ctx, {b.x(), b.y() + b.height() / 2, b.width(), b.height() / 2}, draw::mix(top, bottom, 0.5f),
                           bottom);
    ctx->setFillColor(line);
    ctx->fillRect({b.x(), b.maxY() - 1, b.width(), 1});

    Color buttonTop = dark ? draw::hex(0x444444, 0.9f) : draw::mix(bottom, Color::white(), 0.2f);
    Color buttonBottom = dark ? draw::hex(0x1a1a1a, 0.9f) : draw::mix(bottom, Color::black(), 0.15f);
    for (auto& slot : slots()) {
        // Slots are matched by item and role as they are rebuilt for every draw. An item that sits
        // in the bar twice lights up in both places.
        bool pressed = _pressed && _pressed->item == slot.item && _pressed->role == slot.role;
        Rect f = slot.frame;
        if (slot.role == BarItemSlot::Role::Title) {
            draw::text(*ctx, slot.text, f, titleFont(), Color::white());
            continue;
        }
        auto& item = slot.item;
        if (item && item->isSpace()) continue;
        // A back slot whose screen set no back item has a null item and counts as enabled.
        bool enabled = !item || item->isEnabled();
        // Keeps the faded alpha of a disabled item from carrying over to the slots after it. Each
        // path out of the loop body below must restore it.
        ctx->saveState();
        if (!enabled) ctx->setAlpha(0.4f);
        if (slot.role == BarItemSlot::Role::Back) {
            // A button whose left edge points back.
            ctx->beginPath();
            // For a frame at {5, 7} of 60 by 30 the tip is at (5, 22), the slanted edges end at x
            // 15, and the right corners are rounded by 4 from x 61 to 65.
            ctx->moveTo({f.x(), f.midY()});
            ctx->addLineTo({f.x() + 10, f.y()});
            ctx->addLineTo({f.maxX() - 4, f.y()});
            ctx->addArcToPoint({f.maxX(), f.y()}, {f.maxX(), f.y() + 4}, 4);
            ctx->addLineTo({f.maxX(), f.maxY() - 4});
            ctx->addArcToPoint({f.maxX(), f.maxY()}, {f.maxX() - 4, f.maxY()}, 4);
            ctx->addLineTo({f.x() + 10, f.maxY()});
            ctx->closePath();
            // A second save, so that the clip to the outline ends before the text is drawn while
            // the alpha of the outer state stays.
            ctx->saveState();
            ctx->clipToPath();
            ctx->drawLinearGradient({{0, pressed ? buttonBottom : buttonTop}, {1, buttonBottom}}, {f.x(), f.y()},
                                    {f.x(), f.maxY()});
            ctx->restoreState();
            draw::text(*ctx, slot.text, {f.x() + 8, f.y(), f.width() - 10, f.height()}, itemFont(), Color::white());
            ctx->restoreState();
            continue;
        }
        // From here on the slot must have an item, as it is used unchecked. A plain item with text
        // still gets an outline; a plain image or icon does not, and shows an ellipse while
        // pressed.
        bool framed = item->style() != BarButtonItemStyle::Plain || !item->displayText().empty();
        if (framed) {
            Color t = item->style() == BarButtonItemStyle::Done ? draw::hex(0x4a8cf0) : buttonTop;
            Color bt = item->style() == BarButtonItemStyle::Done ? draw::hex(0x1b56d8) : buttonBottom;
            if (pressed) t = bt;
            draw::roundedGradient(*ctx, f, 5, t, bt);
            draw::strokeRounded(*ctx, f, 5, draw::hex(0x000000, 0.35f));
        } else if (pressed) {
            ctx->setFillColor(Color::fromWhite(1, 0.3f));
            ctx->fillEllipseInRect(f.insetBy(2, 0));
        }
        std::string text = item->displayText();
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

// --- Toolbar --------------------------------------------------------------------------

Toolbar::Toolbar() : Toolbar(Rect{0, Screen::kHeight - kBarHeight, Screen::kWidth, kBarHeight}) {}

Toolbar::Toolbar(const Rect& frame) : Bar(frame) {}

void Toolbar::setItemsAnimated(std::vector<BarButtonItemRef> items, bool) {
    _items = std::move(items);
    setScreenNeedsDisplay();
}

// Tags are not unique and start at 0, so 0 finds the first untagged item. The new item keeps its
// own tag: unless the caller gave it the same one, a second call with this tag will not find it. A
// null item empties the place, which slots() then skips.
bool Toolbar::replaceItemWithTag(int tag, BarButtonItemRef item) {
    for (auto& i : _items) {
        if (i && i->tag() == tag) {
            i = std::move(item);
            setScreenNeedsDisplay();
            return true;
        }
    }
    return false;
}

// The first pass adds up the fixed widths, the second places the items. Two icons of 36 around one
// flexible space in a bar 320 wide: 320 - 12 - 72 - 6 leaves 230, so the icons lie at 6 to 42 and
// 278 to 314 with the space from 48 to 278.
std::vector<BarItemSlot> Toolbar::slots() const {
    std::vector<BarItemSlot> out;
    Rect b = bounds();
    const float margin = 6, gap = 6;
    float used = 0;
    int flexible = 0, shown = 0;
    for (auto& i : _items) {
        if (!i) continue;
        if (i->systemItem() == BarButtonSystemItem::FlexibleSpace) {
            flexible++;
            continue;
        }
        used += naturalWidth(*i);
        shown++;
    }
    float room = b.width() - 2 * margin - used - gap * std::max(0, shown - 1);
    // When the items need more than the bar has, the spaces shrink to 0 and the items keep their
    // widths, running on past the right edge.
    float flexWidth = flexible > 0 ? std::max(0.0f, room / flexible) : 0;
    float x = b.x() + margin;
    for (auto& i : _items) {
        if (!i) continue;
        float w = i->systemItem() == BarButtonSystemItem::FlexibleSpace ? flexWidth : naturalWidth(*i);
        BarItemSlot slot;
        slot.item = i;
        float h = i->isSpace() ? b.height() : 30;
        slot.frame = {x, b.y() + (b.height() - h) / 2, w, h};
        slot.text = i->displayText();
        out.push_back(slot);
        x += w;
        // A space is itself the distance to the next item, so no gap follows it.
        if (!i->isSpace()) x += gap;
    }
    return out;
}

// --- Navigation bar ------------------------------------------------------------------------

NavigationBar::NavigationBar() : NavigationBar(Rect{0, Screen::kStatusBarHeight, Screen::kWidth, kBarHeight}) {}

NavigationBar::NavigationBar(const Rect& frame) : Bar(frame) {}

void NavigationBar::setItems(std::vector<NavigationItemRef> items) {
    _items = std::move(items);
    setScreenNeedsDisplay();
}

std::string NavigationBar::titleText() const {
    auto top = topItem();
    return top ? top->title() : std::string();
}

// An empty result is how slots() learns that there is no back button, so once one is due the text
// must not be empty. That is why a back item with only an image, or a screen below without a
// title, falls back to "Back". A left item takes the button's place.
std::string NavigationBar::backButtonTitle() const {
    auto top = topItem();
    auto back = backItem();
    if (!top || !back || top->hidesBackButton() || top->leftBarButtonItem()) return {};
    if (back->backBarButtonItem()) {
        auto t = back->backBarButtonItem()->displayText();
        return t.empty() ? "Back" : t;
    }
    if (!back->title().empty()) return back->title();
    return "Back";
}

BarButtonItemRef NavigationBar::rightItem() const {
    auto top = topItem();
    return top ? top->rightBarButtonItem() : nullptr;
}

BarButtonItemRef NavigationBar::leftItem() const {
    auto top = topItem();
    return top ? top->leftBarButtonItem() : nullptr;
}

// The side buttons go first and move `left` and `right` inwards; the title gets what lies between
// them.
std::vector<BarItemSlot> NavigationBar::slots() const {
    std::vector<BarItemSlot> out;
    Rect b = bounds();
    float left = b.x() + 5, right = b.maxX() - 5;
    const float h = 30;
    float y = b.y() + (b.height() - h) / 2;
    if (auto l = leftItem()) {
        float w = naturalWidth(*l);
        out.push_back({l, {left, y, w, h}, BarItemSlot::Role::Item, l->displayText()});
        left += w + 5;
    } else if (auto back = backButtonTitle(); !back.empty()) {
        // Text 60 wide gives a button of 84; from 86 on the width stays at 110, so a long title of
        // the screen below cannot push out this one's.
        float w = std::min(graphics::measureText(back, itemFont()).width + 24, 110.0f);
        BarItemSlot slot;
        slot.item = backItem() ? backItem()->backBarButtonItem() : nullptr;
        slot.frame = {left, y, w, h};
        slot.role = BarItemSlot::Role::Back;
        slot.text = back;
        out.push_back(slot);
        left += w + 5;
    }
    if (auto r = rightItem()) {
        float w = naturalWidth(*r);
        out.push_back({r, {right - w, y, w, h}, BarItemSlot::Role::Item, r->displayText()});
        right -= w + 5;
    }
    std::string title = titleText();
    if (!title.empty()) {
        // Centred on the bar when there is room, else between the buttons.
        float tw = graphics::measureText(title, titleFont()).width;
        float x = b.midX() - tw / 2;
        // In a bar 320 wide a title of 100 starts at 110. With buttons up to 120 it moves to 120;
        // with a right limit of 200 it is then cut to 80. If nothing is left, the title gets no
        // slot.
        x = std::max(x, left);
        float w = std::min(tw, right - x);
        if (w > 0) out.push_back({nullptr, {x, b.y(), w, b.height()}, BarItemSlot::Role::Title, title});
    }
    return out;
}

// The back button runs the bar's back action, not the action of the back item. The test matters,
// as calling an empty std::function throws.
void NavigationBar::slotTapped(const BarItemSlot& slot) {
    if (slot.role == BarItemSlot::Role::Back) {
        if (_backAction) _backAction();
        return;
    }
    Bar::slotTapped(slot);
}

// --- Tab bar ----------------------------------------------------------------------------------

TabBar::TabBar() : View(Rect{0, Screen::kHeight - kTabBarHeight, Screen::kWidth, kTabBarHeight}) {}

void TabBar::setItems(std::vector<TabBarItemRef> items) {
    _items = std::move(items);
    setScreenNeedsDisplay();
}

// Does not call the select action, so that action may call this. An index outside the items, such
// as -1, leaves no tab lit.
void TabBar::setSelectedIndex(int index) {
    _selected = index;
    setScreenNeedsDisplay();
}

// Tabs share the width up to 80 each and are centred as a group: in a bar 320 wide five tabs get
// 64 each from x 0, two get 80 each from x 80.
Rect TabBar::frameOfItem(int index) const {
    Rect b = bounds();
    if (_items.empty()) return {};
    float w = std::min(b.width() / float(_items.size()), 80.0f);
    float x0 = b.midX() - w * float(_items.size()) / 2;
    return {x0 + w * float(index), b.y() + 2, w, b.height() - 4};
}

void TabBar::drawRect(const Rect&) {
    auto* ctx = DrawingContext::current();
    if (!ctx) return;
    Rect b = bounds();
    draw::verticalGradient(*ctx, {b.x(), b.y(), b.width(), b.height() / 2}, draw::hex(0x3a3a3a), draw::hex(0x222222));
    ctx->setFillColor(draw::hex(0x0a0a0a));
    ctx->fillRect({b.x(), b.midY(), b.width(), b.height() / 2});
    static const Font font = Font::boldSystemFont(10);
    // The entries must not be null, as each is used unchecked.
    for (int i = 0; i < int(_items.size()); ++i) {
        Rect f = frameOfItem(i);
        bool sel = i == _selected;
        if (sel) draw::fillRounded(*ctx, f.insetBy(2, 0), 4, Color::fromWhite(1, 0.15f));
        Color c = sel ? draw::hex(0x3aa0ff) : draw::hex(0x999999);
        if (auto& img = _items[i]->image()) draw::imageFitted(*ctx, *img, {f.x(), f.y() + 3, f.width(), 30});
        draw::text(*ctx, _items[i]->title(), {f.x(), f.maxY() - 14, f.width(), 12}, font, c);
    }
}

void TabBar::touchesEndedWithEvent(const TouchSet& touches, const Event&) {
    Point p = touches.front()->locationInView(this);
    for (int i = 0; i < int(_items.size()); ++i) {
        if (frameOfItem(i).contains(p)) {
            // Only reports the tab, even when it is the selected one already; the highlight moves
            // when the receiver calls setSelectedIndex. Returning at once keeps the loop off items
            // the action may have changed.
            if (_selectAction) _selectAction(i);
            return;
        }
    }
}

}  // namespace platform::ui
