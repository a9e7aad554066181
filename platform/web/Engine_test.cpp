#include "platform/web/Engine.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Files.h"
#include "platform/system/Settings.h"
#include "platform/system/test/TestEnvironment.h"
#include "tests/host/Process.h"

// These tests start the real engine; they run in one process (one ctest
// entry) with the other tests that do.
namespace platform::web {
namespace {

std::set<std::string> threads() {
    std::set<std::string> ids;
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ids.insert(entry.path().filename());
    return ids;
}

std::size_t openFiles() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The threads made since `before` that are still there; a joined thread may
// stay listed for a moment, so this waits up to a second for them to go.
std::vector<std::string> threadsLeftSince(const std::set<std::string>& before) {
    std::vector<std::string> left;
    for (int i = 0; i < 100; ++i) {
        left.clear();
        for (auto& id : threads())
            if (!before.count(id)) left.push_back(id);
        if (left.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return left;
}

// Stops from two threads at once, with a start racing them: every round ends
// with the reader joined once, and no thread, pipe or process of the engine
// stays.
TEST(EngineTest, StartsAndStopsFromSeveralThreadsAtOnce) {
    tests::TestEnvironment env{"vorl-web"};
    auto& engine = Engine::shared();
    // A start and a stop first, so that threads made once (a sanitizer's) are there before.
    ASSERT_FALSE(engine.start());
    engine.stop();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const auto before = threads();
        const std::size_t files = openFiles();
        ASSERT_FALSE(engine.start());
        auto processes = engine.processes();
        ASSERT_FALSE(processes.empty());
        std::latch go(3);
        auto at = [&](auto fn) {
            return std::thread([&go, fn] {
                go.arrive_and_wait();
                fn();
            });
        };
        std::thread first = at([&] { engine.stop(); });
        std::thread second = at([&] { engine.stop(); });
        std::thread starter = at([&] { (void)engine.start(); });
        first.join();
        second.join();
        starter.join();
        // The start may have come last: one engine runs then, which a stop ends.
        engine.stop();
        EXPECT_FALSE(engine.isRunning());
        EXPECT_EQ(engine.run(), 0u);
        EXPECT_EQ(threadsLeftSince(before), std::vector<std::string>{}) << "the engine's reader outlived its stop";
        EXPECT_EQ(openFiles(), files) << "a pipe to the engine stayed open";
        for (pid_t p : processes) EXPECT_NE(::kill(p, 0), 0) << "process " << p << " outlived its engine";
    }
}

// A helper for the tests below, run as a program of its own: it starts the
// engine in the temporary folder it is given, says so, and waits to be ended.
TEST(EngineHelper, DISABLED_StartsTheEngineAndWaits) {
    tests::TestEnvironment env{"vorl-web"};
    if (const char* program = std::getenv("VORL_TEST_WEB_ENGINE")) platform::system::Settings::set("web.engine", program);
    ASSERT_FALSE(Engine::shared().start());
    std::ofstream(std::string(std::getenv("TMPDIR")) + "/started-" + std::to_string(::getpid())) << "yes";
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

std::string self() {
    std::array<char, 4096> path{};
    return ::readlink("/proc/self/exe", path.data(), path.size() - 1) > 0 ? path.data() : "";
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The profile folder a program of ours made in `folder` (none: empty).
std::string profileOf(const std::string& folder, pid_t pid) {
    for (auto& e : std::filesystem::directory_iterator(folder)) {
        std::string name = e.path().filename();
        if (name.rfind("vorl-web-", 0) != 0) continue;
        std::ifstream mark(e.path() / "vorl-owner");
        long owner = 0;
        if (mark >> owner && owner == pid) return e.path();
    }
    return {};
}

// The live processes whose command line names `profile` as their profile folder.
std::vector<pid_t> usersOf(const std::string& profile) {
    std::vector<pid_t> users;
    const std::string flag = "--user-data-dir=" + profile;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "cmdline");
        std::string arg;
        while (std::getline(in, arg, '\0'))
            if (arg == flag) users.push_back(pid_t(std::stol(name)));
    }
    return users;
}

// A program killed with its engine leaves its profile; the next start
// removes it, but keeps the profile of a program that still runs, and one
// whose process number another program has taken since is not taken for its.
// The engine's own temporary folders are inside its profile.
TEST(EngineTest, AKilledProgramsProfileGoesAtTheNextStartARunningOnesStays) {
    tests::TestEnvironment env{"vorl-web"};
    platform::system::TemporaryFolder temporary("vorl-web-test");
    const std::string previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    Engine::shared().stop();
    auto started = [&](tests::Child& child) {
        for (int i = 0; i < 3000 && child.running(); ++i) {
            if (std::filesystem::exists(temporary.file("started-" + std::to_string(child.pid())))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    std::vector<std::string> helper = {self(), "--gtest_filter=EngineHelper.DISABLED_StartsTheEngineAndWaits",
                                       "--gtest_also_run_disabled_tests"};
    std::string env2 = "TMPDIR=" + temporary.path();
    tests::Child killed(helper, temporary.path(), {env2});
    tests::Child running(helper, temporary.path(), {env2});
    ASSERT_TRUE(started(killed)) << killed.err();
    ASSERT_TRUE(started(running)) << running.err();
    const std::string killedProfile = profileOf(temporary.path(), killed.pid());
    const std::string runningProfile = profileOf(temporary.path(), running.pid());
    ASSERT_FALSE(killedProfile.empty());
    ASSERT_FALSE(runningProfile.empty());
    killed.stop(SIGKILL);
    // Its engine ends a moment later, as the death of its parent reaches it.
    for (int i = 0; i < 1000 && !usersOf(killedProfile).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(usersOf(killedProfile).empty()) << "the killed program's engine lives on";
    // The running program's mark with another start time: its number taken by a later program.
    std::string reused = temporary.file("vorl-web-reused");
    std::filesystem::create_directory(reused);
    {
        std::ifstream in(runningProfile + "/vorl-owner");
        std::string pid, start, boot;
        in >> pid >> start >> boot;
        std::ofstream(reused + "/vorl-owner") << pid << " " << start << "1 " << boot << "\n";
    }
    std::string unmarked = temporary.file("vorl-web-unmarked");
    std::filesystem::create_directory(unmarked);
    // A gone program's profile that a process still names as its own (an
    // engine still ending) stays until the next start after it.
    std::string inUse = temporary.file("vorl-web-in-use");
    std::filesystem::create_directory(inUse);
    std::filesystem::copy_file(reused + "/vorl-owner", inUse + "/vorl-owner");
    tests::Child user({"/bin/sh", "-c", "sleep 60; :", "sh", "--user-data-dir=" + inUse}, temporary.path());
    for (int i = 0; i < 500 && usersOf(inUse).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(usersOf(inUse).empty());
    EXPECT_TRUE(std::filesystem::exists(killedProfile)) << "the killed program left its profile";

    ASSERT_FALSE(Engine::shared().start());
    EXPECT_FALSE(std::filesystem::exists(killedProfile));
    EXPECT_FALSE(std::filesystem::exists(reused));
    EXPECT_TRUE(std::filesystem::exists(runningProfile));
    EXPECT_TRUE(std::filesystem::exists(unmarked)) << "a folder not marked as ours is not ours to remove";
    EXPECT_TRUE(std::filesystem::exists(inUse)) << "a profile still in use is not removed under its user";
    std::string ours = profileOf(temporary.path(), ::getpid());
    ASSERT_FALSE(ours.empty());
    for (auto& name : entriesOf(temporary.path()))
        EXPECT_NE(name.rfind("org.chromium", 0), 0u) << name << " is outside the engine's profile";

    Engine::shared().stop();
    EXPECT_FALSE(std::filesystem::exists(ours)) << "a stopped engine's profile goes with it";
    user.stop(SIGKILL);
    ASSERT_FALSE(Engine::shared().start());
    EXPECT_FALSE(std::filesystem::exists(inUse)) << "removed once nothing uses it";
    Engine::shared().stop();
    running.stop(SIGKILL);
    if (previous.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", previous.c_str(), 1);
}

// An engine that stops answering (a program that never speaks, or the real
// one stopped) is ended after its deadline: what waits hears so at once, and
// the next start makes a new engine.
TEST(EngineTest, AnEngineThatAnswersNothingIsEndedAtItsDeadline) {
    tests::TestEnvironment env{"vorl-web"};
    platform::system::TemporaryFolder folder("vorl-web-test");
    const std::string silent = folder.file("silent-engine");
    std::ofstream(silent) << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(silent, std::filesystem::perms::owner_all);
    auto& engine = Engine::shared();
    struct Case {
        const char* what;
        std::string program;  // empty: the real one
        bool stop;
    } cases[] = {{"a program that never speaks", silent, false}, {"the real engine, stopped", "", true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine.stop();
        // The usual deadline while it starts: a slow start (a loaded machine, a sanitizer) is no hang.
        platform::system::Settings::set("web.answerTimeout", "10");
        platform::system::Settings::set("web.engine", c.program);
        ASSERT_FALSE(engine.start());
        auto processes = engine.processes();
        if (c.stop) {
            ASSERT_TRUE(engine.call("Browser.getVersion", {}, "", 30).ok());
            ::kill(*engine.mainProcess(), SIGSTOP);
        }
        platform::system::Settings::set("web.answerTimeout", "0.5");
        auto began = std::chrono::steady_clock::now();
        auto reply = engine.call("Target.createTarget", json::Object{{"url", json::Value("about:blank")}}, "", 20);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->code, WebError::Code::NotAnswering);
        EXPECT_EQ(reply.error->message, "the web engine did not answer");
        for (int i = 0; i < 200 && engine.isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(engine.isRunning());
        for (pid_t p : processes) {
            for (int i = 0; i < 100 && ::kill(p, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_NE(::kill(p, 0), 0) << "process " << p << " outlived its engine";
        }
    }
    platform::system::Settings::set("web.answerTimeout", "10");
    platform::system::Settings::set("web.engine", "");
    ASSERT_FALSE(engine.start());
    EXPECT_TRUE(engine.call("Browser.getVersion", {}, "", 30).ok()) << "a new engine answers";
    engine.stop();
}

// A program in `folder` standing in for the engine: it writes its process
// number (its exec keeps it) to `pids`, runs `before` (shell), then waits for
// a minute without reading its pipe.
std::string standIn(platform::system::TemporaryFolder& folder, const std::string& name, const std::string& before) {
    const std::string path = folder.file(name);
    std::ofstream(path) << "#!/bin/sh\n"
                           "for a in \"$@\"; do case \"$a\" in --user-data-dir=*) profile=${a#--user-data-dir=} ;; esac; done\n"
                        << "echo $$ >> '" << folder.file(name + ".pids") << "'\n"
                        << before << "\nexec sleep 60\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// The process numbers a stand-in wrote, once it wrote `count`.
std::vector<pid_t> pidsOf(const std::string& file, std::size_t count) {
    std::vector<pid_t> pids;
    for (int i = 0; i < 1000; ++i) {
        pids.clear();
        std::ifstream in(file);
        for (long pid; in >> pid;) pids.push_back(pid_t(pid));
        if (pids.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pids;
}

bool endsWithin(pid_t pid, std::chrono::milliseconds bound) {
    auto until = std::chrono::steady_clock::now() + bound;
    while (::kill(pid, 0) == 0) {
        // An ended process another parent has not reaped yet has ended too.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (std::getline(stat, line) && line.find(") Z ") != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// An engine slow to answer one command (a page that takes its time) but that
// answers the question asked at half the deadline lives on: a command may
// take longer than the deadline while the engine still speaks.
TEST(EngineTest, ASlowCommandOfAnEngineThatStillAnswersIsNoHang) {
    tests::TestEnvironment env{"vorl-web"};
    auto& engine = Engine::shared();
    engine.stop();
    platform::system::Settings::set("web.answerTimeout", "10");
    platform::system::Settings::set("web.engine", "");
    ASSERT_FALSE(engine.start());
    const auto run = engine.run();
    auto target = engine.call("Target.createTarget", json::Object{{"url", json::Value("about:blank")}}, "", 30);
    ASSERT_TRUE(target.ok()) << target.error->message;
    const std::string targetId = *target.result.member("targetId")->string();
    auto attached = engine.call("Target.attachToTarget",
                                json::Object{{"targetId", json::Value(targetId)}, {"flatten", json::Value(true)}}, "", 30);
    ASSERT_TRUE(attached.ok()) << attached.error->message;
    const std::string session = *attached.result.member("sessionId")->string();
    platform::system::Settings::set("web.answerTimeout", "1.2");
    auto slow = engine.call("Runtime.evaluate",
                            json::Object{{"expression", json::Value("new Promise(done => setTimeout(() => done(7), 2000))")},
                                         {"awaitPromise", json::Value(true)},
                                         {"returnByValue", json::Value(true)}},
                            session, 30);
    platform::system::Settings::set("web.answerTimeout", "10");
    ASSERT_TRUE(slow.ok()) << slow.error->message;
    auto* value = slow.result.member("result") ? slow.result.member("result")->member("value") : nullptr;
    ASSERT_TRUE(value);
    EXPECT_EQ(value->integer(), 7);
    EXPECT_EQ(engine.run(), run) << "the engine was ended although it answered";
    EXPECT_TRUE(engine.call("Target.closeTarget", json::Object{{"targetId", json::Value(targetId)}}, "", 30).ok());
    engine.stop();
}

// An engine that does not quit when its pipe closes is killed by the stop,
// which does not wait for it; its profile goes only once its helpers, which
// go on a moment after it and write into the profile, have ended too (a
// helper still there after half a second is ended then).
TEST(EngineTest, AStopKillsAnEngineThatDoesNotQuitAndRemovesItsProfileAfterItsHelpers) {
    tests::TestEnvironment env{"vorl-web"};
    platform::system::TemporaryFolder folder("vorl-web-test");
    auto& engine = Engine::shared();
    engine.stop();
    // The helper names the profile as the engine's own helpers do, holds
    // none of its pipes, waits (a while at most) for the engine to end, and
    // writes into the profile a moment later.
    const std::string program = standIn(folder, "stubborn-engine",
                                        "main=$$\n"
                                        "( exec 3<&- 4>&-; i=0;"
                                        " while kill -0 $main 2>/dev/null && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done;"
                                        " sleep 0.1; mkdir -p \"$profile/Default\" ) &\n"
                                        "echo $! >> '" + folder.file("stubborn-engine.pids") + "'");
    platform::system::Settings::set("web.answerTimeout", "10");
    platform::system::Settings::set("web.engine", program);
    ASSERT_FALSE(engine.start());
    auto pids = pidsOf(folder.file("stubborn-engine.pids"), 2);
    ASSERT_EQ(pids.size(), 2u);
    const std::string ours = profileOf(std::filesystem::temp_directory_path(), ::getpid());
    ASSERT_FALSE(ours.empty());
    auto began = std::chrono::steady_clock::now();
    engine.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10)) << "the stop waited for the engine";
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(endsWithin(pids[0], std::chrono::milliseconds(0))) << "the engine outlived its stop";
    ASSERT_TRUE(endsWithin(pids[1], std::chrono::seconds(5)));
    EXPECT_FALSE(std::filesystem::exists(ours)) << "the profile was removed while the engine's helper still ran";
    std::filesystem::remove_all(ours);
    platform::system::Settings::set("web.engine", "");
}

// An engine that ends before it says a word did not start: that is what the
// pages hear, with how it ended, not that it ended.
TEST(EngineTest, AnEngineThatEndsAsItStartsIsToldAsNotStarted) {
    tests::TestEnvironment env{"vorl-web"};
    platform::system::TemporaryFolder folder("vorl-web-test");
    const std::string program = folder.file("failing-engine");
    std::ofstream(program) << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    auto& engine = Engine::shared();
    engine.stop();
    platform::system::Settings::set("web.engine", program);
    std::mutex mutex;
    std::condition_variable told;
    std::optional<Event> ended;
    engine.listen("listener", [&](const Event& event) {
        std::lock_guard lock(mutex);
        ended = event;
        told.notify_all();
    });
    EXPECT_FALSE(engine.start());
    bool heard;
    {
        std::unique_lock lock(mutex);
        heard = told.wait_for(lock, std::chrono::seconds(20), [&] { return ended.has_value(); });
    }
    engine.stop();
    engine.forget("listener");
    ASSERT_TRUE(heard);
    EXPECT_EQ(ended->method, "Engine.ended");
    EXPECT_EQ(ended->params.member("code")->integer(), int(WebError::Code::EngineNotStarted));
    EXPECT_EQ(*ended->params.member("message")->string(), "the web engine ended as it started (its exit status 3)");
    platform::system::Settings::set("web.engine", "");
}

// The engine gets SIGKILL when the program that started it is killed, even
// one that would not notice its pipe closing.
TEST(EngineTest, AKilledProgramsEngineEndsWithIt) {
    tests::TestEnvironment env{"vorl-web"};
    platform::system::TemporaryFolder temporary("vorl-web-test");
    const std::string program = standIn(temporary, "deaf-engine", "");
    tests::Child helper({self(), "--gtest_filter=EngineHelper.DISABLED_StartsTheEngineAndWaits",
                         "--gtest_also_run_disabled_tests"},
                        temporary.path(), {"TMPDIR=" + temporary.path(), "VORL_TEST_WEB_ENGINE=" + program});
    auto pids = pidsOf(temporary.file("deaf-engine.pids"), 1);
    ASSERT_EQ(pids.size(), 1u) << helper.err();
    helper.stop(SIGKILL);
    EXPECT_TRUE(endsWithin(pids[0], std::chrono::seconds(5))) << "the engine outlived the program that started it";
    ::kill(pids[0], SIGKILL);
}

}  // namespace
}  // namespace platform::web
