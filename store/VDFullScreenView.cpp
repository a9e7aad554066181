#include "store/VDFullScreenView.h"

#include "platform/base/RunLoop.h"
#include "store/VendraManager.h"

void VDFullScreenView::open() {
    std::lock_guard lock(_mutex);
    if (_state.closed) return;
    _state.open = true;
}

void VDFullScreenView::close() {
    {
        std::lock_guard lock(_mutex);
        if (_state.closed) return;
        _state.closed = true;
        _state.spinnerAnimating = false;
    }
    // The view lives on until its window has slid out.
    auto self = shared_from_this();
    platform::base::RunLoop::main().performAfter(kWindowCloseDelay, [self] {
        std::lock_guard lock(self->_mutex);
        self->_state.open = false;
    });
    // Clears the manager's open flag while this is its view.
    VendraManager::current()->statusViewClosed(this);
}

void VDFullScreenView::downloadingContent() {
    std::lock_guard lock(_mutex);
    _state.spinnerAnimating = false;
    _state.progressHidden = false;
    _state.actionText = "Downloading content...";
}

void VDFullScreenView::setDownloadPregress(float progress) {
    std::lock_guard lock(_mutex);
    _state.progress = progress;
}

void VDFullScreenView::decompressingContent() {
    std::lock_guard lock(_mutex);
    _state.actionText = "Decompressing content...";
    _state.spinnerAnimating = true;
    _state.progressHidden = true;
}

void VDFullScreenView::done() {
    {
        std::lock_guard lock(_mutex);
        _state.actionText = "Done!";
    }
    close();
}

void VDFullScreenView::failedToDownloadContent() {
    {
        std::lock_guard lock(_mutex);
        _state.actionText = "Failed to download content";
        _state.progressHidden = true;
    }
    auto self = shared_from_this();
    platform::base::RunLoop::main().performAfter(kFailureCloseDelay, [self] { self->close(); });
}

void VDFullScreenView::setProductName(const std::string& name) {
    std::lock_guard lock(_mutex);
    _state.productName = name;
}

VDFullScreenView::State VDFullScreenView::state() const {
    std::lock_guard lock(_mutex);
    return _state;
}
