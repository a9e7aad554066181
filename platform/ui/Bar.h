#pragma once
#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform::graphics {
class Font;
}

namespace platform::ui {

// Height of a navigation bar and a toolbar.
inline constexpr float kBarHeight = 44;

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
    void setTintColor(std::optional<Color> color);

    // The slots as laid out now.
    virtual std::vector<BarItemSlot> slots() const = 0;
    Size sizeThatFits(Size size) override;
    void drawRect(const Rect& rect) override;

    void touchesBeganWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesMovedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesEndedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesCancelledWithEvent(const TouchSet& touches, const Event& event) override;

protected:
    // A tap on a slot; the default runs the item's action.
    virtual void slotTapped(const BarItemSlot& slot);

    // Shared by the bars' layout and drawing.
    static const graphics::Font& itemFont();
    static const graphics::Font& titleFont();
    static float naturalWidth(const BarButtonItem& item);

private:
    std::optional<BarItemSlot> slotAt(Point p) const;
    BarStyle _barStyle = BarStyle::Default;
    std::optional<Color> _tintColor;
    std::optional<BarItemSlot> _pressed;
};

}  // namespace platform::ui
