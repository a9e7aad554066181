/*
 * Keeps a row of bar items and works out their frames afresh on each call of slots. A first pass
 * adds up the fixed widths and counts the flexible spaces; a second places the items from left to
 * right.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>

#include "platform/ui/Screen.h"

namespace platform::ui {

Toolbar::Toolbar() : Toolbar(Rect{0, Screen::kHeight - kBarHeight, Screen::kWidth, kBarHeight}) {}

Toolbar::Toolbar(const Rect& frame) : Bar(frame) {}

void Toolbar::setItemsAnimated(std::vector<BarButtonItemRef> items, bool) {
    _items = std::move(items);
    setScreenNeedsDisplay();
}

bool Toolbar::replaceItemWithTag(int tag, BarButtonItemRef item) {
    for (auto& i : _items) {
        // Entries may be null; they are passed over here and take no room in slots.
        if (i && i->tag() == tag) {
            i = std::move(item);
            setScreenNeedsDisplay();
            return true;
        }
    }
    return false;
}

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
    // With 320 points, two items of 50 and one flexible space between them, the space gets 320 -
    // 12 - 100 - 6 = 202. Never negative, so items that are too wide run past the right edge
    // instead of overlapping.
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
        if (!i->isSpace()) x += gap;
    }
    return out;
}

}  // namespace platform::ui
