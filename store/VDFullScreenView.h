#pragma once
#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "store/VDStatusView.h"

class ZT_Window;
namespace platform::ui {
class ActivityIndicatorView;
class Label;
class ProgressView;
}  // namespace platform::ui

// The store's status view: the product's name, a line that says what is
// happening, a spinner and a progress bar, in an overlay window above the
// application's own (the status bar stays). It closes itself when the
// product is done (at once) or has failed (2.0 seconds later); its window
// slides out 2.0 seconds after the close, and the view lives until the
// window has let go of it. A view replaced by a newer product's disappears
// at once. Made and used on the main thread.
class VDFullScreenView : public platform::ui::View, public VDStatusView {
public:
    static constexpr double kFailureCloseDelay = 2.0;
    static constexpr double kWindowCloseDelay = 2.0;

    // The screen's bounds: both lines empty, the bar hidden, the spinner turning.
    static std::shared_ptr<VDFullScreenView> init();
    VDFullScreenView();
    std::string className() const override { return "VDFullScreenView"; }
    void didInit() override;

    void open() override;
    void close() override;
    void closeAtOnce() override;
    void downloadingContent() override;
    void setDownloadPregress(float progress) override;
    void decompressingContent() override;
    void done() override;
    void failedToDownloadContent() override;
    void setProductName(const std::string& name) override;
    // Asks the window to close, kWindowCloseDelay seconds from now.
    void closeWindow();

    const std::shared_ptr<platform::ui::Label>& productNameLabel() const { return _productName; }
    const std::shared_ptr<platform::ui::Label>& actionLabel() const { return _actionLabel; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& spinner() const { return _spinner; }
    const std::shared_ptr<platform::ui::ProgressView>& progressView() const { return _progressView; }
    // The overlay window while it has not closed; none before the open.
    std::shared_ptr<ZT_Window> overlayWindow() const { return _window.lock(); }
    bool isOpened() const { return _opened; }
    bool isClosed() const { return _closed; }

private:
    std::shared_ptr<VDFullScreenView> self();

    std::shared_ptr<platform::ui::Label> _productName;
    std::shared_ptr<platform::ui::Label> _actionLabel;
    std::shared_ptr<platform::ui::ActivityIndicatorView> _spinner;
    std::shared_ptr<platform::ui::ProgressView> _progressView;
    // Not owned: the window keeps itself until it has closed.
    std::weak_ptr<ZT_Window> _window;
    bool _opened = false;
    bool _closed = false;
};
