/*
 * Sends the product content request and passes its answer on to the caller named in the result.
 */
#include "store/VDRProductsRequestManager.h"

#include "platform/base/BindWeak.h"
#include "store/VDRCallerDescriptor.h"

bool VDRProductsRequestManager::requestProductContent(const std::shared_ptr<VDRRequestDescriptor>& descriptor) {
    return postRequestWithAndEndSelector(
        descriptor, platform::base::bindWeak(this, &VDRProductsRequestManager::productContentReceived));
}

void VDRProductsRequestManager::productContentReceived(const std::shared_ptr<VDRRequestResult>& result) {
    // The result itself must not be null. One without a caller descriptor ends here and nobody is
    // told.
    if (const auto& caller = result->callerDescriptor()) caller->finished(result->retrievedObject(), result->additionalData());
}

