#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/Photo.h"
#include "platform/toolkit/Style.h"
#include "platform/toolkit/URLImageView.h"

namespace platform::ui {
class Label;
class ActivityIndicatorView;
}  // namespace platform::ui

namespace platform::toolkit {

// One page of the photo scroller: a photo's picture with its caption, a
// status text and a spinner over it.
class PhotoView : public URLImageView {
public:
    PhotoView();
    explicit PhotoView(const graphics::Rect& frame);
    std::string className() const override { return "PhotoView"; }
    void didInit() override;

    // Shows the photo's caption, drops the picture (the default image shows)
    // and shows the spinner while the photo's source is loading. The same
    // photo again changes nothing.
    void setPhoto(const std::shared_ptr<Photo>& photo);
    const std::shared_ptr<Photo>& photo() const { return _photo; }
    // The version of the photo shown now; PhotoVersionNone for the default image.
    int photoVersion() const { return _photoVersion; }

    CaptionStyleRef captionStyle() const { return _captionStyle ? _captionStyle : CaptionStyle::defaultStyle(); }
    void setCaptionStyle(CaptionStyleRef style);

    // Loads version 1; false when the photo has none.
    bool loadImage();
    // The first of versions 1, 3 and 4 that is cached; else, with
    // `fromNetwork`, version 4 from its URL. False when nothing was found or asked.
    bool loadPreview(bool fromNetwork);

    // A status text over the picture; none hides it. Hides the spinner.
    void showStatus(const std::optional<std::string>& text);
    // At or above 0 shows the spinner, below 0 hides it.
    void showProgress(float progress);
    void showCaption(const std::optional<std::string>& caption);
    bool hidesCaption() const { return _hidesCaption; }
    void setHidesCaption(bool hides);
    // Hidden at once, shown again with a 0.2 s fade.
    void setExtrasHidden(bool hidden);

    std::optional<std::string> statusText() const;
    std::optional<std::string> captionText() const;
    bool isShowingSpinner() const;
    bool isShowingCaption() const;

    void layoutSubviews() override;
    std::string visibleText() const override;

protected:
    void imageDidLoad(const std::string& url) override;

private:
    void build();
    int versionOfURL(const std::string& url) const;

    std::shared_ptr<Photo> _photo;
    int _photoVersion = PhotoVersionNone;
    CaptionStyleRef _captionStyle;
    std::shared_ptr<ui::Label> _statusLabel;
    std::shared_ptr<ui::Label> _captionLabel;
    std::shared_ptr<ui::ActivityIndicatorView> _spinner;
    bool _hidesCaption = false;
};

}  // namespace platform::toolkit
