#pragma once
// Shared set-up of the networking tests: a fresh process (virtual clock,
// default settings, empty cookie stores) and a fake server.
#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/net/Url.h"
#include "platform/system/Settings.h"
#include "platform/system/test/TestEnvironment.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestCertificates.h"

namespace tests {

struct NetTest : ::testing::Test {
    tests::TestEnvironment env{"vorl-net"};
    FakeServer server;

    platform::net::Url url(std::string_view path) const { return *platform::net::Url::parse(server.url(path)); }
};

// Adds TLS servers: `secure` with a certificate of a test authority that is
// trusted once trustAuthority() has named it in the setting, and one whose
// certificate signs itself.
struct HttpsTest : NetTest {
    TestCertificateAuthority authority{env.file("tls")};
    FakeServer secure{authority.issue()};
    FakeServer selfSigned{TestCertificateAuthority::selfSigned(env.file("tls-self"))};

    void trustAuthority() { platform::system::Settings::set("net.extraCaFile", authority.certificateFile()); }
    static platform::net::Url at(const FakeServer& s, std::string_view path) {
        return *platform::net::Url::parse(s.url(path));
    }
};

}  // namespace tests
