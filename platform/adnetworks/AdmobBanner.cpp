/*
 * Asks an ad server on behalf of a delegate and shows the answer as a text line with the link's
 * host below it. requestFreshAd marks a request as out and passes received to requestNetworkAd;
 * received marks it as back, then shows the ad or reports the failure. The delegate is locked anew
 * at each step, so an answer that arrives after it has gone is dropped without being shown. A tap
 * runs tapped, and landingPageDismissed follows once the page is closed.
 */
#include "platform/adnetworks/AdmobBanner.h"

#include "platform/adnetworks/LandingPage.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Log.h"
#include "platform/net/Url.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

namespace platform::adnetworks {

using graphics::Color;

AdmobBanner::AdmobBanner() {
    _spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    _linkLabel = std::make_shared<ui::Label>();
    _linkLabel->setBackgroundColor(std::nullopt);
    _linkLabel->setFont(graphics::Font::systemFont(10));
    _linkLabel->setTextAlignment(graphics::TextAlignment::Center);
}

void AdmobBanner::didInit() {
    NetworkBannerView::didInit();
    addSubview(_spinner);
    addSubview(_linkLabel);
}

std::shared_ptr<AdmobBanner> AdmobBanner::requestWithDelegate(std::weak_ptr<AdmobBannerDelegate> delegate) {
    auto banner = ui::make<AdmobBanner>();
    // Must come before requestFreshAd, which sends nothing when it cannot lock a delegate.
    banner->_delegate = std::move(delegate);
    banner->requestFreshAd();
    return banner;
}

void AdmobBanner::layoutSubviews() {
    NetworkBannerView::layoutSubviews();
    auto b = bounds();
    bool twoLines = !_linkLabel->text().empty();
    if (twoLines) label()->setFrame({8, 2, std::max(0.0f, b.width() - 16), b.height() * 0.62f});
    _linkLabel->setFrame({8, b.height() * 0.62f, std::max(0.0f, b.width() - 16), b.height() * 0.38f - 2});
    _spinner->setFrame({b.width() - 26, (b.height() - 20) / 2, 20, 20});
}

void AdmobBanner::requestFreshAd() {
    auto d = _delegate.lock();
    if (!d) {
        base::log("AdmobBanner: no delegate, no request");
        return;
    }
    _spinner->setStyle(d->useGraySpinner() ? ui::ActivityIndicatorViewStyle::Gray : ui::ActivityIndicatorViewStyle::White);
    _spinner->startAnimating();
    // Requests can overlap: after two calls the count is 2, the first answer leaves 1 and the
    // spinner keeps turning until the second.
    ++_requestsOut;
    QueryItems query = {{"publisherId", d->publisherId()},
                        {"testMode", d->useTestAd() ? "1" : "0"},
                        {"useLocation", d->mayAskForLocation() ? "1" : "0"}};
    requestNetworkAd(kServerSetting, query, base::bindWeak(this, &AdmobBanner::received));
}

void AdmobBanner::received(std::optional<NetworkAd> ad, const std::string& error) {
    if (!ad) base::logf("AdmobBanner: no ad: %s", error);
    if (--_requestsOut <= 0) {
        _requestsOut = 0;
        _spinner->stopAnimating();
    }
    auto d = _delegate.lock();
    if (!d) return;
    if (!ad) {
        d->didFailToReceiveAd(*this);
        return;
    }
    showAd(*ad, d->adBackgroundColor().value_or(Color::fromWhite(0.1f)), d->primaryTextColor().value_or(Color::white()));
    // Stays empty for an ad without a link, which clears the host of the ad before it.
    std::string host;
    if (ad->link)
        if (auto url = net::Url::parse(*ad->link)) host = url->host().value_or("");
    _linkLabel->setText(host);
    _linkLabel->setTextColor(d->secondaryTextColor().value_or(Color::lightGray()));
    d->didReceiveAd(*this);
}

void AdmobBanner::tapped(const std::string& link) {
    auto d = _delegate.lock();
    // The delegate hears of the page before it covers the application; without a delegate the page
    // opens all the same.
    if (d) d->willPresentFullScreenModal(*this);
    presentLandingPage(link, base::bindWeak(this, &AdmobBanner::landingPageDismissed));
}

void AdmobBanner::landingPageDismissed() {
    if (auto d = _delegate.lock()) d->didDismissFullScreenModal(*this);
}

}  // namespace platform::adnetworks
