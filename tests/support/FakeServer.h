#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/TestCertificates.h"

namespace tests {

// One request as the fake server received it.
struct RecordedRequest {
    std::string method;
    std::string path;   // without the query
    std::string query;  // raw text after "?", "" when none
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Virtual (or real) monotonic time of the process clock at arrival.
    std::int64_t arrivalNanos = 0;

    // First header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    // A query parameter, percent-decoded.
    std::optional<std::string> queryParam(std::string_view name) const;
};

// What the fake server answers to one request.
struct Answer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "text/plain";
    // Real seconds to wait before answering (cut short when the server stops).
    double delaySeconds = 0;
    // Never answers; the connection is dropped when the server stops. With
    // cutAfter: sends that much of the body, then stalls the same way.
    bool hang = false;
    // Closes the connection without answering.
    bool drop = false;
    // Announces the whole body's length but sends only this many bytes, then
    // closes the connection. With chunkSize: sends that much in chunks, and
    // closes it before the last chunk.
    std::optional<std::size_t> cutAfter;
    // With cutAfter: resets the connection there instead of closing it.
    bool reset = false;
    // Sends the body with chunked transfer encoding, in pieces of this size.
    std::size_t chunkSize = 0;
    // Sends the body (or the range of it asked for) this many bytes at a time,
    // waiting trickleSeconds of real time after each: a slow, steady link.
    std::size_t trickleBytes = 0;
    double trickleSeconds = 0;
    // A request's Range gets that range of the body, as from a real server;
    // false sends the answer as it stands (a range answer the test made, or a
    // server that gets ranges wrong).
    bool ranges = true;

    static Answer text(std::string body, int status = 200);
    static Answer html(std::string body, int status = 200);
    static Answer json(std::string body, int status = 200);
    static Answer redirect(std::string location, int status = 302);
    // An HTML page whose body stops after `after` bytes: its length announced,
    // or chunked, and the connection closed or reset there.
    enum class Cut { Length, Chunked, Reset };
    static Answer cutHtml(std::string body, std::size_t after, Cut cut);
};

// An HTTP server on 127.0.0.1 with an ephemeral port, answering per method
// and path from what the test scripts, and recording every request. Requests
// without a script get 404 with an empty body. All accessors are
// thread-safe. The destructor stops the server and releases hanging answers.
class FakeServer {
public:
    using Handler = std::function<Answer(const RecordedRequest&)>;

    FakeServer();
    // The same over TLS with that certificate ("https://" addresses).
    explicit FakeServer(const TlsIdentity& identity);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const;
    // "http://127.0.0.1:PORT" ("https://..." over TLS)
    std::string baseUrl() const;
    // baseUrl() + path ("/x" or "x" both give ".../x").
    std::string url(std::string_view path) const;

    // The answer to every request for method and path (replaces the earlier).
    void on(std::string method, std::string path, Answer answer);
    // Answers computed per request, on the server's thread (may block).
    void on(std::string method, std::string path, Handler handler);
    // One-time answers, used in order before the standing one.
    void enqueue(std::string method, std::string path, Answer answer);
    void clearAnswers();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(std::string_view method, std::string_view path) const;
    std::size_t count(std::string_view method, std::string_view path) const;
    std::optional<RecordedRequest> last() const;
    void clearRequests();
    // The most requests that were being handled at the same time.
    int maxConcurrentRequests() const;

    struct Impl;

private:
    void start();
    std::unique_ptr<Impl> _impl;
};

// A loopback port that refuses connections for the rest of the test program:
// bound and never listening, so no server started meanwhile (by this program
// or by a test running beside it) can take it over, as it could the port of a
// server that has just stopped.
int refusedPort();

}  // namespace tests
