#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/toolkit/URLImageView.h"
#include "platform/ui/Control.h"

namespace platform::ui {
class Label;
}

namespace platform::toolkit {

class LauncherView;

// One icon of the launcher: a title, the URL of its image (the launcher
// loads it), the URL it stands for, whether it may be deleted, and a badge.
class LauncherItem : public std::enable_shared_from_this<LauncherItem> {
public:
    LauncherItem(std::string title, std::string imageURL, std::string URL, bool canDelete)
        : _title(std::move(title)), _image(std::move(imageURL)), _URL(std::move(URL)), _canDelete(canDelete) {}

    const std::string& title() const { return _title; }
    void setTitle(std::string title);
    const std::string& image() const { return _image; }
    const std::string& URL() const { return _URL; }
    bool canDelete() const { return _canDelete; }
    // 0: no badge.
    int badgeNumber() const { return _badgeNumber; }
    void setBadgeNumber(int number);

private:
    friend class LauncherView;
    std::string _title;
    std::string _image;
    std::string _URL;
    bool _canDelete;
    int _badgeNumber = 0;
    std::weak_ptr<LauncherView> _launcher;
};
using LauncherItemRef = std::shared_ptr<LauncherItem>;

class LauncherViewDelegate {
public:
    virtual ~LauncherViewDelegate() = default;
    virtual void launcherViewDidSelectItem(LauncherView&, LauncherItem&) {}
    virtual void launcherViewDidBeginEditing(LauncherView&) {}
    virtual void launcherViewDidEndEditing(LauncherView&) {}
};

// A grid of icons on pages. A tap selects an item; holding an icon for a
// second enters edit mode, where deletable items can be removed and taps
// select nothing, until `endEditing`.
class LauncherView : public ui::View {
public:
    static constexpr double kHoldDuration = 1.0;

    explicit LauncherView(const graphics::Rect& frame);
    ~LauncherView() override;
    std::string className() const override { return "LauncherView"; }

    void setDelegate(ui::WeakRef<LauncherViewDelegate> delegate) { _delegate = delegate; }
    int columnCount() const { return _columns; }
    void setColumnCount(int columns);
    const std::vector<std::vector<LauncherItemRef>>& pages() const { return _pages; }
    void setPages(std::vector<std::vector<LauncherItemRef>> pages);

    LauncherItemRef itemWithURL(const std::string& URL) const;
    bool isEditing() const { return _editing; }
    void beginEditing();
    void endEditing();
    // Removes a deletable item in edit mode; false otherwise.
    bool removeItem(const LauncherItemRef& item);

    // What a tap / a held finger on the item's icon does (also for scripts).
    void tapItem(const LauncherItemRef& item);
    // The icon view of an item on the current page.
    std::shared_ptr<ui::View> buttonForItem(const LauncherItemRef& item) const;

    void layoutSubviews() override;

    // For the icons.
    void _itemChanged(const LauncherItem& item);
    void _holdBegan(const LauncherItemRef& item);
    void _holdEnded();

private:
    void rebuild();
    void buttonTapped(const std::weak_ptr<LauncherItem>& item);
    void closeTapped(const std::weak_ptr<LauncherItem>& item);
    void holdTimerFired();

    ui::WeakRef<LauncherViewDelegate> _delegate;
    int _columns = 3;
    std::vector<std::vector<LauncherItemRef>> _pages;
    int _currentPage = 0;
    bool _editing = false;
    bool _holdFired = false;
    std::shared_ptr<base::Timer> _holdTimer;
    struct Button;
    std::vector<std::shared_ptr<Button>> _buttons;
};

}  // namespace platform::toolkit
