#pragma once
#include <memory>

#include "store/VDRRequestManager.h"

// The store manager's own requests and their end methods.
class VDRProductsRequestManager : public VDRRequestManager {
public:
    static constexpr const char* kProductContentPath = "GetProductContent";

    // Asks the store server where a product's content lies: a POST of
    // {"productId":"ID"}, answered with a VDRProductContent. False when the
    // request could not be sent.
    bool requestProductContent(const std::shared_ptr<VDRRequestDescriptor>& descriptor);
    // End method: the caller's finished selector with the answer and the
    // request's additional data; on the operation queue.
    void productContentReceived(const std::shared_ptr<VDRRequestResult>& result);
};
