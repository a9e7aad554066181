/*
 * Makes a history entry from a product, from a file's dictionary or from nothing but the clock,
 * and turns it back into a dictionary. Reading and writing share the four keys below, so an entry
 * of four texts comes back equal from toDict, which is what the history compares after a load. The
 * finished flag is not written.
 */
#include "store/VDRDownloadHistoryItem.h"

#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/system/DeviceInfo.h"
#include "store/VDRProduct.h"
#include "store/VDRProductsHolder.h"
#include "store/VendraManager.h"

namespace {
constexpr const char* kTitle = "title";
constexpr const char* kDateDisplay = "date_display";
constexpr const char* kOrder = "order";
constexpr const char* kProductIdentifier = "product_identifier";

// A missing key and a value that is no text give the same answer: nothing.
std::optional<std::string> textAt(const platform::base::Dictionary& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->second.text()) return std::nullopt;
    return *it->second.text();
}
}  // namespace

VDRDownloadHistoryItem::VDRDownloadHistoryItem() { initDateFields(); }

VDRDownloadHistoryItem::VDRDownloadHistoryItem(const VDRProduct& product) {
    initDateFields();
    _title = product.productId();
    _productId = product.productId();
    _finished = false;
}

VDRDownloadHistoryItem::VDRDownloadHistoryItem(const platform::base::Dictionary& dict)
    : _title(textAt(dict, kTitle)),
      _productId(textAt(dict, kProductIdentifier)),
      _finished(true),
      _order(textAt(dict, kOrder)),
      _dateDisplay(textAt(dict, kDateDisplay)) {}

void VDRDownloadHistoryItem::initDateFields() {
    // One reading of the clock serves both texts, so they agree on the second.
    auto now = platform::base::Date::now();
    auto zone = platform::base::TimeZone::device();
    // AA is the milliseconds since midnight: 00:01:00.500 on 2026-01-01 gives 20260101000100
    // followed by 60500.
    _order = platform::base::DateFormatter("yyyyMMddHHmmssAA", zone).stringFromDate(now);
    _dateDisplay = platform::base::DateFormatter("yyyy-MM-dd HH:mm:ss", zone).stringFromDate(now);
}

platform::base::Dictionary VDRDownloadHistoryItem::toDict() const {
    platform::base::Dictionary d;
    if (_title) d[kTitle] = *_title;
    if (_dateDisplay) d[kDateDisplay] = *_dateDisplay;
    if (_order) d[kOrder] = *_order;
    if (_productId) d[kProductIdentifier] = *_productId;
    return d;
}

void VDRDownloadHistoryItem::setProgress(float progress) {
    auto manager = VendraManager::current();
    // The product is looked up by id at each call; the entry holds no product itself.
    manager->callSetDownloadProgressForProduct(progress, manager->productsHolder()->getProductById(_productId));
}
