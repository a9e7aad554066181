/*
 * Ties an image view to its current picture request. setURL starts a request under a new
 * generation number, and the answer lands in requestLoaded or requestFailed, which drop it when
 * that number is no longer current. The URL asked for and the URL shown are kept apart, so the old
 * picture stays up while the next one is on its way.
 */
#include "platform/toolkit/URLImageView.h"

#include "platform/base/BindWeak.h"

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
    // A loaded picture stays up; the new default then waits for unsetImage.
    if (showingDefault) setImage(_defaultImage);
}

bool URLImageView::isShowingDefaultImage() const { return !_shownURL.has_value(); }

void URLImageView::unsetImage() {
    stopLoading();
    // Makes an answer of the request just cancelled stale, should one still arrive.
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
    // Whether the failure came inside this call (the request's callbacks
    // may outlive it, so the flags live on the heap).
    auto state = std::make_shared<std::pair<bool, bool>>(true, false);  // inside, failed
    auto request = RequestQueue::main().loadImage(
        *url, base::bindWeak(this, &URLImageView::requestLoaded, generation, *url),
        [state, failed = base::bindWeak(this, &URLImageView::requestFailed, generation, *url)](const Error& error) {
            if (state->first) state->second = true;
            failed(error);
        },
        allowNetwork);
    state->first = false;
    // An imageDidLoad or imageDidFail override may call setURL again while loadImage is still
    // running. The generation has then moved on, and storing this request would overwrite the
    // newer one.
    if (request && _generation == generation) _request = request;
    return !state->second;
}

void URLImageView::requestLoaded(std::uint64_t generation, const std::string& url, const ImageRef& image) {
    if (_generation != generation) return;
    _request.reset();
    _shownURL = url;
    setImage(image);
    imageDidLoad(url);
}

void URLImageView::requestFailed(std::uint64_t generation, const std::string& url, const Error& error) {
    if (_generation != generation) return;
    // _shownURL and the picture stay as they were.
    _request.reset();
    imageDidFail(url, error);
}

}  // namespace platform::toolkit
