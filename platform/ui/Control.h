/*
 * Declares a view that turns touches into event bits and the button built on top of it. Callers
 * register actions under a mask of bits; the touch handlers follow a finger, and
 * sendActionsForControlEvents carries the resulting bits to the registered actions. Button adds
 * titles, colors and images kept per state, and its drawing and visible text depend on the state
 * the control is in.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/BindWeak.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

namespace platform::ui {

// Control events, as bits; touch-up-inside is 64.
enum ControlEvents : std::uint32_t {
    // Each event has a bit of its own, so one registration can cover several: down together with
    // cancel is 1 | 256 = 257.
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    // Covers bits 0 to 11 (0x0FFF is 4095), so the touch events above fall within it, while
    // ValueChanged, bit 12 (4096), stays out.
    ControlEventAllTouchEvents = 0x0FFFu,
};

// A view that turns touches into events for its actions: down, up inside or
// outside the control, cancel.
class Control : public View {
public:
    using Action = std::function<void()>;
    Control();
    explicit Control(const Rect& frame);
    std::string className() const override { return "Control"; }

    // The action runs for every one of `events` (bits of ControlEvents).
    void addTargetActionForControlEvents(Action action, std::uint32_t events);
    template <typename T>
    void addTargetActionForControlEvents(const std::shared_ptr<T>& target, void (T::*method)(), std::uint32_t events) {
        // The target and its method become one plain Action, so a method target is registered
        // through the same path as a lambda.
        addTargetActionForControlEvents(base::bindWeak(target, method), events);
    }
    void sendActionsForControlEvents(std::uint32_t events);

    bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return _highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return _selected; }
    virtual void setSelected(bool selected);

    std::shared_ptr<View> hitTestWithEvent(Point point, const Event* event) override;
    void touchesBeganWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesMovedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesEndedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesCancelledWithEvent(const TouchSet& touches, const Event& event) override;

private:
    // The mask of event bits comes first, then the action; a mask with several bits lets one entry
    // serve several events.
    std::vector<std::pair<std::uint32_t, Action>> _targets;
    bool _enabled = true;
    bool _highlighted = false;
    bool _selected = false;
    bool _tracking = false;
};

enum class ButtonType : int { Custom = 0, RoundedRect = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };
// Normal is the absence of bits; the others combine, so highlighted and selected together are 1 |
// 4 = 5.
enum ControlState : unsigned { ControlStateNormal = 0, ControlStateHighlighted = 1, ControlStateDisabled = 2, ControlStateSelected = 4 };

// A button: a title and an image per state over an optional rounded frame.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    Button(ButtonType type, const Rect& frame);
    static std::shared_ptr<Button> buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }
    std::string className() const override { return "Button"; }

    void setTitleForState(std::string title, unsigned state = ControlStateNormal);
    std::string titleForState(unsigned state) const;
    Color titleColorForState(unsigned state) const;
    ImageRef imageForState(unsigned state) const;
    const graphics::Font& font() const { return _font; }
    void setFont(const graphics::Font& font);

    // What shows now, by the current state.
    std::string currentTitle() const;
    ImageRef currentImage() const;
    unsigned state() const;

    Size sizeThatFits(Size size) override;
    void drawRect(const Rect& rect) override;
    std::string visibleText() const override { return currentTitle(); }

private:
    ButtonType _type;
    // Keyed by state value. A state nobody set has no entry, and the const getters cannot use
    // operator[], which would insert one.
    std::map<unsigned, std::string> _titles;
    std::map<unsigned, Color> _titleColors;
    std::map<unsigned, ImageRef> _images;
    graphics::Font _font = graphics::Font::boldSystemFont(15);
};

}  // namespace platform::ui
