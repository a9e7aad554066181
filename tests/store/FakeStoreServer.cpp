/*
 * Plays the store for the tests by answering content requests from a map that the test fills, and
 * serves the archives from the same underlying server. The constructor routes the POST path to
 * respond(), which checks the request, records it and looks up its product id. The product helpers
 * all end in answerProduct(), while archives are registered directly as GET routes. One mutex
 * guards both the map and the record, so a test can change or read them while requests come in.
 */
#include "tests/store/FakeStoreServer.h"

#include "platform/json/Reader.h"
#include "platform/json/Writer.h"

namespace tests {

FakeStoreServer::FakeStoreServer() {
    _server.on("POST", kContentPath, [this](const RecordedRequest& r) { return respond(r); });
}

Answer FakeStoreServer::respond(const RecordedRequest& request) {
    if (request.header("Content-Type") != "text/json") return Answer::text("unsupported media type", 415);
    auto body = platform::json::Reader::parse(request.body);
    const platform::json::Value* id = body && body->isObject() ? body->member("productId") : nullptr;
    // A missing id is tested first, which also covers a body that did not parse. A further member
    // beside productId gives 400 too.
    if (!id || !id->isString() || body->object()->size() != 1) return Answer::text("bad request", 400);
    std::lock_guard lock(_mutex);
    // Recorded before the lookup, so a request for an unknown id is listed although it gets 404.
    _received.push_back({request, *id->string()});
    auto it = _products.find(*id->string());
    if (it == _products.end()) return Answer::text("no such product", 404);
    return it->second;
}

void FakeStoreServer::answerProduct(const std::string& productId, Answer answer) {
    std::lock_guard lock(_mutex);
    // A later call for the same id replaces the earlier answer.
    _products[productId] = std::move(answer);
}

void FakeStoreServer::productWithContent(const std::string& productId, const std::string& contentUrl,
                                         const std::string& name) {
    platform::json::Object o;
    o.set("ContentUrl", platform::json::Value(contentUrl));
    if (!name.empty()) o.set("Name", platform::json::Value(name));
    answerProduct(productId, Answer::json(*platform::json::Writer::write(platform::json::Value(std::move(o)))));
}

std::string FakeStoreServer::serveArchive(const std::string& name, std::string bytes, Answer answer) {
    // Body and content type are overwritten whatever the caller set in them.
    answer.body = std::move(bytes);
    answer.contentType = "application/zip";
    std::string path = "/content/" + name;
    _server.on("GET", path, std::move(answer));
    return _server.url(path);
}

std::string FakeStoreServer::productWithArchive(const std::string& productId, std::string bytes, Answer answer) {
    std::string url = serveArchive(productId + ".zip", std::move(bytes), std::move(answer));
    productWithContent(productId, url);
    return url;
}

std::vector<FakeStoreServer::ContentRequest> FakeStoreServer::contentRequests() const {
    std::lock_guard lock(_mutex);
    return _received;
}

std::size_t FakeStoreServer::archiveRequests(const std::string& name) const {
    // Counted by the underlying server, as archive requests do not pass through respond().
    return _server.count("GET", "/content/" + name);
}

}  // namespace tests
