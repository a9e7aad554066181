#pragma once
#include <memory>
#include <string>

namespace platform::base {

// Receives failed assertions of the current thread. The default logs the
// failure and raises an internal-inconsistency exception with the description;
// an installed handler may return instead, and the caller then goes on.
class AssertionHandler {
public:
    virtual ~AssertionHandler() = default;
    virtual void handleFailure(const std::string& method, const void* object, const std::string& file, int line,
                               const std::string& description);

    // The handler of the calling thread (the default one unless replaced).
    static AssertionHandler& current();
    // Replaces the calling thread's handler; nullptr restores the default.
    static void setCurrent(std::shared_ptr<AssertionHandler> handler);
};

}  // namespace platform::base
