#pragma once
// Shared set-up of the networking tests: a fresh process (virtual clock,
// default settings, empty cookie stores) and a fake server.
#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/net/Url.h"
#include "platform/system/TestEnvironment.h"
#include "tests/support/FakeServer.h"

namespace nettest {

struct NetTest : ::testing::Test {
    platform::system::TestEnvironment env{"vorl-net"};
    tests::FakeServer server;

    platform::net::Url url(std::string_view path) const { return *platform::net::Url::parse(server.url(path)); }
};

// The port of a server that has just stopped: connections to it are refused.
inline int refusedPort() {
    tests::FakeServer gone;
    return gone.port();
}

}  // namespace nettest
