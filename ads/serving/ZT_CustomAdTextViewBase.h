#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ads/serving/ZT_CustomAdViewBase.h"

class ZT_DestinationTypeView;
class ZT_Label;
namespace platform::ui {
class ActivityIndicatorView;
}

// What the two text banners share: the text, the destination icon at the
// right and the spinner that takes its place while a click is reported.
class ZT_CustomAdTextViewBase : public ZT_CustomAdViewBase {
public:
    ~ZT_CustomAdTextViewBase() override;

    void hideActivityIndicator();
    // The spinner gives way to the destination icon half a second later.
    void clickRequestFinished() override;
    void clickRequestStarted() override;
    void setDestinationType(std::int32_t destinationType) override;
    // A nil colour is ignored.
    void setTextColor(const std::optional<Color>& color);
    void setAdText(const std::optional<std::string>& text);
    void layoutSubviews() override;

    void didInit() override;
    const std::shared_ptr<ZT_Label>& label() const { return _label; }
    const std::shared_ptr<ZT_DestinationTypeView>& destinationTypeView() const { return _destinationTypeView; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const { return _activityIndicator; }

protected:
    ZT_CustomAdTextViewBase();

private:
    std::shared_ptr<ZT_Label> _label;
    std::shared_ptr<ZT_DestinationTypeView> _destinationTypeView;
    std::shared_ptr<platform::ui::ActivityIndicatorView> _activityIndicator;
};
