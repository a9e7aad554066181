#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/URLMap.h"
#include "platform/ui/View.h"

namespace platform::ui {
class NavigationController;
class Window;
}  // namespace platform::ui

namespace platform::toolkit {

class Navigator;

// Optional answers of the navigator's delegate.
class NavigatorDelegate {
public:
    virtual ~NavigatorDelegate() = default;
    // Unanswered: the URL opens.
    virtual std::optional<bool> navigatorShouldOpenURL(Navigator&, const std::string&) { return std::nullopt; }
    virtual void navigatorWillOpenURLInViewController(Navigator&, const std::string&, ui::ViewController&) {}
};

// What opens with a URL: the state a screen is restored with (unused here).
using SavedState = std::map<std::string, std::string>;

// The process-wide navigator: turns URLs into screens through its route
// table and keeps them on a navigation stack in its window. The first screen
// opened becomes the root of the stack; later ones are pushed above it.
class Navigator : public std::enable_shared_from_this<Navigator> {
public:
    static std::shared_ptr<Navigator> shared();

    // The key window when there is one, else a full-screen window of the
    // navigator's own, made key and visible.
    std::shared_ptr<ui::Window> window();
    URLMap& urlMap() { return _map; }
    std::shared_ptr<ui::NavigationController> rootViewController() const { return _root; }
    // The screen on top of the stack (what it presents, if anything).
    std::shared_ptr<ui::ViewController> visibleViewController() const;
    std::shared_ptr<ui::ViewController> topViewController() const;

    // Opens the URL text; the screen opened or none.
    std::shared_ptr<ui::ViewController> openURLAnimated(const std::string& url, bool animated);
    // The central open: every opening ends here. In order: no URL gives
    // none; the application's first step may take the URL (then none); a
    // URL of another application goes to the system; a text without a scheme
    // gets "http://" (a bare fragment: the current URL); the delegate may
    // refuse; the route table builds the screen, which becomes the root or is
    // pushed (with a view transition instead of the slide when one is given).
    // No screen here has a parent URL or a saved state, and none opens
    // delayed: those arguments are accepted and not used.
    std::shared_ptr<ui::ViewController> openURL(const std::optional<std::string>& url,
                                                const std::optional<std::string>& parentURL, const Query& query,
                                                const SavedState& state, bool animated,
                                                ui::ViewAnimationTransition transition, bool withDelay);

    // Whether opening the URL would show a screen that takes it, asked without
    // opening anything: a route other than the catch-all names it, or the
    // catch-all gets a web address (http, https; a text without a scheme becomes
    // one), since the catch-all is the web page screen, which loads no other.
    // Other applications' addresses answer false. Neither the first step nor
    // the delegate is asked.
    bool opensScreenFor(const std::string& url) const;

    // The application's first step after the missing-URL test: answers true
    // when it has dealt with the URL, which then opens nothing.
    void setFirstStep(std::function<bool(const std::string& url)> step) { _firstStep = std::move(step); }
    void setDelegate(ui::WeakRef<NavigatorDelegate> delegate) { _delegate = delegate; }

    // A shake makes the visible screen, when it is model-driven, load its
    // model from the network.
    void setSupportsShakeToReload(bool on) { _shakeToReload = on; }
    bool supportsShakeToReload() const { return _shakeToReload; }
    void handleShake();

    // With any mode but 0, the URLs of the stack go into the user defaults
    // (key kPersistenceKey) when the application terminates.
    static constexpr const char* kPersistenceKey = "NavigatorHistory";
    void setPersistenceMode(int mode) { _persistenceMode = mode; }
    int persistenceMode() const { return _persistenceMode; }
    void persistViewControllers();

    // The URL each screen on the stack was opened with, bottom first.
    std::vector<std::string> stackURLs() const;
    std::optional<std::string> URLOfViewController(const ui::ViewController* controller) const;

    Navigator();

private:
    // Forgets the stack, the routes, the hook and the window: its reset,
    // registered where it is made.
    void reset();

    std::shared_ptr<ui::ViewController> present(const std::shared_ptr<ui::ViewController>& controller,
                                                const std::string& url, bool animated,
                                                ui::ViewAnimationTransition transition);
    void observeApplication();
    void forgetGone();

    URLMap _map;
    std::shared_ptr<ui::Window> _window;
    std::shared_ptr<ui::NavigationController> _root;
    std::function<bool(const std::string&)> _firstStep;
    ui::WeakRef<NavigatorDelegate> _delegate;
    bool _shakeToReload = false;
    int _persistenceMode = 0;
    bool _observing = false;
    struct Opened {
        std::weak_ptr<ui::ViewController> controller;
        std::string url;
    };
    std::vector<Opened> _opened;
};

}  // namespace platform::toolkit
