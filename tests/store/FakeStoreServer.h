#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FakeServer.h"

namespace tests {

// The store server as the tests need it. POST /GetProductContent answers a
// "Content-Type: text/json" body {"productId":"ID"} with what the test set
// for that id (404 for unknown ids, 415 and 400 for a wrong type or body);
// archives are served by GET below /content/. Every request is recorded.
class FakeStoreServer {
public:
    static constexpr const char* kContentPath = "/GetProductContent";

    FakeStoreServer();

    // The store base, ending in "/".
    std::string base() const { return _server.baseUrl() + "/"; }

    // The answer to the content request for the product id.
    void answerProduct(const std::string& productId, Answer answer);
    // {"ContentUrl": url, "Name": ...} for the product id.
    void productWithContent(const std::string& productId, const std::string& contentUrl,
                            const std::string& name = "");
    // Serves bytes at /content/NAME (with the answer's other settings:
    // status, delay, hang, cut short) and answers the address.
    std::string serveArchive(const std::string& name, std::string bytes, Answer answer = {});
    // Both: the product's content is this archive.
    std::string productWithArchive(const std::string& productId, std::string bytes, Answer answer = {});

    // The well-formed content requests received, in order, with the id asked for.
    struct ContentRequest {
        RecordedRequest request;
        std::string productId;
    };
    std::vector<ContentRequest> contentRequests() const;
    std::size_t archiveRequests(const std::string& name) const;

    FakeServer& server() { return _server; }

private:
    Answer respond(const RecordedRequest& request);

    mutable std::mutex _mutex;
    std::map<std::string, Answer> _products;
    std::vector<ContentRequest> _received;
    // Last, so the server stops before the state its handlers use goes away.
    FakeServer _server;
};

}  // namespace tests
