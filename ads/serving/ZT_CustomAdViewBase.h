#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"

class ZT_ClkRequestData;
class ZT_ClkResponseData;
class ZT_ZentrelDelegateWrapper;
namespace platform::ui {
class MoviePlayerController;
}

// The user preferences the movie player of a video or audio click follows.
inline constexpr const char* kScalingModeKey = "scalingMode";
inline constexpr const char* kControlModeKey = "controlMode";
inline constexpr const char* kBackgroundColorKey = "backgroundColor";

// What the three banner ad views share: the tap highlight, the background
// gradient, the click report to the ad server and the opening of the click's
// destination (in-app browser, movie player, call, another application).
// Main thread only.
class ZT_CustomAdViewBase : public platform::ui::View, public platform::ui::AlertViewDelegate {
public:
    using Color = platform::graphics::Color;
    using Notification = platform::base::Notification;

    ~ZT_CustomAdViewBase() override;

    // The click report went out / has ended (text banners swap the
    // destination icon for a spinner meanwhile).
    virtual void clickRequestStarted() {}
    virtual void clickRequestFinished();

    std::int32_t destinationType() const { return _destinationType; }
    virtual void setDestinationType(std::int32_t destinationType);
    std::shared_ptr<ZT_ZentrelDelegateWrapper> zentrelDelegateWrapper() const { return _zentrelDelegateWrapper.lock(); }
    void setZentrelDelegateWrapper(const std::shared_ptr<ZT_ZentrelDelegateWrapper>& wrapper);
    const std::optional<std::string>& clickData() const { return _clickData; }
    // A nil text fails the argument check "clickData" and keeps the old one.
    void setClickData(const std::optional<std::string>& clickData);
    // Whether a click report is on its way: taps wait for its end.
    bool isReportingClick() const { return _reportingClick; }

    // Movie player notices: only the end of this view's own player counts.
    void moviePreloadDidFinish(const Notification&) {}
    void movieScalingModeDidChange(const Notification&) {}
    void moviePlayBackDidFinish(const Notification& notification);
    const std::shared_ptr<platform::ui::MoviePlayerController>& moviePlayer() const { return _moviePlayer; }
    void setMoviePlayer(std::shared_ptr<platform::ui::MoviePlayerController> player) { _moviePlayer = std::move(player); }
    // The three preferences, or the defaults of the settings bundle while the
    // user has set none; a value out of range counts as 0.
    void setMoviePlayerUserSettings(const std::shared_ptr<platform::ui::MoviePlayerController>& player);

    const std::optional<std::string>& phoneNumber() const { return _phoneNumber; }
    void setPhoneNumber(std::optional<std::string> number) { _phoneNumber = std::move(number); }
    // The call alert: "Call" (index 1) dials the stored number.
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int buttonIndex) override;

    // The click report and its ends (the answer on the main thread).
    void trackClick();
    std::shared_ptr<ZT_ClkRequestData> getClickRequestData() const;
    void clickTrackFailed();
    void clickTrackSucceded(const std::shared_ptr<ZT_ClkResponseData>& response);
    // Opens the destination the answer names for this view's destination type.
    void handleClickResponse(const std::shared_ptr<ZT_ClkResponseData>& response);

    void touchesBeganWithEvent(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;
    void touchesMovedWithEvent(const platform::ui::TouchSet&, const platform::ui::Event&) override {}
    void touchesEndedWithEvent(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;
    void touchesCancelledWithEvent(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;

    void layoutSubviews() override;
    // The background gradient from the wrapper's background colour.
    void drawRect(const platform::graphics::Rect& rect) override;
    // Red, green, blue and alpha of a colour; a grey gives its grey thrice.
    static std::array<float, 4> getColorComponents(const Color& color);

    const std::shared_ptr<platform::ui::View>& coverView() const { return _coverView; }

protected:
    ZT_CustomAdViewBase();
    // The tap highlight, topmost so far and hidden.
    void initCoverView();

private:
    void openInBrowser(const std::string& location);
    void offerCall(const std::string& number);
    void playMovie(const std::string& location);

    std::optional<std::string> _clickData;
    std::shared_ptr<platform::ui::View> _coverView;
    std::int32_t _destinationType = 0;
    std::weak_ptr<ZT_ZentrelDelegateWrapper> _zentrelDelegateWrapper;
    std::shared_ptr<platform::ui::MoviePlayerController> _moviePlayer;
    std::optional<std::string> _phoneNumber;
    bool _reportingClick = false;
};
