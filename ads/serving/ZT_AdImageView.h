#pragma once
#include "ads/serving/ZT_CustomAdViewBase.h"
#include "platform/ui/ImageView.h"

// An image banner: the ad's picture over the whole banner, no gradient.
class ZT_AdImageView : public ZT_CustomAdViewBase {
public:
    ZT_AdImageView();
    std::string className() const override { return "ZT_AdImageView"; }
    void didInit() override;

    // The picture fetched for the ad.
    void setImage(platform::ui::ImageRef image);
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return _imageView; }
    void drawRect(const platform::graphics::Rect&) override {}
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ui::ImageView> _imageView;
};
