#include "tests/ads/FakeAdServer.h"

#include "platform/json/Reader.h"

namespace tests {

FakeAdServer::FakeAdServer() {
    for (const char* service : {kAdRequest, kClick, kTrack, kLogUpload}) {
        std::string s = service;
        _standing[s] = Answer::json("{}");
        _server.on("POST", "/" + s, [this, s](const RecordedRequest& r) { return respond(s, r); });
    }
    _standing[kConfirmDownload] = Answer::text("");
    _server.on("GET", std::string("/") + kConfirmDownload,
               [this](const RecordedRequest& r) { return respond(kConfirmDownload, r); });
}

Answer FakeAdServer::respond(const std::string& service, const RecordedRequest& request) {
    std::lock_guard lock(_mutex);
    if (request.method == "POST") {
        auto body = platform::json::Reader::parse(request.body);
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
        Answer a = std::move(queue.front());
        queue.pop_front();
        return a;
    }
    return _standing[service];
}

void FakeAdServer::answer(const std::string& service, Answer answer) {
    std::lock_guard lock(_mutex);
    _standing[service] = std::move(answer);
}

void FakeAdServer::enqueue(const std::string& service, Answer answer) {
    std::lock_guard lock(_mutex);
    _queued[service].push_back(std::move(answer));
}

void FakeAdServer::clearAnswersFor(const std::string& service) {
    std::lock_guard lock(_mutex);
    _queued[service].clear();
    _standing[service] = service == kConfirmDownload ? Answer::text("") : Answer::json("{}");
}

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

std::size_t FakeAdServer::count(const std::string& service) const {
    return _server.count(service == kConfirmDownload ? "GET" : "POST", "/" + service);
}

const platform::json::Value* FakeAdServer::Received::member(const std::string& key) const {
    const auto* o = body.object();
    if (!o || o->size() != 1) return nullptr;
    const auto& inner = o->begin()->second;
    return inner.member(key);
}

}  // namespace tests
