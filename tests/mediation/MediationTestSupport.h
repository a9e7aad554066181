#pragma once
// The fixtures of the ad mediation's tests, and the one reset of every
// process-wide object that the mediation and the viewer's banner add.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/mediation/Controllers/TXAAdManager.h"
#include "ads/mediation/Controllers/TXAAdNetworkController.h"
#include "ads/mediation/Other/TXAAdNetworkManager.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/Format.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/json/Writer.h"
#include "platform/net/Url.h"
#include "tests/ads/AdViewsTestSupport.h"
#include "tests/ads/FakeAdServer.h"

namespace tests {

// The system's own code (the mediation, the viewer's banner, the ad-serving
// client) back to its start while the device stays, for a test's later
// rounds; the client points where nothing listens until the test names its
// server again.
inline void resetAdMediation() {
    platform::base::ResetRegistry::resetLayer(platform::base::ResetLayer::Subsystem);
    ZT_Settings::current()->setServerDomainBase(platform::net::Url::parse("http://127.0.0.1:9/"));
    ZT_Settings::current()->setImagesUrlBase("http://127.0.0.1:9/icons/");
    // Made now, so that it hears the application's activity from the start.
    ZT_ZentrelManager::current()->handleApplicationDidBecomeActive();
}

// The server of one outside network: a GET of /ad answers the scripted ad
// ({"text", "link"} and a size when given, after `delay` seconds of real time
// when given) or status; every request is kept.
struct FakeNetworkServer {
    FakeServer server;

    std::string address() const { return server.url("/ad"); }
    void answerAd(const std::string& text, const std::string& link = "",
                  std::optional<std::pair<int, int>> size = std::nullopt, double delay = 0) {
        platform::json::Object ad{{"text", text}};
        if (!link.empty()) ad.set("link", link);
        if (size) {
            ad.set("width", size->first);
            ad.set("height", size->second);
        }
        Answer answer = Answer::json(platform::json::Writer::write(platform::json::Value(ad)).value_or("{}"));
        answer.delaySeconds = delay;
        server.on("GET", "/ad", answer);
    }
    void answerStatus(int status) { server.on("GET", "/ad", Answer::text("no ad", status)); }
    std::vector<RecordedRequest> requests() const { return server.requests("GET", "/ad"); }
    std::optional<std::string> lastParam(const std::string& name) const {
        auto all = requests();
        return all.empty() ? std::nullopt : all.back().queryParam(name);
    }
};

// The three networks' servers, with the settings that point the stand-ins at them.
struct FakeNetworks {
    FakeNetworkServer admob, mobclix, quattro;

    std::vector<std::string> settings() const {
        return {"adnetworks.admob.server=" + admob.address(), "adnetworks.mobclix.server=" + mobclix.address(),
                "adnetworks.quattro.server=" + quattro.address()};
    }
    FakeNetworkServer& named(const std::string& key) { return key == "admob" ? admob : key == "mobclix" ? mobclix : quattro; }
};

// A host of the ad manager that answers what it is told and records each
// notice, in order, as a line.
struct RecordingManagerDelegate : TXAAdManagerDelegate {
    std::optional<std::int32_t> anchorBits;
    std::optional<platform::graphics::Point> point;
    std::optional<bool> landscape;
    std::vector<std::string> notices;

    std::optional<std::string> getZone() override { return "zone-9"; }
    std::optional<std::string> publisherId() override { return "pub-9"; }
    std::optional<bool> respondsToInterfaceOrientation() override { return landscape; }
    std::optional<platform::graphics::Point> anchorPoint() override { return point; }
    std::optional<std::int32_t> anchor() override { return anchorBits; }

    void adManagerRequestThrottled(TXAAdManager&, std::nullptr_t) override { notices.push_back("throttled"); }
    void adManagerFailedToLoad(TXAAdManager&, const std::string& k) override { notices.push_back("failed " + k); }
    void adManagerDidLoad(TXAAdManager&, const std::string& k) override { notices.push_back("loaded " + k); }
    void adManagerAdNetworkControllerDismissFullScreen(TXAAdManager&, const std::string& k) override {
        notices.push_back("dismissed " + k);
    }
    void adManagerAdNetworkControllerPresentFullScreen(TXAAdManager&, const std::string& k) override {
        notices.push_back("presented " + k);
    }
    void adManagerAttemptingToLoad(TXAAdManager&, const std::string& k) override { notices.push_back("attempting " + k); }
    void adManagerViewDidChangeSizeFromOldSize(TXAAdManager&, platform::graphics::Size s,
                                               platform::graphics::Size o) override {
        notices.push_back(platform::base::format("size %gx%g from %gx%g", s.width, s.height, o.width, o.height));
    }
    std::size_t count(const std::string& notice) const {
        return static_cast<std::size_t>(std::count(notices.begin(), notices.end(), notice));
    }
};

// The outside network's adapter registered under the key, as its class.
template <typename T>
std::shared_ptr<T> adapterFor(const std::string& key) {
    return std::dynamic_pointer_cast<T>(TXAAdNetworkManager::sharedTXAManager()->objectForKey(key));
}

// An instruction for the network with the JSON object's members.
inline std::string instruction(const std::string& key, const platform::json::Object& members = {}) {
    return key + "?" + platform::json::Writer::write(platform::json::Value(members)).value_or("{}");
}

// The ad manager on the banner tests' screen: its container in the slot at
// the foot, against the fake ad server and the three networks' servers.
struct MediationTest : AdViewsTest {
    FakeNetworks networks;
    std::shared_ptr<RecordingManagerDelegate> host = std::make_shared<RecordingManagerDelegate>();
    std::shared_ptr<TXAAdManager> manager;
    std::shared_ptr<platform::ui::View> slot;

    void TearDown() override {
        platform::base::RunLoop::main().setWorkWaitCap(30);
        manager.reset();
        slot.reset();
        AdViewsTest::TearDown();
    }
    std::vector<std::string> extraSettings() const override { return networks.settings(); }

    // The manager with the host, its container in the slot; its first
    // request has gone out.
    std::shared_ptr<TXAAdManager> makeManager() {
        manager = TXAAdManager::initWithDelegate(host);
        slot = std::make_shared<platform::ui::View>(kSlot);
        app->screen->view()->addSubview(slot);
        slot->addSubview(manager->view());
        return manager;
    }
    // A new manager after every process-wide object went back to its start,
    // its first answer in: for cases that need adapters made afresh.
    void restart() {
        manager.reset();
        if (slot) slot->removeFromSuperview();
        resetAdMediation();
        ZT_Settings::current()->setServerDomainBase(platform::net::Url::parse(server.base()));
        makeManager();
        wait();
        host->notices.clear();
    }
    // Virtual time goes on while answers are on their way, as on a slow
    // network: the run loop waits for outstanding work only this long.
    static void letTimeRunAhead(double seconds = 0.5) { platform::base::RunLoop::main().setWorkWaitCap(seconds); }
    // Back to waiting for all work; the answers left behind come in now.
    void catchUp() {
        platform::base::RunLoop::main().setWorkWaitCap(30);
        // What they post is part of them: the loop turns while they end.
        for (int i = 0; i < 1000 && platform::base::RunLoop::main().outstandingWork() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            platform::base::RunLoop::main().runOnce();
        }
        wait();
    }
    // The next refresh may go out (the client's minimum interval is 2 s).
    void refreshLater() {
        wait(2.1);
        manager->requestRefreshAd();
        wait();
    }
    std::shared_ptr<ZentrelView> banner() const {
        auto adapter = TXAAdNetworkManager::sharedTXAManager()->objectForKey("zentrel");
        return adapter ? std::dynamic_pointer_cast<ZentrelView>(adapter->adView()) : nullptr;
    }
    // The container's subview that is on top (the ad on show).
    std::shared_ptr<platform::ui::View> topmost() const {
        const auto& subs = manager->view()->subviews();
        return subs.empty() ? nullptr : subs.back();
    }
    // An answer of the ad server with one custom candidate, then a text ad.
    static Answer customThenText(const std::string& instruction, int customCrid = 70, int textCrid = 71) {
        FakeAd custom = FakeAd::custom(instruction, customCrid);
        custom.iTrkData = "trk-custom";
        FakeAd text = FakeAd::text("The firm's own ad", textCrid);
        text.iTrkData = "trk-text";
        return FakeAdServer::adAnswer({custom, text});
    }
};

}  // namespace tests
