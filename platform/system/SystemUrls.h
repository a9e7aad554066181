#pragma once
#include <string>
#include <vector>

namespace platform::system {

// The record of URLs the application handed to the system (another application, the
// system browser, mail, phone, the store): nothing is opened, every hand-off is kept
// in order for the host ("system") and tests. Thread-safe.
class SystemUrls {
public:
    // Records the URL; false (nothing recorded) for a text without a "scheme:".
    static bool open(const std::string& url);
    static std::vector<std::string> opened();
    static void clear();
};

}  // namespace platform::system
