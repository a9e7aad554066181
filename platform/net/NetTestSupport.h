#pragma once
// Shared set-up of the networking tests: virtual clock, a fresh main run loop
// bound to the test's thread, default settings and empty cookie stores.
#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/net/DownloadRequest.h"
#include "platform/system/Settings.h"
#include "tests/support/FakeServer.h"

namespace nettest {

struct NetTest : ::testing::Test {
    tests::FakeServer server;

    void SetUp() override {
        platform::base::Clock::useVirtual();
        platform::base::RunLoop::main().bindToCurrentThread();
        platform::base::RunLoop::main().reset();
        platform::system::Settings::resetToDefaults();
        platform::net::CookieStore::fetcherStore().clear();
        platform::net::DownloadRequest::clearSession();
    }
    void TearDown() override { platform::system::Settings::resetToDefaults(); }

    platform::net::Url url(std::string_view path) const { return *platform::net::Url::parse(server.url(path)); }
};

// The port of a server that has just stopped: connections to it are refused.
inline int refusedPort() {
    tests::FakeServer gone;
    return gone.port();
}

}  // namespace nettest
