#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace platform::toolkit {

class PhotoScrollView;

// What the scroller shows: a number of pages and a view for each.
class PhotoScrollViewDataSource {
public:
    virtual ~PhotoScrollViewDataSource() = default;
    virtual int numberOfPagesInScrollView(PhotoScrollView& scrollView) = 0;
    // A page for the index; take a recycled one with `dequeueReusablePage`.
    virtual std::shared_ptr<ui::View> scrollViewPageAtIndex(PhotoScrollView& scrollView, int pageIndex) = 0;
    virtual graphics::Size scrollViewSizeOfPageAtIndex(PhotoScrollView& scrollView, int pageIndex) = 0;
};

// Notices of the scroller; each is optional.
class PhotoScrollViewDelegate {
public:
    virtual ~PhotoScrollViewDelegate() = default;
    // The centre page changed, by the user or by a move that was asked for.
    virtual void scrollViewDidMoveToPageAtIndex(PhotoScrollView&, int) {}
    virtual void scrollViewWillBeginDragging(PhotoScrollView&) {}
    // A released drag came to rest (after the pages settled).
    virtual void scrollViewDidEndDecelerating(PhotoScrollView&) {}
    // Unanswered: zooming is allowed.
    virtual std::optional<bool> scrollViewShouldZoom(PhotoScrollView&) { return std::nullopt; }
    virtual void scrollViewDidBeginZooming(PhotoScrollView&) {}
    virtual void scrollViewDidEndZooming(PhotoScrollView&) {}
    virtual void scrollViewTapped(PhotoScrollView&, const ui::Touch&) {}
    virtual void scrollViewWillRotateToOrientation(PhotoScrollView&, ui::InterfaceOrientation) {}
    virtual void scrollViewDidRotate(PhotoScrollView&) {}
};

// A horizontal pager of zoomable pages. Only the centre page and its two
// neighbours are live; pages that leave go to a recycle list for the data
// source to reuse. The centre index is -1 when there is nothing to show.
class PhotoScrollView : public ui::View {
public:
    explicit PhotoScrollView(const graphics::Rect& frame);
    ~PhotoScrollView() override;
    std::string className() const override { return "PhotoScrollView"; }

    // Not retained.
    void setDataSource(ui::WeakRef<PhotoScrollViewDataSource> dataSource) { _dataSource = dataSource; }
    void setDelegate(ui::WeakRef<PhotoScrollViewDelegate> delegate) { _delegate = delegate; }
    std::shared_ptr<PhotoScrollViewDataSource> dataSource() const { return _dataSource.lock(); }
    std::shared_ptr<PhotoScrollViewDelegate> delegate() const { return _delegate.lock(); }

    int centerPageIndex() const { return _centerPageIndex; }
    // Moves to the page (kept within -1 .. count - 1) and tells the delegate
    // when the centre changed.
    void setCenterPageIndex(int index);
    std::shared_ptr<ui::View> centerPage() const;
    // Live pages by index: at most three.
    const std::map<int, std::shared_ptr<ui::View>>& visiblePages() const { return _pages; }
    std::shared_ptr<ui::View> dequeueReusablePage();
    // Drops every page and asks the data source again.
    void reloadData();

    bool isScrollEnabled() const { return _scrollEnabled; }
    void setScrollEnabled(bool enabled);
    // Forgets the touches in progress; the pages go back to rest.
    void cancelTouches();
    bool isDragging() const { return _dragging; }
    // Points the pages are displaced by a drag in progress.
    float dragOffset() const { return _offset; }

    void layoutSubviews() override;
    void touchesBeganWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMovedWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEndedWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelledWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;

    // Whether the scroller turns its pages with the device. The toolkit's own
    // answer is yes; an application that keeps its screens upright sets a
    // handler that answers no.
    static void setFollowsDeviceOrientation(std::function<bool(int deviceOrientation)> answer);
    void deviceOrientationDidChange(int deviceOrientation);
    ui::InterfaceOrientation orientation() const { return _orientation; }

private:
    void updatePages();
    void layoutPages();
    graphics::Rect frameForPage(int index) const;
    void settle();
    void settleDidEnd(std::uint64_t generation);
    void beginZoom(const ui::TouchSet& touches);
    float touchDistance(const ui::TouchSet& touches) const;

    ui::WeakRef<PhotoScrollViewDataSource> _dataSource;
    ui::WeakRef<PhotoScrollViewDelegate> _delegate;
    std::map<int, std::shared_ptr<ui::View>> _pages;
    std::vector<std::shared_ptr<ui::View>> _recycled;
    int _centerPageIndex = -1;
    int _pageCount = 0;
    bool _scrollEnabled = true;
    float _pageSpacing = 20;

    // Touch state.
    std::vector<ui::TouchRef> _touches;
    bool _dragging = false;
    bool _zooming = false;
    bool _moved = false;
    float _offset = 0;
    graphics::Point _start;
    double _startTime = 0;
    float _velocity = 0;  // points per second of the last move
    graphics::Point _lastPoint;
    double _lastTime = 0;
    float _zoomScale = 1;
    float _zoomStartDistance = 0;
    float _zoomStartScale = 1;
    std::uint64_t _settleGeneration = 0;
    ui::InterfaceOrientation _orientation = ui::InterfaceOrientation::Portrait;
};

}  // namespace platform::toolkit
