#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ads/serving/ZT_CookiesManager.h"
#include "ads/serving/ZT_DateParser.h"
#include "ads/serving/ZT_LogManager.h"
#include "ads/serving/ZT_RequestData.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "ads/serving/ZT_ZentrelViewController.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/system/Bundle.h"
#include "platform/system/DeviceInfo.h"
#include "platform/system/test/TestEnvironment.h"
#include "tests/ads/FakeAdServer.h"

namespace tests {

// A fresh process with the application's bundle identifier, and a fake ad
// server per test with the client pointed at it (the program's set-up is
// AdsTestEnvironment).
struct AdServerTest : ::testing::Test {
    tests::TestEnvironment env{"ads-test"};
    FakeAdServer server;
    void SetUp() override {
        platform::system::Bundle::main()->setInfoDictionary(
            {{"CFBundleIdentifier", platform::base::Value("com.vorl.gallery")}});
        ZT_Settings::current()->setServerDomainBase(platform::net::Url::parse(server.base()));
        ZT_Settings::current()->setImagesUrlBase(server.iconsBase());
    }
    // Runs the main run loop until every fetch, queued operation and thread
    // started meanwhile has ended.
    static void settle() { platform::base::RunLoop::main().advance(0); }
    static std::string log() { return ZT_ZentrelManager::current()->logManager()->getLog(); }
    // The record added last.
    static std::string newestRecord() { return log().substr(0, log().find('\n')); }
};

// The banner delegate that answers only what it must.
struct MinimalDelegate : ZentrelDelegate {
    std::optional<std::string> getZone() override { return "zone-7"; }
    std::optional<std::string> publisherId() override { return "pub-7"; }
};

// The wrapper only hands its view on; any distinct identity serves.
inline std::shared_ptr<ZentrelView> someView() {
    auto anchor = std::make_shared<int>(0);
    return std::shared_ptr<ZentrelView>(anchor, reinterpret_cast<ZentrelView*>(anchor.get()));
}

// An ad request filled from a delegate by the banner controller, with the
// failed candidates "17,42" as the list {"17", "42"}.
inline std::shared_ptr<ZT_RequestData> requestDataFrom(const ZT_ZentrelDelegateWrapper& w, const std::string& rvCR = "") {
    return ZT_ZentrelViewController::getRequestData(
        w, rvCR.empty() ? std::vector<std::string>{} : platform::base::split(rvCR, ","));
}

// A caller of the request layer that records what it hears and where.
template <typename Answer>
struct RecordingCaller {
    struct Call {
        std::string what;
        std::shared_ptr<Answer> answer;
        bool onMainThread = false;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    std::function<void()> onFinished;  // runs inside the finished callback

    void finished(std::shared_ptr<Answer> answer) {
        record("finished", std::move(answer));
        if (onFinished) onFinished();
    }
    void finishedWithoutArgument() { record("finished", nullptr); }
    void failed() { record("failed", nullptr); }

    std::vector<Call> snapshot() {
        std::lock_guard lock(mutex);
        return calls;
    }

private:
    void record(std::string what, std::shared_ptr<Answer> answer) {
        std::lock_guard lock(mutex);
        calls.push_back({std::move(what), std::move(answer), platform::base::isMainThread()});
    }
};

}  // namespace tests
