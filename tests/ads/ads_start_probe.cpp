// One start of the ad-serving client in a process of its own, so that tests
// can start it twice on the same data folder:
//   ads_start_probe --data-dir DIR --server URL [--set name=value]... [--threads N] [--ad-request]
// The bundle identifier is "com.vorl.gallery". It creates the service object
// (which sends the first-start report), waits for it, and with --ad-request
// sends one ad request with the stored cookies and stores the cookies of its
// answer, as the banner controller does. With --threads, N threads ask for
// the service object at the same moment as its first use; it exits with 3
// unless all of them got the same one.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/serving/ZT_AdRequestManager.h"
#include "ads/serving/ZT_CookiesManager.h"
#include "ads/serving/ZT_RequestData.h"
#include "ads/serving/ZT_ResponseData.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Bundle.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"

namespace {
struct Caller {
    bool done = false;
    void finished(std::shared_ptr<ZT_ResponseData> answer) {
        if (answer) ZT_CookiesManager::current()->addResponseCookies(answer->cookie);
        done = true;
    }
    void failed() { done = true; }
};
// Ends without the exit handlers: the network library's clean-up would race
// the threads that are still ending (the first-start report's among them).
int finish(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}
}  // namespace

int main(int argc, char** argv) {
    bool adRequest = false;
    int threads = 0;
    std::string dataDir, server;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--data-dir" && i + 1 < argc) dataDir = argv[++i];
        else if (arg == "--server" && i + 1 < argc) server = argv[++i];
        else if (arg == "--set" && i + 1 < argc) platform::system::Settings::apply(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (arg == "--ad-request") adRequest = true;
        else {
            std::fprintf(stderr, "ads_start_probe: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (dataDir.empty() || server.empty()) {
        std::fprintf(stderr, "usage: ads_start_probe --data-dir DIR --server URL [--set n=v]... [--threads N] [--ad-request]\n");
        return 2;
    }
    platform::base::Clock::useVirtual();
    platform::base::RunLoop::main().bindToCurrentThread();
    platform::base::Log::setEcho(false);
    platform::system::Home::setRoot(dataDir);
    platform::system::Settings::set("ads.server", server);
    platform::system::Bundle::main()->setInfoDictionary(
        {{"CFBundleIdentifier", platform::base::Value("com.vorl.gallery")}});

    if (threads > 0) {
        std::vector<std::shared_ptr<ZT_ZentrelManager>> seen(threads);
        std::atomic<int> ready{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                ++ready;
                while (ready.load() < threads) std::this_thread::yield();
                seen[t] = ZT_ZentrelManager::current();
            });
        }
        for (auto& t : pool) t.join();
        for (const auto& s : seen)
            if (!s || s != seen.front()) return finish(3);
    }
    auto manager = ZT_ZentrelManager::current();
    platform::base::RunLoop::main().advance(0);

    if (adRequest) {
        auto caller = std::make_shared<Caller>();
        auto data = std::make_shared<ZT_RequestData>();
        data->cookie = ZT_CookiesManager::current()->getRequestCookies();
        manager->adRequestManager()->beginRequestAdWithDelegateFinishedSelectorFailedSelector(
            data, caller, &Caller::finished, &Caller::failed);
        platform::base::RunLoop::main().advance(0);
        if (!caller->done) return finish(1);
    }
    return finish(0);
}
