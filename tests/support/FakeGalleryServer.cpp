/*
 * Plays the gallery's server on top of a `FakeServer` and gives tests readers for what the client
 * sent. The constructor redirects the "gallery.base" setting to the local server, and the answers
 * set here are then served from that server's tables of standing and one-time answers. What the
 * client did is read back from the recorded requests: picture fetches by path, form bodies through
 * `formFields`, uploads through `parseUpload`. Both parsers are strict and return none for
 * malformed input, so a test notices a badly built request.
 */
#include "tests/support/FakeGalleryServer.h"

#include "platform/graphics/Image.h"
#include "platform/system/Settings.h"

using platform::system::Settings;

namespace tests {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Form decoding as a server does it: "+" is a space, "%XX" a byte.
std::optional<std::string> decodeFormValue(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%') {
            // Both digits must be present: "%41" gives 4 * 16 + 1 = 65, "A", while "%4" at the end
            // refuses the whole value.
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

FakeGalleryServer::FakeGalleryServer() {
    // `_server` is a member, so it is already listening here and its address is final.
    _previousBase = Settings::get("gallery.base");
    Settings::set("gallery.base", _server.baseUrl());
}

// Runs before `_server` is destroyed, so the setting never names a stopped server. Nested
// instances must end in reverse order to bring back the first value.
FakeGalleryServer::~FakeGalleryServer() { Settings::set("gallery.base", _previousBase); }

std::string FakeGalleryServer::picturePng(int i) {
    // Small pictures that differ in size and colour, so each can be told apart.
    platform::graphics::Image image(8 + i % 16, 6 + i % 8);
    // Sizes repeat after 16 pictures (1 and 17 are both 9 by 7), and the shade wraps at 256 (7 *
    // 37 = 259 becomes 3). Green and blue carry the low 16 bits of the index, which keeps the
    // pictures distinct.
    auto shade = static_cast<uint8_t>(i * 37);
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            image.setPixel(x, y, {shade, static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8), 255});
    auto png = image.encodePNG();
    return {png.begin(), png.end()};
}

std::vector<std::string> FakeGalleryServer::servePictures(int count) {
    std::vector<std::string> urls;
    std::string list;
    // A later call with a smaller count shortens the list, but the pictures of the earlier call
    // are still served.
    for (int i = 1; i <= count; ++i) {
        std::string path = "/pictures/" + std::to_string(i) + ".png";
        Answer a;
        a.body = picturePng(i);
        a.contentType = "image/png";
        _server.on("GET", path, a);
        urls.push_back(_server.url(path));
        if (i > 1) list += "_-_-_";
        list += urls.back();
    }
    answer(kDownload, list);
    return urls;
}

std::size_t FakeGalleryServer::pictureFetches() const { return picturePathsFetched().size(); }

// Paths come in the order recorded, repeats and unanswered pictures included; clearing the
// server's requests starts this list afresh.
std::vector<std::string> FakeGalleryServer::picturePathsFetched() const {
    std::vector<std::string> paths;
    for (const auto& r : _server.requests())
        if (r.method == "GET" && r.path.rfind("/pictures/", 0) == 0) paths.push_back(r.path);
    return paths;
}

std::optional<std::map<std::string, std::string>> FakeGalleryServer::formFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    // An empty body is a valid form without fields; the loop below would refuse it as a pair
    // without "=".
    if (body.empty()) return fields;
    std::size_t start = 0;
    // `<=` lets a trailing "&" yield one more, empty pair, so "a=b&" is refused.
    while (start <= body.size()) {
        auto amp = body.find('&', start);
        std::string_view pair(body.data() + start, (amp == std::string::npos ? body.size() : amp) - start);
        auto eq = pair.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        auto name = decodeFormValue(pair.substr(0, eq));
        auto value = decodeFormValue(pair.substr(eq + 1));
        // Names are compared after decoding, so "a=1&%61=2" counts as a repeat.
        if (!name || !value || fields.count(*name)) return std::nullopt;
        fields[*name] = *value;
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return fields;
}

std::optional<GalleryUpload> FakeGalleryServer::parseUpload(const RecordedRequest& request) {
    auto type = request.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    if (!type || type->rfind(prefix, 0) != 0) return std::nullopt;
    GalleryUpload up;
    up.boundary = type->substr(prefix.size());
    if (up.boundary.empty()) return std::nullopt;

    const std::string& b = request.body;
    const std::string open = "--" + up.boundary + "\r\n";
    const std::string close = "\r\n--" + up.boundary + "--";
    // A preamble (here the leading empty line) is allowed before the first
    // delimiter, which must start a line.
    auto first = b.find(open);
    if (first == std::string::npos || (first != 0 && (first < 2 || b.compare(first - 2, 2, "\r\n") != 0)))
        return std::nullopt;
    std::size_t pos = first + open.size();
    auto headersEnd = b.find("\r\n\r\n", pos);
    if (headersEnd == std::string::npos) return std::nullopt;
    auto end = b.rfind(close);
    // Empty data is allowed, with the close delimiter exactly 4 bytes after `headersEnd`; anything
    // nearer would overlap the blank line that ends the headers.
    if (end == std::string::npos || end < headersEnd + 4) return std::nullopt;
    // Nothing but the closing line after the close delimiter.
    auto tail = b.substr(end + close.size());
    if (tail != "\r\n" && !tail.empty()) return std::nullopt;
    up.data = b.substr(headersEnd + 4, end - headersEnd - 4);
    if (up.data.find("\r\n--" + up.boundary) != std::string::npos) return std::nullopt;  // a second part

    std::string headers = b.substr(pos, headersEnd - pos);
    std::size_t lineStart = 0;
    while (lineStart <= headers.size()) {
        auto lineEnd = headers.find("\r\n", lineStart);
        std::string line = headers.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
        const std::string cd = "Content-Disposition: form-data; name=\"";
        const std::string ct = "Content-Type: ";
        if (line.rfind(cd, 0) == 0) {
            auto nameEnd = line.find('"', cd.size());
            if (nameEnd == std::string::npos) return std::nullopt;
            up.fieldName = line.substr(cd.size(), nameEnd - cd.size());
            const std::string fn = "; filename=\"";
            // The file name is required and must follow the field name directly; a plain form
            // field is refused.
            if (line.compare(nameEnd + 1, fn.size(), fn) != 0) return std::nullopt;
            auto fnStart = nameEnd + 1 + fn.size();
            auto fnEnd = line.find('"', fnStart);
            // The closing quote must end the line: a quote inside the name
            // would leave text behind it.
            if (fnEnd == std::string::npos || fnEnd != line.size() - 1) return std::nullopt;
            up.fileName = line.substr(fnStart, fnEnd - fnStart);
        } else if (line.rfind(ct, 0) == 0) {
            up.contentType = line.substr(ct.size());
        } else {
            return std::nullopt;  // a header line of no known kind: broken part header
        }
        if (lineEnd == std::string::npos) break;
        lineStart = lineEnd + 2;
    }
    // Catches a part without a Content-Disposition line as well as one with an empty name. A
    // missing part Content-Type is accepted and leaves `contentType` empty.
    if (up.fieldName.empty()) return std::nullopt;
    return up;
}

}  // namespace tests
