#include "store/VDRProductsRequestManager.h"

#include "store/VDRCallerDescriptor.h"

bool VDRProductsRequestManager::requestProductContent(const std::shared_ptr<VDRRequestDescriptor>& descriptor) {
    std::weak_ptr<VDRRequestManager> weak = weak_from_this();
    return postRequestWithAndEndSelector(descriptor, [weak](const std::shared_ptr<VDRRequestResult>& result) {
        if (auto self = std::static_pointer_cast<VDRProductsRequestManager>(weak.lock()))
            self->productContentReceived(result);
    });
}

void VDRProductsRequestManager::productContentReceived(const std::shared_ptr<VDRRequestResult>& result) {
    const auto& caller = result->callerDescriptor();
    if (!caller || !caller->delegate() || !caller->finishedSelector()) return;
    caller->finishedSelector()(caller->delegate().get(), result->retrievedObject(), result->additionalData());
}
