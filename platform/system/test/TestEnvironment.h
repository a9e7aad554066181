#pragma once
#include <string>
#include <string_view>

#include "platform/system/Files.h"

namespace tests {

// The fresh process a test starts from. A fixture holds it as its first
// member, so that it is made before and goes after everything else the
// fixture holds:
//   struct ScreenTest : ::testing::Test {
//       tests::TestEnvironment env;
//       ...
//   };
// Made: the virtual clock at its start, the main run loop bound to this
// thread, every registered reset run (base::ResetRegistry), and a home folder
// of its own. Gone: the resets run again and the folder is removed; a home
// root chosen before it (a test program's own) is chosen again. A process-wide
// object that registers its reset needs no line here or in any fixture.
class TestEnvironment {
public:
    explicit TestEnvironment(const std::string& prefix = "vorl-test");
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    // The home folder (Home::root() while this lives).
    const std::string& home() const { return _home.path(); }
    std::string file(std::string_view relative) const { return _home.file(relative); }

private:
    std::string _previousRoot;
    platform::system::TemporaryFolder _home;
};

}  // namespace tests
