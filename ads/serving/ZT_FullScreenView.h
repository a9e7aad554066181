#pragma once
#include <memory>
#include <string>

#include "platform/ui/View.h"

class ZT_WebBrowserView;
class ZT_ZentrelDelegateWrapper;

// The screen-sized view that the overlay window shows: it slides the browser
// in and tells the banner's delegate when the browser closes.
class ZT_FullScreenView : public platform::ui::View {
public:
    // A nil wrapper fails the argument check "zentrelDelegateWrapper".
    static std::shared_ptr<ZT_FullScreenView> initWithZentrelDelegateWrapper(
        const std::shared_ptr<ZT_ZentrelDelegateWrapper>& wrapper);
    std::string className() const override { return "ZT_FullScreenView"; }

    // didDismissFullScreenView to the delegate, then the overlay window
    // closes. Once.
    void close();
    void resize(int orientation);
    void openUrl(const std::string& url);
    const std::shared_ptr<ZT_WebBrowserView>& webBrowserView() const { return _webBrowserView; }

    ZT_FullScreenView();

private:
    std::shared_ptr<ZT_WebBrowserView> _webBrowserView;
    std::weak_ptr<ZT_ZentrelDelegateWrapper> _zentrelDelegateWrapper;
    bool _closed = false;
};
