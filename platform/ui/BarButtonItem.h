#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UITypes.h"

namespace platform::ui {

enum class BarButtonItemStyle : int { Plain = 0, Bordered = 1, Done = 2 };

// The standard items of bars, by their numeric kind.
enum class BarButtonSystemItem : int {
    Done = 0,
    Cancel = 1,
    Edit = 2,
    Save = 3,
    Add = 4,
    FlexibleSpace = 5,
    FixedSpace = 6,
    Action = 9,
    Refresh = 13,
    Stop = 14,
    Play = 17,
    Pause = 18,
};

// A button of a toolbar or a navigation bar: a title, an image or a system
// kind, a style, a tag, an enabled flag and an action (the target folded in;
// base::bindWeak when the target may go first). One item may sit
// in a bar several times (a flexible space).
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void()>;

    BarButtonItem(std::string title, BarButtonItemStyle style, Action action = {});
    BarButtonItem(ImageRef image, BarButtonItemStyle style, Action action = {});
    BarButtonItem(BarButtonSystemItem systemItem, Action action = {});
    virtual ~BarButtonItem() = default;

    const std::string& title() const { return _title; }
    void setTitle(std::string title);
    const ImageRef& image() const { return _image; }
    void setImage(ImageRef image);
    BarButtonItemStyle style() const { return _style; }
    void setStyle(BarButtonItemStyle style);
    std::optional<BarButtonSystemItem> systemItem() const { return _systemItem; }
    bool isSpace() const {
        return _systemItem == BarButtonSystemItem::FlexibleSpace || _systemItem == BarButtonSystemItem::FixedSpace;
    }
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled);
    // Width of a fixed space, or a fixed width for the item; 0: natural.
    float width() const { return _width; }
    const Action& action() const { return _action; }

    // What a person reads on the item: its title, or the word of a system
    // item that shows one ("Done", "Cancel", ...); empty for icons and spaces.
    std::string displayText() const;

    // A tap: the action runs when the item is enabled. Answers whether it ran.
    bool invoke();

private:
    std::string _title;
    ImageRef _image;
    BarButtonItemStyle _style = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> _systemItem;
    int _tag = 0;
    bool _enabled = true;
    float _width = 0;
    Action _action;
};

using BarButtonItemRef = std::shared_ptr<BarButtonItem>;

// The navigation bar's contents for one screen: title, back item (shown by
// the next screen above this one) and right item.
class NavigationItem {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title) : _title(std::move(title)) {}

    const std::string& title() const { return _title; }
    void setTitle(std::string title);
    const BarButtonItemRef& backBarButtonItem() const { return _backItem; }
    void setBackBarButtonItem(BarButtonItemRef item);
    const BarButtonItemRef& rightBarButtonItem() const { return _rightItem; }
    void setRightBarButtonItem(BarButtonItemRef item) { setRightBarButtonItemAnimated(std::move(item), false); }
    // Animated: the old item fades out and the new one in.
    void setRightBarButtonItemAnimated(BarButtonItemRef item, bool animated);

    // Whether the last right-item change was animated, for tests.
    bool lastRightItemChangeAnimated() const { return _rightAnimated; }

private:
    std::string _title;
    BarButtonItemRef _backItem;
    BarButtonItemRef _rightItem;
    bool _rightAnimated = false;
};

using NavigationItemRef = std::shared_ptr<NavigationItem>;

// A tab of a tab bar controller.
class TabBarItem {
public:
    TabBarItem() = default;
    TabBarItem(std::string title, ImageRef image, int tag) : _title(std::move(title)), _image(std::move(image)), _tag(tag) {}
    const std::string& title() const { return _title; }
    void setTitle(std::string title) { _title = std::move(title); }
    const ImageRef& image() const { return _image; }
    void setImage(ImageRef image) { _image = std::move(image); }
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

private:
    std::string _title;
    ImageRef _image;
    int _tag = 0;
};

using TabBarItemRef = std::shared_ptr<TabBarItem>;

}  // namespace platform::ui
