#include "platform/system/test/TestEnvironment.h"

#include "platform/base/Clock.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Home.h"

namespace tests {

using platform::system::Home;

TestEnvironment::TestEnvironment(const std::string& prefix) : _previousRoot(Home::chosenRoot()), _home(prefix) {
    platform::base::Clock::useVirtual();
    platform::base::RunLoop::main().bindToCurrentThread();
    platform::base::ResetRegistry::resetAll();
    Home::setRoot(_home.path());
}

// Without a root chosen before, the removed folder stays the root: a late
// writer then makes a stray folder under the temporary folder instead of
// touching the user's own data folder.
TestEnvironment::~TestEnvironment() {
    platform::base::ResetRegistry::resetAll();
    if (!_previousRoot.empty()) Home::setRoot(_previousRoot);
}

}  // namespace tests
