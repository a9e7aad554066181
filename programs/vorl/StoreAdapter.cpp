/*
 * Connects the host's store commands to the content store. storeEntry fills a table of callbacks:
 * the one for a URL registers the logging delegate if it is not the current one, hands over the
 * parsed URL and logs the answer. presentStoreScreens searches the windows for the view controller
 * in front and puts the store's tab bar controller over it. The delegate keeps no state between
 * notices.
 */
#include "programs/vorl/StoreAdapter.h"

#include "platform/base/Log.h"
#include "platform/base/ProcessWide.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "store/VDObserver.h"
#include "store/VDRProduct.h"
#include "store/VDRTabBarController.h"
#include "store/Vendra.h"
#include "store/VendraManager.h"

namespace {
// A missing product and a product without an id both give "(null)", so a notice can be logged in
// either case.
std::string idOf(const std::shared_ptr<VDRProduct>& product) {
    return product ? product->productId().value_or("(null)") : "(null)";
}
void logNotice(const char* message, const std::shared_ptr<VDRProduct>& product) {
    platform::base::logf("store: %s %s", message, idOf(product));
}
}  // namespace

void VendraHostDelegate::productDelivered(const std::shared_ptr<VDRProduct>& p) { logNotice("productDelivered", p); }
void VendraHostDelegate::decompressionStarted(const std::shared_ptr<VDRProduct>& p) {
    logNotice("decompressionStarted", p);
}
void VendraHostDelegate::downloadFailed(const std::shared_ptr<VDRProduct>& p) { logNotice("downloadFailed", p); }
void VendraHostDelegate::downloadStarted(const std::shared_ptr<VDRProduct>& p) { logNotice("downloadStarted", p); }
void VendraHostDelegate::setDownloadProgressForProduct(float progress, const std::shared_ptr<VDRProduct>& p) {
    platform::base::logf("store: setDownloadProgress %s %.2f", idOf(p), progress);
}

// Never reset: it keeps nothing, it only logs.
std::shared_ptr<VendraHostDelegate> VendraHostDelegate::shared() {
    // The heap-held pointer is made once and handed out as copies; storeEntry compares it with the
    // store's current delegate and relies on this identity.
    return platform::base::sharedNeverReset<const std::shared_ptr<VendraHostDelegate>>(
        [] { return new const std::shared_ptr<VendraHostDelegate>(std::make_shared<VendraHostDelegate>()); });
}

namespace vorl {

bool presentStoreScreens() {
    // Over the screen in front: the topmost window's root screen, or what it
    // presents, all the way up (an overlay window holds no screen).
    std::shared_ptr<platform::ui::ViewController> top;
    // Later windows replace earlier ones, so the last window with a root controller wins.
    for (const auto& window : platform::ui::Application::shared().windows())
        if (auto root = window->rootViewController()) top = root;
    if (!top) return false;
    while (auto presented = top->modalViewController()) top = presented;
    // With the store already in front nothing is presented again, and the answer is still true.
    if (!std::dynamic_pointer_cast<VDRTabBarController>(top))
        top->presentModalViewControllerAnimated(VDRTabBarController::init(), false);
    return true;
}

platform::host::StoreEntry storeEntry() {
    platform::host::StoreEntry entry;
    entry.handleUrl = [](const std::string& text) {
        auto delegate = VendraHostDelegate::shared();
        // Registration comes before handleUrl, so that notices raised while the URL is handled
        // reach this delegate.
        if (VendraManager::current()->delegate() != delegate) Vendra::initializeWithDelegate(delegate);
        bool accepted = Vendra::handleUrl(platform::net::Url::parse(text));
        platform::base::logf("store: handleUrl %s", accepted ? "YES" : "NO");
    };
    entry.presentScreens = presentStoreScreens;
    entry.mendDataFolder = VDObserver::mendDataFolder;
    return entry;
}

}  // namespace vorl
