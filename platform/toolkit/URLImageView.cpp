#include "platform/toolkit/URLImageView.h"

namespace platform::toolkit {

URLImageView::URLImageView() { setContentMode(ui::ContentMode::ScaleAspectFit); }

URLImageView::URLImageView(const graphics::Rect& frame) : ui::ImageView(frame) {
    setContentMode(ui::ContentMode::ScaleAspectFit);
}

URLImageView::~URLImageView() { stopLoading(); }

void URLImageView::stopLoading() {
    if (_request) _request->cancel();
    _request.reset();
}

void URLImageView::setDefaultImage(ui::ImageRef image) {
    bool showingDefault = isShowingDefaultImage();
    _defaultImage = std::move(image);
    if (showingDefault) setImage(_defaultImage);
}

bool URLImageView::isShowingDefaultImage() const { return !_shownURL.has_value(); }

void URLImageView::unsetImage() {
    stopLoading();
    ++_generation;
    _url.reset();
    _shownURL.reset();
    setImage(_defaultImage);
}

bool URLImageView::setURL(const std::optional<std::string>& url, bool allowNetwork) {
    if (!url) {
        unsetImage();
        return true;
    }
    if (_shownURL == url) {
        _url = url;
        return true;
    }
    if (_url == url && _request) return true;  // already on its way
    stopLoading();
    _url = url;
    std::uint64_t generation = ++_generation;
    std::weak_ptr<ui::View> weak = weak_from_this();
    // Whether the failure came inside this call (the request's callbacks
    // may outlive it, so the flags live on the heap).
    auto state = std::make_shared<std::pair<bool, bool>>(true, false);  // inside, failed
    auto request = RequestQueue::main().loadImage(
        *url,
        [weak, generation, u = *url](const ImageRef& image) {
            auto self = std::static_pointer_cast<URLImageView>(weak.lock());
            if (!self || self->_generation != generation) return;
            self->_request.reset();
            self->_shownURL = u;
            self->setImage(image);
            self->imageDidLoad(u);
        },
        [weak, generation, u = *url, state](const Error& error) {
            if (state->first) state->second = true;
            auto self = std::static_pointer_cast<URLImageView>(weak.lock());
            if (!self || self->_generation != generation) return;
            self->_request.reset();
            self->imageDidFail(u, error);
        },
        allowNetwork);
    state->first = false;
    if (request && _generation == generation) _request = request;
    return !state->second;
}

}  // namespace platform::toolkit
