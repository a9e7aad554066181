#pragma once
#include <string>

// The application's two changes inside the toolkit: URLs that carry
// "open_pro_link" leave for the full edition's store page instead of opening a
// screen, and the toolkit's screens, thumbnail grid and photo scroller stay in
// portrait.
class NavigatorHook {
public:
    static constexpr const char* kMarker = "open_pro_link";

    // Installs both changes; safe to call again.
    static void install();

    // The navigator's first step: true (the URL is dealt with) when the text
    // carries the marker, case-sensitive, anywhere in it.
    static bool openProLink(const std::string& url);
    // The store page of the full edition (setting "app.fullEditionUrl").
    static std::string fullEditionURL();
};
