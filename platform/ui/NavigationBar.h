#pragma once
#include <functional>
#include <vector>

#include "platform/ui/Bar.h"

namespace platform::ui {

// The navigation bar of a navigation controller: a stack of navigation items,
// the top one shown with its title, the back button of the item below it
// (its back item's title, else its title, else "Back") and its right item.
class NavigationBar : public Bar {
public:
    NavigationBar();
    explicit NavigationBar(const Rect& frame);
    std::string className() const override { return "NavigationBar"; }

    const std::vector<NavigationItemRef>& items() const { return _items; }
    void setItems(std::vector<NavigationItemRef> items);
    NavigationItemRef topItem() const { return _items.empty() ? nullptr : _items.back(); }
    NavigationItemRef backItem() const { return _items.size() < 2 ? nullptr : _items[_items.size() - 2]; }

    // What the bar shows now.
    std::string titleText() const;
    // Empty when there is no back button.
    std::string backButtonTitle() const;
    BarButtonItemRef rightItem() const;

    // Called when the back button is tapped (the navigation controller pops).
    void setBackAction(std::function<void()> action) { _backAction = std::move(action); }

    std::vector<BarItemSlot> slots() const override;
    std::string visibleText() const override { return titleText(); }

protected:
    void slotTapped(const BarItemSlot& slot) override;

private:
    std::vector<NavigationItemRef> _items;
    std::function<void()> _backAction;
};

}  // namespace platform::ui
