#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class VDRProduct;

// The products the store has seen, by product id. Every method holds the
// table's lock for its whole run, so a lookup never sees a half-made change.
class VDRProductsHolder {
public:
    // Stores the record under its product id, replacing a record of that id.
    // A record without an id is not stored.
    void addProduct(const std::shared_ptr<VDRProduct>& product);
    // Nil for an unknown id or no id.
    std::shared_ptr<VDRProduct> getProductById(const std::optional<std::string>& productId) const;
    std::int32_t count() const;
    // The record under the index-th key (keys in the table's own order, which
    // stays the same while the table does not change); nil outside the table.
    std::shared_ptr<VDRProduct> productAtIndex(std::int32_t index) const;

private:
    // The content store's reset forgets every record.
    friend class VendraManager;
    void reset();

    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<VDRProduct>> _productsDictionary;
};
