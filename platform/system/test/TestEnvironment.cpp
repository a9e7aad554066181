#include "platform/system/test/TestEnvironment.h"

#include <cstdlib>

#include "platform/base/Clock.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Home.h"

namespace tests {

using platform::system::Files;
using platform::system::Home;

namespace {
// A root chosen before that is gone was an earlier test's: choosing it again
// at the end would make its folder anew, left behind empty.
std::string standingRoot() {
    std::string root = Home::chosenRoot();
    return !root.empty() && Files::isDirectory(root) ? root : std::string();
}
}  // namespace

TestEnvironment::TestEnvironment(const std::string& prefix)
    : _previousRoot(standingRoot()), _home(prefix), _userHome(prefix + "-user") {
    platform::base::Clock::useVirtual();
    platform::base::RunLoop::main().bindToCurrentThread();
    // The earlier test's engine and players end here, before the variables change.
    platform::base::ResetRegistry::resetAll();
    Home::setRoot(_home.path());
    const std::string user = _userHome.path();
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", user},
        {"XDG_CONFIG_HOME", Files::join(user, ".config")},
        {"XDG_CACHE_HOME", Files::join(user, ".cache")},
        {"XDG_DATA_HOME", Files::join(user, ".local/share")},
        {"GST_REGISTRY", Files::join(user, ".cache/gstreamer-registry.bin")},
    };
    for (const auto& [name, value] : variables) {
        const char* was = std::getenv(name);
        _previousVariables.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
}

// Without a root chosen before, the removed folder stays the root: a late
// writer then makes a stray folder under the temporary folder instead of
// touching the user's own data folder.
TestEnvironment::~TestEnvironment() {
    platform::base::ResetRegistry::resetAll();
    for (const auto& [name, value] : _previousVariables) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    if (!_previousRoot.empty()) Home::setRoot(_previousRoot);
}

}  // namespace tests
