#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Label;
class ActivityIndicatorView;
class ProgressView;
}  // namespace platform::ui

namespace platform::toolkit {

enum class ActivityLabelStyle : int {
    BlackBox = 2,    // a full-width band of black at 80 %, white spinner and text
    BlackBezel = 3,  // a dark rounded box in the middle, spinner above the text
    WhiteBox = 6,    // a white band, grey spinner, dark text
};

// A spinner with a text, telling the user to wait; optionally a progress bar
// (shown once a progress is set).
class ActivityLabel : public ui::View {
public:
    explicit ActivityLabel(ActivityLabelStyle style);
    ActivityLabel(const graphics::Rect& frame, ActivityLabelStyle style, const std::string& text = {});
    std::string className() const override { return "ActivityLabel"; }
    void didInit() override;

    ActivityLabelStyle style() const { return _style; }
    const std::string& text() const;
    void setText(const std::string& text);
    bool isAnimating() const;
    // 0.0 to 1.0; the bar appears with the first value.
    float progress() const { return _progress; }
    void setProgress(float progress);
    bool showsProgress() const { return _showsProgress; }
    const std::shared_ptr<ui::Label>& textLabel() const { return _label; }

    graphics::Size sizeThatFits(graphics::Size size) override;
    void layoutSubviews() override;

private:
    void build(const std::string& text);

    ActivityLabelStyle _style;
    std::shared_ptr<ui::View> _box;
    std::shared_ptr<ui::Label> _label;
    std::shared_ptr<ui::ActivityIndicatorView> _spinner;
    std::shared_ptr<ui::ProgressView> _bar;
    float _progress = 0;
    bool _showsProgress = false;
};

}  // namespace platform::toolkit
