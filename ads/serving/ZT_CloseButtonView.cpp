/*
 * Draws a round close button and passes a tap on to the banner view. The button refers to that
 * view weakly, so it does not keep it alive, and a tap after the view is gone does nothing.
 */
#include "ads/serving/ZT_CloseButtonView.h"

#include "ads/serving/ZentrelView.h"
#include "platform/graphics/DrawingContext.h"

using platform::graphics::Color;

ZT_CloseButtonView::ZT_CloseButtonView(const std::shared_ptr<ZentrelView>& view) : _view(view) {
    setBackgroundColor(std::nullopt);
    setFrame({0, 0, 20, 20});
    // The action belongs to this button, so it may call it plainly.
    addTargetActionForControlEvents([this] { close(); }, platform::ui::ControlEventTouchUpInside);
}

void ZT_CloseButtonView::close() {
    if (auto view = _view.lock()) view->close();
}

void ZT_CloseButtonView::drawRect(const platform::graphics::Rect&) {
    auto* ctx = platform::graphics::DrawingContext::current();
    if (!ctx) return;
    ctx->saveState();
    ctx->setFillColor(Color::black());
    ctx->setStrokeColor(Color::white());
    ctx->setLineWidth(2);
    // The disc has radius 9 and meets the ring's inner edge: a two-point line on radius 10 covers
    // 9 to 11.
    ctx->fillEllipseInRect({1, 1, 18, 18});
    ctx->beginPath();
    ctx->addEllipseInRect({0, 0, 20, 20});
    ctx->moveTo({5, 5});
    ctx->addLineTo({15, 15});
    ctx->moveTo({15, 5});
    ctx->addLineTo({5, 15});
    ctx->strokePath();
    ctx->restoreState();
}
