#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// of its own, and a user's home of its own (HOME, the XDG_* folders and
// GST_REGISTRY point there), so that what the web engine and the media
// framework keep for the user (their caches, certificate stores, plugin
// registry) lands in the test's folder, not in the user's. Gone: the resets
// run again, both folders are removed and the variables are put back; a home
// root chosen before it (a test program's own, still there) is chosen again.
// A process-wide object that registers its reset needs no line here or in
// any fixture.
class TestEnvironment {
public:
    explicit TestEnvironment(const std::string& prefix = "vorl-test");
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    // The home folder (Home::root() while this lives).
    const std::string& home() const { return _home.path(); }
    std::string file(std::string_view relative) const { return _home.file(relative); }

    // The user's home folder while this lives ($HOME).
    const std::string& userHome() const { return _userHome.path(); }

private:
    std::string _previousRoot;
    platform::system::TemporaryFolder _home;
    platform::system::TemporaryFolder _userHome;
    std::vector<std::pair<std::string, std::optional<std::string>>> _previousVariables;
};

}  // namespace tests
