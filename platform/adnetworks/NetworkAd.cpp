/*
 * Fetches one ad from a server and reads its JSON answer. requestNetworkAd joins the configured
 * address and the escaped query items, checks the result and starts the fetch, whose callbacks
 * each end in the caller's handler. Only status 200 with a body that fromJSON accepts gives an ad;
 * other ends give none and a reason. Errors found before the fetch go through failLater, so they
 * too arrive after the call has returned.
 */
#include "platform/adnetworks/NetworkAd.h"

#include <cmath>
#include <memory>

#include "platform/base/Format.h"
#include "platform/base/RunLoop.h"
#include "platform/json/Reader.h"
#include "platform/net/HttpFetcher.h"
#include "platform/net/Url.h"
#include "platform/system/Settings.h"

namespace platform::adnetworks {

namespace {

// Accepts 1 and 2048 themselves and refuses 0, 1e9 or the text "320". The finite check is needed
// for NaN, which would pass both comparisons.
std::optional<float> side(const json::Value* v) {
    if (!v) return std::nullopt;
    auto n = v->number();
    if (!n || !std::isfinite(*n) || *n < 1 || *n > 2048) return std::nullopt;
    return static_cast<float>(*n);
}

bool isWebAddress(const std::optional<net::Url>& url) {
    auto scheme = url ? url->scheme() : std::nullopt;
    return scheme && (*scheme == "http" || *scheme == "https") && url->host();
}

// The end of a request that never went out, on a later turn as every other.
void failLater(const NetworkAdHandler& done, std::string error) {
    base::RunLoop::main().post([done, error = std::move(error)] { done(std::nullopt, error); });
}

}  // namespace

std::optional<NetworkAd> NetworkAd::fromJSON(std::string_view body) {
    auto parsed = json::Reader::parse(body);
    if (!parsed || !parsed->object()) return std::nullopt;
    const auto* text = parsed->member("text");
    if (!text || !text->string()) return std::nullopt;
    NetworkAd ad;
    ad.text = *text->string();
    // An unusable link costs the ad only its link; the text is still shown.
    if (const auto* link = parsed->member("link"); link && link->string() && isWebAddress(net::Url::parse(*link->string())))
        ad.link = *link->string();
    auto w = side(parsed->member("width")), h = side(parsed->member("height"));
    // One bad side drops the whole size, so a size is never half filled.
    if (w && h) ad.size = graphics::Size{*w, *h};
    return ad;
}

void requestNetworkAd(const std::string& serverSetting, const QueryItems& query, NetworkAdHandler done) {
    std::string server = system::Settings::get(serverSetting);
    if (server.empty()) return failLater(done, "no server is set in " + serverSetting);
    std::string text = server;
    // An address ending in /ad goes on with ?name=value, while /ad?app=vorl already has a query
    // and goes on with &name=value.
    char joiner = server.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : query) {
        text += joiner + net::Url::percentEncode(name) + "=" + net::Url::percentEncode(value);
        joiner = '&';
    }
    auto url = net::Url::parse(text);
    // Checked after the items are added, so it covers the exact address that is fetched.
    if (!isWebAddress(url)) return failLater(done, "the server address is not http: " + server);

    net::Request request(*url);
    request.setTimeoutInterval(kRequestTimeout);
    auto fetcher = net::HttpFetcher::fetcherWithRequest(std::move(request));
    net::HttpFetcher::Callbacks callbacks;
    // Each callback holds its own copy of the handler, whichever of them comes to run.
    callbacks.finished = [done](net::HttpFetcher& f, const std::string& data) {
        // Another success status, such as 204, is a failure here too.
        if (f.statusCode() != 200) return done(std::nullopt, base::format("status %d", f.statusCode()));
        auto ad = NetworkAd::fromJSON(data);
        if (!ad) return done(std::nullopt, "the answer is not an ad");
        done(std::move(ad), {});
    };
    callbacks.failedWithStatus = [done](net::HttpFetcher&, int status, const std::string&) {
        done(std::nullopt, base::format("status %d", status));
    };
    callbacks.failedWithNetworkError = [done](net::HttpFetcher&, const net::NetError& error) {
        done(std::nullopt, error.message);
    };
    fetcher->beginFetch(std::move(callbacks));
}

}  // namespace platform::adnetworks
