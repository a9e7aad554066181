/*
 * Carries a product from its id to delivery and reports progress to the host and the status view.
 * deliverProduct records the product, puts a new view in place and sends the content request;
 * productContentAnswered takes the answer, fills in the product and hands it to the download
 * observer. The delegate hears notices about whichever product they concern, the view only those
 * about the current product while the UI flag is set. _mutex guards the delegate, flag, view,
 * current product and factory. It is not recursive, so delegates and views are called with it
 * released.
 */
#include "store/VendraManager.h"

#include <typeinfo>

#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/ProcessWide.h"
#include "platform/base/RunLoop.h"
#include "store/VDFullScreenView.h"
#include "store/VDObserver.h"
#include "store/VDRCallerDescriptor.h"
#include "store/VDRMappingDescriptor.h"
#include "store/VDRProduct.h"
#include "store/VDRProductContent.h"
#include "store/VDRProductsHolder.h"
#include "store/VDRProductsRequestManager.h"
#include "store/VDRRequestDescriptor.h"
#include "store/VendraDelegate.h"

using platform::base::post;

namespace {
std::shared_ptr<VDStatusView> makeFullScreenView() { return VDFullScreenView::init(); }
}  // namespace

// The constructor is private and std::make_shared could not reach it, so this friend makes the
// object for the shared_ptr in current().
struct VendraManagerMaker {
    static VendraManager* make() { return new VendraManager(); }
};

std::shared_ptr<VendraManager> VendraManager::current() {
    std::lock_guard lock(platform::base::classLock<VendraManager>());
    // A reset waits for an archive being unpacked, so that it cannot write
    // into the next test's home folder, then forgets the store's state.
    return platform::base::processWide<VendraManager>(
        platform::base::ResetLayer::Subsystem, "content store",
        [] { return std::shared_ptr<VendraManager>(VendraManagerMaker::make()); },
        [](VendraManager& manager) {
            manager.vdObserver()->waitUntilUnpacked();
            manager.reset();
        });
}

VendraManager::VendraManager()
    : _operationQueue(std::make_shared<platform::base::OperationQueue>(4, "store queue")),
      _productRequestManager(std::make_shared<VDRProductsRequestManager>()),
      _productsHolder(std::make_shared<VDRProductsHolder>()),
      _vdObserver(std::make_shared<VDObserver>()),
      _statusViewFactory(makeFullScreenView) {}

std::shared_ptr<VendraDelegate> VendraManager::delegate() const {
    std::lock_guard lock(_mutex);
    return _delegate;
}

void VendraManager::setDelegate(std::shared_ptr<VendraDelegate> delegate) {
    std::lock_guard lock(_mutex);
    // The swap leaves the earlier delegate in the parameter, which outlives the lock guard. If
    // this was its last reference, its destructor runs with the lock released and may call the
    // manager.
    _delegate.swap(delegate);
}

bool VendraManager::isUIOpened() const {
    std::lock_guard lock(_mutex);
    return _isUIOpened;
}

void VendraManager::setIsUIOpened(bool opened) {
    std::lock_guard lock(_mutex);
    _isUIOpened = opened;
}

std::shared_ptr<VDStatusView> VendraManager::fullScreenView() const {
    std::lock_guard lock(_mutex);
    return _fullScreenView;
}

std::shared_ptr<VDRProduct> VendraManager::currentProduct() const {
    std::lock_guard lock(_mutex);
    return _currentProduct;
}

void VendraManager::showUI() {
    std::shared_ptr<VDStatusView> view;
    {
        std::lock_guard lock(_mutex);
        // The flag is tested and set under one hold of the lock, so two threads calling together
        // post a single open().
        if (_isUIOpened) return;
        _isUIOpened = true;
        view = _fullScreenView;
    }
    // Moved into the call, so that the view's last hold ends on the main thread.
    if (view) post([view = std::move(view)] { view->open(); });
}

void VendraManager::hideUI() {
    std::shared_ptr<VDStatusView> view;
    {
        std::lock_guard lock(_mutex);
        view = _fullScreenView;
        // Only the flag changes here. The view stays held until it reports back through
        // statusViewClosed, but with the flag clear viewToNotify already refuses it.
        _isUIOpened = false;
    }
    if (view) post([view = std::move(view)] { view->close(); });
}

bool VendraManager::showBuiltinUI() const {
    // Works on a copy of the pointer with the lock released, so the host's override may call back
    // into the manager.
    auto d = delegate();
    return d ? d->showBuiltinUI().value_or(true) : true;
}

bool VendraManager::needToNotifyUI(const std::shared_ptr<VDRProduct>& product) const {
    std::lock_guard lock(_mutex);
    return _isUIOpened && product && product == _currentProduct;
}

std::shared_ptr<VDStatusView> VendraManager::viewToNotify(const std::shared_ptr<VDRProduct>& product) const {
    std::lock_guard lock(_mutex);
    // Repeats the test of needToNotifyUI instead of calling it, because that would lock _mutex a
    // second time. Records are compared by pointer, so another record with the same product id
    // does not count as current.
    if (!_isUIOpened || !product || product != _currentProduct) return nullptr;
    return _fullScreenView;
}

// The delegate is picked when the notice is raised, so one registered before the posted call runs
// does not hear it. It is told even about a null product; the view is not, since viewToNotify
// refuses null.
void VendraManager::notify(
    const std::shared_ptr<VDRProduct>& product,
    const std::function<void(VendraDelegate&, const std::shared_ptr<VDRProduct>&)>& delegateMessage,
    const std::function<void(VDStatusView&)>& viewMessage) {
    // Both go through the main run loop's queue, so the host hears the
    // notices in the order they were raised and before the view shows them.
    if (auto d = delegate()) post([d, product, delegateMessage] { delegateMessage(*d, product); });
    tellView(product, viewMessage);
}

void VendraManager::tellView(const std::shared_ptr<VDRProduct>& product, std::function<void(VDStatusView&)> message) {
    auto view = viewToNotify(product);
    if (!view) return;
    post([self = shared_from_this(), product, view = std::move(view), message = std::move(message)] {
        // viewToNotify has released the lock by the time the message runs, so a view that closes
        // in response can call statusViewClosed without a deadlock.
        if (self->viewToNotify(product) == view) message(*view);
    });
}

void VendraManager::callDownloadStarted(const std::shared_ptr<VDRProduct>& product) {
    notify(product, [](VendraDelegate& d, const auto& p) { d.downloadStarted(p); },
           [](VDStatusView& v) { v.downloadingContent(); });
}

void VendraManager::callSetDownloadProgressForProduct(float progress, const std::shared_ptr<VDRProduct>& product) {
    if (!product) return;
    auto self = shared_from_this();
    // Unlike notify, this looks the delegate up when the posted call runs, so progress goes to
    // whichever delegate is registered by then.
    post([self, progress, product] { self->notifyDelegateAboutProgress(progress, product); });
    tellView(product, [progress](VDStatusView& v) { v.setDownloadPregress(progress); });
}

void VendraManager::notifyDelegateAboutProgress(float progress, const std::shared_ptr<VDRProduct>& product) {
    auto d = delegate();
    if (d && product) d->setDownloadProgressForProduct(progress, product);
}

void VendraManager::callDecompressionStarted(const std::shared_ptr<VDRProduct>& product) {
    notify(product, [](VendraDelegate& d, const auto& p) { d.decompressionStarted(p); },
           [](VDStatusView& v) { v.decompressingContent(); });
}

void VendraManager::callProductDelivered(const std::shared_ptr<VDRProduct>& product) {
    notify(product, [](VendraDelegate& d, const auto& p) { d.productDelivered(p); }, [](VDStatusView& v) { v.done(); });
}

void VendraManager::callDownloadFailed(const std::shared_ptr<VDRProduct>& product) {
    notify(product, [](VendraDelegate& d, const auto& p) { d.downloadFailed(p); },
           [](VDStatusView& v) { v.failedToDownloadContent(); });
}

void VendraManager::deliverProduct(const std::string& productId) {
    auto product = std::make_shared<VDRProduct>();
    product->setProductId(productId);
    _productsHolder->addProduct(product);

    // The factory is copied under the lock and called after it is released, so it may itself use
    // the manager.
    StatusViewFactory factory;
    {
        std::lock_guard lock(_mutex);
        factory = _statusViewFactory;
    }
    // Views are made, closed and let go of on the main thread, where they live.
    platform::base::performOnMainThread(
        [&] {
            std::shared_ptr<VDStatusView> view = factory ? factory() : nullptr, replaced;
            {
                std::lock_guard lock(_mutex);
                // Product and view change under one hold of the lock, so no other thread can pair
                // the new product with the earlier view.
                _currentProduct = product;
                replaced = std::exchange(_fullScreenView, std::move(view));
                // The earlier product's view would hear nothing more and stay
                // on screen: it goes, and the new one opens in its place.
                if (replaced) _isUIOpened = false;
            }
            // Called after the lock is released and the new view is stored. If the old view
            // reports its closing through statusViewClosed, it is no longer the one held, and the
            // new view and its flag are left alone.
            if (replaced) replaced->closeAtOnce();
        },
        true);
    // Comes after the block above, so that showUI finds the new view. It posts open() before the
    // request is sent, which puts the opening ahead of the request's notices in the queue.
    if (showBuiltinUI()) showUI();

    auto caller = std::make_shared<VDRCallerDescriptor>(shared_from_this(), &VendraManager::productContentAnswered,
                                                        &VendraManager::productContentRequestFailed,
                                                        std::type_index(typeid(VDRProductContent)));
    auto mapping = std::make_shared<VDRMappingDescriptor>(productId, "productId",
                                                          std::make_shared<VDRProductContentMapper>());
    auto descriptor = std::make_shared<VDRRequestDescriptor>(VDRProductsRequestManager::kProductContentPath, mapping,
                                                             caller);
    // Travels with the request and comes back as the std::any of both selectors. productIn asks
    // for exactly std::shared_ptr<VDRProduct>, so the type stored here must stay the same.
    descriptor->setAdditionalData(product);
    if (!_productRequestManager->requestProductContent(descriptor)) callDownloadFailed(product);
}

void VendraManager::productContentReceived(const ZT_Value& answer, const std::shared_ptr<VDRProduct>& product) {
    // An answer that is no content description cannot say the product has none.
    auto content = std::dynamic_pointer_cast<VDRProductContent>(answer.asObject());
    if (!content || !product) {
        callDownloadFailed(product);
        return;
    }
    // One field of the wrong type fails the whole answer, before anything is copied into the
    // product. The log names only the first such field.
    if (!content->_wronglyTyped.empty()) {
        platform::base::logf("Vendra: the store server's answer for %s is broken: %s is not a text",
                             product->productId().value_or("(null)"), content->_wronglyTyped.front());
        callDownloadFailed(product);
        return;
    }
    // A field the answer leaves out keeps the product's present value.
    if (content->_name) product->setTitle(content->_name);
    if (content->_description) product->setDescription(content->_description);
    if (content->_price) product->setPrice(content->_price);
    if (content->_previewImageUrl) product->setPreviewImageUrl(content->_previewImageUrl);
    // Posted before the download is handed over, so the view has the name before it hears the
    // notices which that download raises.
    if (content->_name) tellView(product, [name = *content->_name](VDStatusView& v) { v.setProductName(name); });
    _vdObserver->downloadProduct(product, content->_contentUrl.value_or(""));
}

void VendraManager::productContentFailed(const std::shared_ptr<VDRProduct>& product) { callDownloadFailed(product); }

namespace {
std::shared_ptr<VDRProduct> productIn(const std::any& additionalData) {
    // The pointer form of any_cast gives null for another type instead of throwing, and the null
    // product then ends in callDownloadFailed.
    auto* p = std::any_cast<std::shared_ptr<VDRProduct>>(&additionalData);
    return p ? *p : nullptr;
}
}  // namespace

void VendraManager::productContentAnswered(const ZT_Value& answer, const std::any& additionalData) {
    productContentReceived(answer, productIn(additionalData));
}

void VendraManager::productContentRequestFailed(const std::any& additionalData) {
    productContentFailed(productIn(additionalData));
}

void VendraManager::statusViewClosed(const VDStatusView* view) {
    // Declared before the lock guard and so destroyed after it: if this is the view's last
    // reference, its destructor runs with the lock released.
    std::shared_ptr<VDStatusView> dropped;
    std::lock_guard lock(_mutex);
    // A view that was already replaced may report late; without this test it would drop its
    // successor and clear the successor's flag.
    if (!view || _fullScreenView.get() != view) return;
    dropped = std::move(_fullScreenView);
    _isUIOpened = false;
}

void VendraManager::setStatusViewFactory(StatusViewFactory factory) {
    std::lock_guard lock(_mutex);
    _statusViewFactory = factory ? std::move(factory) : StatusViewFactory(makeFullScreenView);
}

void VendraManager::reset() {
    // These locals take over the references and drop them when the function returns, after the
    // lock is released. The view is let go without a close() message.
    std::shared_ptr<VendraDelegate> delegate;
    std::shared_ptr<VDStatusView> view;
    std::shared_ptr<VDRProduct> product;
    {
        std::lock_guard lock(_mutex);
        delegate = std::move(_delegate);
        view = std::move(_fullScreenView);
        product = std::move(_currentProduct);
        _isUIOpened = false;
        _statusViewFactory = makeFullScreenView;
    }
    _productsHolder->reset();
    _productRequestManager->reset();
}
