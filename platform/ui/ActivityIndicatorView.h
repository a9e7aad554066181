#pragma once
#include "platform/ui/View.h"

namespace platform::ui {

enum class ActivityIndicatorViewStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner: spokes that turn while animating; hidden while stopped unless
// told otherwise. Large is 37 points square, the others 20. It keeps the
// screen drawing only while it turns where it shows: in a window, with
// neither itself nor an ancestor hidden.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    ActivityIndicatorView(ActivityIndicatorViewStyle style, const Rect& frame);
    ~ActivityIndicatorView() override;
    std::string className() const override { return "ActivityIndicatorView"; }

    ActivityIndicatorViewStyle style() const { return _style; }
    void setStyle(ActivityIndicatorViewStyle style);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return _animating; }
    void setHidesWhenStopped(bool hides);

    Size sizeThatFits(Size size) override;
    void drawRect(const Rect& rect) override;

private:
    ActivityIndicatorViewStyle _style;
    bool _animating = false;
    bool _hidesWhenStopped = true;
    double _startTime = 0;
};

}  // namespace platform::ui
