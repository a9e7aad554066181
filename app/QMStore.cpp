/*
 * Fills a launcher grid with ten volumes and Help, and turns a tap into a page to open. Every tap
 * handled here reaches launcherViewDidSelectItem, which compares the clock with the shared
 * lastTime and either shows an alert or records the tap. An accepted volume tap leaves its number
 * in selectedVolume before the download URL is opened. Both globals outlive a screen, so the reset
 * hook puts them back to 0.
 */
#include "app/QMStore.h"

#include <cmath>

#include "app/GalleryServer.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/toolkit/Navigator.h"
#include "platform/ui/BarButtonItem.h"

using platform::base::format;
using platform::toolkit::LauncherItem;

std::int32_t selectedVolume = 0;
double QMStore::lastTime = 0.0;

namespace {
// Beside the variables, so that whatever uses them links the reset too.
[[maybe_unused]] const bool kReset =
    platform::base::ResetRegistry::add(platform::base::ResetLayer::Subsystem, "volume store", [] {
        selectedVolume = 0;
        QMStore::lastTime = 0.0;
    });
}  // namespace

QMStore::QMStore() { setTitle(kTitle); }

void QMStore::loadView() {
    BaseViewController::loadView();
    auto v = view();
    _launcherView = std::make_shared<platform::toolkit::LauncherView>(v->bounds());
    _launcherView->setBackgroundColor(platform::graphics::Color::black());
    _launcherView->setDelegate(platform::base::asDelegate<platform::toolkit::LauncherViewDelegate>(this));
    _launcherView->setColumnCount(4);

    const std::string base = GalleryServer::baseAddress();
    std::vector<platform::toolkit::LauncherItemRef> items;
    for (int n = 1; n <= 10; ++n)
        items.push_back(std::make_shared<LauncherItem>(format("Vol.%d(X500)", n),
                                                       base + format("/qm_icons/vol%d/icon.jpg", n),
                                                       format("qmstore://%d", n), true));
    items.push_back(std::make_shared<LauncherItem>("Help", base + "/qm_icons/help.jpg", "qmstore://help", false));
    _launcherView->setPages({items});
    v->addSubview(_launcherView);

    // Badges are set through the launcher's own lookup by URL, so this has to follow setPages.
    // Help gets none.
    for (int n = 1; n <= 10; ++n)
        if (auto item = _launcherView->itemWithURL(format("qmstore://%d", n))) item->setBadgeNumber(n);
}

void QMStore::launcherViewDidBeginEditing(platform::toolkit::LauncherView& launcher) {
    // Done calls endEditing on the launcher; launcherViewDidEndEditing then takes the button away
    // again.
    navigationItem().setRightBarButtonItemAnimated(
        std::make_shared<platform::ui::BarButtonItem>(
            platform::ui::BarButtonSystemItem::Done,
            platform::base::bindWeak(&launcher, &platform::toolkit::LauncherView::endEditing)),
        true);
}

void QMStore::launcherViewDidEndEditing(platform::toolkit::LauncherView&) {
    navigationItem().setRightBarButtonItemAnimated(nullptr, true);
}

void QMStore::launcherViewDidSelectItem(platform::toolkit::LauncherView&, LauncherItem& item) {
    auto navigator = platform::toolkit::Navigator::shared();
    // Help has no return: its page opens before the guard is checked, and the tap then goes
    // through the guard like any other.
    if (item.title() == "Help") {
        platform::base::log("Help clicked");
        navigator->openURLAnimated(GalleryServer::baseAddress() + "/qm_icons/help.html", true);
    }

    double now = std::floor(platform::base::Clock::secondsSince1970());
    // Both times are whole seconds: after a tap at 6, one at 8.999 counts as 8 and is refused (2 <
    // 3), while 9.0 passes.
    if (now - lastTime < kGuardSeconds) {
        auto alert = platform::ui::make<platform::ui::AlertView>(
            kTitle, kTooFastMessage, platform::base::asDelegate<platform::ui::AlertViewDelegate>(this), std::nullopt,
            std::vector<std::string>{"OK"});
        alert->show();
        return;
    }
    lastTime = now;

    for (int n = 1; n <= 10; ++n) {
        // Volumes are matched by title, so this format must stay equal to the one in loadView.
        if (item.title() != format("Vol.%d(X500)", n)) continue;
        platform::base::logf("vol%d clicked", n);
        selectedVolume = n;
        navigator->openURLAnimated("tt://download", true);
        return;
    }
}
