#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform::ui {

// Height of a navigation bar, a toolbar and a tab bar's button row.
inline constexpr float kBarHeight = 44;
inline constexpr float kTabBarHeight = 49;

// Where an item of a bar lies, for drawing, taps and the inspector.
struct BarItemSlot {
    BarButtonItemRef item;
    Rect frame;  // in the bar's coordinates
    enum class Role { Item, Back, Title } role = Role::Item;
    std::string text;  // what the slot shows
};

// A bar of items: the base of the toolbar and the navigation bar. A tap on
// an enabled item runs its action.
class Bar : public View {
public:
    using View::View;
    BarStyle barStyle() const { return _barStyle; }
    void setBarStyle(BarStyle style);
    const std::optional<Color>& tintColor() const { return _tintColor; }
    void setTintColor(std::optional<Color> color);
    bool isTranslucent() const { return _barStyle == BarStyle::BlackTranslucent; }

    // The slots as laid out now.
    virtual std::vector<BarItemSlot> slots() const = 0;
    Size sizeThatFits(Size size) override;
    void drawRect(const Rect& rect) override;

    void touchesBeganWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesMovedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesEndedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesCancelledWithEvent(const TouchSet& touches, const Event& event) override;

    // The slot under the finger while it is down, for drawing.
    const BarItemSlot* pressedSlot() const { return _pressed ? &*_pressed : nullptr; }

protected:
    // A tap on a slot; the default runs the item's action.
    virtual void slotTapped(const BarItemSlot& slot);

private:
    std::optional<BarItemSlot> slotAt(Point p) const;
    BarStyle _barStyle = BarStyle::Default;
    std::optional<Color> _tintColor;
    std::optional<BarItemSlot> _pressed;
};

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
    BarButtonItemRef leftItem() const;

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
    void touchesBeganWithEvent(const TouchSet&, const Event&) override {}

private:
    std::vector<TabBarItemRef> _items;
    int _selected = 0;
    std::function<void(int)> _selectAction;
};

}  // namespace platform::ui
