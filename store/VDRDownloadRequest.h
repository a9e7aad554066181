/*
 * Adds to a download request a product that different threads may set and read, under one mutex.
 */
#pragma once
#include <memory>

#include "platform/net/DownloadRequest.h"

class VDRProduct;

// A content download that carries its product.
class VDRDownloadRequest : public platform::net::DownloadRequest {
public:
    using DownloadRequest::DownloadRequest;

    // Returns an owning copy, so a later setProduct cannot free what the caller holds.
    std::shared_ptr<VDRProduct> product() const {
        std::lock_guard lock(_productMutex);
        return _product;
    }
    void setProduct(std::shared_ptr<VDRProduct> product) {
        std::lock_guard lock(_productMutex);
        _product = std::move(product);
    }

private:
    mutable std::mutex _productMutex;
    std::shared_ptr<VDRProduct> _product;
};
