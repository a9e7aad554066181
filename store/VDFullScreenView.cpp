/*
 * Shows a product's download on a full-screen overlay, with two one-way flags, _opened and
 * _closed, deciding what a later call may still do. The stage methods change the labels, bar and
 * spinner; done and failedToDownloadContent also lead to close. That posts closeWindow to the main
 * run loop, which asks the window to close after a further delay. The pending callbacks hold the
 * view by shared pointer, while the view holds its window weakly and must lock it before use.
 */
#include "store/VDFullScreenView.h"

#include "ads/serving/ZT_Window.h"
#include "platform/base/MainThread.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "store/VDRClearLabel.h"
#include "store/VendraManager.h"

using platform::base::RunLoop;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::graphics::TextAlignment;
namespace ui = platform::ui;

namespace {
std::shared_ptr<ui::Label> centredLine(const Rect& frame, const Font& font) {
    auto label = VDRClearLabel(frame, font);
    label->setTextAlignment(TextAlignment::Center);
    return label;
}
}  // namespace

std::shared_ptr<VDFullScreenView> VDFullScreenView::init() { return platform::ui::make<VDFullScreenView>(); }

VDFullScreenView::VDFullScreenView() : View(ui::Screen::bounds()) {
    VORL_MAIN_THREAD_ONLY();
    setBackgroundColor(std::nullopt);
    _productName = centredLine({10, 150, 300, 50}, Font::boldSystemFont(16));
    _productName->setNumberOfLines(3);
    _actionLabel = centredLine({10, 200, 300, 50}, Font());
    _progressView = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::Bar);
    _progressView->setFrame({10, 250, 300, 15});
    _progressView->setHidden(true);
    // Centred under the text lines: 140 + 20 and 10 + 150 both give 160. It starts at the same
    // height as the bar, so the stage methods show one or the other.
    _spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge,
                                                           Rect{140, 250, 40, 40});
    // Stopping the spinner is thereby enough to take it off the screen; no method here hides it
    // separately.
    _spinner->setHidesWhenStopped(true);
    _spinner->startAnimating();
}

void VDFullScreenView::didInit() {
    View::didInit();
    addSubview(_productName);
    addSubview(_actionLabel);
    addSubview(_progressView);
    addSubview(_spinner);
}

// Needs a shared owner, so it cannot be used while the constructor runs.
std::shared_ptr<VDFullScreenView> VDFullScreenView::self() {
    return std::static_pointer_cast<VDFullScreenView>(shared_from_this());
}

void VDFullScreenView::open() {
    VORL_MAIN_THREAD_ONLY();
    // A closed view stays closed; a view opens once.
    if (_closed || _opened) return;
    _opened = true;
    auto window = ZT_Window::initWithFrame(ui::Screen::bounds());
    _window = window;
    window->openHideStatusBar(self(), false);
}

void VDFullScreenView::close() {
    VORL_MAIN_THREAD_ONLY();
    if (_closed) return;
    // Set before anything else, so a second close, such as the delayed one after a failure, stops
    // at the check above.
    _closed = true;
    auto keep = self();
    _spinner->stopAnimating();
    RunLoop::main().post([keep] { keep->closeWindow(); });
    // Clears the open flag only while this is the manager's view, so the
    // late close of an earlier product's view leaves the newer one alone.
    VendraManager::current()->statusViewClosed(this);
}

void VDFullScreenView::closeAtOnce() {
    VORL_MAIN_THREAD_ONLY();
    if (_closed) return;
    // Nothing of it shows under the newer view, and its window goes now.
    setHidden(true);
    // Held from here to the end, so the window outlives the calls in between.
    auto window = _window.lock();
    close();
    // Takes back the delayed calls registered under this view, such as the close that a failure
    // scheduled.
    RunLoop::main().cancelPerforms(this);
    if (window) window->close();
}

void VDFullScreenView::closeWindow() {
    if (!_opened) return;
    // The delayed call keeps the view alive until the window closes; the
    // window then holds it until it has slid out.
    RunLoop::main().performAfter(
        kWindowCloseDelay,
        [keep = self()] {
            if (auto window = keep->_window.lock()) window->close();
        },
        this, "closeWindow");
}

void VDFullScreenView::downloadingContent() {
    VORL_MAIN_THREAD_ONLY();
    _spinner->stopAnimating();
    _progressView->setHidden(false);
    _actionLabel->setText("Downloading content...");
}

void VDFullScreenView::setDownloadPregress(float progress) {
    VORL_MAIN_THREAD_ONLY();
    _progressView->setProgress(progress);
}

void VDFullScreenView::decompressingContent() {
    VORL_MAIN_THREAD_ONLY();
    _actionLabel->setText("Decompressing content...");
    _spinner->startAnimating();
    _progressView->setHidden(true);
}

// The text can still be read after the close, because the window stays for kWindowCloseDelay.
void VDFullScreenView::done() {
    VORL_MAIN_THREAD_ONLY();
    _actionLabel->setText("Done!");
    close();
}

// The two delays add up: 2.0 seconds until close, then 2.0 more until the window is asked to go,
// so the message stays for about four seconds.
void VDFullScreenView::failedToDownloadContent() {
    VORL_MAIN_THREAD_ONLY();
    _actionLabel->setText("Failed to download content");
    _progressView->setHidden(true);
    _spinner->stopAnimating();
    // A close that came first makes this one do nothing.
    RunLoop::main().performAfter(kFailureCloseDelay, [keep = self()] { keep->close(); }, this, "close");
}

void VDFullScreenView::setProductName(const std::string& name) {
    VORL_MAIN_THREAD_ONLY();
    _productName->setText(name);
}
