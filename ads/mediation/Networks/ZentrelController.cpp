#include "ads/mediation/Networks/ZentrelController.h"

#include "ads/serving/ZentrelView.h"

// The banner keeps its delegate alive and the adapter keeps the banner, so
// the banner's delegate is this stand-in, which reaches the adapter weakly.
class ZentrelController::BannerDelegate : public ZentrelDelegateForwarder {
public:
    explicit BannerDelegate(std::weak_ptr<ZentrelController> adapter) : _adapter(std::move(adapter)) {}

protected:
    std::shared_ptr<ZentrelDelegate> target() const override { return _adapter.lock(); }

private:
    std::weak_ptr<ZentrelController> _adapter;
};

void ZentrelController::setupNetwork() {
    Size size = sizeForOrientation();
    auto self = std::static_pointer_cast<ZentrelController>(shared_from_this());
    auto banner = ZentrelView::requestAdWithDelegate(std::make_shared<BannerDelegate>(self));
    banner->setFrame({0, 0, size.width, size.height});
    setAdView(banner);
}

void ZentrelController::requestRefreshAd() {
    if (auto banner = zentrelView()) banner->requestRefreshAd();
}

std::shared_ptr<ZentrelView> ZentrelController::zentrelView() const {
    return std::dynamic_pointer_cast<ZentrelView>(adView());
}

std::shared_ptr<ZentrelDelegate> ZentrelController::target() const {
    return std::dynamic_pointer_cast<ZentrelDelegate>(delegate());
}
