#pragma once
#include "ads/serving/ZT_CustomAdTextViewBase.h"
#include "platform/ui/ImageView.h"

// A text banner with the ad's icon at its left, above the tap highlight.
class ZT_AdTextIconView : public ZT_CustomAdTextViewBase {
public:
    ZT_AdTextIconView();
    std::string className() const override { return "ZT_AdTextIconView"; }
    void didInit() override;

    // The icon fetched for the ad (none leaves its place empty).
    void setIcon(platform::ui::ImageRef icon);
    const std::shared_ptr<platform::ui::ImageView>& iconView() const { return _iconView; }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ui::ImageView> _iconView;
};
