/*
 * Plays the ad services for tests: scripted HTTP answers go out and the requests that came in are
 * kept for inspection. The constructor points the service routes at respond(), which checks a
 * request, records it and picks its answer, first from the queue and then from the standing one. A
 * mutex guards the answers, records and refusal counts that these handlers share with the test's
 * calls. The static builders turn FakeAd values into JSON answers, which a test hands to answer()
 * or enqueue(). Pictures take another path: they are registered with the HTTP server directly and
 * bypass respond().
 */
#include "tests/ads/FakeAdServer.h"

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "platform/json/Reader.h"
#include "platform/json/Writer.h"

namespace tests {

FakeAdServer::FakeAdServer() {
    // The handler outlives the loop pass, so it captures its own copy of the name. It also
    // captures this, so the object must stay at its address while the server runs.
    for (const char* service : {kAdRequest, kClick, kTrack, kLogUpload}) {
        std::string s = service;
        _standing[s] = Answer::json("{}");
        _server.on("POST", "/" + s, [this, s](const RecordedRequest& r) { return respond(s, r); });
    }
    _standing[kConfirmDownload] = Answer::text("");
    _server.on("GET", std::string("/") + kConfirmDownload,
               [this](const RecordedRequest& r) { return respond(kConfirmDownload, r); });
}

// Runs for each service request. A refused POST is counted but neither recorded nor answered from
// the queue, so a queued answer waits for the next well-formed request.
Answer FakeAdServer::respond(const std::string& service, const RecordedRequest& request) {
    // One lock spans recording and choosing, so the order of queued answers matches the order of
    // the records even when requests overlap.
    std::lock_guard lock(_mutex);
    if (request.method == "POST") {
        auto body = platform::json::Reader::parse(request.body);
        // The media type is judged before the parse result, so a request wrong in both ways gets
        // 415 and counts as one refusal.
        if (request.header("Content-Type") != "text/json") {
            ++_refused[service];
            return Answer::text("unsupported media type", 415);
        }
        if (!body || !body->isObject()) {
            ++_refused[service];
            return Answer::text("bad request", 400);
        }
        _received[service].push_back({request, std::move(*body)});
    } else {
        _received[service].push_back({request, {}});
    }
    auto& queue = _queued[service];
    if (!queue.empty()) {
        // Moved out before pop_front(), which destroys the element that front() refers to.
        Answer a = std::move(queue.front());
        queue.pop_front();
        return a;
    }
    // Returned as a copy, so the standing answer can serve any number of requests.
    return _standing[service];
}

// Leaves the queue alone: with A and B queued and C set here, the next four requests get A, B, C,
// C.
void FakeAdServer::answer(const std::string& service, Answer answer) {
    std::lock_guard lock(_mutex);
    _standing[service] = std::move(answer);
}

void FakeAdServer::enqueue(const std::string& service, Answer answer) {
    std::lock_guard lock(_mutex);
    _queued[service].push_back(std::move(answer));
}

// Records and refusal counts survive this call; only the answers are reset.
void FakeAdServer::clearAnswersFor(const std::string& service) {
    std::lock_guard lock(_mutex);
    _queued[service].clear();
    // Repeats the defaults set in the constructor, so a change to one has to be made in the other.
    _standing[service] = service == kConfirmDownload ? Answer::text("") : Answer::json("{}");
}

// Hands out a copy made under the lock, so a test can walk through it while further requests
// arrive.
std::vector<FakeAdServer::Received> FakeAdServer::received(const std::string& service) const {
    std::lock_guard lock(_mutex);
    auto it = _received.find(service);
    return it == _received.end() ? std::vector<Received>{} : it->second;
}

std::size_t FakeAdServer::refused(const std::string& service) const {
    std::lock_guard lock(_mutex);
    auto it = _refused.find(service);
    return it == _refused.end() ? 0 : it->second;
}

// Asks the HTTP server's own tally instead of _received, so it takes no lock here. The method and
// path must match those registered in the constructor.
std::size_t FakeAdServer::count(const std::string& service) const {
    return _server.count(service == kConfirmDownload ? "GET" : "POST", "/" + service);
}

// Looks one level down: for {"request": {"a": 1}} the key "a" finds 1, whatever the outer name is.
// A body with no members or with several gives null. Keep the Received alive while using the
// pointer.
const platform::json::Value* FakeAdServer::Received::member(const std::string& key) const {
    const auto* o = body.object();
    if (!o || o->size() != 1) return nullptr;
    const auto& inner = o->begin()->second;
    return inner.member(key);
}

}  // namespace tests

// --- Answers and pictures ----------------------------------------------------------------

namespace tests {

using platform::json::Array;
using platform::json::Object;
using platform::json::Value;

FakeAd FakeAd::text(std::string text, int crid) {
    FakeAd a;
    a.textAdType = 2;
    a.adText = std::move(text);
    a.crid = crid;
    return a;
}

FakeAd FakeAd::textWithIcon(std::string text, std::string iconUrl, int crid) {
    FakeAd a;
    a.textAdType = 3;
    a.adText = std::move(text);
    a.imageUrl = std::move(iconUrl);
    a.crid = crid;
    return a;
}

// Fields not set here keep the defaults of FakeAd, so the answer still carries its click and
// tracking data. Only this factory changes dataType.
FakeAd FakeAd::image(std::string imageUrl, int crid) {
    FakeAd a;
    a.dataType = 64;
    a.textAdType = 0;
    a.imageUrl = std::move(imageUrl);
    a.crid = crid;
    return a;
}

FakeAd FakeAd::custom(std::string parms, int crid) {
    FakeAd a;
    a.textAdType = 0;
    a.name = "custom";
    a.parms = std::move(parms);
    a.crid = crid;
    return a;
}

namespace {
Array cookiesOf(const std::vector<std::pair<std::string, std::string>>& cookies) {
    Array out;
    for (const auto& [name, value] : cookies)
        out.push_back(Object{{"name", name}, {"value", value}, {"path", "/"}, {"domain", "ads"},
                             {"expires", "Thu, 01 Jan 2037 00:00:00 GMT"}});
    return out;
}

// Tells absent from empty: nullopt leaves the key out, while an empty string is written as "".
void setIf(Object& o, const char* key, const std::optional<std::string>& v) {
    if (v) o.set(key, *v);
}
}  // namespace

// Builds the JSON in the order of `ads`. The optional members of a candidate appear only when set,
// so a test can drop one by resetting its field.
Answer FakeAdServer::adAnswer(const std::vector<FakeAd>& ads, int width, int height, std::optional<FakeColors> colors,
                              const std::vector<std::pair<std::string, std::string>>& cookies) {
    Array data;
    for (const auto& ad : ads) {
        Object o{{"dataType", ad.dataType}, {"textAdType", ad.textAdType}, {"destType", ad.destType},
                 {"crid", ad.crid},         {"aoid", 1},                   {"adPool", 0}};
        if (ad.size) o.set("adType", Object{{"width", ad.size->first}, {"height", ad.size->second}, {"extendedProperty", 0}});
        setIf(o, "adText", ad.adText);
        setIf(o, "clkData", ad.clkData);
        setIf(o, "iTrkData", ad.iTrkData);
        setIf(o, "name", ad.name);
        setIf(o, "parms", ad.parms);
        setIf(o, "imageUrl", ad.imageUrl);
        // A candidate without cookies has no "cookie" member, whereas the answer's own "cookie"
        // below is written even when it is an empty array.
        if (!ad.cookies.empty()) o.set("cookie", cookiesOf(ad.cookies));
        data.push_back(std::move(o));
    }
    Object answer{{"Id", "ANSWER01"}, {"type", "ir"}, {"width", width}, {"height", height}, {"data", std::move(data)},
                  {"cookie", cookiesOf(cookies)}};
    if (colors) answer.set("color", Object{{"bd", colors->text}, {"bg", colors->background}});
    return Answer::json(*platform::json::Writer::write(Value(std::move(answer))));
}

Answer FakeAdServer::clickAnswer(std::optional<std::string> location,
                                 const std::vector<std::pair<std::string, std::string>>& cookies) {
    Object answer{{"Id", "CLICK001"}, {"type", "cr"}, {"cookie", cookiesOf(cookies)}, {"message", ""}};
    if (location) answer.set("location", *location);
    return Answer::json(*platform::json::Writer::write(Value(std::move(answer))));
}

// Works on its own copy, so the caller's answer keeps its delay and can be used again.
Answer FakeAdServer::delayed(Answer answer, double seconds) {
    answer.delaySeconds = seconds;
    return answer;
}

// Registers a fixed answer, so these fetches don't show up in received(); use fetches() with the
// same path.
std::string FakeAdServer::servePicture(const std::string& path, std::string bytes, std::string contentType) {
    Answer a;
    a.body = std::move(bytes);
    a.contentType = std::move(contentType);
    _server.on("GET", path, std::move(a));
    return _server.url(path);
}

std::string FakeAdServer::pngPicture(int width, int height, unsigned rgb, const std::string& caption) {
    using platform::graphics::Color;
    // Splits 0xRRGGBB into channels from 0 to 1 and darkens them by k: 0x2a7ad5 gives about 0.16,
    // 0.48, 0.84 at k = 1 and 0.09, 0.26, 0.46 at k = 0.55.
    auto colour = [](unsigned v, float k) {
        return Color::fromRGBA(((v >> 16) & 0xff) / 255.0f * k, ((v >> 8) & 0xff) / 255.0f * k, (v & 0xff) / 255.0f * k);
    };
    auto ctx = platform::graphics::DrawingContext::forSize({float(width), float(height)}, 1);
    ctx->drawLinearGradient({{0, colour(rgb, 1.0f)}, {1, colour(rgb, 0.55f)}}, {0, 0}, {0, float(height)});
    if (!caption.empty()) {
        platform::graphics::TextStyle style;
        // A picture 50 high gets 20 points, while a 32 high icon gets 60 percent of its height,
        // 19.2 points.
        style.font = platform::graphics::Font::boldSystemFont(height > 40 ? 20.0f : height * 0.6f);
        style.color = Color::white();
        style.alignment = platform::graphics::TextAlignment::Center;
        float lineHeight = style.font.lineHeight();
        platform::graphics::drawText(*ctx, caption, {0, (height - lineHeight) / 2, float(width), lineHeight}, style);
    }
    auto bytes = ctx->makeImage()->encodePNG();
    // Built from the iterator range because PNG data contains zero bytes, at which a C string
    // would end.
    return std::string(bytes.begin(), bytes.end());
}

std::string FakeAdServer::gifPicture(unsigned rgb) {
    const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,  // 1 x 1, two colours
        static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8), static_cast<unsigned char>(rgb),
        0x00, 0x00, 0x00,                                                          // the second colour
        0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,                // the image
        0x02, 0x02, 0x44, 0x01, 0x00,                                              // its one pixel, colour 0
        0x3B};
    // The explicit size keeps the zero bytes inside the picture.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void FakeAdServer::serveStandardIcons() {
    struct Icon {
        const char* file;
        unsigned rgb;
        const char* glyph;
    };
    // The disabled arrows share the glyphs of the enabled ones and differ only in their lighter
    // grey.
    const Icon icons[] = {
        {"dest_website.png", 0x2a7ad5, "W"},  {"dest_appstore.png", 0x3c9b3c, "A"}, {"dest_video.png", 0xc0392b, "\u25B6"},
        {"dest_audio.png", 0x8e44ad, "\u266A"}, {"dest_call.png", 0x27ae60, "\u260E"},  {"dest_itunes.png", 0xd35400, "\u266B"},
        {"dest_twitter.png", 0x1da1f2, "t"},  {"dest_rss.png", 0xe67e22, "R"},      {"dest_inapp.png", 0xf1c40f, "$"},
        {"backward.png", 0x404040, "\u25C0"}, {"forward.png", 0x404040, "\u25B6"},  {"forward_disabled.png", 0xa0a0a0, "\u25B6"},
        {"backward_disabled.png", 0xa0a0a0, "\u25C0"}, {"downloads.png", 0x2a7ad5, "\u2193"},
    };
    for (const auto& icon : icons)
        servePicture(std::string("/icons/") + icon.file, pngPicture(32, 32, icon.rgb, icon.glyph));
    // The type has to be given here, since servePicture() otherwise announces a PNG.
    servePicture("/icons/dest_unknown.gif", gifPicture(0x7f7f7f), "image/gif");
}

}  // namespace tests
