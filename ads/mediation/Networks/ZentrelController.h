#pragma once
#include <memory>
#include <string>

#include "ads/mediation/Controllers/TXAAdNetworkController.h"
#include "ads/mediation/Networks/ZentrelDelegateForwarder.h"

class ZentrelView;

// The adapter of the firm's own ad server ("zentrel"): it makes the
// ad-serving client's banner, asks it for new ads, and as the banner's
// delegate passes its notices on to the ad manager and answers its
// questions with the manager's answers (nil where the manager has none).
// The firm's results go to the manager directly, not through the base's
// report rules.
class ZentrelController : public TXAAdNetworkController, public ZentrelDelegateForwarder {
public:
    void setupNetwork() override;
    void requestRefreshAd() override;
    std::string networkName() const override { return "zentrel"; }
    float adWidth() const override { return 320; }
    float adHeight() const override { return 48; }

    std::shared_ptr<ZentrelView> zentrelView() const;

protected:
    std::shared_ptr<ZentrelDelegate> target() const override;

private:
    class BannerDelegate;
};
