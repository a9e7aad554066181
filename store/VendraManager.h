#pragma once
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ads/serving/ZT_Value.h"

namespace platform::base {
class OperationQueue;
}

class VDObserver;
class VDRProduct;
class VDRProductsHolder;
class VDRProductsRequestManager;
class VDStatusView;
class VendraDelegate;

// The store's process-wide manager: the host's delegate, the product table,
// the request manager, the operation queue, the download observer and the
// status view, and the one place from which the store's notices go to the
// delegate (always on the main thread, without waiting) and to the status
// view of the current product. Its state is kept under one lock, so any
// thread may call it.
class VendraManager : public std::enable_shared_from_this<VendraManager> {
public:
    using StatusViewFactory = std::function<std::shared_ptr<VDStatusView>()>;

    static std::shared_ptr<VendraManager> current();

    std::shared_ptr<VendraDelegate> delegate() const;
    void setDelegate(std::shared_ptr<VendraDelegate> delegate);
    const std::shared_ptr<platform::base::OperationQueue>& operationQueue() const { return _operationQueue; }
    const std::shared_ptr<VDRProductsRequestManager>& productRequestManager() const { return _productRequestManager; }
    const std::shared_ptr<VDRProductsHolder>& productsHolder() const { return _productsHolder; }
    const std::shared_ptr<VDObserver>& vdObserver() const { return _vdObserver; }
    bool isUIOpened() const;
    void setIsUIOpened(bool opened);
    // The status view of the latest product until it closes, and that product.
    std::shared_ptr<VDStatusView> fullScreenView() const;
    std::shared_ptr<VDRProduct> currentProduct() const;

    // Opens the held status view when the flag is clear, and sets it.
    void showUI();
    // Closes the held status view (opened or not) and clears the flag.
    void hideUI();
    // The delegate's answer, yes when it gives none.
    bool showBuiltinUI() const;
    // Yes only while the flag is set and the product is the current one.
    bool needToNotifyUI(const std::shared_ptr<VDRProduct>& product) const;

    // The notices.
    void callDownloadStarted(const std::shared_ptr<VDRProduct>& product);
    // A nil product (no longer in the table) reaches no one.
    void callSetDownloadProgressForProduct(float progress, const std::shared_ptr<VDRProduct>& product);
    // The delegate's progress notice; main thread.
    void notifyDelegateAboutProgress(float progress, const std::shared_ptr<VDRProduct>& product);
    void callDecompressionStarted(const std::shared_ptr<VDRProduct>& product);
    void callProductDelivered(const std::shared_ptr<VDRProduct>& product);
    void callDownloadFailed(const std::shared_ptr<VDRProduct>& product);

    // The product step, on a thread of its own: the product's record and
    // status view, the store request for its content address, then the
    // download (or delivery at once when it has no content).
    void deliverProduct(const std::string& productId);

    // A status view tells the manager it has closed: if it is the one held,
    // the flag is cleared and the view is no longer held.
    void statusViewClosed(const VDStatusView* view);
    // How the product step makes its status view (the store's own by default).
    void setStatusViewFactory(StatusViewFactory factory);

private:
    VendraManager();
    friend struct VendraManagerMaker;

    // Its registered reset: back to the state after construction (no
    // delegate, product, view or pending request; an empty table; the
    // default view factory).
    void reset();

    // The answer to the content-address request, on the operation queue.
    void productContentReceived(const ZT_Value& answer, const std::shared_ptr<VDRProduct>& product);
    // The request failed; main thread.
    void productContentFailed(const std::shared_ptr<VDRProduct>& product);
    // The request layer's selectors; the additional data is the product.
    void productContentAnswered(const ZT_Value& answer, const std::any& additionalData);
    void productContentRequestFailed(const std::any& additionalData);
    // The view to tell about the product, when needToNotifyUI says so.
    std::shared_ptr<VDStatusView> viewToNotify(const std::shared_ptr<VDRProduct>& product) const;
    // Posts the message to the product's view. It is checked again when it runs: a host that hid
    // the view (or a newer product that replaced it) in between has the view hear nothing more.
    void tellView(const std::shared_ptr<VDRProduct>& product, std::function<void(VDStatusView&)> message);
    void notify(const std::shared_ptr<VDRProduct>& product,
                const std::function<void(VendraDelegate&, const std::shared_ptr<VDRProduct>&)>& delegateMessage,
                const std::function<void(VDStatusView&)>& viewMessage);

    std::shared_ptr<platform::base::OperationQueue> _operationQueue;
    std::shared_ptr<VDRProductsRequestManager> _productRequestManager;
    std::shared_ptr<VDRProductsHolder> _productsHolder;
    std::shared_ptr<VDObserver> _vdObserver;

    mutable std::mutex _mutex;
    std::shared_ptr<VendraDelegate> _delegate;
    bool _isUIOpened = false;
    std::shared_ptr<VDStatusView> _fullScreenView;
    std::shared_ptr<VDRProduct> _currentProduct;
    StatusViewFactory _statusViewFactory;
};
