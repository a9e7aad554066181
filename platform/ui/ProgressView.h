#pragma once
#include "platform/ui/View.h"

namespace platform::ui {

enum class ProgressViewStyle : int { Default = 0, Bar = 1 };

// A bar filled from the left by a progress of 0.0 to 1.0.
class ProgressView : public View {
public:
    explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);
    explicit ProgressView(const Rect& frame);
    std::string className() const override { return "ProgressView"; }

    float progress() const { return _progress; }
    // Clamped to 0..1.
    void setProgress(float progress);

    Size sizeThatFits(Size size) override;
    void drawRect(const Rect& rect) override;

private:
    ProgressViewStyle _style;
    float _progress = 0;
};

}  // namespace platform::ui
