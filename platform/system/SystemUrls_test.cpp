#include "platform/system/SystemUrls.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/Log.h"
#include "platform/system/Settings.h"
#include "platform/system/test/TestEnvironment.h"

using namespace platform::system;
using platform::base::Log;
namespace fs = std::filesystem;

namespace {

// A stand-in for the desktop's handler on PATH: it writes one line per start
// (its argument count, then each argument in brackets) and, on a second line,
// where its descriptors above 2 lead, where its input comes from and the
// signals it ignores; it reports no handler for tel: addresses.
constexpr const char* kStandIn = R"sh(#!/bin/sh
line="$#"
for a in "$@"; do line="$line [$a]"; done
fds=""
for fd in /proc/$$/fd/*; do
  n=${fd##*/}
  [ "$n" -gt 2 ] && fds="$fds $(readlink "$fd")"
done
input=$(readlink /proc/$$/fd/0)
ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)
printf '%s\nfds:%s in:%s ignored:%s\n' "$line" "$fds" "$input" "$ignored" >> "$HANDLER_RECORD"
case "$1" in tel:*) exit 4 ;; esac
exit 0
)sh";

struct SystemUrlsTest : ::testing::Test {
    tests::TestEnvironment env;
    fs::path bin = fs::path(env.home()) / "bin";
    fs::path record = fs::path(env.home()) / "record";
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override {
        Log::setEcho(false);
        fs::create_directories(bin);
        std::ofstream(bin / "xdg-open") << kStandIn;
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        ::setenv("HANDLER_RECORD", record.c_str(), 1);
        ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        ::unsetenv("HANDLER_RECORD");
        Log::setEcho(true);
    }

    // The stand-in's lines once `starts` starts have written theirs (it is a
    // process of its own: it may take a moment).
    std::vector<std::string> recorded(std::size_t starts) {
        std::vector<std::string> lines;
        for (int i = 0; i < 500; ++i) {
            lines.clear();
            std::ifstream in(record);
            for (std::string l; std::getline(in, l);) lines.push_back(l);
            if (lines.size() >= 2 * starts) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }
    static bool logged(const std::string& text) { return Log::contains(text); }
    // Children of this process that ended and were not waited for.
    static int zombies() {
        int count = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream in(entry.path() / "stat");
            std::string stat;
            if (!std::getline(in, stat)) continue;
            auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 2));
            char state;
            int parent;
            rest >> state >> parent;
            if (state == 'Z' && parent == ::getpid()) ++count;
        }
        return count;
    }
};

}  // namespace

TEST_F(SystemUrlsTest, OnlyTheSchemesTheSystemLetsOutReachTheDesktopEachAsOneArgument) {
    Settings::set("ads.storeSchemes", "itms, vendra");
    struct Case {
        std::string url;
        bool handed;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:9/a b", true},
        {"HTTPS://example.invalid/?q=1&r=$(touch x);y", true},
        {"mailto:fans@vorl.test?subject=Hello there", true},
        {"sms:555", true},
        {"Vendra://brevix/buy?productId=p1", true},  // a store scheme of the setting
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://127.0.0.1/file", false},
        {"itms-apps://x", false},
        {"tt://catalog", false},
    };
    std::vector<std::string> want;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(SystemUrls::mayHandToDesktop(c.url), c.handed);
        if (c.handed) want.push_back("1 [" + c.url + "]");
    }
    // Off, as headless runs have it: recorded, nothing started.
    ASSERT_TRUE(SystemUrls::open("http://127.0.0.1:9/headless"));
    SystemUrls::setHandsToDesktop(true);
    for (const auto& c : cases) ASSERT_TRUE(SystemUrls::open(c.url));
    EXPECT_FALSE(SystemUrls::open("no scheme"));

    auto lines = recorded(want.size());
    std::vector<std::string> handed;
    for (std::size_t i = 0; i < lines.size(); i += 2) handed.push_back(lines[i]);
    std::sort(handed.begin(), handed.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(handed, want);
    EXPECT_EQ(SystemUrls::opened().size(), cases.size() + 1) << "every hand-off is still listed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(logged("SystemUrls: handed " + c.url + " to xdg-open"), c.handed);
        EXPECT_EQ(logged("SystemUrls: " + c.url + " is kept from the desktop"), !c.handed);
    }
    EXPECT_FALSE(logged("http://127.0.0.1:9/headless to"));
}

TEST_F(SystemUrlsTest, TheHandlerHoldsNoneOfOurDescriptorsAndIsWaitedFor) {
    // A descriptor some library left without close-on-exec.
    std::string marker = env.file("held-open");
    std::ofstream(marker) << "ours";
    int held = ::open(marker.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    SystemUrls::setHandsToDesktop(true);
    for (int round = 0; round < 20; ++round) SystemUrls::open("http://127.0.0.1:9/" + std::to_string(round));
    auto lines = recorded(20);
    ::close(held);
    ASSERT_EQ(lines.size(), 40u);
    for (std::size_t i = 1; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i].find(marker), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].find("socket:"), std::string::npos) << lines[i];
    }
    int left = -1;
    for (int i = 0; i < 500 && (left = zombies()) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(left, 0) << "ended handlers are left as zombies";
}

// The handler starts as a fresh process would: not reading our input (a
// terminal, or the script a headless run reads), and with SIGPIPE not ignored
// though we ignore it (the web engine's pipes), or a handler writing into a
// closed pipe would run on.
TEST_F(SystemUrlsTest, TheHandlerGetsNeitherOurInputNorOurIgnoredSignals) {
    std::string marker = env.file("our-input");
    std::ofstream(marker) << "ours";
    int ourInput = ::dup(STDIN_FILENO);
    ASSERT_GE(ourInput, 0);
    int input = ::open(marker.c_str(), O_RDONLY);
    ASSERT_GE(input, 0);
    ASSERT_EQ(::dup2(input, STDIN_FILENO), STDIN_FILENO);
    ::close(input);
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    SystemUrls::setHandsToDesktop(true);
    SystemUrls::open("http://127.0.0.1:9/fresh");
    auto lines = recorded(1);
    ::sigaction(SIGPIPE, &before, nullptr);
    ::dup2(ourInput, STDIN_FILENO);
    ::close(ourInput);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find(" in:/dev/null "), std::string::npos) << lines[1];
    auto at = lines[1].find(" ignored:");
    ASSERT_NE(at, std::string::npos) << lines[1];
    unsigned long long ignored = std::stoull(lines[1].substr(at + 9), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "the handler ignores SIGPIPE: " << lines[1];
}

TEST_F(SystemUrlsTest, AHandOverThatFindsNoHandlerSaysSo) {
    SystemUrls::setHandsToDesktop(true);
    // The stand-in answers that nothing opens tel: addresses.
    SystemUrls::open("tel:555");
    recorded(1);
    bool told = false;
    for (int i = 0; i < 500 && !(told = logged("SystemUrls: xdg-open found no handler for tel:555 (exit status 4)"));
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(told);
    // No handler on PATH at all; a relative folder is not looked in.
    auto here = fs::current_path();
    fs::current_path(bin);
    ::setenv("PATH", ".:/nonexistent", 1);
    SystemUrls::open("mailto:fans@vorl.test");
    fs::current_path(here);
    EXPECT_TRUE(logged("SystemUrls: no handler for mailto:fans@vorl.test (xdg-open is not on PATH)"));
    // An address longer than one argument may be is not handed on, and the
    // log says why rather than that no handler was found.
    ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    std::string huge = "http://vorl.test/" + std::string(200 * 1024, 'a');
    SystemUrls::open(huge);
    EXPECT_TRUE(logged("SystemUrls: cannot hand " + huge.substr(0, 64) + "... (" + std::to_string(huge.size()) +
                       " bytes) to xdg-open: the system takes no argument longer than"));
    EXPECT_FALSE(logged("SystemUrls: no handler for " + huge.substr(0, 64)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(recorded(1).size(), 2u) << "only the tel: address started the handler";
}
