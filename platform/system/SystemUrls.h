#pragma once
#include <string>
#include <vector>

namespace platform::system {

// The record of URLs the application handed to the system (another application, the
// system browser, mail, phone, the store): every hand-off is kept in order for the
// host ("system") and tests. In the desktop window those the desktop may have are
// also handed to its own handler. Thread-safe.
class SystemUrls {
public:
    // Records the URL (and hands it to the desktop when that is on); false
    // (nothing recorded) for a text without a "scheme:".
    static bool open(const std::string& url);
    static std::vector<std::string> opened();
    static void clear();

    // Whether an address may leave for the desktop's handler: http, https,
    // mailto, tel and sms, and the schemes the setting "ads.storeSchemes"
    // names. Never files or other applications' schemes.
    static bool mayHandToDesktop(const std::string& url);
    // With it on, each URL opened that may leave is also given to `xdg-open`
    // (found on PATH) as one argument, in a process of its own that holds
    // none of ours; a log line tells each hand-over and each that found no
    // handler. Off by default and after a reset: headless runs start nothing.
    static void setHandsToDesktop(bool on);
};

}  // namespace platform::system
