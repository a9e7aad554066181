#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class AlertView;
class ActionSheet;

// What alerts and action sheets share: a title, a message, buttons by index,
// a cancel index, and what a press does: the delegate hears clicked, the
// panel goes, the delegate hears dismissed. The application keeps a shown
// panel alive until it is dismissed; panels shown while one is on screen
// wait in order.
class AlertPanel : public View {
public:
    enum class Kind { Alert, ActionSheet };
    virtual Kind kind() const = 0;

    const std::string& title() const { return _title; }
    void setTitle(std::string title);
    const std::string& message() const { return _message; }

    // Answers the new button's index.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(_buttons.size()); }
    std::string buttonTitleAtIndex(int index) const;
    const std::vector<std::string>& buttonTitles() const { return _buttons; }
    int cancelButtonIndex() const { return _cancelIndex; }

    // Shown and not yet dismissed (waiting counts).
    bool isShown() const { return _shown; }
    // On screen now (the first of the application's panels).
    bool isVisible() const;

    // A user's press: clicked, dismissed, did dismiss. False for an index
    // out of range or a panel not on screen.
    bool pressButtonAtIndex(int index);
    bool pressButtonWithTitle(const std::string& title);
    // Dismisses without a click notice (the will/did-dismiss notices still go).
    void dismissWithClickedButtonIndexAnimated(int index, bool animated);

    // The buttons' frames as laid out, in the panel's coordinates.
    std::vector<Rect> buttonFrames() const;
    // Where the title and the message are drawn.
    virtual Rect titleFrame() const = 0;
    virtual Rect messageFrame() const = 0;
    std::string visibleText() const override;

    void layoutSubviews() override;
    void touchesBeganWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesMovedWithEvent(const TouchSet&, const Event&) override {}
    void touchesEndedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesCancelledWithEvent(const TouchSet& touches, const Event& event) override;

protected:
    void present();
    virtual void notifyClicked(int index) = 0;
    virtual void notifyWillDismiss(int index) = 0;
    virtual void notifyDidDismiss(int index) = 0;
    // Lays out the panel for the screen and answers the buttons' frames.
    virtual std::vector<Rect> computeLayout() = 0;

    std::string _title;
    std::string _message;
    std::vector<std::string> _buttons;
    int _cancelIndex = -1;
    bool _shown = false;
    int _pressed = -1;
    std::vector<Rect> _buttonFrames;
};

// A panel whose three notices go to its delegate (not retained) through
// the delegate's methods named here.
template <typename Self, typename Delegate, void (Delegate::*Clicked)(Self&, int),
          void (Delegate::*WillDismiss)(Self&, int), void (Delegate::*DidDismiss)(Self&, int)>
class DelegatingPanel : public AlertPanel {
public:
    void setDelegate(WeakRef<Delegate> delegate) { _delegate = std::move(delegate); }
    std::shared_ptr<Delegate> delegate() const { return _delegate.lock(); }

protected:
    explicit DelegatingPanel(WeakRef<Delegate> delegate) : _delegate(std::move(delegate)) {}
    void notifyClicked(int index) override { tell(Clicked, index); }
    void notifyWillDismiss(int index) override { tell(WillDismiss, index); }
    void notifyDidDismiss(int index) override { tell(DidDismiss, index); }

private:
    void tell(void (Delegate::*notice)(Self&, int), int index) {
        if (auto d = _delegate.lock()) ((*d).*notice)(static_cast<Self&>(*this), index);
    }
    WeakRef<Delegate> _delegate;
};

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int /*buttonIndex*/) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int /*buttonIndex*/) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int /*buttonIndex*/) {}
};

class Label;
class ScrollView;

// A box in the middle of the screen over a dimmed background. The cancel
// button, when given, has index 0; other buttons follow in adding order.
//
// The message sits in a scroll view: a message taller than the screen leaves
// room for scrolls there (drag to read on), the buttons always below it. The
// scroll view holds at most kMaxMessageLines lines of the first
// kMaxMessageBytes bytes of the message; the rest is cut with an ellipsis.
class AlertView : public DelegatingPanel<AlertView, AlertViewDelegate, &AlertViewDelegate::alertViewClickedButtonAtIndex,
                                         &AlertViewDelegate::alertViewWillDismissWithButtonIndex,
                                         &AlertViewDelegate::alertViewDidDismissWithButtonIndex> {
public:
    static constexpr int kMaxMessageLines = 1000;
    static constexpr std::size_t kMaxMessageBytes = 32 * 1024;

    AlertView(std::string title, std::string message, WeakRef<AlertViewDelegate> delegate = nullptr,
              std::optional<std::string> cancelButtonTitle = std::nullopt,
              std::vector<std::string> otherButtonTitles = {});
    std::string className() const override { return "AlertView"; }
    void didInit() override;
    Kind kind() const override { return Kind::Alert; }
    void show();

    Rect titleFrame() const override;
    // The part of the message on screen (the scroll view's frame).
    Rect messageFrame() const override;
    // The message as shown: cut with an ellipsis past what the scroll view holds.
    const std::string& shownMessage() const;
    // Whether the message is taller than its area and scrolls.
    bool messageScrolls() const;
    const std::shared_ptr<ScrollView>& messageScrollView() const { return _messageScroller; }
    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

protected:
    std::vector<Rect> computeLayout() override;

private:
    struct Geometry {
        Rect box, title, message;
        float contentHeight = 0;  // of the whole shown message
        bool scrolls = false;
        std::vector<Rect> buttons;
    };
    // Laid out for the current texts, buttons and size; worked out again
    // only when one of them changed.
    const Geometry& geometry() const;
    const std::string& shownMessageAt(float width) const;

    std::shared_ptr<ScrollView> _messageScroller;
    std::shared_ptr<Label> _messageLabel;
    mutable Geometry _geometry;
    mutable std::string _laidTitle, _laidMessage;
    mutable int _laidButtons = -1;
    mutable Size _laidSize;
    mutable std::string _shownFor;
    mutable float _shownWidth = -1;
    mutable std::string _shown;
};

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int /*buttonIndex*/) {}
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, int /*buttonIndex*/) {}
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int /*buttonIndex*/) {}
};

enum class ActionSheetStyle : int { Automatic = -1, Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

// A sheet of buttons rising from the foot of the screen: the destructive
// button first, then the others in adding order, the cancel button last.
class ActionSheet
    : public DelegatingPanel<ActionSheet, ActionSheetDelegate, &ActionSheetDelegate::actionSheetClickedButtonAtIndex,
                             &ActionSheetDelegate::actionSheetWillDismissWithButtonIndex,
                             &ActionSheetDelegate::actionSheetDidDismissWithButtonIndex> {
public:
    ActionSheet(std::optional<std::string> title, WeakRef<ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles);
    std::string className() const override { return "ActionSheet"; }
    Kind kind() const override { return Kind::ActionSheet; }

    void setActionSheetStyle(ActionSheetStyle style) { _style = style; }
    void showInView(const std::shared_ptr<View>& view);

    Rect titleFrame() const override;
    Rect messageFrame() const override { return {}; }
    void drawRect(const Rect& rect) override;

protected:
    std::vector<Rect> computeLayout() override;

private:
    ActionSheetStyle _style = ActionSheetStyle::Default;
    int _destructiveIndex = -1;
};

}  // namespace platform::ui
