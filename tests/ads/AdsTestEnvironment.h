#pragma once
// The set-up of the ad client's test programs, registered once in each:
//   ::testing::AddGlobalTestEnvironment(new tests::AdsTestEnvironment);
// Each test starts from a fresh process of its own besides (a TestEnvironment
// in its fixture), but the service object is made here, once, on purpose:
// its creation starts the service, and its first-start report goes where
// nothing listens and has ended before the first test, so that no test's
// server sees it. A reset only forgets its traffic log.
#include <gtest/gtest.h>

#include <memory>

#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/net/Url.h"
#include "platform/system/test/TestEnvironment.h"

namespace tests {

class AdsTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        platform::base::Log::setEcho(false);
        _program = std::make_unique<tests::TestEnvironment>("ads-tests");
        ZT_Settings::current()->setServerDomainBase(platform::net::Url::parse("http://127.0.0.1:9/"));
        ZT_ZentrelManager::current();
        platform::base::RunLoop::main().advance(0);  // until the first-start report has ended
    }
    void TearDown() override { _program.reset(); }

private:
    std::unique_ptr<tests::TestEnvironment> _program;
};

}  // namespace tests
