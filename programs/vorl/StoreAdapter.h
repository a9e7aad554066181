#pragma once
#include <memory>

#include "platform/host/StoreEntry.h"
#include "store/VendraDelegate.h"

// The adapter between the host and the content store: what the host's
// `store URL` and `store-screens` commands do, as a host application of the
// store would.

// The delegate of the host's `store URL` command: it implements every
// notice (but not showBuiltinUI, so the store shows its own status view)
// and logs each as "store: MESSAGE ID".
class VendraHostDelegate : public VendraDelegate {
public:
    void productDelivered(const std::shared_ptr<VDRProduct>& product) override;
    void decompressionStarted(const std::shared_ptr<VDRProduct>& product) override;
    void downloadFailed(const std::shared_ptr<VDRProduct>& product) override;
    void setDownloadProgressForProduct(float progress, const std::shared_ptr<VDRProduct>& product) override;
    void downloadStarted(const std::shared_ptr<VDRProduct>& product) override;

    // The one instance, registered with the store by the first `store URL`
    // (and again after a test has reset the store).
    static std::shared_ptr<VendraHostDelegate> shared();
};

namespace vorl {

// The host's `store-screens`: a VDRTabBarController presented modally over
// the screen in front, unless it is there already. False when no screen shows.
bool presentStoreScreens();

// The store's entry that `vorl` hands the host: `store URL` hands the URL to
// the store with VendraHostDelegate, `store-screens` is presentStoreScreens,
// and the data folder's mends at a start are VDObserver::mendDataFolder.
platform::host::StoreEntry storeEntry();

}  // namespace vorl
