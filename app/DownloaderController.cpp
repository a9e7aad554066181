/*
 * Downloads a list of pictures one at a time into the photo album, paused and resumed by a single
 * button. Loading the view clears the state, then viewDidLoad fetches the list as raw text, and it
 * has to come second because the reset drops that text. A tap runs changeState, which starts a
 * repeating timer, and its ticks drive handleTimer. _progress is the index of the next address,
 * _imageLock holds ticks back until the album reports, and the button's title itself records
 * whether the download runs or is paused.
 */
#include "app/DownloaderController.h"

#include "app/GalleryServer.h"
#include "app/QMStore.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Log.h"
#include "platform/net/UrlLoader.h"
#include "platform/system/Settings.h"
#include "platform/toolkit/ImageCache.h"
#include "platform/toolkit/Utilities.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/PhotoAlbum.h"

using platform::base::asDelegate;
using platform::base::bindWeak;
using platform::base::format;
using platform::base::log;
using platform::base::logf;

namespace {

platform::ui::ImageRef backgroundImage() {
    return platform::toolkit::ImageCache::shared().imageForURL("bundle://background.jpg");
}

// Builds the alert without showing it; the callers call show() on the result.
std::shared_ptr<platform::ui::AlertView> okAlert(const std::string& title, const std::string& message,
                                                 platform::ui::WeakRef<platform::ui::AlertViewDelegate> delegate) {
    return platform::ui::make<platform::ui::AlertView>(title, message, delegate, std::nullopt,
                                                     std::vector<std::string>{"OK"});
}

}  // namespace

std::string DownloaderController::patienceMessage() {
    return "Please be patient until 500 images are downloaded\n"
           "You can always start the download again later with the same volume button of the Quillmere Store\n"
           "But the images that are already downloaded will be downloaded again\n"
           "\n"
           "We highly recommend you finish downloading the 500 images at one time\n"
           "So just be patient\n"
           "\n"
           "In case of any failure, send us email: " +
           platform::system::Settings::get("app.supportEmail");
}

// Without a button the result is empty, which equals neither kStart nor kStop, so changeState then
// takes neither branch.
std::string DownloaderController::buttonTitle() {
    auto item = navigationItem().rightBarButtonItem();
    return item ? item->title() : std::string();
}

// Cuts the raw text afresh on each call. A separator at the end of the text yields a last empty
// piece, and that piece counts as an address.
std::vector<std::string> DownloaderController::cutLines() {
    if (!_returnString) return {};
    return GalleryServer::pieces(*_returnString, GalleryServer::kRowSeparator);
}

// Adds a new view on top of what is there, so callers clear the old subviews first when replacing
// a picture. It must run before showLabel, or the picture would cover the label.
void DownloaderController::showImage(platform::ui::ImageRef image) {
    _image = std::move(image);
    _imageView = std::make_shared<platform::ui::ImageView>(_image);
    auto f = _imageView->frame();
    _imageView->setFrame({0, 0, f.width(), f.height()});
    view()->addSubview(_imageView);
}

void DownloaderController::showLabel(const std::string& text) {
    _label = platform::ui::make<platform::toolkit::ActivityLabel>(platform::toolkit::ActivityLabelStyle::WhiteBox);
    _label->setText(text);
    _label->sizeToFit();
    // Only the height comes from sizeToFit, plus 10; the width is the whole view's. The text must
    // therefore be set and fitted before this line.
    _label->setFrame({0, 420, view()->frame().width(), _label->frame().height() + 10});
    _label->setProgress(0.0f);
    view()->addSubview(_label);
}

void DownloaderController::loadView() {
    BaseViewController::loadView();
    navigationItem().setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
        kStart, platform::ui::BarButtonItemStyle::Bordered, bindWeak(this, &DownloaderController::changeState)));
    _progress = 0;
    _arrayOfLines.reset();
    _returnString.reset();
    _imageLock = false;
    log("Load view");
    showImage(backgroundImage());
    okAlert("Be patient!", patienceMessage(), asDelegate<platform::ui::AlertViewDelegate>(this))->show();
}

void DownloaderController::viewDidLoad() {
    log("view did load");
    // Blocks until the server answers. A failed request and bytes that are not UTF-8 both leave
    // _returnString without a value.
    _returnString = GalleryServer::text(GalleryServer::downloadList(selectedVolume));
}

void DownloaderController::changeState() {
    _arrayOfLines = cutLines();
    // Counts pieces, not usable addresses: 99 leave the title and timer untouched, 100 go on.
    if (!_returnString || _arrayOfLines->size() < kMinimumPictures) return;
    auto item = navigationItem().rightBarButtonItem();
    std::string title = buttonTitle();
    if (title == kStart) {
        item->setTitle(kStop);
        showLabel(format("Downloading 500 images for Vol.%d", selectedVolume));
        // One timer only: a Stop before the first picture leaves it running.
        auto running = _timer.lock();
        // Stop does not end the timer, so a restart with _progress above 0 finds it still ticking
        // and needs no new one. After completion _progress is also above 0, which is why Start
        // then fetches nothing more.
        if (_progress == 0 && !(running && running->isValid())) {
            auto self = std::static_pointer_cast<DownloaderController>(shared_from_this());
            // The callback holds a strong reference, so the controller lives on after its screen
            // is closed, until the timer is invalidated.
            _timer = platform::base::Timer::schedule(
                kTick, true,
                platform::base::Timer::Callback([self](platform::base::Timer& t) { self->handleTimer(t); }));
        }
        _arrayOfLines = cutLines();
        // Replaces the zero set by showLabel: resuming after 3 of 100 shows 0.03. The size check
        // above rules out a division by zero.
        _label->setProgress(static_cast<float>(_progress) / static_cast<float>(_arrayOfLines->size()));
    } else if (title == kStop) {
        item->setTitle(kStart);
        // _progress is left alone, so the next Start resumes at the same address.
        platform::toolkit::removeAllSubviews(*view());
        showImage(backgroundImage());
    }
    logf("Download vol%d", selectedVolume);
}

void DownloaderController::handleTimer(platform::base::Timer& theTimer) {
    _arrayOfLines = cutLines();
    if (_arrayOfLines->empty()) {
        theTimer.invalidate();
        log("array length 0!!!!");
        return;
    }
    log("timer hits");
    // Paused: the tick is dropped but the timer stays valid for the next Start.
    if (buttonTitle() == kStart) return;
    if (_imageLock) return;
    auto count = static_cast<std::int32_t>(_arrayOfLines->size());
    // Completion takes a tick of its own: with 100 addresses, the 101st working tick ends it.
    // Coming after the lock check, the alert also waits for the last save.
    if (_progress >= count) {
        theTimer.invalidate();
        okAlert("Download completes!!", "You can now go to your local photo gallery and enjoy:)",
                asDelegate<platform::ui::AlertViewDelegate>(this))
            ->show();
        return;
    }
    logf("Download image at index %d", _progress);
    std::optional<std::string> data;
    if (auto url = platform::net::Url::parse((*_arrayOfLines)[_progress]))
        data = platform::net::UrlLoader::dataWithContentsOfUrl(*url);
    platform::ui::ImageRef picture = data ? platform::graphics::Image::decode(*data) : nullptr;

    // Set before the write begins; a completion arriving during the call would otherwise be
    // overwritten and the lock would stay closed.
    _imageLock = true;
    log("lock image start writing");
    // A piece that gives no picture goes to the album all the same; the album
    // reports it as failed and the download goes on with the next address.
    std::weak_ptr<DownloaderController> weak = std::static_pointer_cast<DownloaderController>(shared_from_this());
    platform::ui::writeImageToSavedPhotosAlbum(
        picture, [weak](platform::ui::ImageRef image, std::optional<platform::ui::Error> error) {
            if (auto self = weak.lock()) self->imageDidFinishSavingWithErrorContextInfo(image, error, nullptr);
        });

    platform::toolkit::removeAllSubviews(*view());
    // Without a picture the last one stays at the back.
    showImage(picture ? platform::graphics::Image::decode(*data) : _image);
    // _progress is still the index just handled, so index 0 reads "1/500". The bar below divides
    // by the real count instead: 120 addresses end at "120/500" with a full bar.
    showLabel(format("%d/500 images of Vol.%d", _progress + 1, selectedVolume));
    ++_progress;
    _label->setProgress(static_cast<float>(_progress) / static_cast<float>(count));
}

// Ignores the error on purpose of progress: a failed save must open the lock too, or all later
// ticks would return early.
void DownloaderController::imageDidFinishSavingWithErrorContextInfo(const platform::ui::ImageRef&,
                                                                    const std::optional<platform::ui::Error>&, void*) {
    _imageLock = false;
    log("unlock image");
}
