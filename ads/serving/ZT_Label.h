#pragma once
#include "platform/ui/Label.h"

// A label that can align its text to the top (0, the default), the middle
// (1) or the bottom (2) of its bounds.
class ZT_Label : public platform::ui::Label {
public:
    using Rect = platform::graphics::Rect;

    explicit ZT_Label(const Rect& frame = {});
    std::string className() const override { return "ZT_Label"; }

    std::int32_t verticalAlignment() const { return _verticalAlignment; }
    void setVerticalAlignment(std::int32_t alignment);

    // The platform label's text rectangle, moved to the alignment; any other
    // alignment value gives the bounds back. Works out on the main thread.
    Rect textRectForBoundsLimitedToNumberOfLines(const Rect& bounds, int numberOfLines) override;
    void drawTextInRect(const Rect& rect) override;

private:
    void getRect();
    void drawTextInRectOnMainThread();

    std::int32_t _verticalAlignment = 0;
    Rect _rect;
    Rect _r;
    Rect _b;
    int _n = 0;
};
