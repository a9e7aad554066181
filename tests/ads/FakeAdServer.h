#pragma once
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Value.h"
#include "tests/support/FakeServer.h"

namespace tests {

// The firm's ad server as the tests need it: the four POST services answer
// only a "Content-Type: text/json" request whose body is a JSON object
// (415 and 400 otherwise), with scripted answers ("{}" unless told); the
// first-start GET answers 200 unless told. Icons are served from /icons/.
class FakeAdServer {
public:
    static constexpr const char* kAdRequest = "Services/PubAd.svc/GetSingleAdPlacement";
    static constexpr const char* kClick = "Services/PubAd.svc/Click";
    static constexpr const char* kTrack = "Services/PubAd.svc/Track";
    static constexpr const char* kLogUpload = "Services/Log.svc/UploadCrashLog";
    static constexpr const char* kConfirmDownload = "ConfirmDownload.aspx";

    FakeAdServer();

    // The ad server base, ending in "/".
    std::string base() const { return _server.baseUrl() + "/"; }
    std::string iconsBase() const { return _server.baseUrl() + "/icons/"; }

    // The answer to every later request of the service, after queued ones.
    void answer(const std::string& service, Answer answer);
    void enqueue(const std::string& service, Answer answer);
    // Drops queued answers and restores the standing default.
    void clearAnswersFor(const std::string& service);

    struct Received {
        RecordedRequest request;
        // The body as parsed, and the object under its single member.
        platform::json::Value body;
        const platform::json::Value* member(const std::string& key) const;
    };
    // The well-formed requests the service received, in order.
    std::vector<Received> received(const std::string& service) const;
    // Requests the service refused (wrong content type, body not JSON).
    std::size_t refused(const std::string& service) const;
    std::size_t count(const std::string& service) const;

    FakeServer& server() { return _server; }

private:
    Answer respond(const std::string& service, const RecordedRequest& request);

    mutable std::mutex _mutex;
    std::map<std::string, std::deque<Answer>> _queued;
    std::map<std::string, Answer> _standing;
    std::map<std::string, std::vector<Received>> _received;
    std::map<std::string, std::size_t> _refused;
    // Last, so the server stops before the state its handlers use goes away.
    FakeServer _server;
};

}  // namespace tests
