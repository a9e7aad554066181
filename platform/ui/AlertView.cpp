/*
 * Runs and draws two kinds of modal panel, a centred message box and a sheet of buttons along the
 * foot of the screen. The shared base hands a panel to the application, follows a touch to a
 * button index and turns a press into delegate notices and removal. Layout, hit testing and
 * drawing take the button frames from the same geometry code, so a finger lands where a button is
 * painted. The box caches its geometry and its shortened message, while the sheet works its frames
 * out afresh at each call.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

using graphics::DrawingContext;
using graphics::Font;

namespace {
// A function-local static, so the font is made at first use and not during static initialization.
const Font& titleFont() {
    static const Font f = Font::boldSystemFont(18);
    return f;
}
const Font& messageFont() {
    static const Font f = Font::systemFont(16);
    return f;
}
const Font& buttonFont() {
    static const Font f = Font::boldSystemFont(18);
    return f;
}
constexpr float kAlertWidth = 284;
constexpr float kPad = 12;
constexpr float kButtonHeight = 43;

// An empty string measures 0 and not one line, and the layouts below rely on that zero to leave
// out the gap that would follow the text.
float textHeight(const std::string& s, const Font& f, float width) {
    if (s.empty()) return 0;
    return graphics::measureText(s, f, width, 0, LineBreakMode::WordWrap).height;
}
}  // namespace

// --- AlertPanel --------------------------------------------------------------------

void AlertPanel::setTitle(std::string title) {
    _title = std::move(title);
    setNeedsLayout();
}

// Appends, so indices handed out earlier and the cancel index keep pointing at the same buttons.
int AlertPanel::addButtonWithTitle(std::string title) {
    _buttons.push_back(std::move(title));
    setNeedsLayout();
    return int(_buttons.size()) - 1;
}

std::string AlertPanel::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= int(_buttons.size())) return {};
    return _buttons[index];
}

// _shown alone is also true for a panel waiting its turn, hence the comparison with the
// application's front panel.
bool AlertPanel::isVisible() const { return _shown && Application::shared().visibleAlert().get() == this; }

void AlertPanel::present() {
    // The application shares ownership of a shown panel, so one not held by a shared pointer is
    // refused here, with _shown still false.
    auto self = std::static_pointer_cast<AlertPanel>(weak_from_this().lock());
    if (!self) {
        base::log("An alert must be held by a shared pointer to be shown.");
        return;
    }
    // A second call while shown or waiting does nothing, so a panel is not handed over twice.
    if (_shown) return;
    _shown = true;
    // The frame is the whole screen, not just the box or sheet, so the dimming and the touches
    // beside the buttons belong to the panel too.
    setFrame(Screen::orientedBounds());
    setBackgroundColor(std::nullopt);
    setNeedsLayout();
    Application::shared()._showAlert(self);
}

// Clicked is told while isShown() is still true; the dismissal follows. If the delegate dismisses
// the panel from its clicked notice, the call below finds _shown false and sends no second pair of
// notices.
bool AlertPanel::pressButtonAtIndex(int index) {
    if (!isVisible() || index < 0 || index >= int(_buttons.size())) return false;
    // Removal may drop the last other reference, so this one keeps the panel alive until the
    // method returns.
    auto keep = weak_from_this().lock();
    notifyClicked(index);
    dismissWithClickedButtonIndexAnimated(index, true);
    return true;
}

// With equal titles the first button wins.
bool AlertPanel::pressButtonWithTitle(const std::string& title) {
    auto it = std::find(_buttons.begin(), _buttons.end(), title);
    if (it == _buttons.end()) return false;
    return pressButtonAtIndex(int(it - _buttons.begin()));
}

// Works for a waiting panel as well. The index is passed to the notices unchecked, and the
// animated flag has no effect.
void AlertPanel::dismissWithClickedButtonIndexAnimated(int index, bool) {
    if (!_shown) return;
    auto keep = weak_from_this().lock();
    notifyWillDismiss(index);
    // Cleared before the did-dismiss notice, so the delegate then sees isShown() false and may
    // show the same panel again.
    _shown = false;
    _pressed = -1;
    Application::shared()._removeAlert(this);
    notifyDidDismiss(index);
}

// Computes afresh instead of reading _buttonFrames, so the answer holds even before a layout pass.
// The cast is needed because computeLayout() is not const, though the box changes only mutable
// caches in it and the sheet changes nothing.
std::vector<Rect> AlertPanel::buttonFrames() const { return const_cast<AlertPanel*>(this)->computeLayout(); }

std::string AlertPanel::visibleText() const { return {}; }

void AlertPanel::layoutSubviews() { _buttonFrames = computeLayout(); }

void AlertPanel::touchesBeganWithEvent(const TouchSet& touches, const Event&) {
    Point p = touches.front()->locationInView(this);
    // Stays -1 when the touch starts outside the buttons, and lifting the finger then does
    // nothing.
    _pressed = -1;
    auto frames = computeLayout();
    for (int i = 0; i < int(frames.size()); ++i)
        if (frames[i].contains(p)) _pressed = i;
    setNeedsDisplay();
}

void AlertPanel::touchesEndedWithEvent(const TouchSet& touches, const Event&) {
    // Copied and cleared first, so the highlight is gone before a press reaches the delegate.
    int pressed = _pressed;
    _pressed = -1;
    setNeedsDisplay();
    if (pressed < 0) return;
    auto frames = computeLayout();
    Point p = touches.front()->locationInView(this);
    // The negative inset grows the button by 10 points on each side: one spanning y 100 to 143
    // accepts a release from 90 to 153. The index is checked again against the frames as they are
    // now.
    if (pressed < int(frames.size()) && frames[pressed].insetBy(-10, -10).contains(p)) pressButtonAtIndex(pressed);
}

void AlertPanel::touchesCancelledWithEvent(const TouchSet&, const Event&) {
    _pressed = -1;
    setNeedsDisplay();
}

// --- AlertView ----------------------------------------------------------------------

namespace {
// Above and below the box, clear of the status bar.
constexpr float kScreenMargin = 24;
// A scrolling message sits in a well this far inside the box's text column.
constexpr float kWellInset = 5;
constexpr const char* kEllipsis = "\xE2\x80\xA6";

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
}  // namespace

AlertView::AlertView(std::string title, std::string message, WeakRef<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : DelegatingPanel(std::move(delegate)) {
    _title = std::move(title);
    _message = std::move(message);
    // The cancel button goes in first and so gets index 0. Without one the others start at 0 and
    // _cancelIndex stays -1.
    if (cancelButtonTitle) {
        _buttons.push_back(*cancelButtonTitle);
        _cancelIndex = 0;
    }
    for (auto& t : otherButtonTitles) _buttons.push_back(t);
    _messageScroller = std::make_shared<ScrollView>();
    _messageScroller->setBackgroundColor(std::nullopt);
    _messageLabel = std::make_shared<Label>();
    _messageLabel->setBackgroundColor(std::nullopt);
    _messageLabel->setTextColor(Color::white());
    _messageLabel->setFont(messageFont());
    _messageLabel->setTextAlignment(TextAlignment::Center);
    _messageLabel->setNumberOfLines(0);
    _messageLabel->setLineBreakMode(LineBreakMode::WordWrap);
    _messageScroller->addSubview(_messageLabel);
}

void AlertView::didInit() {
    View::didInit();
    // Done here and not in the constructor, where weak_from_this() is still empty.
    addSubview(_messageScroller);
}

void AlertView::show() { present(); }

// Holds one result, keyed by width and message. The reference points at that one string, so a
// later call with another width or message overwrites what the caller sees.
const std::string& AlertView::shownMessageAt(float width) const {
    if (_shownWidth == width && _shownFor == _message) return _shown;
    _shownFor = _message;
    _shownWidth = width;
    std::string_view head = _message;
    bool cut = false;
    // The step back looks for a byte that starts a UTF-8 character. If a three-byte character
    // begins at byte 32767, byte 32768 is a continuation byte, so n drops to 32767 and the
    // character is left out whole.
    if (head.size() > kMaxMessageBytes) {
        // Not inside a character.
        std::size_t n = kMaxMessageBytes;
        while (n > 0 && (static_cast<unsigned char>(_message[n]) & 0xC0) == 0x80) --n;
        head = head.substr(0, n);
        cut = true;
    }
    auto& metrics = graphics::TextMetrics::current();
    _shown = metrics.firstLines(head, messageFont(), width, kMaxMessageLines);
    // A byte cut already calls for the ellipsis. Otherwise the text is measured without a line
    // limit and again with it; a greater full height means lines were left off.
    if (!cut) {
        float all = metrics.measure(head, messageFont(), width, 0, LineBreakMode::WordWrap).height;
        float kept = metrics.measure(head, messageFont(), width, kMaxMessageLines, LineBreakMode::WordWrap).height;
        cut = all > kept;
    }
    if (cut) {
        // The ellipsis ends the last line kept, in place of what no longer fits.
        std::string before = metrics.firstLines(head, messageFont(), width, kMaxMessageLines - 1);
        // What _shown has beyond the first kMaxMessageLines - 1 lines. If before is as long as
        // _shown, last is empty and the ellipsis follows before directly. The min keeps the start
        // in range, past which substr would throw.
        std::string last = _shown.substr(std::min(before.size(), _shown.size()));
        auto trim = [&last] {
            while (!last.empty() && isSpace(last.back())) last.pop_back();
        };
        trim();
        // Shortens the last line until it fits together with the ellipsis, or until nothing is
        // left of it.
        while (!last.empty() && metrics.sizeOfLine(last + kEllipsis, messageFont()).width > width) {
            // One character off the end (its continuation bytes, then its lead).
            while (!last.empty() && (static_cast<unsigned char>(last.back()) & 0xC0) == 0x80) last.pop_back();
            if (!last.empty()) last.pop_back();
            // Dropping a character can bare a space, which would otherwise stand before the
            // ellipsis.
            trim();
        }
        _shown = before + last + kEllipsis;
    }
    return _shown;
}

const std::string& AlertView::shownMessage() const {
    // The width depends on whether the message scrolls, so the geometry has to be settled first.
    const auto& g = geometry();
    return shownMessageAt(g.message.width());
}

bool AlertView::messageScrolls() const { return geometry().scrolls; }

// The button count is part of the cache key but the button titles are not, since no frame depends
// on them. _laidButtons starts at -1, which no count equals, so the first call computes.
const AlertView::Geometry& AlertView::geometry() const {
    Size screen = bounds().size;
    if (_laidButtons == numberOfButtons() && _laidSize == screen && _laidTitle == _title && _laidMessage == _message)
        return _geometry;
    _laidTitle = _title;
    _laidMessage = _message;
    _laidButtons = numberOfButtons();
    _laidSize = screen;
    Geometry g;
    int buttons = numberOfButtons();
    float inner = kAlertWidth - 2 * kPad;
    float th = textHeight(_title, titleFont(), inner);
    bool sideBySide = buttons == 2;
    // Two buttons share one row of 43; any other number is stacked. Three take 3 * 43 + 2 * 8 =
    // 145.
    float bh = buttons == 0 ? 0 : sideBySide ? kButtonHeight : buttons * kButtonHeight + (buttons - 1) * 8;
    float mh = _message.empty() ? 0 : textHeight(shownMessageAt(inner), messageFont(), inner);
    // Everything but the message itself. With a title 22 high, a message and two buttons this is
    // 12 + 22 + 6 + 12 + 43 + 12 + 4 = 111, and a screen 480 high leaves 480 - 48 - 111 = 321 for
    // the message.
    float fixed = kPad + th + (th > 0 ? 6 : 0) + (mh > 0 ? 12 : 0) + bh + kPad + 4;
    // What the screen leaves for the message; two lines at least.
    float room = std::max(screen.height - 2 * kScreenMargin - fixed, 2 * messageFont().lineHeight());
    float messageWidth = inner;
    // Whether to scroll is decided at the full width of 260. A scrolling message then gets a
    // column of 250 to make room for the well, and mh becomes the height of the visible area only.
    if (mh > room) {
        g.scrolls = true;
        messageWidth = inner - 2 * kWellInset;
        mh = room;
    }
    // Measured again because the narrower column wraps differently. It also leaves the message
    // cache at the width that layout asks for.
    g.contentHeight = _message.empty() ? 0 : textHeight(shownMessageAt(messageWidth), messageFont(), messageWidth);
    float h = fixed + mh;
    float x = (screen.width - kAlertWidth) / 2;
    float y = std::max(10.0f, (screen.height - h) / 2);
    g.box = {x, y, kAlertWidth, h};
    // cy walks down with the same gaps as were summed in fixed; changing one without the other
    // would push the buttons off the foot of the box.
    float cy = y + kPad;
    g.title = {x + kPad, cy, inner, th};
    cy += th + (th > 0 ? 6 : 0);
    g.message = {x + kPad + (g.scrolls ? kWellInset : 0), cy, messageWidth, mh};
    cy += mh + (mh > 0 ? 12 : 0);
    if (sideBySide) {
        // Each is (260 - 8) / 2 = 126 wide. On a screen 320 wide the box starts at 18, so the
        // buttons start at 30 and 164, and the second ends at 290, 12 short of the box's edge.
        float w = (inner - 8) / 2;
        g.buttons.push_back({x + kPad, cy, w, kButtonHeight});
        g.buttons.push_back({x + kPad + w + 8, cy, w, kButtonHeight});
    } else {
        for (int i = 0; i < buttons; ++i) g.buttons.push_back({x + kPad, cy + i * (kButtonHeight + 8), inner, kButtonHeight});
    }
    _geometry = std::move(g);
    return _geometry;
}

Rect AlertView::titleFrame() const { return geometry().title; }
Rect AlertView::messageFrame() const { return geometry().message; }

std::vector<Rect> AlertView::computeLayout() { return geometry().buttons; }

void AlertView::layoutSubviews() {
    AlertPanel::layoutSubviews();
    // The reference stays good through the steps below, as they change neither the texts, the
    // button count nor the panel's size.
    const auto& g = geometry();
    _messageScroller->setHidden(_message.empty());
    _messageScroller->setFrame(g.message);
    _messageScroller->setScrollEnabled(g.scrolls);
    _messageScroller->setContentSize({g.message.width(), g.contentHeight});
    _messageLabel->setText(shownMessageAt(g.message.width()));
    // The label is as tall as the whole shown text; the scroller's frame is the window onto it.
    _messageLabel->setFrame({0, 0, g.message.width(), g.contentHeight});
    // Back in range when the area grew (a turn of the screen).
    Point offset = _messageScroller->contentOffset();
    Point most = _messageScroller->maximumContentOffset();
    if (offset.y > most.y) _messageScroller->setContentOffset({0, most.y});
}

// Paints from back to front: dimming, box, sheen, well, title, buttons. The message is missing
// here because the label subview holds it.
void AlertView::drawRect(const Rect&) {
    auto* ctx = DrawingContext::current();
    if (!ctx) return;
    ctx->setFillColor(Color::fromWhite(0, 0.45f));
    ctx->fillRect(bounds());
    const auto& g = geometry();
    draw::roundedGradient(*ctx, g.box, 10, draw::hex(0x2b3d6e, 0.92f), draw::hex(0x0e1a3d, 0.92f));
    draw::strokeRounded(*ctx, g.box, 10, Color::fromWhite(1, 0.85f), 2);
    // The sheen is an ellipse 200 high that starts 160 above the box, so only its lowest 40 points
    // show. The clip keeps it inside the border and must be undone before the well and buttons are
    // drawn.
    ctx->saveState();
    ctx->beginPath();
    ctx->addRoundedRect(g.box.insetBy(2, 2), 9);
    ctx->clipToPath();
    ctx->setFillColor(Color::fromWhite(1, 0.08f));
    ctx->fillEllipseInRect({g.box.x() - 60, g.box.y() - 160, g.box.width() + 120, 200});
    ctx->restoreState();
    if (g.scrolls) {
        // The well the message scrolls in, and where in it the view is.
        Rect well = g.message.insetBy(-kWellInset, -3);
        ctx->setFillColor(Color::fromWhite(0, 0.3f));
        ctx->fillRoundedRect(well, 5);
        draw::strokeRounded(*ctx, well, 5, Color::fromWhite(1, 0.25f));
        float area = g.message.height(), content = std::max(g.contentHeight, area);
        // The knob is to the area as the area is to the content: 300 of 1200 gives 75. Very long
        // text would make it tiny, so 24 is the least.
        float knob = std::max(24.0f, area * area / content);
        float most = content - area;
        // The clamp holds the knob within the area when the offset lies outside its range, and the
        // test on most avoids dividing by zero.
        float at = most > 0 ? std::clamp(_messageScroller->contentOffset().y / most, 0.0f, 1.0f) : 0;
        ctx->setFillColor(Color::fromWhite(1, 0.55f));
        ctx->fillRoundedRect({well.maxX() - 4, g.message.y() + (area - knob) * at, 3, knob}, 1.5f);
    }
    graphics::TextStyle style;
    style.color = Color::white();
    style.alignment = TextAlignment::Center;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    if (!_title.empty()) {
        style.font = titleFont();
        graphics::drawText(*ctx, _title, g.title, style);
    }
    for (int i = 0; i < int(g.buttons.size()); ++i) {
        Rect f = g.buttons[i];
        bool cancel = i == _cancelIndex;
        bool pressed = i == _pressed;
        // Pressed wins over cancel, so the cancel button lights up like the others.
        Color top = pressed ? draw::hex(0xb7c6e8) : cancel ? draw::hex(0x6b7897) : draw::hex(0x8a9cc4);
        Color bottom = pressed ? draw::hex(0x6f86bd) : cancel ? draw::hex(0x2d3a5c) : draw::hex(0x3d5287);
        draw::roundedGradient(*ctx, f, 6, top, bottom);
        draw::strokeRounded(*ctx, f, 6, Color::fromWhite(0, 0.5f));
        draw::text(*ctx, _buttons[i], f, buttonFont(), Color::white());
    }
}

// --- ActionSheet ------------------------------------------------------------------------

ActionSheet::ActionSheet(std::optional<std::string> title, WeakRef<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : DelegatingPanel(std::move(delegate)) {
    _title = title.value_or("");
    // The order of these steps fixes the indices: with a destructive button, two others and cancel
    // they are 0, 1 and 2, and 3.
    if (destructiveButtonTitle) {
        _buttons.push_back(*destructiveButtonTitle);
        _destructiveIndex = 0;
    }
    for (auto& t : otherButtonTitles) _buttons.push_back(t);
    if (cancelButtonTitle) {
        _buttons.push_back(*cancelButtonTitle);
        _cancelIndex = int(_buttons.size()) - 1;
    }
}

// The view is not used; the sheet covers the screen just as an alert does.
void ActionSheet::showInView(const std::shared_ptr<View>&) { present(); }

namespace {
constexpr float kSheetButtonHeight = 46;
struct SheetGeometry {
    Rect sheet, title;
    std::vector<Rect> buttons;
};
// Builds the sheet up from the foot of the screen. For 320 by 480, no title, and one button plus
// cancel, h is 16 + 92 + 8 + 8 + 16 = 140, so the sheet starts at 340 and the buttons at 356 and
// 418, the last ending at 464.
SheetGeometry sheetGeometry(const std::string& title, int buttons, int cancelIndex, Size screen) {
    SheetGeometry g;
    float inner = screen.width - 40;
    float th = title.empty() ? 0 : textHeight(title, Font::systemFont(14), inner) + 10;
    float h = 16 + th + buttons * kSheetButtonHeight + std::max(0, buttons - 1) * 8 + (cancelIndex >= 0 ? 8 : 0) + 16;
    g.sheet = {0, screen.height - h, screen.width, h};
    g.title = {20, g.sheet.y() + 12, inner, th};
    float y = g.sheet.y() + 16 + th;
    for (int i = 0; i < buttons; ++i) {
        // Sets cancel a further 8 points apart from the buttons above it; when it comes first
        // there are none.
        if (i == cancelIndex && i > 0) y += 8;
        g.buttons.push_back({20, y, inner, kSheetButtonHeight});
        y += kSheetButtonHeight + 8;
    }
    return g;
}
}  // namespace

Rect ActionSheet::titleFrame() const { return sheetGeometry(_title, numberOfButtons(), _cancelIndex, bounds().size).title; }

std::vector<Rect> ActionSheet::computeLayout() { return sheetGeometry(_title, numberOfButtons(), _cancelIndex, bounds().size).buttons; }

void ActionSheet::drawRect(const Rect&) {
    auto* ctx = DrawingContext::current();
    if (!ctx) return;
    ctx->setFillColor(Color::fromWhite(0, 0.35f));
    ctx->fillRect(bounds());
    auto g = sheetGeometry(_title, numberOfButtons(), _cancelIndex, bounds().size);
    draw::verticalGradient(*ctx, g.sheet, draw::hex(0x4a4a4a, 0.92f), draw::hex(0x1a1a1a, 0.92f));
    ctx->setFillColor(Color::fromWhite(1, 0.3f));
    ctx->fillRect({g.sheet.x(), g.sheet.y(), g.sheet.width(), 1});
    if (!_title.empty()) draw::text(*ctx, _title, g.title, Font::systemFont(14), draw::hex(0xd0d0d0), TextAlignment::Center, 0);
    for (int i = 0; i < int(g.buttons.size()); ++i) {
        Rect f = g.buttons[i];
        bool pressed = i == _pressed;
        Color top, bottom, text = Color::white();
        if (i == _destructiveIndex) {
            top = draw::hex(0xf06a60);
            bottom = draw::hex(0xc41e12);
        } else if (i == _cancelIndex) {
            top = draw::hex(0x5a5a5a);
            bottom = draw::hex(0x2c2c2c);
        } else {
            top = draw::hex(0xfbfbfb);
            bottom = draw::hex(0xcdcdcd);
            text = draw::hex(0x1a1a1a);
        }
        // Comes after the choice by role so that it overrides it, text colour included: dark text
        // on a pale button turns white.
        if (pressed) {
            top = draw::hex(0x4a8cf0);
            bottom = draw::hex(0x1b56d8);
            text = Color::white();
        }
        draw::roundedGradient(*ctx, f, 8, top, bottom);
        draw::strokeRounded(*ctx, f, 8, Color::fromWhite(0, 0.6f));
        draw::text(*ctx, _buttons[i], f, buttonFont(), text);
    }
}

}  // namespace platform::ui
