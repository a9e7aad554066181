/*
 * Builds, lays out and paints one table row. The constructor makes the content view and didInit
 * attaches it; the text labels and the image are created on first request and put into that
 * content view. Changes of accessory or selection are stored and followed by a new layout or
 * redraw: layoutSubviews divides the width, and drawRect paints the background, the separator or
 * grouped outline, and the accessory.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Draw.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

using graphics::DrawingContext;
using graphics::Font;

namespace {
constexpr float kCornerRadius = 8;
constexpr float kAccessoryWidth = 30;

// Walks the whole subtree, so labels nested inside a row's own container views change too.
void labelsHighlight(View& v, bool on) {
    for (auto& s : v.subviews()) {
        if (auto* l = dynamic_cast<Label*>(s.get())) l->setHighlighted(on);
        labelsHighlight(*s, on);
    }
}

// The outline of a grouped row: rounded at the ends of its section.
void groupedPath(DrawingContext& ctx, const Rect& r, bool first, bool last) {
    // A radius of 0 leaves square corners: a middle row becomes a plain rectangle, and a row alone
    // in its section is rounded at both ends.
    float rt = first ? kCornerRadius : 0, rb = last ? kCornerRadius : 0;
    ctx.beginPath();
    ctx.moveTo({r.x(), r.y() + rt});
    if (rt > 0)
        ctx.addArcToPoint({r.x(), r.y()}, {r.x() + rt, r.y()}, rt);
    ctx.addLineTo({r.maxX() - rt, r.y()});
    if (rt > 0) ctx.addArcToPoint({r.maxX(), r.y()}, {r.maxX(), r.y() + rt}, rt);
    ctx.addLineTo({r.maxX(), r.maxY() - rb});
    if (rb > 0) ctx.addArcToPoint({r.maxX(), r.maxY()}, {r.maxX() - rb, r.maxY()}, rb);
    ctx.addLineTo({r.x() + rb, r.maxY()});
    if (rb > 0) ctx.addArcToPoint({r.x(), r.maxY()}, {r.x(), r.maxY() - rb}, rb);
    ctx.closePath();
}
}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, Screen::kWidth, kDefaultRowHeight}), _style(style), _reuseIdentifier(std::move(reuseIdentifier)) {
    // Having no background color makes drawRect fill an unlit plain row with white; once a color
    // is set, that fill is skipped.
    setBackgroundColor(std::nullopt);
    _contentView = std::make_shared<View>(bounds());
    _contentView->setBackgroundColor(std::nullopt);
    _contentView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

void TableViewCell::didInit() {
    View::didInit();
    // The cell may have been resized since; its content view fills it.
    _contentView->setFrame(bounds());
    addSubview(_contentView);
}

TableViewCell::TableViewCell(const Rect& frame, std::string reuseIdentifier)
    : TableViewCell(TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setFrame(frame);
}

Label& TableViewCell::textLabel() {
    if (!_textLabel) {
        _textLabel = std::make_shared<Label>();
        _textLabel->setBackgroundColor(std::nullopt);
        _textLabel->setFont(Font::boldSystemFont(_style == TableViewCellStyle::Default ? 20 : 17));
        _textLabel->setHighlightedTextColor(Color::white());
        _contentView->addSubview(_textLabel);
        setNeedsLayout();
    }
    return *_textLabel;
}

// The mere call changes the layout: once both labels exist, the title no longer gets the full text
// width or height, even while this label is empty.
Label& TableViewCell::detailTextLabel() {
    if (!_detailTextLabel) {
        _detailTextLabel = std::make_shared<Label>();
        _detailTextLabel->setBackgroundColor(std::nullopt);
        _detailTextLabel->setFont(Font::systemFont(14));
        _detailTextLabel->setTextColor(draw::hex(0x808080));
        _detailTextLabel->setHighlightedTextColor(Color::white());
        _contentView->addSubview(_detailTextLabel);
        setNeedsLayout();
    }
    return *_detailTextLabel;
}

ImageView& TableViewCell::imageView() {
    if (!_imageView) {
        _imageView = std::make_shared<ImageView>();
        // Index 0 puts the image before the labels in the subview order, even when a label was
        // asked for first.
        _contentView->insertSubviewAtIndex(_imageView, 0);
        setNeedsLayout();
    }
    return *_imageView;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    _accessory = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setSelectedAnimated(bool selected, bool) {
    _selected = selected;
    // Either flag lights the row, so the end of a touch highlight leaves a selected row lit.
    applyHighlight(_selected || _highlighted);
}

void TableViewCell::setHighlightedAnimated(bool highlighted, bool) {
    _highlighted = highlighted;
    applyHighlight(_selected || _highlighted);
}

void TableViewCell::applyHighlight(bool on) {
    // With selection style None the labels go back to normal, while the flags still change and
    // isSelected reports them. drawRect makes the same test for the background.
    labelsHighlight(*_contentView, on && _selectionStyle != TableViewCellSelectionStyle::None);
    setNeedsDisplay();
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    float accessory = _accessory == TableViewCellAccessoryType::None ? 0 : kAccessoryWidth;
    // Narrowing the content view keeps its labels out of the strip where drawRect paints the
    // accessory: a row 320 wide with a checkmark leaves 290.
    _contentView->setFrame({0, 0, b.width() - accessory, b.height()});
    float x = 10;
    if (_imageView && _imageView->image()) {
        Size s = _imageView->image()->size();
        _imageView->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        x += s.width + 10;
    }
    // Clamped at 0 because a wide image could otherwise make the width negative. With 290 points
    // and no image it is 290 - 10 - 10 = 270.
    float w = std::max(0.0f, _contentView->frame().width() - x - 10);
    if (_textLabel && _detailTextLabel && _style == TableViewCellStyle::Subtitle) {
        // In a row 44 high the title spans 2 to 26 and the detail 24 to 42.
        _textLabel->setFrame({x, 2, w, b.height() / 2 + 2});
        _detailTextLabel->setFrame({x, b.height() / 2 + 2, w, b.height() / 2 - 4});
    } else if (_textLabel && _detailTextLabel) {
        // For w = 270 the title gets 148.5 points and the detail the other 121.5.
        _textLabel->setFrame({x, 0, w * 0.55f, b.height()});
        _detailTextLabel->setFrame({x + w * 0.55f, 0, w * 0.45f, b.height()});
        _detailTextLabel->setTextAlignment(TextAlignment::Right);
    } else if (_textLabel) {
        _textLabel->setFrame({x, 0, w, b.height()});
    }
}

void TableViewCell::drawRect(const Rect&) {
    auto* ctx = DrawingContext::current();
    if (!ctx) return;
    Rect b = bounds();
    bool lit = (_selected || _highlighted) && _selectionStyle != TableViewCellSelectionStyle::None;
    Color top = _selectionStyle == TableViewCellSelectionStyle::Gray ? draw::hex(0xbababa) : draw::hex(0x058cf5);
    Color bottom = _selectionStyle == TableViewCellSelectionStyle::Gray ? draw::hex(0x8f8f8f) : draw::hex(0x015fe6);
    if (_grouped) {
        // The 1 point outline is centred on its path, so half a point of inset keeps it within the
        // bounds. Top and bottom are inset only at the section's ends: a single row 44 high gets a
        // path from 0.5 to 43.5.
        Rect r = b.insetBy(0.5f, 0);
        r = {r.x(), r.y() + (_firstInSection ? 0.5f : 0), r.width(), r.height() - (_firstInSection ? 0.5f : 0) -
                                                                          (_lastInSection ? 0.5f : 0)};
        groupedPath(*ctx, r, _firstInSection, _lastInSection);
        // The clip cuts the fill to the rounded corners. It must be undone before the outline is
        // stroked, or the outer half of the line would be lost.
        ctx->saveState();
        ctx->clipToPath();
        if (lit)
            ctx->drawLinearGradient({{0, top}, {1, bottom}}, {0, b.y()}, {0, b.maxY()});
        else {
            ctx->setFillColor(Color::white());
            ctx->fillRect(b);
        }
        ctx->restoreState();
        groupedPath(*ctx, r, _firstInSection, _lastInSection);
        ctx->setStrokeColor(draw::hex(0xababab));
        ctx->setLineWidth(1);
        ctx->strokePath();
    } else {
        if (lit) {
            draw::verticalGradient(*ctx, b, top, bottom);
        } else if (!backgroundColor()) {
            ctx->setFillColor(Color::white());
            ctx->fillRect(b);
        }
        // Drawn after the background, so the separator shows on a lit row too.
        ctx->setFillColor(draw::hex(0xe0e0e0));
        ctx->fillRect({b.x(), b.maxY() - 1, b.width(), 1});
    }
    // In a row 320 wide cx is 303, and the widest mark, the 20 point disc, covers 293 to 313,
    // inside the strip that starts at 290.
    float cx = b.maxX() - 17, cy = b.midY();
    Color mark = lit ? Color::white() : draw::hex(0x7f7f7f);
    ctx->saveState();
    switch (_accessory) {
        case TableViewCellAccessoryType::DisclosureIndicator:
            ctx->setStrokeColor(mark);
            ctx->setLineWidth(3);
            ctx->beginPath();
            ctx->moveTo({cx - 3, cy - 6});
            ctx->addLineTo({cx + 3, cy});
            ctx->addLineTo({cx - 3, cy + 6});
            ctx->strokePath();
            break;
        case TableViewCellAccessoryType::Checkmark:
            ctx->setStrokeColor(lit ? Color::white() : draw::hex(0x324f85));
            ctx->setLineWidth(3);
            ctx->beginPath();
            ctx->moveTo({cx - 7, cy});
            ctx->addLineTo({cx - 2, cy + 5});
            ctx->addLineTo({cx + 7, cy - 7});
            ctx->strokePath();
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton:
            ctx->setFillColor(draw::hex(0x2a6df1));
            ctx->fillEllipseInRect({cx - 10, cy - 10, 20, 20});
            ctx->setStrokeColor(Color::white());
            ctx->setLineWidth(2.5f);
            ctx->beginPath();
            ctx->moveTo({cx - 2, cy - 5});
            ctx->addLineTo({cx + 3, cy});
            ctx->addLineTo({cx - 2, cy + 5});
            ctx->strokePath();
            break;
        case TableViewCellAccessoryType::None: break;
    }
    ctx->restoreState();
}

// The cell draws no text itself; its texts belong to its labels, which are views of their own.
std::string TableViewCell::visibleText() const { return {}; }

}  // namespace platform::ui
