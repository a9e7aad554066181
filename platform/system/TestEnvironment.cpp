#include "platform/system/TestEnvironment.h"

#include "platform/base/Clock.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Home.h"

namespace platform::system {

TestEnvironment::TestEnvironment(const std::string& prefix) : _previousRoot(Home::chosenRoot()), _home(prefix) {
    base::Clock::useVirtual();
    base::RunLoop::main().bindToCurrentThread();
    base::ResetRegistry::resetAll();
    Home::setRoot(_home.path());
}

// Without a root chosen before, the removed folder stays the root: a late
// writer then makes a stray folder under the temporary folder instead of
// touching the user's own data folder.
TestEnvironment::~TestEnvironment() {
    base::ResetRegistry::resetAll();
    if (!_previousRoot.empty()) Home::setRoot(_previousRoot);
}

}  // namespace platform::system
