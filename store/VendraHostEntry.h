#pragma once
#include <memory>

#include "store/VendraDelegate.h"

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

// The host's `store-screens`: a VDRTabBarController presented modally over
// the screen in front, unless it is there already. False when no screen shows.
bool presentStoreScreens();
