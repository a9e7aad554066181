/*
 * Turns the text of a store URL into a product step. The function vorlStoreEntry returns registers
 * the shared delegate where needed, parses the text and passes it to Vendra::handleUrl, then logs
 * the answer. The step's notices come back later on the main thread, and the delegate logs each
 * with its product's id.
 */
#include "store/VendraHostEntry.h"

#include "platform/base/Log.h"
#include "platform/host/StoreEntry.h"
#include "store/VDRProduct.h"
#include "store/Vendra.h"
#include "store/VendraManager.h"

namespace {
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

std::shared_ptr<VendraHostDelegate> VendraHostDelegate::shared() {
    // The pointer is allocated once and not deleted, so the delegate is still there for a notice
    // that arrives while the process is exiting.
    static auto* instance = new std::shared_ptr<VendraHostDelegate>(std::make_shared<VendraHostDelegate>());
    return *instance;
}

std::function<void(const std::string&)> vorlStoreEntry() {
    return [](const std::string& text) {
        auto delegate = VendraHostDelegate::shared();
        // Must come before handleUrl, which answers NO while no delegate is registered.
        if (VendraManager::current()->delegate() != delegate) Vendra::initializeWithDelegate(delegate);
        bool accepted = Vendra::handleUrl(platform::net::Url::parse(text));
        platform::base::logf("store: handleUrl %s", accepted ? "YES" : "NO");
    };
}
