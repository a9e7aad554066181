/*
 * Talks to the gallery server: small functions build the form or multipart body, and each request
 * function fills one with the device's identity and passes it to post. There the address is
 * formed, the request is sent while the caller waits, and bad statuses and oversized answers are
 * turned into no answer. The result is raw bytes; callers run it through text to decode it and
 * pieces to cut it up. No state is held here, since settings and identity are looked up on every
 * call.
 */
#include "app/GalleryServer.h"

#include <limits>

#include "platform/base/Log.h"
#include "platform/base/Strings.h"
#include "platform/net/Url.h"
#include "platform/net/UrlLoader.h"
#include "platform/system/Bundle.h"
#include "platform/system/DeviceInfo.h"
#include "platform/system/Settings.h"

using platform::system::Settings;

std::string GalleryServer::baseAddress() { return Settings::get("gallery.base"); }

std::string GalleryServer::formValue(std::string_view value) { return platform::net::Url::percentEncode(value); }

// Values are encoded one by one before joining, so a name like "Bob & Al" becomes Bob%20%26%20Al
// and cannot start a new field.
std::string GalleryServer::newsBody(std::string_view type, std::string_view id, std::string_view username) {
    return "type=" + formValue(type) + "&id=" + formValue(id) + "&username=" + formValue(username);
}

std::string GalleryServer::videoListBody(std::string_view id) { return "id=" + formValue(id); }

std::string GalleryServer::pushBody(std::string_view token, std::string_view id, std::string_view username) {
    return "token=" + formValue(token) + "&id=" + formValue(id) + "&username=" + formValue(username);
}

// A number in decimal needs no percent-encoding, so vol is appended as it is.
std::string GalleryServer::downloadListBody(std::string_view id, int vol) {
    return "id=" + formValue(id) + "&vol=" + std::to_string(vol);
}

std::string GalleryServer::uploadFileName(std::string_view id, std::string_view username) {
    std::string joined = std::string(id) + "_____" + std::string(username);
    std::string out;
    out.reserve(joined.size());
    // Works byte by byte. Bytes of a multi-byte UTF-8 character never equal these three ASCII
    // characters, so accented names pass through whole.
    for (char c : joined) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// Must name the same boundary that uploadBody writes, or the receiver cannot find the part.
std::string GalleryServer::uploadContentType() { return "multipart/form-data; boundary=" + std::string(kBoundary); }

std::string GalleryServer::uploadBody(std::string_view png, std::string_view id, std::string_view username) {
    std::string body;
    // Room for the text around the picture, to save reallocations; a longer file name merely makes
    // the string grow.
    body.reserve(png.size() + 256);
    body += "\r\n--";
    body += kBoundary;
    body += "\r\n";
    body += "Content-Disposition: form-data; name=\"userfile\"; filename=\"";
    body += uploadFileName(id, username);
    body += "\"\r\n";
    // The empty line ends the part's headers; what follows is data.
    body += "Content-Type: application/octet-stream\r\n\r\n";
    // Appended by length, so zero bytes inside the PNG are kept.
    body += png;
    // This line break belongs to the delimiter and not to the picture; the two dashes after the
    // boundary mark the end of the body.
    body += "\r\n--";
    body += kBoundary;
    body += "--\r\n";
    return body;
}

// An empty answer is still a text; a missing one and undecodable bytes both give nothing.
std::optional<std::string> GalleryServer::text(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    return platform::base::decodeUtf8(*bytes);
}

std::vector<std::string> GalleryServer::pieces(std::string_view text, std::string_view separator) {
    return platform::base::split(text, separator);
}

std::string GalleryServer::deviceId() { return platform::system::DeviceInfo::uniqueIdentifier(); }

std::string GalleryServer::deviceName() { return platform::system::DeviceInfo::name(); }

// A missing or null value becomes an empty string, so newsBody still sends the type field. Values
// that are not text are sent by their description.
std::string GalleryServer::applicationType() {
    auto value = platform::system::Bundle::main()->objectForInfoDictionaryKey("type");
    if (!value || value->isNull()) return "";
    if (const auto* t = value->text()) return *t;
    return value->description();
}

std::optional<std::string> GalleryServer::post(std::string_view path, std::string body,
                                               std::string_view contentType) {
    // Base and path are joined as plain strings, the paths bringing their own leading slash. An
    // address that does not parse ends here, before any connection.
    auto url = platform::net::Url::parse(baseAddress() + std::string(path));
    if (!url) {
        platform::base::logf("Gallery server address is not a URL: %@%@", baseAddress(), std::string(path));
        return std::nullopt;
    }
    platform::net::Request request(*url);
    request.setMethod("POST");
    request.setBody(std::move(body));
    // Left unset for the plain form bodies; upload is the one request here that passes a type.
    if (!contentType.empty()) request.setHeader("Content-Type", contentType);
    platform::net::Response response;
    auto answer = platform::net::UrlLoader::sendSynchronousRequest(request, &response);
    // An error page is no answer of the server's, as a refused connection is.
    if (answer && (response.statusCode < 200 || response.statusCode > 299)) {
        platform::base::logf("Gallery server answered %@ with HTTP status %d", std::string(path),
                             static_cast<long long>(response.statusCode));
        return std::nullopt;
    }
    // The gallery server answers short texts; anything far larger is no
    // answer rather than a wall of text on screen.
    if (answer && answer->size() > maxAnswerBytes()) {
        platform::base::logf("Gallery server answer of %d bytes to %@ is too large", static_cast<long long>(answer->size()),
                             std::string(path));
        return std::nullopt;
    }
    return answer;
}

// Read again for each answer, so a changed setting applies from the next request.
std::size_t GalleryServer::maxAnswerBytes() {
    return Settings::getCount("gallery.maxAnswerBytes");
}

std::optional<std::string> GalleryServer::news() {
    return post(kNewsPath, newsBody(applicationType(), deviceId(), deviceName()));
}

std::optional<std::string> GalleryServer::videoList() { return post(kVideoListPath, videoListBody(deviceId())); }

std::optional<std::string> GalleryServer::upload(std::string_view png) {
    return post(kUploadPath, uploadBody(png, deviceId(), deviceName()), uploadContentType());
}

std::optional<std::string> GalleryServer::pushToken(std::string_view token) {
    return post(kPushPath, pushBody(token, deviceId(), deviceName()));
}

// Gives undecoded bytes; the caller decodes them with text before cutting rows.
std::optional<std::string> GalleryServer::downloadList(int vol) {
    return post(kDownloadPath, downloadListBody(deviceId(), vol));
}
