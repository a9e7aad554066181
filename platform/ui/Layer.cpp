#include "platform/ui/Layer.h"

#include <algorithm>

#include "platform/base/RecentRecords.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace detail {
void noteTransition(double until);
}

namespace {
// How many of the latest added animations a layer's record keeps.
constexpr std::size_t kAddedKept = 32;
}  // namespace

void Layer::setFrame(const Rect& frame) {
    _frame = frame;
    setScreenNeedsDisplay();
}
void Layer::setBackgroundColor(std::optional<Color> color) {
    _backgroundColor = std::move(color);
    setScreenNeedsDisplay();
}
void Layer::setCornerRadius(float radius) {
    _cornerRadius = radius;
    setScreenNeedsDisplay();
}
void Layer::setHidden(bool hidden) {
    _hidden = hidden;
    setScreenNeedsDisplay();
}
void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    if (!layer || layer.get() == this) return;
    layer->removeFromSuperlayer();
    layer->_superlayer = this;
    // Stacks with the subviews of the layer's view: above those added before.
    layer->_zOrder = _view ? _view->_nextZ() : 0;
    _sublayers.push_back(std::move(layer));
    setScreenNeedsDisplay();
}

void Layer::removeFromSuperlayer() {
    if (!_superlayer) return;
    auto& list = _superlayer->_sublayers;
    auto keep = shared_from_this();
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& l) { return l.get() == this; }), list.end());
    _superlayer = nullptr;
    setScreenNeedsDisplay();
}

void Layer::addAnimation(const Transition& transition, const std::string& key) {
    LayerAnimation a;
    a.transition = transition;
    a.key = key;
    a.beginTime = detail::now();
    if (!key.empty()) removeAnimationForKey(key);
    // Those that ended are done with; a layer that animates at every screen
    // change would otherwise keep each one.
    std::erase_if(_animations, [&](const LayerAnimation& old) { return !old.isRunningAt(a.beginTime); });
    // What the layer shows before the changes that follow.
    if (_view) _snapshot = Renderer::renderView(*_view, 2);
    _animations.push_back(a);
    base::appendRecent(_added, a, kAddedKept);
    detail::noteTransition(a.beginTime + transition.duration);
    setScreenNeedsDisplay();
}

void Layer::removeAllAnimations() {
    _animations.clear();
    _snapshot.reset();
    setScreenNeedsDisplay();
}

void Layer::removeAnimationForKey(const std::string& key) {
    _animations.erase(std::remove_if(_animations.begin(), _animations.end(), [&](auto& a) { return a.key == key; }),
                      _animations.end());
}

std::vector<LayerAnimation> Layer::runningAnimations() const {
    std::vector<LayerAnimation> out;
    double t = detail::now();
    for (auto& a : _animations)
        if (a.isRunningAt(t)) out.push_back(a);
    return out;
}

}  // namespace platform::ui
