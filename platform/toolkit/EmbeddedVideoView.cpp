#include "platform/toolkit/EmbeddedVideoView.h"

#include <mutex>

#include "platform/base/BindWeak.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform::toolkit {

namespace {
std::mutex gMutex;
std::vector<std::string>& played() {
    static auto* list = base::withReset(new std::vector<std::string>(), base::ResetLayer::Toolkit, "played videos",
                                        [](std::vector<std::string>&) { EmbeddedVideoView::clearPlayedURLs(); });
    return *list;
}
}  // namespace

EmbeddedVideoView::EmbeddedVideoView(std::string url)
    : ui::View(graphics::Rect(0, 0, kWidth, kHeight)), _url(std::move(url)) {
    setBackgroundColor(graphics::Color::black());
}

std::vector<std::string> EmbeddedVideoView::playedURLs() {
    std::lock_guard lock(gMutex);
    return played();
}

void EmbeddedVideoView::clearPlayedURLs() {
    std::lock_guard lock(gMutex);
    played().clear();
}

void EmbeddedVideoView::drawRect(const graphics::Rect& rect) {
    ui::View::drawRect(rect);
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx) return;
    // A play mark in the middle.
    auto b = bounds();
    ctx->setFillColor(graphics::Color::fromWhite(1, 0.85f));
    ctx->beginPath();
    ctx->moveTo({b.midX() - 12, b.midY() - 16});
    ctx->addLineTo({b.midX() + 16, b.midY()});
    ctx->addLineTo({b.midX() - 12, b.midY() + 16});
    ctx->closePath();
    ctx->fillPath();
}

void EmbeddedVideoView::touchesBeganWithEvent(const ui::TouchSet&, const ui::Event&) {}

void EmbeddedVideoView::touchesEndedWithEvent(const ui::TouchSet& touches, const ui::Event&) {
    if (touches.empty()) return;
    auto p = touches.front()->locationInView(this);
    if (bounds().contains(p)) play();
}

void EmbeddedVideoView::play() {
    {
        std::lock_guard lock(gMutex);
        played().push_back(_url);
    }
    base::logf("EmbeddedVideoView: play %s", _url);
    // Headless runs keep the screen as it is; a person at the window sees a player.
    if (!base::Clock::isVirtual()) showPlaceholder();
}

void EmbeddedVideoView::showPlaceholder() {
    auto window = ui::Application::shared().keyWindow();
    if (!window) return;
    auto overlay = std::make_shared<ui::Control>(window->bounds());
    overlay->setBackgroundColor(graphics::Color::black());
    auto label = std::make_shared<ui::Label>(graphics::Rect(10, 180, window->bounds().width() - 20, 60));
    label->setBackgroundColor(std::nullopt);
    label->setTextColor(graphics::Color::white());
    label->setNumberOfLines(3);
    label->setTextAlignment(graphics::TextAlignment::Center);
    label->setText("Playing " + _url + "\n(tap to close)");
    overlay->addSubview(label);
    overlay->addTargetActionForControlEvents(base::bindWeak(overlay, &ui::View::removeFromSuperview),
                                             ui::ControlEventTouchUpInside);
    window->addSubview(overlay);
}

}  // namespace platform::toolkit
