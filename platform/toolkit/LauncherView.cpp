/*
 * Shows one page of items as a grid of icons and turns touches into selection, edit mode and
 * removal. Setting the pages builds one button for each item of the current page; the buttons
 * report touches back to the launcher, which runs a timer to tell a tap from a hold. A hold that
 * lasts long enough starts edit mode, where close boxes appear and taps no longer select. Items
 * know their launcher, so a change to a title or badge redraws the button. Items and buttons refer
 * to the launcher weakly, since it owns them.
 */
#include "platform/toolkit/LauncherView.h"

#include <algorithm>

#include "platform/base/BindWeak.h"
#include "platform/base/Format.h"
#include "platform/ui/Label.h"

namespace platform::toolkit {

namespace {
constexpr float kIconSize = 57;
// The icon and title end at 6 + 57 + 4 + 16 = 83, which leaves 12 points before the next row.
constexpr float kCellHeight = 95;
constexpr float kTopMargin = 10;
}  // namespace

// The icon of one item: picture, title, badge and, in edit mode, a close box.
struct LauncherView::Button : public ui::Control {
    Button(std::weak_ptr<LauncherView> launcher, LauncherItemRef item) : launcher(launcher), item(std::move(item)) {
        icon = std::make_shared<URLImageView>(graphics::Rect(0, 0, kIconSize, kIconSize));
        icon->setUserInteractionEnabled(false);
        icon->setBackgroundColor(graphics::Color::fromWhite(0.3f, 1));
        icon->layer().setCornerRadius(10);
        icon->setClipsToBounds(true);
        title = std::make_shared<ui::Label>();
        title->setBackgroundColor(std::nullopt);
        title->setTextColor(graphics::Color::white());
        title->setFont(graphics::Font::boldSystemFont(11));
        title->setTextAlignment(graphics::TextAlignment::Center);
        badge = std::make_shared<ui::Label>();
        badge->setBackgroundColor(graphics::Color::red());
        badge->setTextColor(graphics::Color::white());
        badge->setFont(graphics::Font::boldSystemFont(13));
        badge->setTextAlignment(graphics::TextAlignment::Center);
        badge->layer().setCornerRadius(10);
        close = std::make_shared<ui::Button>(ui::ButtonType::Custom);
        close->setTitleForState("x");
        close->setBackgroundColor(graphics::Color::black());
        close->layer().setCornerRadius(11);
        // These let touches through to the control around them. The close box is left out because
        // it must take its own taps.
        for (auto& v : std::vector<std::shared_ptr<ui::View>>{icon, title, badge}) v->setUserInteractionEnabled(false);
    }
    // In the constructor no shared_ptr owns the object yet, so adding subviews waits until here.
    // The close box is added last and lies over the icon's corner.
    void didInit() override {
        ui::Control::didInit();
        for (auto& v : std::vector<std::shared_ptr<ui::View>>{icon, title, badge, close}) addSubview(v);
    }
    std::string className() const override { return "LauncherButton"; }

    // Copies the item's present state into the views. It has to run after each change of the item
    // or of edit mode, because nothing here watches them.
    void refresh(bool editing) {
        icon->setURL(item->image().empty() ? std::nullopt : std::optional<std::string>(item->image()), true);
        title->setText(item->title());
        // Zero and negative numbers show no badge at all.
        badge->setText(item->badgeNumber() > 0 ? base::format("%d", item->badgeNumber()) : "");
        badge->setHidden(item->badgeNumber() <= 0);
        close->setHidden(!(editing && item->canDelete()));
        setNeedsLayout();
    }

    void layoutSubviews() override {
        auto b = bounds();
        icon->setFrame({b.midX() - kIconSize / 2, 6, kIconSize, kIconSize});
        title->setFrame({0, 6 + kIconSize + 4, b.width(), 16});
        auto fit = badge->sizeThatFits({0, 0});
        // The badge grows with its number but is at least 22 wide: text 5 wide would give 15 and
        // gets 22, text 30 wide gives 40.
        float w = std::max(22.0f, fit.width + 10);
        // The badge's right edge stays 8 points beyond the icon, so a wider one grows to the left.
        // In an 80-point cell the icon ends at 68.5, and a 22-point badge runs from 54.5 to 76.5.
        badge->setFrame({icon->frame().maxX() - w + 8, 0, w, 22});
        close->setFrame({icon->frame().x() - 8, 0, 22, 22});
    }

    void touchesBeganWithEvent(const ui::TouchSet& touches, const ui::Event& event) override {
        ui::Control::touchesBeganWithEvent(touches, event);
        if (auto l = launcher.lock()) l->_holdBegan(item);
    }
    void touchesEndedWithEvent(const ui::TouchSet& touches, const ui::Event& event) override {
        // The timer stops before the control handles the end of the touch, which may run the tap
        // action.
        if (auto l = launcher.lock()) l->_holdEnded();
        ui::Control::touchesEndedWithEvent(touches, event);
    }
    void touchesCancelledWithEvent(const ui::TouchSet& touches, const ui::Event& event) override {
        // A cancelled touch ends the hold as well, so it cannot start edit mode later.
        if (auto l = launcher.lock()) l->_holdEnded();
        ui::Control::touchesCancelledWithEvent(touches, event);
    }

    std::weak_ptr<LauncherView> launcher;
    LauncherItemRef item;
    std::shared_ptr<URLImageView> icon;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Label> badge;
    std::shared_ptr<ui::Button> close;
};

void LauncherItem::setTitle(std::string title) {
    _title = std::move(title);
    // An item that is in no launcher just keeps the new value.
    if (auto l = _launcher.lock()) l->_itemChanged(*this);
}

void LauncherItem::setBadgeNumber(int number) {
    _badgeNumber = number;
    if (auto l = _launcher.lock()) l->_itemChanged(*this);
}

LauncherView::LauncherView(const graphics::Rect& frame) : ui::View(frame) {}

LauncherView::~LauncherView() {
    // A hold may still be running when the view goes away.
    if (_holdTimer) _holdTimer->invalidate();
}

void LauncherView::setColumnCount(int columns) {
    // The layout divides by this number, so it is kept at 1 or more.
    _columns = std::max(1, columns);
    setNeedsLayout();
}

void LauncherView::setPages(std::vector<std::vector<LauncherItemRef>> pages) {
    _pages = std::move(pages);
    // Empty unless a shared_ptr owns the view; the items would then have no launcher to tell about
    // changes.
    auto self = std::static_pointer_cast<LauncherView>(weak_from_this().lock());
    for (auto& page : _pages)
        for (auto& item : page)
            if (item) item->_launcher = self;
    // Keeps the current page within the new ones: page 3 of only two pages becomes 1. With no
    // pages the upper limit would be -1, so it is raised to 0, as clamp needs its limits in order.
    _currentPage = std::clamp(_currentPage, 0, std::max(0, static_cast<int>(_pages.size()) - 1));
    rebuild();
}

LauncherItemRef LauncherView::itemWithURL(const std::string& URL) const {
    // Searches all pages, not just the one shown, and returns the first match.
    for (auto& page : _pages)
        for (auto& item : page)
            if (item && item->URL() == URL) return item;
    return nullptr;
}

void LauncherView::rebuild() {
    for (auto& b : _buttons) b->removeFromSuperview();
    // Buttons are made anew and not reused, so a button pointer obtained earlier no longer belongs
    // to the grid.
    _buttons.clear();
    if (_pages.empty()) return;
    auto weak = base::weakFrom(this);
    for (auto& item : _pages[_currentPage]) {
        if (!item) continue;
        auto button = ui::make<Button>(weak, item);
        std::weak_ptr<LauncherItem> weakItem = item;
        button->addTargetActionForControlEvents(base::bindWeak(this, &LauncherView::buttonTapped, weakItem),
                                                ui::ControlEventTouchUpInside);
        button->close->addTargetActionForControlEvents(base::bindWeak(this, &LauncherView::closeTapped, weakItem),
                                                       ui::ControlEventTouchUpInside);
        // Passing the present mode keeps the close boxes visible when a removal rebuilds the page
        // during editing.
        button->refresh(_editing);
        addSubview(button);
        _buttons.push_back(button);
    }
    setNeedsLayout();
}

void LauncherView::layoutSubviews() {
    float cellWidth = bounds().width() / _columns;
    for (size_t i = 0; i < _buttons.size(); ++i) {
        // Fills row by row. With 320 points and 4 columns, button 5 falls in column 1 of row 1, at
        // x = 80 and y = 10 + 95 = 105. Empty items got no button, so they leave no gap.
        int col = static_cast<int>(i) % _columns;
        int row = static_cast<int>(i) / _columns;
        _buttons[i]->setFrame({col * cellWidth, kTopMargin + row * kCellHeight, cellWidth, kCellHeight});
    }
}

std::shared_ptr<ui::View> LauncherView::buttonForItem(const LauncherItemRef& item) const {
    for (auto& b : _buttons)
        if (b->item == item) return b;
    return nullptr;
}

void LauncherView::_itemChanged(const LauncherItem& item) {
    // Matches the object itself, not its URL. An item on another page has no button, and its new
    // values are read when one is built.
    for (auto& b : _buttons)
        if (b->item.get() == &item) b->refresh(_editing);
}

void LauncherView::tapItem(const LauncherItemRef& item) {
    if (!item || _editing) return;
    if (auto d = _delegate.lock()) d->launcherViewDidSelectItem(*this, *item);
}

void LauncherView::_holdBegan(const LauncherItemRef&) {
    // Cleared at each new touch, so a hold whose finger was lifted elsewhere does not swallow a
    // later tap.
    _holdFired = false;
    if (_holdTimer) _holdTimer->invalidate();
    // The old timer is already stopped at this point; while editing, no new one is needed.
    if (_editing) return;
    _holdTimer = base::Timer::schedule(kHoldDuration, false, base::bindWeak(this, &LauncherView::holdTimerFired));
}

void LauncherView::holdTimerFired() {
    // The timer fires once, so it is dropped here. The flag stays set for the finger that is still
    // down.
    _holdTimer.reset();
    _holdFired = true;
    beginEditing();
}

void LauncherView::buttonTapped(const std::weak_ptr<LauncherItem>& item) {
    // The handler holds the item weakly; the local pointer keeps it alive through the delegate's
    // call.
    auto it = item.lock();
    if (!it) return;
    if (_holdFired) {  // the finger that entered edit mode selects nothing
        _holdFired = false;
        return;
    }
    tapItem(it);
}

void LauncherView::closeTapped(const std::weak_ptr<LauncherItem>& item) {
    // The local pointer also keeps the item alive while removal takes it from its page and
    // discards its button.
    if (auto it = item.lock()) removeItem(it);
}

void LauncherView::_holdEnded() {
    // Leaves the flag of a fired hold alone, because buttonTapped reads it after this.
    if (_holdTimer) _holdTimer->invalidate();
    _holdTimer.reset();
}

void LauncherView::beginEditing() {
    // Calling it again changes nothing, so the delegate hears of each switch once, after the icons
    // have been redrawn.
    if (_editing) return;
    _editing = true;
    for (auto& b : _buttons) b->refresh(true);
    if (auto d = _delegate.lock()) d->launcherViewDidBeginEditing(*this);
}

void LauncherView::endEditing() {
    if (!_editing) return;
    _editing = false;
    // Otherwise the first tap after editing could be taken for the end of the hold that began it.
    _holdFired = false;
    for (auto& b : _buttons) b->refresh(false);
    if (auto d = _delegate.lock()) d->launcherViewDidEndEditing(*this);
}

// Works only in edit mode and on items that may be deleted; the result tells whether something was
// removed.
bool LauncherView::removeItem(const LauncherItemRef& item) {
    if (!_editing || !item || !item->canDelete()) return false;
    for (auto& page : _pages) {
        auto it = std::find(page.begin(), page.end(), item);
        if (it != page.end()) {
            page.erase(it);
            // A removed item no longer redraws anything here. The parameter is used after the
            // erase, so it must not refer to the page's own element.
            item->_launcher.reset();
            // The buttons after the removed one move up to close the gap.
            rebuild();
            return true;
        }
    }
    return false;
}

}  // namespace platform::toolkit
