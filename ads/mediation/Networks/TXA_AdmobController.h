#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/Controllers/TXAAdNetworkController.h"
#include "platform/adnetworks/AdmobBanner.h"

// The adapter of the AdMob network ("admob"): it drives that network's
// banner, answers the library's questions from the instruction's parameters
// ("pubID", "backColor", "pTextColor", "sTextColor", "greySpinner",
// "cLocation", "debugMode") and reports its answers. It is the one adapter
// that remembers holding an ad, and that builds a new banner after a failure.
class TXA_AdmobController : public TXAAdNetworkController, public platform::adnetworks::AdmobBannerDelegate {
public:
    using Color = platform::graphics::Color;

    static constexpr const char* kDummyPublisherId = "thisisadummyid";

    void initWithDelegate(const std::weak_ptr<AdNetworkControllerDelegate>& delegate) override;
    void setupNetwork() override;
    void requestRefreshAd() override;
    bool waitsForDelegateToShowAd() const override { return !_hasAds; }
    std::string networkName() const override { return "admob"; }
    float adWidth() const override { return 320; }
    float adHeight() const override { return 48; }

    // --- The library's callbacks and questions ----------------------------
    void didReceiveAd(platform::adnetworks::AdmobBanner& banner) override;
    void didFailToReceiveAd(platform::adnetworks::AdmobBanner& banner) override;
    void willPresentFullScreenModal(platform::adnetworks::AdmobBanner& banner) override;
    void didDismissFullScreenModal(platform::adnetworks::AdmobBanner& banner) override;
    std::string publisherId() override;
    // A colour text that cannot be read gives no colour; no text, the default.
    std::optional<Color> adBackgroundColor() override;
    std::optional<Color> primaryTextColor() override;
    std::optional<Color> secondaryTextColor() override;
    bool useGraySpinner() override;
    bool mayAskForLocation() override;
    // "debugMode" when given; else test ads exactly when there is no "pubID".
    bool useTestAd() override;

    bool hasAds() const { return _hasAds; }
    bool recoversFromFailure() const { return _recoverFromFailure; }

private:
    std::optional<Color> colorParameter(const std::string& key, const Color& fallback) const;
    bool _hasAds = false;
    bool _recoverFromFailure = false;
};
