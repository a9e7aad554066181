#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/RequestQueue.h"
#include "platform/ui/ImageView.h"

namespace platform::toolkit {

// An image view that shows the picture of a URL, through the toolkit's
// request queue. Until the picture arrives (and when it cannot be had) it
// shows what it showed before, or its default image.
class URLImageView : public ui::ImageView {
public:
    URLImageView();
    explicit URLImageView(const graphics::Rect& frame);
    ~URLImageView() override;
    std::string className() const override { return "URLImageView"; }

    // Asks for the URL's picture; without `allowNetwork` only a cached one
    // comes. False when it failed at once. None stops loading and shows the
    // default image.
    bool setURL(const std::optional<std::string>& url, bool allowNetwork = true);
    const std::optional<std::string>& URL() const { return _url; }
    // The URL whose picture is shown now; none for the default image.
    const std::optional<std::string>& shownURL() const { return _shownURL; }
    bool isLoading() const { return _request != nullptr; }
    void stopLoading();

    const ui::ImageRef& defaultImage() const { return _defaultImage; }
    void setDefaultImage(ui::ImageRef image);
    // Shows the default image and forgets the URL.
    void unsetImage();
    bool isShowingDefaultImage() const;

protected:
    // After the URL's picture was put in place / could not be had.
    virtual void imageDidLoad(const std::string& url) { (void)url; }
    virtual void imageDidFail(const std::string& url, const Error& error) {
        (void)url;
        (void)error;
    }

private:
    // A request's answer; one of an earlier URL is dropped.
    void requestLoaded(std::uint64_t generation, const std::string& url, const ImageRef& image);
    void requestFailed(std::uint64_t generation, const std::string& url, const Error& error);

    std::optional<std::string> _url;
    std::optional<std::string> _shownURL;
    ImageRequestRef _request;
    ui::ImageRef _defaultImage;
    std::uint64_t _generation = 0;
};

}  // namespace platform::toolkit
