/*
 * Shows the photos of a source in a paged scroller, with a toolbar, captions, a slideshow, a
 * thumbnail screen and an ad banner. A move first sets the centre index and photo; the model hooks
 * then bring the pages, images and title into line through updatePhotoView. The buttons and the
 * slideshow do not change the index themselves: they set the scroller's centre page and wait for
 * it to report the move. Views exist from loadView to viewDidUnload while the source and index
 * outlast them, so methods that can run outside that time check the views for null.
 */
#include "app/PhotoViewController.h"

#include <algorithm>

#include "ads/mediation/Controllers/TXAAdManager.h"
#include "app/SharedDelegator.h"
#include "app/plinqSound.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/toolkit/ActivityLabel.h"
#include "platform/toolkit/ImageCache.h"
#include "platform/toolkit/Localization.h"
#include "platform/toolkit/NavigationUtilities.h"
#include "platform/toolkit/Navigator.h"
#include "platform/toolkit/ToolkitPaths.h"
#include "platform/toolkit/Utilities.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::base::asDelegate;
using platform::base::bindWeak;
using platform::base::Timer;
using platform::toolkit::ImageCache;
using platform::toolkit::localizedString;
using platform::toolkit::Photo;
using platform::toolkit::PhotoScrollView;
using platform::toolkit::PhotoSource;
using platform::toolkit::PhotoView;
using platform::toolkit::ThumbsViewController;
using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::BarButtonSystemItem;
using platform::ui::View;

namespace {

// The one ad manager of the process, made by the first viewer that builds
// its views, and the time of the last refresh that a move asked for.
std::shared_ptr<TXAAdManager> am;
// Seconds since 1970, shared by the viewers of the process. Starting at 0 makes the first move
// pass the interval check.
double lastTime = 0.0;
// The constant is there so that the registration runs during static initialisation. After a reset
// the next loadView finds no manager and makes a new one.
const bool kReset = platform::base::ResetRegistry::add(platform::base::ResetLayer::Subsystem, "viewer ad banner", [] {
    am.reset();
    lastTime = 0.0;
});
constexpr double kRefreshInterval = 10.0;

platform::ui::ImageRef toolkitImage(const std::string& name) {
    return ImageCache::shared().imageForURL(platform::toolkit::toolkitImageURL(name));
}

}  // namespace

// --- Construction ------------------------------------------------------------------

PhotoViewController::PhotoViewController() {
    auto back = std::make_shared<BarButtonItem>(localizedString("Photo"), BarButtonItemStyle::Plain);
    navigationItem().setBackBarButtonItem(back);
    setStatusBarStyle(platform::ui::StatusBarStyle::BlackTranslucent);
    setNavigationBarStyle(platform::ui::BarStyle::BlackTranslucent);
    setNavigationBarTintColor(std::nullopt);
    setWantsFullScreenLayout(true);
    setHidesBottomBarWhenPushed(true);
    _defaultImage = toolkitImage("photoDefault.png");
}

// Stops the timers and clears the delegates, so that a scroller or thumbnail screen still held
// elsewhere does not call into a viewer that is gone.
PhotoViewController::~PhotoViewController() {
    if (_thumbsController) _thumbsController->setDelegate(nullptr);
    if (_slideshowTimer) _slideshowTimer->invalidate();
    _slideshowTimer.reset();
    if (_loadTimer) _loadTimer->invalidate();
    _loadTimer.reset();
    if (_scrollView) {
        _scrollView->setDelegate(nullptr);
        _scrollView->setDataSource(nullptr);
    }
}

std::shared_ptr<PhotoViewController> PhotoViewController::initWithPhotoSource(
    const std::shared_ptr<PhotoSource>& photoSource) {
    // The source is set after make_shared has returned, because self() gives null while the
    // constructor is still running.
    auto viewer = std::make_shared<PhotoViewController>();
    viewer->setPhotoSource(photoSource);
    return viewer;
}

std::shared_ptr<PhotoViewController> PhotoViewController::initWithPhoto(const std::shared_ptr<Photo>& photo) {
    auto viewer = std::make_shared<PhotoViewController>();
    viewer->setCenterPhoto(photo);
    return viewer;
}

// Null when no shared_ptr owns the viewer, as during construction and destruction; lock() does not
// throw there as shared_from_this() would.
std::shared_ptr<PhotoViewController> PhotoViewController::self() {
    return std::static_pointer_cast<PhotoViewController>(weak_from_this().lock());
}

// Compares addresses, not contents. hasModel() is asked first, so model() is not called on a
// viewer without one.
bool PhotoViewController::isOwnModel(const platform::toolkit::Model& model) {
    return hasModel() && this->model().get() == &model;
}

int PhotoViewController::photoCount() const { return _photoSource ? _photoSource->numberOfPhotos() : 0; }

// The pointer is borrowed: it stays valid as long as the caller holds the view. An empty slot or a
// view of another type gives null, which the loops over the visible pages skip.
PhotoView* PhotoViewController::pageAt(const std::shared_ptr<View>& view) const {
    return dynamic_cast<PhotoView*>(view.get());
}

// --- Content ------------------------------------------------------------------------

void PhotoViewController::setPhotoSource(const std::shared_ptr<PhotoSource>& photoSource) {
    // Setting the same source again keeps the current photo and index instead of jumping back to
    // the first.
    if (photoSource == _photoSource) return;
    _photoSource = photoSource;
    // The index and photo change before the scroller reloads and the model is set, so that
    // whatever those two call back into already sees the new collection.
    moveToPhotoAtIndexWithDelay(0, false);
    // Pages of the old collection must not stay on screen.
    if (_scrollView) _scrollView->reloadData();
    setModel(_photoSource);
}

// Takes the collection and the index from the photo itself, so a photo of another source switches
// the whole viewer over. Null, when a photo was shown, drops the source and goes to index 0.
// Within the same source the pages stay and a refresh is enough.
void PhotoViewController::setCenterPhoto(const std::shared_ptr<Photo>& photo) {
    if (photo == _centerPhoto) return;
    auto source = photo ? photo->photoSource() : nullptr;
    int index = photo ? photo->index() : 0;
    if (source != _photoSource) {
        _photoSource = source;
        moveToPhotoAtIndexWithDelay(index, false);
        if (_scrollView) _scrollView->reloadData();
        setModel(_photoSource);
    } else {
        moveToPhotoAtIndexWithDelay(index, false);
        refresh();
    }
}

// --- Moving between photos -----------------------------------------------------------

void PhotoViewController::moveToPhotoAtIndexWithDelay(int photoIndex, bool withDelay) {
    // kPhotoNoIndex becomes the first photo. Other values pass through unchecked, so a source must
    // accept an index outside its range: an emptied collection is asked for -1.
    _centerPhotoIndex = photoIndex == platform::toolkit::kPhotoNoIndex ? 0 : photoIndex;
    moveToPhoto(_photoSource ? _photoSource->photoAtIndex(_centerPhotoIndex) : nullptr);
    // Read once by the next loadImages. Swipes pass true, so the large image waits for kLoadDelay;
    // moves made by the viewer itself pass false and load at once.
    _delayLoad = withDelay;
}

void PhotoViewController::moveToPhoto(const std::shared_ptr<Photo>& photo) {
    // At most one new ad every 10 seconds of moves.
    double now = platform::base::Clock::secondsSince1970();
    // After a refresh at second 100, moves up to and including second 110 ask for nothing. The
    // time is taken even while there is no manager, so a source set before the first loadView
    // already starts the interval.
    if (now > lastTime + kRefreshInterval) {
        lastTime = platform::base::Clock::secondsSince1970();
        platform::base::logf("TIme %f", lastTime);
        if (am) am->requestRefreshAd();
    }
    // Keeps the old photo alive past the assignment, so that the hook can still look at it.
    auto previous = _centerPhoto;
    _centerPhoto = photo;
    didMoveToPhotoFromPhoto(_centerPhoto, previous);
}

void PhotoViewController::didMoveToPhotoFromPhoto(const std::shared_ptr<Photo>&, const std::shared_ptr<Photo>&) {}

// Keeps the index when it still exists, since after a deletion it names the photo that followed.
// Past the end it falls back to the last one: at index 4 of 5, deleting that photo leaves 4, and 4
// >= 4 moves to 3. An empty collection ends at -1.
void PhotoViewController::moveToNextValidPhoto() {
    int count = photoCount();
    if (_centerPhotoIndex >= count)
        moveToPhotoAtIndexWithDelay(count - 1, false);
    else
        moveToPhotoAtIndexWithDelay(_centerPhotoIndex, false);
}

// The centre page is set first, because loadImages asks the scroller which page is the centre and
// which are visible. If the scroller reports this move back, scrollViewDidMoveToPageAtIndex
// ignores it, as the index is already the current one.
void PhotoViewController::updatePhotoView() {
    if (_scrollView) _scrollView->setCenterPageIndex(_centerPhotoIndex);
    loadImages();
    updateChrome();
}

void PhotoViewController::updateVisiblePhotoViews() {
    // Looks the centre photo up again although the index stays, because a reload may have put
    // another object behind it.
    moveToPhoto(_photoSource ? _photoSource->photoAtIndex(_centerPhotoIndex) : nullptr);
    if (!_scrollView) return;
    auto pages = _scrollView->visiblePages();
    for (auto& [index, view] : pages) {
        auto* page = pageAt(view);
        if (!page) continue;
        // A negative progress takes the indicator away; zero or more shows it.
        page->showProgress(-1);
        showPhotoInView(_photoSource ? _photoSource->photoAtIndex(index) : nullptr, *page);
    }
}

// Used when a load ends without new content for the pages: a page still fetching its own image
// keeps its progress.
void PhotoViewController::resetVisiblePhotoViews() {
    if (!_scrollView) return;
    auto pages = _scrollView->visiblePages();
    for (auto& [index, view] : pages)
        if (auto* page = pageAt(view); page && !page->isLoading()) page->showProgress(-1);
}

// --- Image loading ---------------------------------------------------------------------

void PhotoViewController::loadImages() {
    if (!_scrollView) return;
    auto center = _scrollView->centerPage();
    auto pages = _scrollView->visiblePages();
    for (auto& [index, view] : pages) {
        auto* page = pageAt(view);
        if (!page) continue;
        // Neighbours may fetch their thumbnail; the centre waits for its large version.
        page->loadPreview(view != center);
    }
    if (_delayLoad) {
        // Cleared as it is used, so an update that no swipe caused loads the centre image without
        // waiting.
        _delayLoad = false;
        startImageLoadTimer(kLoadDelay);
    } else if (auto page = centerPhotoView()) {
        page->loadImage();
    }
}

void PhotoViewController::startImageLoadTimer(double delay) {
    // Replaces a pending timer, so there is at most one and the latest delay counts. Paging
    // quickly through several photos thus loads the large image of the one where it stops.
    if (_loadTimer) _loadTimer->invalidate();
    _loadTimer = Timer::schedule(delay, false, bindWeak(this, &PhotoViewController::loadImageDelayed));
}

void PhotoViewController::cancelImageLoadTimer() {
    if (_loadTimer) _loadTimer->invalidate();
    _loadTimer.reset();
}

void PhotoViewController::loadImageDelayed() {
    _loadTimer.reset();
    // The centre page is looked up when the timer fires, not when it was set, so the image loaded
    // is that of the photo now in the middle. Without a view there is no page and nothing happens.
    if (auto page = centerPhotoView()) page->loadImage();
}

// --- Pages -----------------------------------------------------------------------------

std::shared_ptr<PhotoView> PhotoViewController::centerPhotoView() const {
    if (!_scrollView) return nullptr;
    return std::dynamic_pointer_cast<PhotoView>(_scrollView->centerPage());
}

std::shared_ptr<PhotoView> PhotoViewController::createPhotoView() { return platform::ui::make<PhotoView>(); }

void PhotoViewController::showPhotoInView(const std::shared_ptr<Photo>& photo, PhotoView& photoView) {
    photoView.setPhoto(photo);
    // A slot without a photo shows the status text instead. showStatus stores the text for this,
    // so a page made after the call shows it too.
    if (!photoView.photo() && _statusText) photoView.showStatus(_statusText);
}

int PhotoViewController::numberOfPagesInScrollView(PhotoScrollView&) { return photoCount(); }

std::shared_ptr<View> PhotoViewController::scrollViewPageAtIndex(PhotoScrollView& scrollView, int pageIndex) {
    // A page from the scroller's reuse queue already has its caption style and default image and
    // just gets another photo.
    auto page = std::dynamic_pointer_cast<PhotoView>(scrollView.dequeueReusablePage());
    if (!page) {
        page = createPhotoView();
        page->setCaptionStyle(_captionStyle);
        page->setDefaultImage(_defaultImage);
        // A page made while the bars are away keeps its caption hidden too.
        if (_toolbar && _toolbar->alpha() == 0.0f) page->setHidesCaption(true);
    }
    showPhotoInView(_photoSource ? _photoSource->photoAtIndex(pageIndex) : nullptr, *page);
    return page;
}

platform::graphics::Size PhotoViewController::scrollViewSizeOfPageAtIndex(PhotoScrollView&, int pageIndex) {
    auto photo = _photoSource ? _photoSource->photoAtIndex(pageIndex) : nullptr;
    // A photo that is not there yet has the size 0 x 0.
    return photo ? photo->size() : platform::graphics::Size{0, 0};
}

// --- Delegate of the paged scroller ------------------------------------------------------

void PhotoViewController::scrollViewDidMoveToPageAtIndex(PhotoScrollView&, int pageIndex) {
    // Ends the circle between viewer and scroller: a page the viewer set from its own index is no
    // move. After a swipe or a button, say from 3 to 4, the index differs, so the viewer takes it
    // over and refreshes.
    if (pageIndex == _centerPhotoIndex) return;
    moveToPhotoAtIndexWithDelay(pageIndex, true);
    refresh();
}

void PhotoViewController::scrollViewWillBeginDragging(PhotoScrollView&) {
    // The photo being dragged away should not start loading its large image in the middle of the
    // drag.
    cancelImageLoadTimer();
    // Called separately because showBars returns early when the toolbar is already transparent,
    // and would then leave the captions as they are.
    showCaptions(false);
    showBars(false, true);
}

// Needed for a drag that falls back to the same photo: the drag cancelled the load timer and no
// new index arrives to start another.
void PhotoViewController::scrollViewDidEndDecelerating(PhotoScrollView&) { startImageLoadTimer(kDeceleratedDelay); }

std::optional<bool> PhotoViewController::scrollViewShouldZoom(PhotoScrollView&) {
    auto page = centerPhotoView();
    // Zooming waits until an image of the photo's own has replaced the placeholder. Without a
    // centre page the answer is false, not an empty optional.
    return page && page->image() != page->defaultImage();
}

// The extras stay away while the photo is zoomed; scrollViewDidEndZooming brings them back.
void PhotoViewController::scrollViewDidBeginZooming(PhotoScrollView&) {
    if (auto page = centerPhotoView()) page->setExtrasHidden(true);
}

void PhotoViewController::scrollViewDidEndZooming(PhotoScrollView&) {
    if (auto page = centerPhotoView()) page->setExtrasHidden(false);
}

void PhotoViewController::scrollViewTapped(PhotoScrollView&, const platform::ui::Touch&) {
    // Hiding fades, while showing takes effect at once.
    if (isShowingChrome())
        showBars(false, true);
    else
        showBars(true, false);
}

void PhotoViewController::scrollViewWillRotateToOrientation(PhotoScrollView&, platform::ui::InterfaceOrientation) {}

void PhotoViewController::scrollViewDidRotate(PhotoScrollView&) {
    if (auto page = centerPhotoView()) page->setExtrasHidden(false);
}

// --- Hooks of the model-driven screen -----------------------------------------------------

bool PhotoViewController::shouldLoad() { return false; }

// True while the centre index has no photo, which is the case when the viewer stands on a part of
// the collection that the source has not loaded.
bool PhotoViewController::shouldLoadMore() { return !_centerPhoto; }

// A missing source counts as zero photos, the same as an empty one.
bool PhotoViewController::canShowModel() { return photoCount() > 0; }

// showProgress takes 0 as a bar at its start and a negative value as a request to hide it.
void PhotoViewController::showLoading(bool show) { showProgress(show ? 0.0f : -1.0f); }

void PhotoViewController::showEmpty(bool show) {
    if (show) {
        // The reload has to come first: showStatus puts up the status page only while the scroller
        // has no centre page, and the old pages would still provide one.
        if (_scrollView) _scrollView->reloadData();
        showStatus(localizedString("Currently no image in this section"));
    } else {
        showStatus(std::nullopt);
    }
}

void PhotoViewController::showError(bool show) {
    if (show)
        showStatus(platform::toolkit::userTextForError(modelError()));
    else
        showStatus(std::nullopt);
}

void PhotoViewController::didLoadModel(bool firstTime) {
    ModelViewController::didLoadModel(firstTime);
    // Later loads are handled by modelDidFinishLoad, which updates the pages in place.
    if (firstTime) updatePhotoView();
}

void PhotoViewController::didRefreshModel() {
    ModelViewController::didRefreshModel();
    updatePhotoView();
}

void PhotoViewController::modelDidFinishLoad(platform::toolkit::Model& model) {
    if (isOwnModel(model)) {
        // If the index still exists, the visible pages just get their photos again. If not, the
        // viewer moves back and the scroller is rebuilt: at index 9, a reload that leaves 5 photos
        // moves to 4.
        if (_centerPhotoIndex < photoCount()) {
            updateVisiblePhotoViews();
        } else {
            moveToNextValidPhoto();
            if (_scrollView) _scrollView->reloadData();
            resetVisiblePhotoViews();
        }
        // A reload may change the count: the title, See All and the buttons
        // must not go on counting the photos that went.
        updateChrome();
    }
    // The base is told last, after the index and pages fit the new count, and it is told about
    // models other than the viewer's own as well.
    ModelViewController::modelDidFinishLoad(model);
}

void PhotoViewController::modelDidCancelLoad(platform::toolkit::Model& model) {
    if (isOwnModel(model)) resetVisiblePhotoViews();
    ModelViewController::modelDidCancelLoad(model);
}

void PhotoViewController::modelDidFailLoadWithError(platform::toolkit::Model& model,
                                                    const platform::toolkit::ErrorRef& error) {
    // A failed load, like a cancelled one, clears idle progress indicators and leaves the photos
    // already shown in place.
    if (isOwnModel(model)) resetVisiblePhotoViews();
    ModelViewController::modelDidFailLoadWithError(model, error);
}

void PhotoViewController::modelDidDeleteObjectAtIndexPath(platform::toolkit::Model&,
                                                          const platform::toolkit::ObjectRef& object,
                                                          const platform::toolkit::IndexPath&) {
    // Compares object addresses, so deleting a photo other than the centred one changes nothing
    // here. A null object is ignored too.
    if (!object || object.get() != static_cast<void*>(_centerPhoto.get())) return;
    // Takes the activity label away and turns scrolling on again before the viewer moves to the
    // photo that takes the deleted one's place.
    showActivity(std::nullopt);
    moveToNextValidPhoto();
    if (_scrollView) _scrollView->reloadData();
    refresh();
}

void PhotoViewController::modelDidInsertObjectAtIndexPath(platform::toolkit::Model&,
                                                          const platform::toolkit::ObjectRef&,
                                                          const platform::toolkit::IndexPath&) {}

void PhotoViewController::modelDidUpdateObjectAtIndexPath(platform::toolkit::Model&,
                                                          const platform::toolkit::ObjectRef&,
                                                          const platform::toolkit::IndexPath&) {}

// --- Status page and activity label ----------------------------------------------------------

std::shared_ptr<PhotoView> PhotoViewController::statusView() {
    if (!_photoStatusView) {
        _photoStatusView =
            platform::ui::make<PhotoView>(_scrollView ? _scrollView->frame() : platform::ui::Screen::bounds());
        _photoStatusView->setDefaultImage(_defaultImage);
        if (_innerView) _innerView->addSubview(_photoStatusView);
    }
    return _photoStatusView;
}

void PhotoViewController::showStatus(const std::optional<std::string>& text) {
    // Stored even if the status page stays hidden, because showPhotoInView gives the text to pages
    // that have no photo.
    _statusText = text;
    bool onScreen = hasViewAppeared() || isViewAppearing();
    bool noPage = !_scrollView || !_scrollView->centerPage();
    // The separate status page stands in for a missing centre page. It shows if the viewer is on
    // screen, has a text and has no such page; otherwise an existing one is hidden.
    if (onScreen && text && noPage) {
        auto page = statusView();
        page->showStatus(text);
        page->setHidden(false);
    } else if (_photoStatusView) {
        _photoStatusView->setHidden(true);
    }
}

void PhotoViewController::showProgress(float progress) {
    bool onScreen = hasViewAppeared() || isViewAppearing();
    bool noPage = !_scrollView || !_scrollView->centerPage();
    // Uses the same page as showStatus, so the later of the two calls decides what it shows or
    // whether it is hidden.
    if (onScreen && progress >= 0.0f && noPage) {
        auto page = statusView();
        page->showProgress(progress);
        page->setHidden(false);
    } else if (_photoStatusView) {
        _photoStatusView->setHidden(true);
    }
}

void PhotoViewController::showActivity(const std::optional<std::string>& text) {
    // No text means the work is over: the label goes and scrolling comes back. A call with text
    // therefore needs a later one without, or the scroller stays locked.
    if (!text) {
        if (_innerView)
            if (auto label = _innerView->viewWithTag(kActivityLabelTag); label && label != _innerView)
                label->removeFromSuperview();
        if (_scrollView) _scrollView->setScrollEnabled(true);
        return;
    }
    auto frame = _scrollView ? _scrollView->frame() : platform::ui::Screen::bounds();
    auto label = platform::ui::make<platform::toolkit::ActivityLabel>(
        frame, platform::toolkit::ActivityLabelStyle::BlackBezel, *text);
    label->setTag(kActivityLabelTag);
    if (_innerView) _innerView->addSubview(label);
    if (_scrollView) _scrollView->setScrollEnabled(false);
}

// --- Ad banner ------------------------------------------------------------------------------

std::shared_ptr<TXAAdManager> PhotoViewController::adManager() { return am; }

// --- Life cycle --------------------------------------------------------------------------------

void PhotoViewController::loadView() {
    auto screen = platform::ui::Screen::bounds();
    float w = screen.width(), h = screen.height();

    setView(std::make_shared<View>(screen));
    _innerView = std::make_shared<View>(platform::graphics::Rect(0, 0, w, h));
    view()->addSubview(_innerView);

    _scrollView = std::make_shared<PhotoScrollView>(screen);
    _scrollView->setDataSource(asDelegate<platform::toolkit::PhotoScrollViewDataSource>(this));
    _scrollView->setDelegate(asDelegate<platform::toolkit::PhotoScrollViewDelegate>(this));
    _scrollView->setBackgroundColor(platform::graphics::Color::black());
    _innerView->addSubview(_scrollView);

    // The captured this is used just for the calls below, within loadView; what the buttons keep
    // is the binding made by bindWeak.
    auto imageButton = [this](const char* image, void (PhotoViewController::*method)()) {
        return std::make_shared<BarButtonItem>(toolkitImage(image), BarButtonItemStyle::Plain, bindWeak(this, method));
    };
    _saveButton = imageButton("download.png", &PhotoViewController::saveAction);
    _reportButton = imageButton("warning.png", &PhotoViewController::reportAction);
    _goodButton = imageButton("good.png", &PhotoViewController::goodAction);
    _badButton = imageButton("bad.png", &PhotoViewController::badAction);
    _nextButton = imageButton("nextIcon.png", &PhotoViewController::nextAction);
    _previousButton = imageButton("previousIcon.png", &PhotoViewController::previousAction);

    auto playButton =
        std::make_shared<BarButtonItem>(BarButtonSystemItem::Play, bindWeak(this, &PhotoViewController::playAction));
    // playAction and pauseAction find the item by this tag when they swap one for the other, so
    // both versions carry it.
    playButton->setTag(kPlayPauseTag);
    auto space = std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace);

    // Leaves room for the banner below: on a screen 480 high the lower edge is at 480 - 53 = 427,
    // where the banner starts.
    _toolbar = std::make_shared<platform::ui::Toolbar>(
        platform::graphics::Rect(0, h - platform::ui::kBarHeight - kBannerHeight, w, platform::ui::kBarHeight));
    _toolbar->setBarStyle(navigationBarStyle());
    // Report, good and bad are kept and enabled with the others but not shown.
    _toolbar->setItems({_previousButton, space, _saveButton, space, playButton, space, _nextButton});
    _innerView->addSubview(_toolbar);

    platform::base::log("New TXAO");
    // The manager outlives the viewers, so a later viewer, or this one after an unload, asks it
    // for a new ad instead of making another.
    if (am)
        am->requestRefreshAd();
    else
        am = TXAAdManager::initWithDelegate(SharedDelegator::getSharedInstance());

    // Fixed numbers, not the screen's: the banner is 320 x 53 at the foot.
    banner = std::make_shared<View>(platform::graphics::Rect(0, 427, 320, kBannerHeight));
    banner->addSubview(am->view());
    _innerView->addSubview(banner);
}

void PhotoViewController::viewWillAppear(bool animated) {
    // The one ad view moves into the banner of the viewer on screen.
    if (banner && am) banner->addSubview(am->view());
    platform::base::log("will appear");
    ModelViewController::viewWillAppear(animated);
    updateToolbarWithOrientation(static_cast<int>(interfaceOrientation()));
}

void PhotoViewController::viewWillDisappear(bool animated) {
    platform::base::log("will disappear");
    // viewWillAppear puts the ad view back if this viewer returns.
    if (am) am->view()->removeFromSuperview();
    ModelViewController::viewWillDisappear(animated);
    if (_scrollView) _scrollView->cancelTouches();
    // Otherwise the slideshow would go on turning pages behind the next screen.
    pauseAction();
    // Covered rather than closed: the covering screen finds the bar shown.
    if (auto nav = navigationController()) {
        auto& stack = nav->viewControllers();
        auto it = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
        // Being in the stack with a screen above means covered, and being absent from it means
        // closed. A viewer still on top of the stack leaves the bars alone.
        if (it != stack.end() && it + 1 != stack.end()) {
            showBars(true, false);
        } else if (it == stack.end() && (nav->navigationBar().alpha() != 1.0f || nav->isNavigationBarHidden())) {
            // Closed while the bars fade out ("Home" is still tappable then):
            // the screen below keeps its navigation bar.
            ModelViewController::showBars(true, false);
            nav->setNavigationBarHidden(false);
        }
    }
}

// Drops the views but keeps the source, index, centre photo and thumbnail screen, so that loadView
// can start again from the same place. A load timer still running finds no centre page and does
// nothing. Views made in loadView need a matching reset here.
void PhotoViewController::viewDidUnload() {
    ModelViewController::viewDidUnload();
    if (_scrollView) {
        _scrollView->setDelegate(nullptr);
        _scrollView->setDataSource(nullptr);
    }
    _innerView.reset();
    _scrollView.reset();
    _photoStatusView.reset();
    _saveButton.reset();
    _reportButton.reset();
    _goodButton.reset();
    _badButton.reset();
    _nextButton.reset();
    _previousButton.reset();
    _toolbar.reset();
    banner.reset();
}

bool PhotoViewController::shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) {
    return orientation == platform::ui::InterfaceOrientation::Portrait;
}

void PhotoViewController::willAnimateRotationToInterfaceOrientationDuration(platform::ui::InterfaceOrientation,
                                                                            double) {}

void PhotoViewController::updateToolbarWithOrientation(int) {}

std::shared_ptr<View> PhotoViewController::rotatingFooterView() const { return _toolbar; }

// --- Controls ----------------------------------------------------------------------------------

void PhotoViewController::previousAction() {
    pauseAction();
    // Asks the scroller for the page and leaves the index to scrollViewDidMoveToPageAtIndex. On
    // the first photo the button does no more than stop the slideshow.
    if (_centerPhotoIndex > 0 && _scrollView) _scrollView->setCenterPageIndex(_centerPhotoIndex - 1);
}

void PhotoViewController::nextAction() {
    pauseAction();
    // With 210 photos the last index is 209, and 209 < 209 stops it there; unlike the slideshow,
    // the button does not wrap round.
    if (_centerPhotoIndex < photoCount() - 1 && _scrollView) _scrollView->setCenterPageIndex(_centerPhotoIndex + 1);
}

void PhotoViewController::playAction() {
    // A timer that exists means the slideshow is running, so a second call cannot start another
    // beside it.
    if (_slideshowTimer) return;
    auto pause =
        std::make_shared<BarButtonItem>(BarButtonSystemItem::Pause, bindWeak(this, &PhotoViewController::pauseAction));
    pause->setTag(kPlayPauseTag);
    if (_toolbar) platform::toolkit::replaceItemWithTag(*_toolbar, kPlayPauseTag, pause);
    _slideshowTimer = Timer::schedule(kSlideshowInterval, true, bindWeak(this, &PhotoViewController::slideshowTimer));
}

void PhotoViewController::pauseAction() {
    // Without a running slideshow there is nothing to stop or swap, so callers can pause without
    // asking first.
    if (!_slideshowTimer) return;
    auto play =
        std::make_shared<BarButtonItem>(BarButtonSystemItem::Play, bindWeak(this, &PhotoViewController::playAction));
    play->setTag(kPlayPauseTag);
    if (_toolbar) platform::toolkit::replaceItemWithTag(*_toolbar, kPlayPauseTag, play);
    _slideshowTimer->invalidate();
    _slideshowTimer.reset();
}

void PhotoViewController::slideshowTimer() {
    if (!_scrollView) return;
    // Wraps round after the last photo: with 210 photos, index 209 is followed by 0.
    if (_centerPhotoIndex == photoCount() - 1)
        _scrollView->setCenterPageIndex(0);
    else
        _scrollView->setCenterPageIndex(_centerPhotoIndex + 1);
}

void PhotoViewController::saveAction() {
    auto page = centerPhotoView();
    platform::ui::writeImageToSavedPhotosAlbum(page ? page->image() : nullptr);
    // A member, not a local, so that the player is still there after this method returns. The next
    // save replaces it.
    _savePlayer = std::make_shared<plinqSound>();
    _savePlayer->playSound("beep.wav");
}

void PhotoViewController::reportAction() { platform::base::log("report"); }

void PhotoViewController::goodAction() {}

void PhotoViewController::badAction() {}

void PhotoViewController::updateChrome() {
    int count = photoCount();
    // Two or more photos give a title such as "1 of 210", and one or none gives the collection's
    // own title. A translated format must keep two %d, position first and count second.
    if (count > 1)
        setTitle(platform::base::format(localizedString("%d of %d"), _centerPhotoIndex + 1, count));
    else
        setTitle(_photoSource ? _photoSource->title() : std::string());

    auto below = platform::toolkit::previousViewController(*this);
    // With the thumbnail screen directly below, the back button already leads there, and a single
    // photo needs no overview.
    if (dynamic_cast<ThumbsViewController*>(below.get()) || photoCount() < 2) {
        navigationItem().setRightBarButtonItem(nullptr);
    } else {
        navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
            localizedString("See All"), BarButtonItemStyle::Bordered,
            bindWeak(this, &PhotoViewController::showThumbnails)));
    }

    // The buttons are null until loadView has run, hence the checks. In an emptied collection the
    // index is -1, so previous and next are both off.
    bool any = photoCount() > 0;
    for (auto& button : {_goodButton, _badButton, _saveButton, _reportButton})
        if (button) button->setEnabled(any);
    if (_previousButton) _previousButton->setEnabled(_centerPhotoIndex > 0);
    if (_nextButton) _nextButton->setEnabled(_centerPhotoIndex >= 0 && _centerPhotoIndex < photoCount() - 1);
}

// Without a URL, showThumbnails makes the thumbnail screen itself and pushes it directly.
std::optional<std::string> PhotoViewController::URLForThumbnails() {
    if (!_photoSource) return std::nullopt;
    return platform::toolkit::Navigator::shared()->urlMap().URLForObject(_photoSource.get(), "ThumbsViewController");
}

std::shared_ptr<ThumbsViewController> PhotoViewController::createThumbsViewController() {
    using Delegate = platform::toolkit::ThumbsViewControllerDelegate;
    return std::make_shared<ThumbsViewController>(platform::ui::WeakRef<Delegate>(asDelegate<Delegate>(this)));
}

void PhotoViewController::showThumbnails() {
    auto url = URLForThumbnails();
    auto navigator = platform::toolkit::Navigator::shared();
    if (!_thumbsController) {
        if (url) {
            // The void pointer holds the address of the PhotoViewController, so whoever reads the
            // query must cast it back to that type before going to one of its bases.
            platform::toolkit::Query query{{"delegate", std::static_pointer_cast<void>(self())}};
            _thumbsController =
                std::dynamic_pointer_cast<ThumbsViewController>(navigator->urlMap().viewControllerForURL(*url, query));
            // Registers the new screen under its URL before opening that URL, so that the
            // navigator can find this one. Later calls just open the URL again.
            navigator->urlMap().setObject(_thumbsController, *url);
            navigator->openURLAnimated(*url, true);
            return;
        }
        _thumbsController = createThumbsViewController();
        _thumbsController->setPhotoSource(_photoSource);
    } else if (url) {
        navigator->openURLAnimated(*url, true);
        return;
    }
    // Reached when there is no URL: the screen, new or kept from an earlier call, is pushed
    // directly.
    if (auto nav = navigationController())
        platform::toolkit::pushViewControllerWithTransition(*nav, _thumbsController,
                                                            platform::ui::ViewAnimationTransition::CurlDown);
}

void PhotoViewController::thumbsViewControllerDidSelectPhoto(ThumbsViewController&,
                                                             const std::shared_ptr<Photo>& photo) {
    // The photo is set before the pop, so the viewer already has it when the thumbnails curl away.
    setCenterPhoto(photo);
    if (auto nav = navigationController())
        platform::toolkit::popViewControllerWithTransition(*nav, platform::ui::ViewAnimationTransition::CurlUp);
}

std::optional<bool> PhotoViewController::thumbsViewControllerShouldNavigateToPhoto(ThumbsViewController&,
                                                                                   const std::shared_ptr<Photo>&) {
    // Keeps the thumbnail screen from opening the photo itself; thumbsViewControllerDidSelectPhoto
    // goes back to this viewer instead.
    return false;
}

bool PhotoViewController::isTopOfNavigation() const {
    auto nav = navigationController();
    return nav && nav->topViewController().get() == this;
}

bool PhotoViewController::isShowingChrome() {
    auto nav = navigationController();
    // Without a navigation controller the bars count as shown, so a tap asks to hide them.
    if (!nav) return true;
    return nav->navigationBar().alpha() != 0.0f;
}

void PhotoViewController::showBars(bool show, bool animated) {
    ModelViewController::showBars(show, animated);
    float alpha = show ? 1.0f : 0.0f;
    // The base has already dealt with the navigation bar. Alpha is set to exactly 0 or 1 here, so
    // comparing for equality works. On a match the captions and the hidden flag stay as they are.
    if (_toolbar && _toolbar->alpha() == alpha) return;
    if (animated) {
        View::beginAnimations();
        View::setAnimationDuration(kBarsDuration);
        View::setAnimationDelegate(platform::ui::WeakRef<const void>(std::shared_ptr<const void>(self())));
        // show and alpha travel with the callback, so that it can tell which fade has ended and
        // whether a later call has overtaken it.
        View::setAnimationDidStopAction(bindWeak(this, &PhotoViewController::barsFadeDidStop, show, alpha));
        showCaptions(show);
        if (_toolbar) _toolbar->setAlpha(alpha);
        View::commitAnimations();
    } else {
        // With no fade to wait for, the closing step runs straight away.
        if (show)
            showBarsAnimationDidStop();
        else
            hideBarsAnimationDidStop();
        showCaptions(show);
        if (_toolbar) _toolbar->setAlpha(alpha);
    }
}

void PhotoViewController::barsFadeDidStop(bool show, float alpha) {
    // A viewer that left the top of the navigation meanwhile leaves the bars
    // to the screen now there.
    if (!isTopOfNavigation()) return;
    // Bars turned back before this fade ended (a tap right after a drag) stay
    // as that later call left them.
    if (_toolbar && _toolbar->alpha() != alpha) return;
    if (show)
        showBarsAnimationDidStop();
    else
        hideBarsAnimationDidStop();
}

void PhotoViewController::showBarsAnimationDidStop() {
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false);
}

void PhotoViewController::hideBarsAnimationDidStop() {
    // Runs after the fade, because hiding the bar at its start would cut the animation short.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
}

// Reaches the pages visible now. One made later takes its caption state from the toolbar's alpha
// in scrollViewPageAtIndex.
void PhotoViewController::showCaptions(bool show) {
    if (!_scrollView) return;
    auto pages = _scrollView->visiblePages();
    for (auto& [index, view] : pages)
        if (auto* page = pageAt(view)) page->setHidesCaption(!show);
}
