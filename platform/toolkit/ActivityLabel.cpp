/*
 * Builds a spinner, a label and, on demand, a progress bar inside one box view, and places them
 * either as a centred bezel or as a band filling the whole view. The constructors run build(), and
 * didInit() then attaches the finished box. Changes to text or progress only ask for a new layout,
 * and layoutSubviews() does the placing. It adds up paddings and gaps on its own, apart from
 * sizeThatFits(), so a change to the spacing has to be made in both.
 */
#include "platform/toolkit/ActivityLabel.h"

#include <algorithm>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

namespace platform::toolkit {

namespace {
constexpr float kPadding = 10;
constexpr float kSpacing = 8;
constexpr float kBarHeight = 9;
constexpr float kBezelWidth = 150;
constexpr float kMinimumFontSize = 10;
}  // namespace

ActivityLabel::ActivityLabel(ActivityLabelStyle style) : _style(style) { build({}); }

ActivityLabel::ActivityLabel(const graphics::Rect& frame, ActivityLabelStyle style, const std::string& text)
    : ui::View(frame), _style(style) {
    build(text);
}

void ActivityLabel::build(const std::string& text) {
    // True for both black styles, which take white text; WhiteBox takes dark grey.
    bool dark = _style != ActivityLabelStyle::WhiteBox;
    _box = std::make_shared<ui::View>();
    _label = std::make_shared<ui::Label>();
    _label->setText(text);
    _label->setBackgroundColor(std::nullopt);
    _label->setFont(graphics::Font::boldSystemFont(_style == ActivityLabelStyle::BlackBezel ? 17 : 15));
    _label->setTextColor(dark ? graphics::Color::white() : graphics::Color::darkGray());
    _spinner = std::make_shared<ui::ActivityIndicatorView>(
        _style == ActivityLabelStyle::BlackBezel ? ui::ActivityIndicatorViewStyle::WhiteLarge
        : dark                                   ? ui::ActivityIndicatorViewStyle::White
                                                 : ui::ActivityIndicatorViewStyle::Gray);
    _spinner->startAnimating();
    switch (_style) {
        case ActivityLabelStyle::BlackBox:
            setBackgroundColor(graphics::Color::fromWhite(0, 0.8f));
            break;
        case ActivityLabelStyle::BlackBezel:
            setBackgroundColor(std::nullopt);
            _box->setBackgroundColor(graphics::Color::fromWhite(0, 0.7f));
            _box->layer().setCornerRadius(10);
            _label->setTextAlignment(graphics::TextAlignment::Center);
            _label->setNumberOfLines(2);
            break;
        case ActivityLabelStyle::WhiteBox:
            setBackgroundColor(graphics::Color::white());
            break;
    }
    // A band's one line of text shrinks rather than lose its end.
    if (_style != ActivityLabelStyle::BlackBezel) {
        _label->setAdjustsFontSizeToFitWidth(true);
        _label->setMinimumFontSize(kMinimumFontSize);
    }
    // In the band styles the colour belongs to this view, so the box covering it has to stay
    // clear.
    if (_style != ActivityLabelStyle::BlackBezel) _box->setBackgroundColor(std::nullopt);
    _box->setUserInteractionEnabled(false);
    _box->addSubview(_spinner);
    _box->addSubview(_label);
}

void ActivityLabel::didInit() {
    ui::View::didInit();
    // The box is attached here because build() runs inside the constructor, when no shared_ptr
    // owns this object yet.
    addSubview(_box);
}

const std::string& ActivityLabel::text() const { return _label->text(); }

void ActivityLabel::setText(const std::string& text) {
    _label->setText(text);
    setNeedsLayout();
}

bool ActivityLabel::isAnimating() const { return _spinner->isAnimating(); }

void ActivityLabel::setProgress(float progress) {
    // Out-of-range values are pulled to the nearest end, so 1.4 is kept as 1.0.
    _progress = std::clamp(progress, 0.0f, 1.0f);
    // The bar is made once and then reused. A progress of 0 shows an empty bar; it does not hide
    // it.
    if (!_bar) {
        _bar = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::Bar);
        _box->addSubview(_bar);
    }
    _showsProgress = true;
    _bar->setProgress(_progress);
    setNeedsLayout();
}

// A width above zero is kept as given; otherwise the bezel answers 150 and a band the width of its
// content. With a spinner 20 wide and a text 100 wide, a band needs 10 + 20 + 8 + 100 + 10 = 148.
graphics::Size ActivityLabel::sizeThatFits(graphics::Size size) {
    auto line = _label->sizeThatFits({0, 0});
    _spinner->sizeToFit();
    auto spin = _spinner->frame().size;
    // Once a progress is set, the bar and the gap above it add 8 + 9 = 17 to the height.
    float bar = _showsProgress ? kSpacing + kBarHeight : 0;
    if (_style == ActivityLabelStyle::BlackBezel) {
        float h = kPadding + spin.height + kSpacing + line.height + bar + kPadding;
        return {size.width > 0 ? size.width : kBezelWidth, h};
    }
    float h = kPadding + std::max(spin.height, line.height) + bar + kPadding;
    float w = size.width > 0 ? size.width : kPadding + spin.width + kSpacing + line.width + kPadding;
    return {w, h};
}

void ActivityLabel::layoutSubviews() {
    auto b = bounds();
    _spinner->sizeToFit();
    auto spin = _spinner->frame().size;
    if (_style == ActivityLabelStyle::BlackBezel) {
        // A box in the middle, the spinner above the text.
        float inner = kBezelWidth - 2 * kPadding;
        // The text is measured against the inner width, 150 - 2 * 10 = 130, so that a second line
        // counts towards the height.
        auto line = _label->sizeThatFits({inner, 0});
        float bar = _showsProgress ? kSpacing + kBarHeight : 0;
        float h = kPadding + spin.height + kSpacing + line.height + bar + kPadding;
        graphics::Rect box(b.midX() - kBezelWidth / 2, b.midY() - h / 2, kBezelWidth, h);
        _box->setFrame(box);
        // From here on the frames are in the box's coordinates, so they start from the padding and
        // not from the box's origin.
        _spinner->setFrame({kBezelWidth / 2 - spin.width / 2, kPadding, spin.width, spin.height});
        _label->setFrame({kPadding, kPadding + spin.height + kSpacing, inner, line.height});
        if (_bar) _bar->setFrame({kPadding, _label->frame().maxY() + kSpacing, inner, kBarHeight});
        return;
    }
    // A band: spinner and text side by side, centred; the bar below.
    _box->setFrame(b);
    auto line = _label->sizeThatFits({0, 0});
    // In a band 320 wide with a spinner 20 wide, 320 - 20 - 20 - 8 leaves 272 for the text. The
    // floor of 0 keeps a very narrow band from giving a negative width.
    float maxText = std::max(0.0f, b.width() - 2 * kPadding - spin.width - kSpacing);
    float textW = std::min(line.width, maxText);
    float rowH = std::max(spin.height, line.height);
    float bar = _showsProgress ? kSpacing + kBarHeight : 0;
    float top = std::max(0.0f, (b.height() - rowH - bar) / 2);
    // A text 100 wide in that band starts the row at (320 - 20 - 8 - 100) / 2 = 96. One cut to 272
    // starts it at 10, exactly the padding.
    float left = std::max(kPadding, (b.width() - spin.width - kSpacing - textW) / 2);
    _spinner->setFrame({left, top + (rowH - spin.height) / 2, spin.width, spin.height});
    _label->setFrame({left + spin.width + kSpacing, top + (rowH - line.height) / 2, textW, line.height});
    if (_bar) _bar->setFrame({kPadding, top + rowH + kSpacing, b.width() - 2 * kPadding, kBarHeight});
}

}  // namespace platform::toolkit
