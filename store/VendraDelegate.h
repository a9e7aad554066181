#pragma once
#include <memory>
#include <optional>

class VDRProduct;

// What a host application of the store implements. Every notice arrives on
// the main thread, in the order the store raised it. Optional notices have
// empty bodies; showBuiltinUI answers nothing unless the host overrides it.
class VendraDelegate {
public:
    virtual ~VendraDelegate() = default;

    // The product's content is in place (unpacked, or it has none).
    virtual void productDelivered(const std::shared_ptr<VDRProduct>& product) = 0;
    // The archive has arrived and unpacking begins.
    virtual void decompressionStarted(const std::shared_ptr<VDRProduct>&) {}
    // The content could not be obtained, downloaded or unpacked.
    virtual void downloadFailed(const std::shared_ptr<VDRProduct>&) {}
    // Download progress from 0.0 to 1.0.
    virtual void setDownloadProgressForProduct(float, const std::shared_ptr<VDRProduct>&) {}
    // The content download has been queued and started.
    virtual void downloadStarted(const std::shared_ptr<VDRProduct>&) {}
    // Whether the store shows its own status view; none counts as yes.
    virtual std::optional<bool> showBuiltinUI() { return std::nullopt; }
};
