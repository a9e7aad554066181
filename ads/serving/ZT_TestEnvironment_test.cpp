// Process-wide set-up of the ad-serving client's unit tests: the virtual
// clock, the main run loop on this thread, a private home folder, and an ad
// server address where nothing listens (the service object's first-start
// report then fails at once).
#include <gtest/gtest.h>

#include <memory>

#include "ads/serving/ZT_Settings.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"

namespace {
class AdsServingEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        platform::base::Clock::useVirtual();
        platform::base::RunLoop::main().bindToCurrentThread();
        platform::base::Log::setEcho(false);
        _home = std::make_unique<platform::system::TemporaryFolder>("ads-serving-tests");
        platform::system::Home::setRoot(_home->path());
        ZT_Settings::current()->setServerDomainBase(platform::net::Url::parse("http://127.0.0.1:9/"));
    }
    void TearDown() override {
        platform::base::RunLoop::main().advance(0);
        _home.reset();
    }

private:
    std::unique_ptr<platform::system::TemporaryFolder> _home;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AdsServingEnvironment);
}  // namespace
