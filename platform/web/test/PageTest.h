#pragma once
// The page's tests' fixture: a page over a scripted engine; no browser runs here.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/graphics/Image.h"
#include "platform/json/Writer.h"
#include "platform/system/test/TestEnvironment.h"
#include "platform/web/test/FakeTransport.h"
#include "platform/web/Page.h"
#include "platform/web/PageScripts.h"

namespace platform::web {

using json::Object;
using json::Value;
using Code = WebError::Code;
using Command = tests::FakeTransport::Command;

class Client : public PageClient {
public:
    bool pageShouldNavigate(const Navigation& navigation, NavigationKind kind) override {
        asked.push_back(navigation.url);
        kinds.push_back(kind);
        return allow;
    }
    void pageDidStartLoad() override { log.push_back("start"); }
    void pageDidFinishLoad() override {
        log.push_back("finish");
        if (onFinish) onFinish();
    }
    void pageDidFailLoad(const WebError& error) override {
        log.push_back("fail");
        errors.push_back(error);
        if (onFail) std::exchange(onFail, nullptr)();
    }
    void pageDidChange() override { ++changes; }

    bool allow = true;
    std::function<void()> onFinish;
    std::function<void()> onFail;  // once
    std::vector<std::string> log;
    std::vector<std::string> asked;
    std::vector<NavigationKind> kinds;
    std::vector<WebError> errors;
    int changes = 0;
};

using Log = std::vector<std::string>;

// A 4 x 4 picture as the engine sends a frame: PNG in Base64.
inline std::string frameData() {
    graphics::Image image(4, 4);
    auto png = image.encodePNG();
    std::string out;
    base::appendBase64(out, png.data(), png.size());
    return out;
}

inline std::string param(const Command& c, const char* key) {
    auto* v = c.params.member(key);
    return v && v->string() ? *v->string() : std::string();
}

// The engine opens the page's window as "T" with session "S"; the document it
// shows is `title` at `address`, and its history `history`. The run loop
// turns in real time, so that a turn runs what is ready without waiting for
// the clock's holds: those are what the tests look at.
struct PageTest : ::testing::Test {
    PageTest() {
        base::Clock::useReal();
        engine.answer("Target.createTarget", Value(Object{{"targetId", Value("T")}}));
        engine.answer("Target.attachToTarget", Value(Object{{"sessionId", Value("S")}}));
        engine.respond("Page.getNavigationHistory", [this](const Command&) { return Reply{historyValue(), std::nullopt}; });
        engine.respond("Runtime.evaluate", [this](const Command& c) { return evaluated(param(c, "expression")); });
        engine.answer("Page.captureScreenshot", Value(Object{{"data", Value(frameData())}}));
        engine.respond("Page.navigate", [this](const Command& c) {
            std::string url = param(c, "url");
            return Reply{Value(Object{{"frameId", Value("T")}, {"loaderId", Value("L-" + url)}}), std::nullopt};
        });
    }

    // Turns the run loop until nothing is ready.
    void turn() { base::RunLoop::main().runOnce(); }
    // The clock's holds: outstanding work of the run loop.
    int held() const { return base::RunLoop::main().outstandingWork(); }

    static Object paused(const std::string& url, const std::string& networkId, const std::string& requestId = "R") {
        return Object{{"requestId", Value(requestId)},
                      {"frameId", Value("T")},
                      {"networkId", Value(networkId)},
                      {"request", Value(Object{{"url", Value(url)}, {"method", Value("GET")}})}};
    }
    static Object lifecycle(const char* name, const std::string& loader) {
        return Object{{"name", Value(name)}, {"frameId", Value("T")}, {"loaderId", Value(loader)}};
    }
    // The engine loads `url`, which the page asked for: its request, then its load event.
    void engineLoads(const std::string& url) {
        engine.emit("S", "Fetch.requestPaused", paused(url, "L-" + url));
        engine.emit("S", "Page.lifecycleEvent", lifecycle("load", "L-" + url));
        turn();
    }
    // Loads `url` whole, as a document titled `title`.
    void open(const std::string& url, const std::string& title) {
        page->load(Navigation{url});
        turn();
        showing(url, title);
        engineLoads(url);
        ASSERT_TRUE(!page || !page->isLoading());
    }
    void showing(const std::string& url, const std::string& title) {
        address = url;
        this->title = title;
        history.push_back(url);
    }

    Value historyValue() const {
        json::Array entries{Value(Object{{"id", Value(1)}, {"url", Value("about:blank")}})};
        for (std::size_t i = 0; i < history.size(); ++i)
            entries.push_back(Value(Object{{"id", Value(int(i) + 2)}, {"url", Value(history[i])}}));
        return Value(Object{{"currentIndex", Value(int(history.size()))}, {"entries", Value(std::move(entries))}});
    }
    Reply evaluated(const std::string& expression) {
        auto result = [](Value value) { return Reply{Value(Object{{"result", std::move(value)}}), std::nullopt}; };
        if (expression == scripts::kPageInfo) {
            auto info = json::Writer::write(Value(Object{{"title", Value(title)},
                                                         {"url", Value(address)},
                                                         {"text", Value(title)},
                                                         {"items", Value(json::Array{})}}));
            return result(Value(Object{{"type", Value("string")}, {"value", Value(*info)}}));
        }
        if (script) return *script;
        return result(Value(Object{{"type", Value("undefined")}}));
    }

    tests::TestEnvironment env{"vorl-web"};
    tests::FakeTransport engine;
    std::shared_ptr<Client> client = std::make_shared<Client>();
    std::shared_ptr<Page> page = Page::make(client, engine);
    std::string address;
    std::string title;
    std::vector<std::string> history;
    std::optional<Reply> script;  // the answer to other scripts
};

}  // namespace platform::web
