/*
 * Shows one photo with a caption, a status text and a spinner over the image. Setting a photo
 * clears the old image and resets the shown version; the load methods then choose an address, and
 * imageDidLoad records which version arrived. That record keeps a preview from replacing something
 * better, as lower version numbers stand for larger pictures. Status, progress and caption share
 * the same labels, so each method also adjusts what the others may show.
 */
#include "platform/toolkit/PhotoView.h"

#include "platform/toolkit/ImageCache.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

namespace platform::toolkit {

namespace {
constexpr double kExtrasFade = 0.2;
}

PhotoView::PhotoView() { build(); }

PhotoView::PhotoView(const graphics::Rect& frame) : URLImageView(frame) { build(); }

void PhotoView::build() {
    setUserInteractionEnabled(false);
    setClipsToBounds(true);
    setBackgroundColor(std::nullopt);
    _statusLabel = std::make_shared<ui::Label>();
    _statusLabel->setBackgroundColor(std::nullopt);
    _statusLabel->setTextColor(graphics::Color::white());
    _statusLabel->setFont(graphics::Font::boldSystemFont(17));
    _statusLabel->setTextAlignment(graphics::TextAlignment::Center);
    _statusLabel->setNumberOfLines(0);
    _statusLabel->setHidden(true);
    _captionLabel = std::make_shared<ui::Label>();
    _captionLabel->setNumberOfLines(6);
    _captionLabel->setHidden(true);
    _spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    // Has to follow the creation of the caption label, which it styles at once. Null is accepted
    // here because the style is read back through captionStyle().
    setCaptionStyle(nullptr);
}

void PhotoView::didInit() {
    URLImageView::didInit();
    addSubview(_captionLabel);
    addSubview(_statusLabel);
    addSubview(_spinner);
}

void PhotoView::setCaptionStyle(CaptionStyleRef style) {
    _captionStyle = std::move(style);
    auto s = captionStyle();
    _captionLabel->setFont(s->font);
    _captionLabel->setTextColor(s->textColor);
    _captionLabel->setBackgroundColor(s->backgroundColor);
    setNeedsLayout();
}

void PhotoView::setPhoto(const std::shared_ptr<Photo>& photo) {
    // The same photo again keeps its image and version. Null is not skipped, so it clears the view
    // each time and starts the spinner.
    if (photo && photo == _photo) return;
    _photo = photo;
    _photoVersion = PhotoVersionNone;
    unsetImage();
    showCaption(photo ? photo->caption() : std::nullopt);
    auto source = photo ? photo->photoSource() : nullptr;
    if (!photo || (source && source->isLoading())) {
        showProgress(0);
    } else {
        showStatus(std::nullopt);
        showProgress(-1);
    }
}

// Returns the first match, so if two versions share an address, the one earlier in this list is
// reported. An address that belongs to no version gives PhotoVersionNone.
int PhotoView::versionOfURL(const std::string& url) const {
    if (!_photo) return PhotoVersionNone;
    for (int v : {PhotoVersionLarge, PhotoVersionSmall, PhotoVersionThumbnail, PhotoVersionMedium})
        if (_photo->URLForVersion(v) == url) return v;
    return PhotoVersionNone;
}

void PhotoView::imageDidLoad(const std::string& url) {
    int v = versionOfURL(url);
    // An address that does not belong to the present photo leaves the recorded version alone.
    if (v != PhotoVersionNone) _photoVersion = v;
    showProgress(-1);
}

bool PhotoView::loadImage() {
    if (!_photo) return false;
    // The large version is already on screen, which counts as success without a new request.
    if (_photoVersion == PhotoVersionLarge) return true;
    auto url = _photo->URLForVersion(PhotoVersionLarge);
    if (!url) return false;
    return setURL(url, true);
}

// Looks for a cached version first, in the order large, small, thumbnail. Just when none is
// cached, and the caller permits it, is the thumbnail requested, and then only if nothing is shown
// yet.
bool PhotoView::loadPreview(bool fromNetwork) {
    if (!_photo) return false;
    auto& cache = ImageCache::shared();
    for (int v : {PhotoVersionLarge, PhotoVersionSmall, PhotoVersionThumbnail}) {
        auto url = _photo->URLForVersion(v);
        if (!url || !cache.hasImageForURL(*url)) continue;
        // A better version already shown stays.
        if (_photoVersion != PhotoVersionNone && _photoVersion <= v) return true;
        return setURL(url, false);
    }
    if (!fromNetwork) return false;
    auto url = _photo->URLForVersion(PhotoVersionThumbnail);
    if (!url) return false;
    if (_photoVersion != PhotoVersionNone) return true;
    return setURL(url, true);
}

// A text takes the place of spinner and caption. Without one, the caption returns unless it is
// empty or switched off. An empty string still counts as a text and hides the caption.
void PhotoView::showStatus(const std::optional<std::string>& text) {
    _statusLabel->setText(text.value_or(""));
    _statusLabel->setHidden(!text.has_value());
    if (text) {
        _spinner->stopAnimating();
        _captionLabel->setHidden(true);
    } else {
        _captionLabel->setHidden(_hidesCaption || _captionLabel->text().empty());
    }
    setNeedsLayout();
}

void PhotoView::showProgress(float progress) {
    // Only the sign matters: zero or more starts the spinner, a negative value stops it and leaves
    // the status as it is.
    if (progress >= 0) {
        _spinner->startAnimating();
        _statusLabel->setHidden(true);
    } else {
        _spinner->stopAnimating();
    }
    setNeedsLayout();
}

void PhotoView::showCaption(const std::optional<std::string>& caption) {
    _captionLabel->setText(caption.value_or(""));
    // A visible status outranks the caption; its text is stored all the same and can appear once
    // the status goes.
    _captionLabel->setHidden(_hidesCaption || !caption || caption->empty() || !_statusLabel->isHidden());
    setNeedsLayout();
}

void PhotoView::setHidesCaption(bool hides) {
    _hidesCaption = hides;
    _captionLabel->setHidden(hides || _captionLabel->text().empty() || !_statusLabel->isHidden());
}

// Works through alpha and not the hidden flags, so statusText() and isShowingCaption() answer as
// before. Hiding is immediate, showing fades in.
void PhotoView::setExtrasHidden(bool hidden) {
    float alpha = hidden ? 0.0f : 1.0f;
    auto apply = [this, alpha] {
        _statusLabel->setAlpha(alpha);
        _captionLabel->setAlpha(alpha);
        _spinner->setAlpha(alpha);
    };
    if (hidden) {
        apply();
    } else {
        ui::View::animateWithDuration(kExtrasFade, apply);
    }
}

std::optional<std::string> PhotoView::statusText() const {
    if (_statusLabel->isHidden()) return std::nullopt;
    return _statusLabel->text();
}

// Gives the text even while the caption is hidden; isShowingCaption() tells whether it is visible.
std::optional<std::string> PhotoView::captionText() const {
    if (_captionLabel->text().empty()) return std::nullopt;
    return _captionLabel->text();
}

bool PhotoView::isShowingSpinner() const { return _spinner->isAnimating(); }

bool PhotoView::isShowingCaption() const { return !_captionLabel->isHidden(); }

void PhotoView::layoutSubviews() {
    auto b = bounds();
    auto style = captionStyle();
    _spinner->sizeToFit();
    auto sf = _spinner->frame();
    _spinner->setFrame({b.midX() - sf.width() / 2, b.midY() - sf.height() / 2, sf.width(), sf.height()});
    _statusLabel->setFrame({b.x() + 20, b.midY() - 40, b.width() - 40, 80});
    if (!_captionLabel->text().empty()) {
        auto fit = _captionLabel->sizeThatFits({b.width() - 2 * style->padding, 0});
        // The caption sits on the bottom edge and grows upwards: a text 40 high with padding 8
        // gets a frame 56 high.
        float h = fit.height + 2 * style->padding;
        _captionLabel->setFrame({b.x(), b.maxY() - h, b.width(), h});
    }
}

std::string PhotoView::visibleText() const {
    if (auto s = statusText()) return *s;
    return {};
}

}  // namespace platform::toolkit
