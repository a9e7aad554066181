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

// One candidate ad as the ad server writes it into an answer.
struct FakeAd {
    int dataType = 1;
    int textAdType = 2;
    int destType = 1;
    // The ad's own size ("adType"); none leaves the member out.
    std::optional<std::pair<int, int>> size;
    std::optional<std::string> adText;
    std::optional<std::string> clkData = "clk";
    std::optional<std::string> iTrkData = "trk";
    std::optional<std::string> name;
    std::optional<std::string> parms;
    std::optional<std::string> imageUrl;
    int crid = 1;
    std::vector<std::pair<std::string, std::string>> cookies;  // name, value

    // The three kinds the client draws.
    static FakeAd text(std::string text, int crid);
    static FakeAd textWithIcon(std::string text, std::string iconUrl, int crid);
    static FakeAd image(std::string imageUrl, int crid);
    // A candidate of another network: its instruction for the mediation.
    static FakeAd custom(std::string parms, int crid);
};

// The banner colours of an answer ("bd" text, "bg" background).
struct FakeColors {
    std::string text;
    std::string background;
};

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

    // --- Answers as the real server writes them ----------------------------
    // An ad answer with its candidates in order, the answer's size, colours
    // and cookies (name, value; they expire in 2037).
    static Answer adAnswer(const std::vector<FakeAd>& ads, int width = 320, int height = 50,
                           std::optional<FakeColors> colors = std::nullopt,
                           const std::vector<std::pair<std::string, std::string>>& cookies = {});
    // A click answer: where the click leads (none leaves "location" out).
    static Answer clickAnswer(std::optional<std::string> location,
                              const std::vector<std::pair<std::string, std::string>>& cookies = {});
    // The same answer given after `seconds` of real time.
    static Answer delayed(Answer answer, double seconds);

    // --- The icon server (below iconsBase()) and other pictures ------------
    // Serves the destination icons ("dest_unknown.gif" a real GIF, the others
    // PNG) and the browser's arrows, each a small picture of its own colour.
    void serveStandardIcons();
    // A picture at a path of this server; its address.
    std::string servePicture(const std::string& path, std::string bytes, std::string contentType = "image/png");
    std::string url(const std::string& path) const { return _server.url(path); }
    // How often a path was fetched.
    std::size_t fetches(const std::string& path) const { return _server.count("GET", path); }

    // A PNG of the size: a colour gradient with a caption (empty: none).
    static std::string pngPicture(int width, int height, unsigned rgb, const std::string& caption = "");
    // A 1 x 1 GIF89a picture of the colour.
    static std::string gifPicture(unsigned rgb);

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
