#pragma once
#include <vector>

#include "platform/ui/Bar.h"

namespace platform::ui {

// A toolbar: items left to right; flexible spaces share the room left over.
class Toolbar : public Bar {
public:
    Toolbar();
    explicit Toolbar(const Rect& frame);
    std::string className() const override { return "Toolbar"; }

    const std::vector<BarButtonItemRef>& items() const { return _items; }
    void setItems(std::vector<BarButtonItemRef> items) { setItemsAnimated(std::move(items), false); }
    void setItemsAnimated(std::vector<BarButtonItemRef> items, bool animated);
    // Puts `item` in the place of the first item that carries `tag`; false
    // when none does.
    bool replaceItemWithTag(int tag, BarButtonItemRef item);

    std::vector<BarItemSlot> slots() const override;

private:
    std::vector<BarButtonItemRef> _items;
};

}  // namespace platform::ui
