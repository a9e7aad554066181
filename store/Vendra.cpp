/*
 * Gives the application its way into the store: it checks the delegate, turns a handle URL into a
 * product delivery on a thread of its own, and passes everything on to the current VendraManager.
 */
#include "store/Vendra.h"

#include "platform/base/Exception.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/Strings.h"
#include "store/VDRRegularExpression.h"
#include "store/VendraManager.h"

namespace {
// The id runs over word characters, ".", "-" and "_"; the type over word characters.
const VDRRegularExpression& productIdPattern() {
    // Built on first use and never destroyed, so a late caller cannot meet a destroyed pattern at
    // exit. In "productId=a.b-1&handleType=inapp" the match stops at "&" and gives "a.b-1".
    static const auto* re = new VDRRegularExpression(R"(productId=(?P<productId>[\w.\-_]+))", VDRRegularExpression::CaseInsensitive);
    return *re;
}
const VDRRegularExpression& handleTypePattern() {
    static const auto* re = new VDRRegularExpression(R"(handleType=(?P<handleType>\w+))", VDRRegularExpression::CaseInsensitive);
    return *re;
}
}  // namespace

void Vendra::registerDelegate(bool present, std::shared_ptr<VendraDelegate> delegate) {
    using platform::base::Exception;
    if (!present) throw Exception(platform::base::kInvalidArgumentException, "Vendra delegate can not be nil");
    if (!delegate)
        throw Exception(platform::base::kInvalidArgumentException,
                        "Vendra delegate does not conform to VendraDelegate protocol");
    VendraManager::current()->setDelegate(std::move(delegate));
}

std::optional<std::string> Vendra::productIdOfHandleUrl(const platform::net::Url& url) {
    auto host = url.host();
    if (!host || platform::base::toLower(*host) != "brevix") return std::nullopt;
    const std::string& text = url.relativeString();
    auto productId = productIdPattern().firstMatchOfGroup(text, "productId");
    auto handleType = handleTypePattern().firstMatchOfGroup(text, "handleType");
    // The patterns ignore case but this comparison does not: "HANDLETYPE=inapp" is accepted,
    // "handleType=InApp" is not.
    if (!productId || !handleType || *handleType != "inapp") return std::nullopt;
    return productId;
}

bool Vendra::handleUrl(const std::optional<platform::net::Url>& url) {
    auto manager = VendraManager::current();
    if (!manager->delegate() || !url) return false;
    auto productId = productIdOfHandleUrl(*url);
    if (!productId) return false;
    // The id is copied because productId ends with this call. True therefore means that delivery
    // was handed to a thread, not that it succeeded.
    platform::base::detachThread([manager, id = *productId] { manager->deliverProduct(id); }, "product step");
    return true;
}

void Vendra::showUI() { VendraManager::current()->showUI(); }

void Vendra::hideUI() { VendraManager::current()->hideUI(); }
