#include "store/VDFullScreenView.h"

#include "platform/base/RunLoop.h"
#include "store/VendraManager.h"

void VDFullScreenView::open() {
    std::lock_guard lock(_mutex);
    if (_closed) return;
    _open = true;
}

void VDFullScreenView::close() {
    {
        std::lock_guard lock(_mutex);
        if (_closed) return;
        _closed = true;
        _spinnerAnimating = false;
    }
    // The view lives on until its window has slid out.
    auto self = shared_from_this();
    platform::base::RunLoop::main().performAfter(kWindowCloseDelay, [self] {
        std::lock_guard lock(self->_mutex);
        self->_open = false;
    });
    // Clears the manager's open flag while this is its view.
    VendraManager::current()->statusViewClosed(this);
}

void VDFullScreenView::downloadingContent() {
    std::lock_guard lock(_mutex);
    _spinnerAnimating = false;
    _progressHidden = false;
    _actionText = "Downloading content...";
}

void VDFullScreenView::setDownloadPregress(float progress) {
    std::lock_guard lock(_mutex);
    _progress = progress;
}

void VDFullScreenView::decompressingContent() {
    std::lock_guard lock(_mutex);
    _actionText = "Decompressing content...";
    _spinnerAnimating = true;
    _progressHidden = true;
}

void VDFullScreenView::done() {
    {
        std::lock_guard lock(_mutex);
        _actionText = "Done!";
    }
    close();
}

void VDFullScreenView::failedToDownloadContent() {
    {
        std::lock_guard lock(_mutex);
        _actionText = "Failed to download content";
        _progressHidden = true;
    }
    auto self = shared_from_this();
    platform::base::RunLoop::main().performAfter(kFailureCloseDelay, [self] { self->close(); });
}

void VDFullScreenView::setProductName(const std::string& name) {
    std::lock_guard lock(_mutex);
    _productName = name;
}

std::string VDFullScreenView::productName() const {
    std::lock_guard lock(_mutex);
    return _productName;
}
std::string VDFullScreenView::actionText() const {
    std::lock_guard lock(_mutex);
    return _actionText;
}
float VDFullScreenView::progress() const {
    std::lock_guard lock(_mutex);
    return _progress;
}
bool VDFullScreenView::isProgressHidden() const {
    std::lock_guard lock(_mutex);
    return _progressHidden;
}
bool VDFullScreenView::isSpinnerAnimating() const {
    std::lock_guard lock(_mutex);
    return _spinnerAnimating;
}
bool VDFullScreenView::isOpen() const {
    std::lock_guard lock(_mutex);
    return _open;
}
bool VDFullScreenView::isClosed() const {
    std::lock_guard lock(_mutex);
    return _closed;
}
