#include "platform/system/test/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"
#include "tests/support/ProcessWideSample.h"

using namespace platform::system;

namespace {

// Two tests in a row that share a process (see the last test): the first
// changes state that no fixture names, the second finds it fresh.
struct FreshStateTest : ::testing::Test {
    tests::TestEnvironment env;
};

TEST_F(FreshStateTest, TheFirstChangesObjectsNoFixtureNames) {
    tests::Tally::shared().add(5);
    tests::addMark("first");
    Settings::set("net.timeout", "1");
    EXPECT_EQ(tests::Tally::shared().total(), 5);
}

TEST_F(FreshStateTest, TheNextFindsThemFresh) {
    EXPECT_EQ(tests::Tally::shared().total(), 0);
    EXPECT_TRUE(tests::marks().empty());
    EXPECT_EQ(Settings::get("net.timeout"), "60");
}

// ctest runs every test in a process of its own, so the pair above runs here
// in one: this program again, on those two tests, in their order.
TEST(TestEnvironmentTest, TheNextTestInTheSameProcessSeesFreshState) {
    std::array<char, 4096> self{};
    ASSERT_GT(::readlink("/proc/self/exe", self.data(), self.size() - 1), 0);
    std::string command = "'" + std::string(self.data()) + "' --gtest_filter='FreshStateTest.*' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests."), std::string::npos) << output;
}

TEST(TestEnvironmentTest, AFreshHomeFolderThatGoesWithIt) {
    std::string home;
    {
        tests::TestEnvironment env;
        home = env.home();
        EXPECT_EQ(Home::root(), home);
        EXPECT_EQ(Home::chosenRoot(), home);
        EXPECT_TRUE(Files::isDirectory(home));
        EXPECT_FALSE(Files::exists(Home::documents() + "/anything"));
        EXPECT_TRUE(platform::base::Clock::isVirtual());
        EXPECT_EQ(platform::base::Clock::monotonicNanos(), 0);
        EXPECT_TRUE(platform::base::isMainThread());
    }
    EXPECT_FALSE(Files::exists(home));
}

// A test program's own home folder comes back after each test's.
TEST(TestEnvironmentTest, ARootChosenBeforeComesBack) {
    TemporaryFolder program;
    Home::setRoot(program.path());
    {
        tests::TestEnvironment env;
        EXPECT_EQ(Home::root(), env.home());
        EXPECT_NE(env.home(), program.path());
    }
    EXPECT_EQ(Home::chosenRoot(), program.path());
    Home::setRoot("");
    EXPECT_EQ(Home::chosenRoot(), "");
}

}  // namespace
