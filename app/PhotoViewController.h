/*
 * Keeps one centre photo and its zero-based index in step with a paged scroller, a model-driven
 * photo source and a thumbnail grid. The scroller pulls page count, views and sizes through the
 * data source overrides and reports moves, drags and taps through the delegate ones, while the
 * source reports loading through the model hooks. After a button move or a swipe the large picture
 * waits for a timer, so that pages passed quickly stay on their previews. Views can be dropped
 * while the grid covers the screen, whereas the centre photo and index outlive them.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/toolkit/ModelViewController.h"
#include "platform/toolkit/Photo.h"
#include "platform/toolkit/PhotoScrollView.h"
#include "platform/toolkit/PhotoView.h"
#include "platform/toolkit/Style.h"
#include "platform/toolkit/ThumbsViewController.h"
#include "platform/ui/Toolbar.h"

// Both classes are used here only through shared_ptr, which accepts an incomplete type, so their
// headers need not be included.
class plinqSound;
class TXAAdManager;

// The full-screen photo screen: one collection (its photo source is the
// screen's model) on a paged, zoomable scroller, with a toolbar of previous,
// save, play/pause and next, a "%d of %d" title, a See All button that opens
// the thumbnail grid, a slideshow, status texts for an empty or failing
// collection, and a 320 x 53 banner area at the foot.
class PhotoViewController : public platform::toolkit::ModelViewController,
                            public platform::toolkit::PhotoScrollViewDataSource,
                            public platform::toolkit::PhotoScrollViewDelegate,
                            public platform::toolkit::ThumbsViewControllerDelegate {
public:
    // The item with this tag is Play while the slideshow is stopped and Pause while it runs. Find
    // it by tag, as no field holds it.
    static constexpr int kPlayPauseTag = 1;
    // The label carries this tag inside the inner view only while an activity text is set.
    static constexpr int kActivityLabelTag = 96;
    static constexpr double kLoadDelay = 0.5;          // after a page change
    // The scroller needs about 0.3 s to settle after a flick, so the large picture is asked for
    // about 0.55 s after the finger lifts.
    static constexpr double kDeceleratedDelay = 0.25;  // after a drag came to rest
    static constexpr double kSlideshowInterval = 2.0;
    static constexpr double kBarsDuration = 0.3;
    // On a 320 x 480 screen the banner starts at 480 - 53 = 427 and the 44-point toolbar sits
    // directly above it, at 383.
    static constexpr float kBannerHeight = 53;

    // init
    PhotoViewController();
    ~PhotoViewController() override;
    std::string className() const override { return "PhotoViewController"; }

    static std::shared_ptr<PhotoViewController> initWithPhotoSource(
        const std::shared_ptr<platform::toolkit::PhotoSource>& photoSource);
    static std::shared_ptr<PhotoViewController> initWithPhoto(const std::shared_ptr<platform::toolkit::Photo>& photo);

    // --- Content -------------------------------------------------------------
    const std::shared_ptr<platform::toolkit::PhotoSource>& photoSource() const { return _photoSource; }
    // The source also becomes the screen's model. Setting the current source again keeps the index
    // and starts no request.
    void setPhotoSource(const std::shared_ptr<platform::toolkit::PhotoSource>& photoSource);
    const std::shared_ptr<platform::toolkit::Photo>& centerPhoto() const { return _centerPhoto; }
    // A photo from another source brings that source along: the last of three photos gives index 2
    // and the title "3 of 3". Setting the current centre photo again does nothing.
    void setCenterPhoto(const std::shared_ptr<platform::toolkit::Photo>& photo);
    // Starts at 0 even without a photo, so test centerPhoto() to learn whether there is one.
    int centerPhotoIndex() const { return _centerPhotoIndex; }
    const platform::ui::ImageRef& defaultImage() const { return _defaultImage; }
    void setDefaultImage(const platform::ui::ImageRef& image) { _defaultImage = image; }
    const platform::toolkit::CaptionStyleRef& captionStyle() const { return _captionStyle; }
    void setCaptionStyle(const platform::toolkit::CaptionStyleRef& style) { _captionStyle = style; }

    // --- Views, for the screen's hosts and tests -------------------------------
    const std::shared_ptr<platform::ui::View>& innerView() const { return _innerView; }
    const std::shared_ptr<platform::toolkit::PhotoScrollView>& scrollView() const { return _scrollView; }
    const std::shared_ptr<platform::ui::Toolbar>& toolbar() const { return _toolbar; }
    const std::shared_ptr<platform::ui::View>& bannerView() const { return banner; }
    const std::shared_ptr<platform::toolkit::PhotoView>& photoStatusView() const { return _photoStatusView; }
    const platform::ui::BarButtonItemRef& previousButton() const { return _previousButton; }
    const platform::ui::BarButtonItemRef& nextButton() const { return _nextButton; }
    const platform::ui::BarButtonItemRef& saveButton() const { return _saveButton; }
    const std::shared_ptr<platform::toolkit::ThumbsViewController>& thumbsController() const {
        return _thumbsController;
    }
    // The pointer itself is the state, so stopping the slideshow must also reset it, not merely
    // invalidate the timer.
    bool isPlayingSlideshow() const { return _slideshowTimer != nullptr; }
    bool hasPendingImageLoad() const { return _loadTimer != nullptr; }
    const std::optional<std::string>& statusText() const { return _statusText; }

    // --- Data source of the paged scroller ---------------------------------------
    int numberOfPagesInScrollView(platform::toolkit::PhotoScrollView& scrollView) override;
    std::shared_ptr<platform::ui::View> scrollViewPageAtIndex(platform::toolkit::PhotoScrollView& scrollView,
                                                              int pageIndex) override;
    platform::graphics::Size scrollViewSizeOfPageAtIndex(platform::toolkit::PhotoScrollView& scrollView,
                                                         int pageIndex) override;

    // --- Delegate of the paged scroller -----------------------------------------
    void scrollViewDidMoveToPageAtIndex(platform::toolkit::PhotoScrollView& scrollView, int pageIndex) override;
    // Cancels a pending large-picture load and fades the bars out, even if the drag ends on the
    // same page.
    void scrollViewWillBeginDragging(platform::toolkit::PhotoScrollView& scrollView) override;
    // Must start the load again even when the page did not turn; the drag cancelled the earlier
    // timer, and the page would otherwise stay on its preview.
    void scrollViewDidEndDecelerating(platform::toolkit::PhotoScrollView& scrollView) override;
    // Answers false while the centre page shows the default image and true once it has a real
    // picture.
    std::optional<bool> scrollViewShouldZoom(platform::toolkit::PhotoScrollView& scrollView) override;
    void scrollViewDidBeginZooming(platform::toolkit::PhotoScrollView& scrollView) override;
    void scrollViewDidEndZooming(platform::toolkit::PhotoScrollView& scrollView) override;
    void scrollViewTapped(platform::toolkit::PhotoScrollView& scrollView, const platform::ui::Touch& touch) override;
    void scrollViewWillRotateToOrientation(platform::toolkit::PhotoScrollView& scrollView,
                                           platform::ui::InterfaceOrientation orientation) override;
    void scrollViewDidRotate(platform::toolkit::PhotoScrollView& scrollView) override;

    // --- Hooks of the model-driven screen ---------------------------------------
    bool shouldLoad() override;
    // A source that yields no centre photo is asked for more.
    bool shouldLoadMore() override;
    bool canShowModel() override;
    void showLoading(bool show) override;
    void showEmpty(bool show) override;
    void showError(bool show) override;
    void didLoadModel(bool firstTime) override;
    void didRefreshModel() override;
    // Photos that arrive late fill the existing pages in place, and the first of them becomes the
    // centre photo.
    void modelDidFinishLoad(platform::toolkit::Model& model) override;
    void modelDidCancelLoad(platform::toolkit::Model& model) override;
    // The pages stay without photos, but their spinners must go.
    void modelDidFailLoadWithError(platform::toolkit::Model& model, const platform::toolkit::ErrorRef& error) override;
    void modelDidDeleteObjectAtIndexPath(platform::toolkit::Model& model, const platform::toolkit::ObjectRef& object,
                                         const platform::toolkit::IndexPath& indexPath) override;
    void modelDidInsertObjectAtIndexPath(platform::toolkit::Model& model, const platform::toolkit::ObjectRef& object,
                                         const platform::toolkit::IndexPath& indexPath) override;
    void modelDidUpdateObjectAtIndexPath(platform::toolkit::Model& model, const platform::toolkit::ObjectRef& object,
                                         const platform::toolkit::IndexPath& indexPath) override;

    // --- Delegate of the thumbnail grid --------------------------------------------
    void thumbsViewControllerDidSelectPhoto(platform::toolkit::ThumbsViewController& controller,
                                            const std::shared_ptr<platform::toolkit::Photo>& photo) override;
    std::optional<bool> thumbsViewControllerShouldNavigateToPhoto(
        platform::toolkit::ThumbsViewController& controller,
        const std::shared_ptr<platform::toolkit::Photo>& photo) override;

    // --- Ad banner ---------------------------------------------------------------------
    // The process's one ad manager, none before the first viewer built its views.
    static std::shared_ptr<TXAAdManager> adManager();

    // --- Life cycle and rotation -----------------------------------------------------
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Keeps the centre photo and index. After a memory warning at "3 of 210" the rebuilt scroller
    // starts on its first page and must be moved to index 2, without its starting page overwriting
    // that index.
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) override;
    void willAnimateRotationToInterfaceOrientationDuration(platform::ui::InterfaceOrientation orientation,
                                                           double duration) override;
    void updateToolbarWithOrientation(int orientation);
    std::shared_ptr<platform::ui::View> rotatingFooterView() const;

    // --- Controls ---------------------------------------------------------------------
    void previousAction();
    // Ends a running slideshow, so the timer does not add a step of its own. On the last photo the
    // index stays put; only the slideshow wraps.
    void nextAction();
    // A call while already playing keeps the one timer; a second would double the pace.
    void playAction();
    void pauseAction();
    // Wraps at the end: started on photo 210 of 210, it shows photo 1 after 2 s and photo 2 after
    // 4 s.
    void slideshowTimer();
    // Saves the image the centre page shows, even the placeholder. The beep follows a failed write
    // too, so only the log tells the difference; without a sound file it is silent.
    void saveAction();
    void reportAction();
    void goodAction();
    void badAction();
    // Needs two photos for "1 of 2" and See All; with none or one the source's own title stands.
    // Save needs at least one photo.
    void updateChrome();
    // Stops the slideshow and brings hidden bars back before the grid covers the screen. The grid
    // is kept and used again next time.
    void showThumbnails();
    std::optional<std::string> URLForThumbnails();
    std::shared_ptr<platform::toolkit::ThumbsViewController> createThumbsViewController();
    bool isShowingChrome();
    // On top of its navigation stack: a bar fade that ends later leaves the
    // bars alone.
    bool isTopOfNavigation() const;
    // An animated hide sets the alpha to 0 at once, but the navigation bar counts as hidden only
    // when the 0.3 s fade ends. The banner is not faded.
    void showBars(bool show, bool animated) override;
    void showBarsAnimationDidStop();
    void hideBarsAnimationDidStop();
    // Pages created while the bars are away must hide their captions as well, not only those
    // already live.
    void showCaptions(bool show);

    // --- Moving between photos and loading them ------------------------------------------
    void moveToPhotoAtIndexWithDelay(int photoIndex, bool withDelay);
    void moveToPhoto(const std::shared_ptr<platform::toolkit::Photo>& photo);
    // Told after every move; does nothing here.
    virtual void didMoveToPhotoFromPhoto(const std::shared_ptr<platform::toolkit::Photo>& photo,
                                         const std::shared_ptr<platform::toolkit::Photo>& fromPhoto);
    void moveToNextValidPhoto();
    void updatePhotoView();
    void updateVisiblePhotoViews();
    void resetVisiblePhotoViews();
    void loadImages();
    // Only one load is pending at a time: a new delay replaces the earlier timer.
    void startImageLoadTimer(double delay);
    void cancelImageLoadTimer();
    void loadImageDelayed();
    std::shared_ptr<platform::toolkit::PhotoView> centerPhotoView() const;
    std::shared_ptr<platform::toolkit::PhotoView> createPhotoView();
    void showPhotoInView(const std::shared_ptr<platform::toolkit::Photo>& photo,
                         platform::toolkit::PhotoView& photoView);
    std::shared_ptr<platform::toolkit::PhotoView> statusView();
    // The text is kept but appears only while the scroller has no centre page; "Busy" set over a
    // photo stays invisible.
    void showStatus(const std::optional<std::string>& text);
    void showProgress(float progress);
    // A text also disables scrolling, so each use must end with a nullopt call, which removes the
    // label and enables scrolling again.
    void showActivity(const std::optional<std::string>& text);

protected:
    std::shared_ptr<platform::toolkit::PhotoSource> _photoSource;
    std::shared_ptr<platform::toolkit::Photo> _centerPhoto;
    int _centerPhotoIndex = 0;
    std::shared_ptr<platform::ui::View> _innerView;
    std::shared_ptr<platform::toolkit::PhotoScrollView> _scrollView;
    std::shared_ptr<platform::toolkit::PhotoView> _photoStatusView;
    std::shared_ptr<platform::ui::Toolbar> _toolbar;
    std::shared_ptr<platform::ui::View> banner;
    platform::ui::BarButtonItemRef _goodButton, _badButton, _saveButton, _reportButton, _nextButton, _previousButton;
    platform::toolkit::CaptionStyleRef _captionStyle;
    platform::ui::ImageRef _defaultImage;
    std::optional<std::string> _statusText;
    std::shared_ptr<platform::toolkit::ThumbsViewController> _thumbsController;
    std::shared_ptr<platform::base::Timer> _slideshowTimer;
    std::shared_ptr<platform::base::Timer> _loadTimer;
    bool _delayLoad = false;

private:
    bool isOwnModel(const platform::toolkit::Model& model);
    std::shared_ptr<PhotoViewController> self();
    platform::toolkit::PhotoView* pageAt(const std::shared_ptr<platform::ui::View>& view) const;
    int photoCount() const;
    // Bars may return before their fade-out ends. The end of a hide must then leave the navigation
    // bar alone, or its back button would vanish with it.
    void barsFadeDidStop(bool show, float alpha);
    // The player of the last save: disposing of a sound stops it, so it
    // stays until the next save or the screen goes.
    std::shared_ptr<plinqSound> _savePlayer;
};
