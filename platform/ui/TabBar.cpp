/*
 * Lays out, draws and hit-tests a row of tabs along the bottom of the screen. Drawing and touch
 * handling both take their rectangles from frameOfItem, so a tab reacts exactly where it is drawn.
 * A tap only reports the index to the select action; the highlight moves when setSelectedIndex is
 * called.
 */
#include "platform/ui/TabBar.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

using graphics::DrawingContext;
using graphics::Font;

TabBar::TabBar() : View(Rect{0, Screen::kHeight - kTabBarHeight, Screen::kWidth, kTabBarHeight}) {}

void TabBar::setItems(std::vector<TabBarItemRef> items) {
    _items = std::move(items);
    setScreenNeedsDisplay();
}

void TabBar::setSelectedIndex(int index) {
    // Not checked against the items: an index outside them simply highlights no tab.
    _selected = index;
    setScreenNeedsDisplay();
}

Rect TabBar::frameOfItem(int index) const {
    Rect b = bounds();
    if (_items.empty()) return {};
    // Tabs share the width up to 80 points each and are centred. In a bar 320 wide, five tabs get
    // 64 each from x 0, while two get 80 each and start at x 80.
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
            if (_selectAction) _selectAction(i);
            return;
        }
    }
}

}  // namespace platform::ui
