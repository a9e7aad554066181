/*
 * Drives a Quattro banner and shows the library's landing pages on a layer of its own above the
 * key window. initWithDelegate builds that layer with a navigation controller inside it, and
 * setupNetwork later makes the banner and requests the first ad. Ad results go to the base's
 * report methods; a landing page adds the layer to the window, and finishing with the page takes
 * it off after a delay. The parameter getters dereference the parsed parameters, so parseParams
 * must come before setupNetwork.
 */
#include "ads/mediation/Networks/TXA_QuattroController.h"

#include <cmath>

#include "platform/adnetworks/LandingPage.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using platform::adnetworks::LandingPage;
using platform::adnetworks::NetworkAd;
using platform::adnetworks::QuattroBanner;
using platform::base::log;
using platform::base::logf;

void TXA_QuattroController::initWithDelegate(const std::weak_ptr<AdNetworkControllerDelegate>& delegate) {
    TXAAdNetworkController::initWithDelegate(delegate);
    auto key = platform::ui::Application::shared().keyWindow();
    // Without a key window the layer takes the screen's bounds. The size is fixed here, at
    // creation, and is not computed again when a page is shown.
    _fullScreenView = std::make_shared<platform::ui::View>(key ? key->frame() : platform::ui::Screen::bounds());
    _fullScreenView->setBackgroundColor(platform::graphics::Color::fromRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    _navigationController = std::make_shared<platform::ui::NavigationController>();
    _navigationController->setNavigationBarHidden(true);
    auto navigationView = _navigationController->view();
    navigationView->setFrame(_fullScreenView->bounds());
    // No background here, so that the half-transparent grey of the layer behind shows through.
    navigationView->setBackgroundColor(std::nullopt);
    _fullScreenView->addSubview(navigationView);
}

TXA_QuattroController::~TXA_QuattroController() {
    // While a page is up the window holds the layer too, so releasing the adapter's reference
    // alone would leave it on screen.
    if (_fullScreenView) _fullScreenView->removeFromSuperview();
}

void TXA_QuattroController::setupNetwork() {
    // Both switches belong to the library's class and not to one banner, and are set before the
    // banner is made.
    QuattroBanner::setTestMode(useTestAd());
    QuattroBanner::setUsesLocation(useLocation());
    Size size = sizeForOrientation();
    auto self = std::static_pointer_cast<TXA_QuattroController>(shared_from_this());
    auto banner = QuattroBanner::adViewWithType(0, pubID(), siteID(), 1, std::static_pointer_cast<QuattroBannerDelegate>(self));
    banner->setFrame({0, 0, size.width, size.height});
    setAdView(banner);
    requestRefreshAd();
}

void TXA_QuattroController::requestRefreshAd() {
    logf("\n\n%@ Request fresh ad!\n\n", networkName());
    resetWatchdogTimer();
    if (auto banner = std::dynamic_pointer_cast<QuattroBanner>(adView())) banner->displayNewAd();
}

void TXA_QuattroController::adViewDidDisplayAd(QuattroBanner& banner, const NetworkAd&) {
    // Set before the report, so that the manager finds the banner at the size the library wants.
    log("\n\n DID RECEIEVE AD!\n\n");
    // The reported size is the frame the library desires.
    banner.setFrame(banner.desiredFrame());
    auto f = banner.frame();
    logf("%f, %f, %f, %f", f.x(), f.y(), f.width(), f.height());
    controllerDidReceiveAd(adView());
    // Applied again so that the banner ends at the desired frame whatever the report did to it.
    banner.setFrame(banner.desiredFrame());
}

void TXA_QuattroController::adViewDidFailWithError(QuattroBanner&, const std::string& error) {
    logf("\n\n FAILED TO RECEIEVE AD! ERROR:%@\n\n", error);
    controllerDidFailToReceiveAd(adView());
}

void TXA_QuattroController::adViewWantsToShowLandingPage(QuattroBanner&, const std::shared_ptr<LandingPage>& page) {
    log("Show landing");
    controllerPresentFullScreen();
    // With no key window the layer is not shown, yet the page is still presented on the navigation
    // controller and the report has already gone out.
    if (auto window = platform::ui::Application::shared().keyWindow()) window->addSubview(_fullScreenView);
    _navigationController->presentModalViewControllerAnimated(page, true);
}

void TXA_QuattroController::adViewDidFinishWithLandingPage(QuattroBanner&, const std::shared_ptr<LandingPage>&) {
    log("Dismiss landing");
    _navigationController->dismissModalViewControllerAnimated(true);
    // A weak reference keeps the pending removal from prolonging the layer's life; if the adapter
    // goes first, its destructor has already taken the layer off the window.
    std::weak_ptr<platform::ui::View> layer = _fullScreenView;
    // The delay of 0.5 leaves time for the animated dismissal to be seen; the base hears of the
    // dismissal at once, before the layer is gone.
    platform::base::RunLoop::main().performAfter(kLayerRemovalDelay, [layer] {
        if (auto v = layer.lock()) v->removeFromSuperview();
    });
    controllerDismissFullScreen();
}

std::string TXA_QuattroController::pubID() const { return adProperties()->text("pubID").value_or(kDummyPublisherId); }
std::string TXA_QuattroController::siteID() const { return adProperties()->text("siteID").value_or(kDummySiteId); }
std::string TXA_QuattroController::section() const { return adProperties()->text("section").value_or(kDummySectionId); }

platform::graphics::Font TXA_QuattroController::font() const {
    auto name = adProperties()->text("fontName");
    auto size = adProperties()->size("fontSize");
    // A fractional size is cut, not rounded: 12.7 gives 12. A name without a size, or a size
    // without a name, falls back to Helvetica at 10.
    if (name && size) return platform::graphics::Font::withName(*name, std::trunc(*size));
    return platform::graphics::Font::withName("Helvetica", 10);
}

bool TXA_QuattroController::openInSafari() const { return adProperties()->boolean("useSafari").value_or(false); }
std::int32_t TXA_QuattroController::webToolbarStyle() const { return adProperties()->integer("tBarStyle").value_or(0); }
// Unlike the AdMob adapter, a missing "debugMode" means false here even when "pubID" is missing
// too.
bool TXA_QuattroController::useTestAd() const { return adProperties()->boolean("debugMode").value_or(false); }
bool TXA_QuattroController::useLocation() const { return adProperties()->boolean("cLocation").value_or(false); }
