/*
 * Keeps one shared record per product id behind a mutex and hands out shared pointers, so a record
 * outlives its removal while a caller holds it.
 */
#include "store/VDRProductsHolder.h"

#include <iterator>

#include "store/VDRProduct.h"

void VDRProductsHolder::addProduct(const std::shared_ptr<VDRProduct>& product) {
    if (!product) return;
    auto id = product->productId();
    if (!id) return;
    // Declared before the lock and therefore destroyed after it: if this was the last reference,
    // the old record dies with the mutex already released. reset() uses the same order.
    std::shared_ptr<VDRProduct> replaced;
    std::lock_guard lock(_mutex);
    auto& slot = _productsDictionary[*id];
    replaced = std::move(slot);
    slot = product;
}

std::shared_ptr<VDRProduct> VDRProductsHolder::getProductById(const std::optional<std::string>& productId) const {
    if (!productId) return nullptr;
    std::lock_guard lock(_mutex);
    auto it = _productsDictionary.find(*productId);
    return it == _productsDictionary.end() ? nullptr : it->second;
}

std::int32_t VDRProductsHolder::count() const {
    std::lock_guard lock(_mutex);
    return static_cast<std::int32_t>(_productsDictionary.size());
}

std::shared_ptr<VDRProduct> VDRProductsHolder::productAtIndex(std::int32_t index) const {
    std::lock_guard lock(_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= _productsDictionary.size()) return nullptr;
    // Steps from the smallest id, so the index follows the sorted keys: with "b" and "c" stored,
    // adding "a" moves "b" from 0 to 1.
    return std::next(_productsDictionary.begin(), index)->second;
}

void VDRProductsHolder::reset() {
    std::map<std::string, std::shared_ptr<VDRProduct>> dropped;
    std::lock_guard lock(_mutex);
    dropped.swap(_productsDictionary);
}
