/*
 * Works out what the bar shows from the last two items of its stack and turns that into slots. The
 * title and right button come from the top item, the back button from the one below. Nothing is
 * cached: slots() recomputes the layout from the items on each call.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/graphics/Text.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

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

// An empty result means no back button, so with two items each path must give some text. A back
// item without text gives "Back", not the screen's title.
std::string NavigationBar::backButtonTitle() const {
    auto top = topItem();
    auto back = backItem();
    if (!top || !back) return {};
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

std::vector<BarItemSlot> NavigationBar::slots() const {
    std::vector<BarItemSlot> out;
    Rect b = bounds();
    float left = b.x() + 5, right = b.maxX() - 5;
    const float h = 30;
    float y = b.y() + (b.height() - h) / 2;
    if (auto back = backButtonTitle(); !back.empty()) {
        // Text 50 wide makes a button of 74, and the title may then start at 5 + 74 + 5 = 84.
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
        // On a bar 320 wide a title of 200 would start at 60; a left limit of 84 moves it there.
        // If no width remains, the title is dropped.
        x = std::max(x, left);
        float w = std::min(tw, right - x);
        if (w > 0) out.push_back({nullptr, {x, b.y(), w, b.height()}, BarItemSlot::Role::Title, title});
    }
    return out;
}

void NavigationBar::slotTapped(const BarItemSlot& slot) {
    if (slot.role == BarItemSlot::Role::Back) {
        if (_backAction) _backAction();
        return;
    }
    Bar::slotTapped(slot);
}

}  // namespace platform::ui
