/*
 * Declares the tab bar view, which holds its items, the selected index and one callback for taps.
 * Its owner sets the items and the action, and answers a tap by setting the selected index.
 */
#pragma once
#include <functional>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform::ui {

// Height of a tab bar.
inline constexpr float kTabBarHeight = 49;

// The row of tabs of a tab bar controller.
class TabBar : public View {
public:
    TabBar();
    std::string className() const override { return "TabBar"; }
    const std::vector<TabBarItemRef>& items() const { return _items; }
    void setItems(std::vector<TabBarItemRef> items);
    int selectedIndex() const { return _selected; }
    void setSelectedIndex(int index);
    void setSelectAction(std::function<void(int)> action) { _selectAction = std::move(action); }
    Rect frameOfItem(int index) const;
    void drawRect(const Rect& rect) override;
    void touchesEndedWithEvent(const TouchSet& touches, const Event& event) override;
    // Deliberately empty: a tab is chosen where the finger lifts, not where it lands.
    void touchesBeganWithEvent(const TouchSet&, const Event&) override {}

private:
    std::vector<TabBarItemRef> _items;
    int _selected = 0;
    std::function<void(int)> _selectAction;
};

}  // namespace platform::ui
