#pragma once
#include "ads/serving/ZT_CustomAdTextViewBase.h"

// A text banner: the ad's text over the background gradient.
class ZT_AdTextView : public ZT_CustomAdTextViewBase {
public:
    ZT_AdTextView() = default;
    std::string className() const override { return "ZT_AdTextView"; }
    void layoutSubviews() override;
};
