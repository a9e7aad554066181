/*
 * Holds what a bar button shows and does, and the title and buttons a screen gives its navigation
 * bar. Setters store the value and request a redraw of the screen, as an item keeps no link here
 * to the bar showing it. The bar reads displayText() to measure and draw, and a tap ends in
 * invoke().
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace platform::ui {

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : _title(std::move(title)), _style(style), _action(std::move(action)) {}

BarButtonItem::BarButtonItem(ImageRef image, BarButtonItemStyle style, Action action)
    : _image(std::move(image)), _style(style), _action(std::move(action)) {}

namespace {
// Word items wear a button's frame, icons and spaces none.
BarButtonItemStyle styleOf(BarButtonSystemItem item) {
    // A new word item needs a case here and in displayText(); otherwise it falls to the default,
    // plain and without text.
    switch (item) {
        case BarButtonSystemItem::Done: return BarButtonItemStyle::Done;
        case BarButtonSystemItem::Cancel:
        case BarButtonSystemItem::Edit:
        case BarButtonSystemItem::Save: return BarButtonItemStyle::Bordered;
        default: return BarButtonItemStyle::Plain;
    }
}
}  // namespace

BarButtonItem::BarButtonItem(BarButtonSystemItem systemItem, Action action)
    : _style(styleOf(systemItem)), _systemItem(systemItem), _action(std::move(action)) {}

void BarButtonItem::setTitle(std::string title) {
    _title = std::move(title);
    setScreenNeedsDisplay();
}
void BarButtonItem::setImage(ImageRef image) {
    _image = std::move(image);
    setScreenNeedsDisplay();
}
void BarButtonItem::setStyle(BarButtonItemStyle style) {
    _style = style;
    setScreenNeedsDisplay();
}
void BarButtonItem::setEnabled(bool enabled) {
    _enabled = enabled;
    setScreenNeedsDisplay();
}
std::string BarButtonItem::displayText() const {
    // A title that has been set replaces the system word. Icons and spaces give an empty text,
    // which makes the bar look for an image or icon instead.
    if (!_title.empty() || !_systemItem) return _title;
    switch (*_systemItem) {
        case BarButtonSystemItem::Done: return "Done";
        case BarButtonSystemItem::Cancel: return "Cancel";
        case BarButtonSystemItem::Edit: return "Edit";
        case BarButtonSystemItem::Save: return "Save";
        default: return {};
    }
}

// False means the item was disabled or a space. True means the tap was accepted, even if there was
// no action to run.
bool BarButtonItem::invoke() {
    if (!_enabled || isSpace()) return false;
    // The action may replace this item (play turning into pause).
    auto keep = weak_from_this().lock();
    // Runs a copy, so the callable survives even if the item's own action is replaced during the
    // call.
    auto action = _action;
    if (action) action();
    return true;
}

void NavigationItem::setTitle(std::string title) {
    _title = std::move(title);
    setScreenNeedsDisplay();
}

void NavigationItem::setBackBarButtonItem(BarButtonItemRef item) {
    _backItem = std::move(item);
    setScreenNeedsDisplay();
}

void NavigationItem::setRightBarButtonItemAnimated(BarButtonItemRef item, bool animated) {
    _rightItem = std::move(item);
    // Only remembered here; the item itself animates nothing.
    _rightAnimated = animated;
    setScreenNeedsDisplay();
}

}  // namespace platform::ui
