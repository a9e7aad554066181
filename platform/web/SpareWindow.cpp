#include "platform/web/SpareWindow.h"

#include "platform/web/Session.h"
#include "platform/web/Transport.h"
#include "platform/web/WindowSetUp.h"

namespace platform::web {

void SpareWindow::make(Transport& transport) {
    if (!transport.keepsSpareWindow()) return;
    if (auto kept = transport.spareWindow(); kept && kept->_session->isCurrent()) return;  // ready, or on its way
    auto spare = std::make_shared<SpareWindow>();
    spare->_session = std::make_shared<Session>(transport, spare);
    transport.setSpareWindow(spare);
    // A page may take the window before it is ready, and it then opens for
    // that page, so the steps reach it through its session only.
    std::weak_ptr<Session> weak = spare->_session;
    openWindow(spare->_session, [weak](std::optional<WebError> failure) {
        auto session = weak.lock();
        if (!session) return;
        if (failure) return session->failedToOpen(*failure);
        setUpWindow(session, [weak](std::int64_t blankEntry) {
            if (auto session = weak.lock()) session->opened(blankEntry);
        });
    });
}

std::shared_ptr<Session> SpareWindow::take(Transport& transport) {
    auto spare = transport.spareWindow();
    if (!spare || !spare->_session->isCurrent()) return nullptr;
    transport.setSpareWindow(nullptr);
    // A window that could not be made is no window: the page makes its own.
    if (spare->_session->failure()) return nullptr;
    return spare->_session;
}

}  // namespace platform::web
