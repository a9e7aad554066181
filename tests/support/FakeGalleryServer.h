#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FakeServer.h"

namespace tests {

// The gallery server's picture upload as a server reads it back.
struct GalleryUpload {
    std::string boundary;     // from the Content-Type header
    std::string fieldName;    // name="..."
    std::string fileName;     // filename="..." as sent (escapes kept)
    std::string contentType;  // of the part
    std::string data;         // the part's bytes
};

// A fake gallery server: answers news, video list, upload, push and download
// list requests, serves pictures under "/pictures/", and points the
// "gallery.base" setting at itself while it lives.
class FakeGalleryServer {
public:
    static constexpr const char* kNews = "/php/news.php";
    static constexpr const char* kVideoList = "/php/video_vorl.php";
    static constexpr const char* kUpload = "/php/upload_vorl.php";
    static constexpr const char* kPush = "/php/push.php";
    static constexpr const char* kDownload = "/php/download.php";

    FakeGalleryServer();
    ~FakeGalleryServer();

    FakeServer& server() { return _server; }
    std::string baseUrl() const { return _server.baseUrl(); }

    // The standing answer of one path (POST).
    void answer(const std::string& path, Answer answer) { _server.on("POST", path, std::move(answer)); }
    void answer(const std::string& path, std::string text, int status = 200) {
        answer(path, Answer::text(std::move(text), status));
    }
    // One-time answers, used in order before the standing one.
    void enqueue(const std::string& path, std::string text) { _server.enqueue("POST", path, Answer::text(std::move(text))); }

    // Serves `count` distinct PNG pictures ("/pictures/1.png" ...) and answers
    // the download list with their addresses joined by "_-_-_".
    std::vector<std::string> servePictures(int count);
    // The picture served under index i (1-based), as PNG bytes.
    static std::string picturePng(int i);

    std::vector<RecordedRequest> requests(const std::string& path) const { return _server.requests("POST", path); }
    std::size_t count(const std::string& path) const { return _server.count("POST", path); }
    std::size_t pictureFetches() const;
    std::vector<std::string> picturePathsFetched() const;

    // "a=b&c=d" into fields, values percent-decoded; none when a pair has no
    // "=" or a field repeats.
    static std::optional<std::map<std::string, std::string>> formFields(const std::string& body);
    // The one part of a multipart upload; none when the body is not a single
    // well-formed part under the header's boundary.
    static std::optional<GalleryUpload> parseUpload(const RecordedRequest& request);

private:
    FakeServer _server;
    std::string _previousBase;
};

}  // namespace tests
