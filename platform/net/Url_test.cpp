/*
 * Pins down how Url splits, refuses, joins and encodes text. Parsing gives an optional, so a
 * malformed text shows as no value, and a part that is absent is told from one that is empty.
 * Appending is checked to parse the joined text again, while file URLs and percent-encoding are
 * checked on exact strings.
 */
#include "platform/net/Url.h"

#include <gtest/gtest.h>

#include <vector>

using platform::net::Url;

TEST(Url, ParsesParts) {
    struct Case {
        const char* text;
        std::optional<std::string> scheme, host;
        std::optional<int> port;
        std::string path;
        std::optional<std::string> query, fragment;
    };
    // A query can be absent or empty: "/p?" has the query "", while "/p" would have none. Brackets
    // stay part of an IPv6 host, and user and password are left out of the host.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8081/Services/PubAd.svc/Click", "http", "127.0.0.1", 8081, "/Services/PubAd.svc/Click",
         std::nullopt, std::nullopt},
        {"HTTP://Example.org", "http", "Example.org", std::nullopt, "", std::nullopt, std::nullopt},
        {"tt://photoTest1", "tt", "photoTest1", std::nullopt, "", std::nullopt, std::nullopt},
        {"vorl://BREVIX/x?productId=a.b-c_d&handleType=inapp#f", "vorl", "BREVIX", std::nullopt, "/x",
         "productId=a.b-c_d&handleType=inapp", "f"},
        {"http://u:p@h:80/p?", "http", "h", 80, "/p", "", std::nullopt},
        {"http://[::1]:8080/", "http", "[::1]", 8080, "/", std::nullopt, std::nullopt},
        {"file:///tmp/a%20b.wav", "file", std::nullopt, std::nullopt, "/tmp/a%20b.wav", std::nullopt, std::nullopt},
        {"mailto:support@vorl.invalid", "mailto", std::nullopt, std::nullopt, "support@vorl.invalid", std::nullopt,
         std::nullopt},
        {"relative/path?q=1", std::nullopt, std::nullopt, std::nullopt, "relative/path", "q=1", std::nullopt},
        {"#only", std::nullopt, std::nullopt, std::nullopt, "", std::nullopt, "only"},
        {"", std::nullopt, std::nullopt, std::nullopt, "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->relativeString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
}

TEST(Url, RejectsTextThatIsNoUrl) {
    // The texts cover raw characters that need encoding, broken escapes such as "%4", ports that
    // are no number or exceed 65535, a second "#", and brackets that are misplaced or not closed.
    for (const char* text : {"http://a b/", "http://h/\"x\"", "http://h/<x>", "http://h/a\\b", "http://h/{x}",
                             "http://h/a|b", "http://h/%zz", "http://h/%4", "http://h:80x/", "http://h:99999/",
                             "http://h/#a#b", "http://h/\xc3\xa9", "http://h/\n", "http://h/[x]", "http://[::1/"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Url::parse(text));
    }
}

TEST(Url, AppendingJoinsTextsWithoutSeparator) {
    auto base = Url::parse("http://127.0.0.1:8081/");
    EXPECT_EQ(base->appending("Services/PubAd.svc/Track")->absoluteString(),
              "http://127.0.0.1:8081/Services/PubAd.svc/Track");
    // A base without its trailing "/" joins straight on.
    auto bare = Url::parse("http://vorl.invalid/base");
    EXPECT_EQ(bare->appending("store")->absoluteString(), "http://vorl.invalid/basestore");
    // The joined text must itself be a URL, so the space makes the result none.
    EXPECT_FALSE(base->appending("a b"));
}

TEST(Url, FileUrlRoundTripsItsPath) {
    auto url = Url::fileUrl("/tmp/vorl data/beep#1.wav");
    EXPECT_TRUE(url.isFileUrl());
    // The "#" has to become "%23", or the rest of the name would be read as a fragment.
    EXPECT_EQ(url.absoluteString(), "file:///tmp/vorl%20data/beep%231.wav");
    EXPECT_EQ(url.fileSystemPath(), "/tmp/vorl data/beep#1.wav");
    // A relative path is made absolute, as a file URL has no place for a relative one.
    EXPECT_EQ(Url::fileUrl("rel.wav").fileSystemPath().front(), '/');
}

TEST(Url, PercentEncodingKeepsUnreservedBytes) {
    // Encoding works on bytes, so the two-byte letter at the end becomes two escapes.
    EXPECT_EQ(Url::percentEncode("a-b.c_d~e f&g=h\"\xc3\xa9"), "a-b.c_d~e%20f%26g%3Dh%22%C3%A9");
    // The second argument lists further characters to leave alone, here the slashes of a path.
    EXPECT_EQ(Url::percentEncode("/a b/", "/"), "/a%20b/");
    // Decoding leaves malformed escapes as they stand instead of failing.
    EXPECT_EQ(Url::percentDecode("a%20b%zz%4"), "a b%zz%4");
}
