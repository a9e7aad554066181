/*
 * Checks the gallery client in two layers. Plain tests call the body builders, the decoder and the
 * splitter directly with tables of inputs and exact outputs. The fixture's tests send real
 * requests to a fake server and inspect both what arrived there and what the caller got back. The
 * recurring pattern is to set an answer for a path, call the request function, then read the
 * recorded request, so the answer must be in place before the call.
 */
#include "app/GalleryServer.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/graphics/Image.h"
#include "platform/system/Bundle.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"
#include "platform/system/test/TestEnvironment.h"
#include "tests/support/FakeGalleryServer.h"

using platform::system::Settings;
using tests::Answer;
using tests::FakeGalleryServer;

namespace {

TEST(GalleryServerForm, ValuesArePercentEncodedBytewise) {
    // Covers the unreserved characters that stay, and those that must change: a space becomes %20
    // and never a plus sign, while a real plus becomes %2B. The é is encoded as its two UTF-8
    // bytes. The case with a zero byte passes its length, since a string built from the bare
    // literal would stop after "n".
    struct Case {
        std::string in, out;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"Tom & Jerry=1", "Tom%20%26%20Jerry%3D1"},
        {"say \"hi\"", "say%20%22hi%22"},
        {"a+b/c?d%", "a%2Bb%2Fc%3Fd%25"},
        {"it's (1)*!,;:@", "it%27s%20%281%29%2A%21%2C%3B%3A%40"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {std::string("n\0l", 3), "n%00l"},
        {"\r\n", "%0D%0A"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GalleryServer::formValue(c.in), c.out) << c.in;
}

TEST(GalleryServerForm, BodiesKeepTheirFieldsApart) {
    // The name holds an ampersand and an equals sign, the two characters that would otherwise
    // split the body into wrong fields.
    EXPECT_EQ(GalleryServer::newsBody("lite", "D-1", "Bob & Al=\"x\""),
              "type=lite&id=D-1&username=Bob%20%26%20Al%3D%22x%22");
    EXPECT_EQ(GalleryServer::videoListBody("a&b"), "id=a%26b");
    EXPECT_EQ(GalleryServer::pushBody("<0a1b 2c3d>", "I", "N"), "token=%3C0a1b%202c3d%3E&id=I&username=N");
    EXPECT_EQ(GalleryServer::downloadListBody("I", 10), "id=I&vol=10");
}

TEST(GalleryServerUpload, FileNameStaysOnOneHeaderLine) {
    EXPECT_EQ(GalleryServer::uploadFileName("I", "D"), "I_____D");
    // Quote, CR and LF are replaced, while spaces and the colon stay: without a line break the
    // colon cannot begin a new header.
    EXPECT_EQ(GalleryServer::uploadFileName("I", "My \"Phone\"\r\nX: y"), "I_____My %22Phone%22%0D%0AX: y");
    EXPECT_EQ(GalleryServer::uploadFileName("", ""), "_____");
}

TEST(GalleryServerAnswers, PiecesCutAtEverySeparator) {
    // Neighbouring and trailing separators produce empty pieces: ten underscores are two
    // separators and so three empty pieces. Matching goes from the left, so of six underscores the
    // first five are the separator and the sixth stays with "b".
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {""}},
        {"plain text", {"plain text"}},
        {"hi_____tt://photoTest3", {"hi", "tt://photoTest3"}},
        {"a_____b_____c", {"a", "b", "c"}},
        {"a_____", {"a", ""}},
        {"__________", {"", "", ""}},
        {"a______b", {"a", "_b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(GalleryServer::pieces(c.text, "_____"), c.pieces) << c.text;
    // Cutting rows must leave the field separator inside a row alone, for a later cut.
    EXPECT_EQ(GalleryServer::pieces("u-----t-----s_-_-_l", "_-_-_"),
              (std::vector<std::string>{"u-----t-----s", "l"}));
}

TEST(GalleryServerAnswers, InvalidUTF8DecodesToNoText) {
    // Whole characters of one to four bytes must come back unchanged. A sequence cut off in the
    // middle, like "\xC3" alone, must make the entire text fail, even when readable letters come
    // before it as in "ab\xE2\x82".
    const std::string valid[] = {"", "ascii", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    const std::string invalid[] = {"\xFF", "\xC3", "ab\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                   "\x80x"};
    for (const auto& s : valid) EXPECT_EQ(GalleryServer::text(s), s);
    for (const auto& s : invalid) EXPECT_FALSE(GalleryServer::text(s)) << s;
    EXPECT_FALSE(GalleryServer::text(std::nullopt));
}

// Requests against a fake gallery server on loopback.
struct GalleryServerTest : ::testing::Test {
    // Gives the requests a fixed identity, so tests can compare bodies exactly. The name mixes an
    // ampersand, an equals sign, quotes and a non-ASCII letter to put the encoding to work in each
    // request that carries it.
    void SetUp() override {
        Settings::set("device.id", "0123abcd");
        Settings::set("device.name", "Bob & Al=\"x\" caf\xC3\xA9");
        Settings::set("net.timeout", "5");
        platform::system::Bundle::main()->setInfoDictionary({{"type", platform::base::Value("lite")}});
        server = std::make_unique<FakeGalleryServer>();
    }
    // Declared before the server, so it is built first and destroyed last; the server never
    // outlives the environment.
    tests::TestEnvironment env{"gallery-server"};
    std::unique_ptr<FakeGalleryServer> server;
};

TEST_F(GalleryServerTest, FormRequestsPostTheirFieldsToTheirPaths) {
    // The name in plain form: formFields gives decoded values, so the comparison shows that
    // encoding and decoding cancel out.
    const std::string name = "Bob & Al=\"x\" caf\xC3\xA9";
    struct Case {
        const char* path;
        // Stored as a function so that the request goes out inside the loop, after its answer has
        // been set.
        std::function<std::optional<std::string>()> send;
        std::map<std::string, std::string> fields;
        std::string answer;
    } cases[] = {
        {FakeGalleryServer::kNews, [] { return GalleryServer::news(); },
         {{"type", "lite"}, {"id", "0123abcd"}, {"username", name}}, "news"},
        {FakeGalleryServer::kVideoList, [] { return GalleryServer::videoList(); }, {{"id", "0123abcd"}}, "videos"},
        {FakeGalleryServer::kPush, [] { return GalleryServer::pushToken("<0a1b 2c>"); },
         {{"token", "<0a1b 2c>"}, {"id", "0123abcd"}, {"username", name}}, ""},
        {FakeGalleryServer::kDownload, [] { return GalleryServer::downloadList(7); },
         {{"id", "0123abcd"}, {"vol", "7"}}, "a_-_-_b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server->answer(c.path, c.answer);
        EXPECT_EQ(c.send(), c.answer);
        auto sent = server->requests(c.path);
        // Exactly one: a request must not be repeated or land on another path.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(FakeGalleryServer::formFields(sent[0].body), c.fields) << sent[0].body;
    }
}

TEST_F(GalleryServerTest, MissingTypeIsSentEmpty) {
    // Replaces the dictionary set up by the fixture, so the "type" entry is gone.
    platform::system::Bundle::main()->setInfoDictionary({});
    server->answer(FakeGalleryServer::kNews, "x");
    GalleryServer::news();
    auto fields = FakeGalleryServer::formFields(server->requests(FakeGalleryServer::kNews).at(0).body);
    ASSERT_TRUE(fields);
    // The field must be present though it has no value; at() throws if it was left out.
    EXPECT_EQ(fields->at("type"), "");
}

TEST_F(GalleryServerTest, UploadBodyIsOneWellFormedPart) {
    platform::graphics::Image picture(3, 2);
    // One coloured pixel away from the corner, to recognise the picture after its trip through the
    // upload.
    picture.setPixel(1, 1, {200, 10, 30, 255});
    auto pngBytes = picture.encodePNG();
    std::string png(pngBytes.begin(), pngBytes.end());
    server->answer(FakeGalleryServer::kUpload, "thanks");

    EXPECT_EQ(GalleryServer::upload(png), "thanks");
    auto sent = server->requests(FakeGalleryServer::kUpload);
    ASSERT_EQ(sent.size(), 1u);
    // Written out rather than taken from kBoundary, so that a changed constant fails here.
    const std::string boundary = "---------------------------14737809831466499882746641449";
    ASSERT_EQ(boundary.size(), 56u);
    EXPECT_EQ(sent[0].header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    // The whole body byte for byte. The delimiter line has two dashes more than the boundary
    // itself, and the last one two more at its end.
    const std::string expected = "\r\n--" + boundary +
                                 "\r\n"
                                 "Content-Disposition: form-data; name=\"userfile\"; "
                                 "filename=\"0123abcd_____Bob & Al=%22x%22 caf\xC3\xA9\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n" +
                                 png + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(sent[0].body, expected);

    // A second view of the same body: a multipart reader must find the part and get back a PNG
    // that still decodes, with the coloured pixel in place.
    auto part = FakeGalleryServer::parseUpload(sent[0]);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->fieldName, "userfile");
    EXPECT_EQ(part->contentType, "application/octet-stream");
    auto decoded = platform::graphics::Image::decode(part->data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelAt(1, 1), (platform::graphics::Pixel{200, 10, 30, 255}));
}

TEST_F(GalleryServerTest, NameWithLineBreakStillGivesOneHeaderLine) {
    // Unescaped, this name would close the quoted file name and add a Content-Type line of its
    // own.
    Settings::set("device.name", "evil\"\r\nContent-Type: text/html");
    server->answer(FakeGalleryServer::kUpload, "ok");
    GalleryServer::upload("PNG");
    auto part = FakeGalleryServer::parseUpload(server->requests(FakeGalleryServer::kUpload).at(0));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->fileName, "0123abcd_____evil%22%0D%0AContent-Type: text/html");
    // Still the type written by uploadBody, so the name's text stayed within the file name.
    EXPECT_EQ(part->contentType, "application/octet-stream");
    EXPECT_EQ(part->data, "PNG");
}

// Only a successful answer is the server's: an error page's text is no news,
// no video list and no upload answer, as a refused connection is.
TEST_F(GalleryServerTest, OnlyASuccessfulAnswerCountsWhateverItsBody) {
    // Shorter than the fixture's 5 s, because the hanging answer is waited out once for each of
    // the three requests.
    Settings::set("net.timeout", "0.3");
    Answer hang;
    hang.hang = true;
    Answer cut = Answer::text("0123456789");
    // Sends 3 of the 10 bytes; a partial body must count as no answer and not as "012".
    cut.cutAfter = 3;
    struct Case {
        const char* name;
        Answer answer;
        std::optional<std::string> body;
    } cases[] = {
        {"404 with a body", Answer::text("no", 404), std::nullopt},
        {"500 with a body", Answer::text("server broke", 500), std::nullopt},
        {"404 without a body", Answer::text("", 404), std::nullopt},
        {"201 with a body", Answer::text("made", 201), "made"},
        {"200 empty", Answer::text(""), ""},
        {"not UTF-8", Answer::text("\xFF\xFE"), "\xFF\xFE"},
        {"hangs past the time-out", hang, std::nullopt},
        {"cut short", cut, std::nullopt},
    };
    // Upload is included because it has its own body and content type but must follow the same
    // rules.
    struct Request {
        const char* path;
        std::function<std::optional<std::string>()> send;
    } requests[] = {
        {FakeGalleryServer::kNews, [] { return GalleryServer::news(); }},
        {FakeGalleryServer::kVideoList, [] { return GalleryServer::videoList(); }},
        {FakeGalleryServer::kUpload, [] { return GalleryServer::upload("PNG"); }},
    };
    // Runs all 24 pairs of 3 requests and 8 answers, each round replacing the answer set for that
    // path.
    for (const auto& r : requests) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(r.path) + ": " + c.name);
            server->answer(r.path, c.answer);
            EXPECT_EQ(r.send(), c.body);
        }
    }
}

TEST_F(GalleryServerTest, ServerThatIsDownGivesNoAnswer) {
    // Read while the server still exists. It is set again after the shutdown, so the request goes
    // to an address where the server no longer answers.
    std::string base = server->baseUrl();
    server.reset();
    Settings::set("gallery.base", base);
    EXPECT_EQ(GalleryServer::news(), std::nullopt);
    // Fails when the address is parsed, so no connection is tried.
    Settings::set("gallery.base", "not a url");
    EXPECT_EQ(GalleryServer::videoList(), std::nullopt);
}

// "inf", "1e300" and "1e30" used to convert out of range, and in the release
// build every answer then counted as too large.
TEST_F(GalleryServerTest, SizeSettingsOutOfRangeAreClampedNotOverflowed) {
    // Sized to tell the limits apart: 300000 bytes exceed the default of 256 KiB, which is 262144,
    // but fit within 1e6 and 33554432. A nonsense setting must therefore refuse it by falling back
    // to the default.
    const std::string big(300000, 'n');
    // The limits work separately: answerCap is the client's own, bodyCap the loader's. With "-5"
    // the limit becomes one byte, so the four bytes of "news" are too many.
    struct Case {
        const char* name;
        const char* answerCap;
        const char* bodyCap;
        std::string answer;
        std::optional<std::string> taken;
    } cases[] = {
        {"answer cap inf", "inf", "33554432", big, big},
        {"answer cap 1e300", "1e300", "33554432", "news", "news"},
        {"body cap 1e30", "1e6", "1e30", big, big},
        {"answer cap nonsense: 256 KiB", "lots", "33554432", big, std::nullopt},
        {"answer cap below one byte: one byte", "-5", "33554432", "news", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are set in every round, or a value from the previous case would carry over.
        Settings::set("gallery.maxAnswerBytes", c.answerCap);
        Settings::set("net.maxBodyBytes", c.bodyCap);
        server->answer(FakeGalleryServer::kNews, c.answer);
        EXPECT_EQ(GalleryServer::news(), c.taken);
    }
}

// A data folder where the identity cannot be stored ("Library" is a file) used
// to give every request a new identifier.
TEST_F(GalleryServerTest, RequestsCarryOneIdentifierWhenItCannotBeStored) {
    // The root is shared by the whole process, so it is remembered here and put back before the
    // expectations at the end.
    const std::string before = platform::system::Home::root();
    platform::system::TemporaryFolder phone;
    // Puts a file where a folder of that name is needed, so nothing can be stored below it.
    ASSERT_TRUE(platform::system::Files::writeAtomically(phone.file("Library"), std::string_view("in the way")));
    platform::system::Home::setRoot(phone.path());
    // Takes away the fixture's fixed id, so the identifier has to come from elsewhere.
    Settings::set("device.id", "");
    server->answer(FakeGalleryServer::kNews, "news");
    server->answer(FakeGalleryServer::kVideoList, "videos");
    // Two news requests with a video list between them, to compare the identifier both within a
    // path and across paths.
    GalleryServer::news();
    GalleryServer::videoList();
    GalleryServer::news();
    platform::system::Home::setRoot(before);
    // Works after the root is restored because it reads the requests recorded by the server. A
    // body that is not a form gives an empty string.
    auto id = [&](const char* path, std::size_t i) {
        auto fields = FakeGalleryServer::formFields(server->requests(path).at(i).body);
        return fields ? (*fields)["id"] : std::string();
    };
    // Checks the length first; otherwise the equalities below would also hold if all the
    // identifiers were empty.
    EXPECT_EQ(id(FakeGalleryServer::kNews, 0).size(), 40u);
    EXPECT_EQ(id(FakeGalleryServer::kVideoList, 0), id(FakeGalleryServer::kNews, 0));
    EXPECT_EQ(id(FakeGalleryServer::kNews, 1), id(FakeGalleryServer::kNews, 0));
}

}  // namespace
