/*
 * Moves the text rectangle measured by the platform label to the chosen alignment and draws in it.
 * Arguments and results cross to the main thread in the fields, so each hop must finish before the
 * next step reads them, and calls on one label must not overlap.
 */
#include "ads/serving/ZT_Label.h"

#include "platform/base/RunLoop.h"

ZT_Label::ZT_Label(const Rect& frame) : Label(frame) {}

void ZT_Label::setVerticalAlignment(std::int32_t alignment) {
    _verticalAlignment = alignment;
    setNeedsDisplay();
}

void ZT_Label::getRect() { _rect = Label::textRectForBoundsLimitedToNumberOfLines(_b, _n); }

ZT_Label::Rect ZT_Label::textRectForBoundsLimitedToNumberOfLines(const Rect& bounds, int numberOfLines) {
    _b = bounds;
    _n = numberOfLines;
    platform::base::performOnMainThread([this] { getRect(); }, true);
    Rect result{bounds.x(), bounds.y(), _rect.width(), _rect.height()};
    switch (_verticalAlignment) {
        case 0: break;
        // With bounds at y 10, height 100 and text height 40, the middle gives 40 and the bottom
        // 70.
        case 1: result.origin.y = bounds.y() + (bounds.height() - _rect.height()) * 0.5f; break;
        case 2: result.origin.y = bounds.y() + bounds.height() - _rect.height(); break;
        default: return bounds;
    }
    return result;
}

void ZT_Label::drawTextInRectOnMainThread() { Label::drawTextInRect(_r); }

void ZT_Label::drawTextInRect(const Rect& rect) {
    _r = textRectForBoundsLimitedToNumberOfLines(rect, numberOfLines());
    platform::base::performOnMainThread([this] { drawTextInRectOnMainThread(); }, true);
}
