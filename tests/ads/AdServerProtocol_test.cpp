// The wire format between the client and the ad server, through the real
// request layer, HTTP fetcher and a fake ad server on loopback.
#include <gtest/gtest.h>

#include <set>

#include "ads/serving/ZT_AdRequestManager.h"
#include "ads/serving/ZT_ClkRequestData.h"
#include "ads/serving/ZT_ClkResponseData.h"
#include "ads/serving/ZT_LogRequestManager.h"
#include "ads/serving/ZT_ResponseData.h"
#include "ads/serving/ZT_TrkRequestData.h"
#include "tests/ads/AdsTestSupport.h"

using namespace tests;
using platform::json::Value;

namespace {
// Gives the member names as a set, so a comparison fails on a missing name as well as on an extra
// one, whatever their order on the wire. Null or a value that is no object gives the empty set,
// which then shows up as a mismatch and not as a crash.
std::set<std::string> keysOf(const Value* object) {
    std::set<std::string> out;
    if (object && object->object())
        for (const auto& k : object->object()->keys()) out.insert(k);
    return out;
}

// Dereferences the member unchecked, so the body must have a "data" member. The callers keep the
// vector of received requests in a local for as long as they use the reference.
const Value& dataOf(const FakeAdServer::Received& r) { return *r.body.member("data"); }

// Accepts exactly eight upper-case hexadecimal digits: "0A1B2C3D" passes, "0a1b2c3d" and "0A1B2C3"
// do not. Null or a value that is no text gives false.
bool isContractId(const Value* v) {
    return v && v->string() && v->string()->size() == 8 &&
           v->string()->find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The wrapper is built from the delegate and the view, so it has to stay declared after both. The
// base's process environment and fake server exist before any of these members are made.
struct AdServerProtocolTest : AdServerTest {
    std::shared_ptr<ZT_AdRequestManager> manager = ZT_ZentrelManager::current()->adRequestManager();
    std::shared_ptr<MinimalDelegate> delegate = std::make_shared<MinimalDelegate>();
    std::shared_ptr<ZentrelView> view = someView();
    ZT_ZentrelDelegateWrapper wrapper{delegate, view};

    // Runs one ad request to its end and returns the answer. Anything but a single "finished"
    // callback gives null and a recorded failure; ADD_FAILURE is used because the ASSERT macros
    // cannot return from a function with a result. A test that reads the answer has to check it
    // for null first.
    std::shared_ptr<ZT_ResponseData> requestAd(const std::string& rvCR = "") {
        auto caller = std::make_shared<RecordingCaller<ZT_ResponseData>>();
        manager->beginRequestAdWithDelegateFinishedSelectorFailedSelector(
            requestDataFrom(wrapper, rvCR), caller, &RecordingCaller<ZT_ResponseData>::finished,
            &RecordingCaller<ZT_ResponseData>::failed);
        // The callbacks arrive while the loop runs, so the snapshot must come after this.
        settle();
        auto calls = caller->snapshot();
        if (calls.size() != 1 || calls[0].what != "finished") {
            ADD_FAILURE() << "the ad request did not finish once";
            return nullptr;
        }
        return calls[0].answer;
    }
};
}  // namespace

TEST_F(AdServerProtocolTest, AnAdRequestFromAMinimalDelegateCarriesExactlyTheDefaults) {
    // The answer is dropped, since this test looks at what reached the server.
    requestAd();
    auto got = server.received(FakeAdServer::kAdRequest);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(server.refused(FakeAdServer::kAdRequest), 0u);
    EXPECT_EQ(got[0].request.path, "/Services/PubAd.svc/GetSingleAdPlacement");
    EXPECT_EQ(got[0].request.query, "");
    EXPECT_EQ(keysOf(&got[0].body), std::set<std::string>{"data"});

    const Value& data = dataOf(got[0]);
    EXPECT_EQ(keysOf(&data), (std::set<std::string>{"Id", "type", "publisher", "zone", "placement", "bundleId",
                                                    "adSizes", "adPool", "noTrack", "debugFlags", "rvCR",
                                                    "clientDateTime", "ipAddress", "userAgent", "acceptLanguage",
                                                    "cookie", "deviceId"}));
    EXPECT_TRUE(isContractId(data.member("Id")));
    // Members the delegate does not answer still go out, as an empty text or "0". Note that
    // adPool, noTrack and debugFlags are texts here and not numbers.
    const std::vector<std::pair<const char*, const char*>> texts = {
        {"type", "iq"},          {"publisher", "pub-7"}, {"zone", "zone-7"},      {"placement", ""},
        {"bundleId", "com.vorl.gallery"}, {"adPool", "0"}, {"noTrack", "0"},      {"debugFlags", "0"},
        {"rvCR", ""},            {"ipAddress", ""},      {"acceptLanguage", ""},
    };
    for (auto [key, value] : texts) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(data.member(key)->string());
        EXPECT_EQ(*data.member(key)->string(), value);
    }
    // Arrays compare in order, so this fixes the sequence of the sizes as well as their spelling.
    EXPECT_EQ(*data.member("adSizes"), Value(platform::json::Array{"320x48", "320x24", "300x50", "250x50", "320x480"}));
    // Without stored cookies the member is an empty array; it is not left out.
    EXPECT_EQ(*data.member("cookie"), Value(platform::json::Array{}));
    EXPECT_EQ(*data.member("userAgent")->string(),
              platform::system::DeviceInfo::model() + ";" + platform::system::DeviceInfo::systemVersion());
    EXPECT_EQ(*data.member("deviceId")->string(), platform::system::DeviceInfo::uniqueIdentifier());
    // The expected text is computed after the request went out, so the check relies on
    // getClientDateTime giving the same text then and now.
    EXPECT_EQ(*data.member("clientDateTime")->string(), ZT_DateParser::getClientDateTime());

    // The request went into the traffic log exactly as sent, less its quotes.
    std::string body = got[0].request.body;
    // The log record has no quotation marks, so the body {"data":{"Id":"0A1B2C3D"}} has to be
    // looked for as {data:{Id:0A1B2C3D}}.
    std::erase(body, '"');
    EXPECT_NE(log().find("Sending request with data=" + body), std::string::npos);
}

TEST_F(AdServerProtocolTest, EveryRequestHasItsOwnIdAndCarriesTheFailedCandidates) {
    requestAd();
    // requestDataFrom splits the text into the list {"17", "42"}, and the wire must carry it
    // joined by a comma again. Both requests settle before the next step, so got[0] is the first
    // of them.
    requestAd("17,42");
    auto got = server.received(FakeAdServer::kAdRequest);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(*dataOf(got[0]).member("Id"), *dataOf(got[1]).member("Id"));
    EXPECT_EQ(*dataOf(got[1]).member("rvCR")->string(), "17,42");
}

TEST_F(AdServerProtocolTest, ClickAndShowReportsCarryTheirMembers) {
    // The cookie lies in the shared manager, from which both reports below take it. Its expiry an
    // hour ahead keeps it valid while the test runs.
    ZT_CookiesManager::current()->addCookie(std::make_shared<ZT_Cookie>(
        std::string("sid"), std::string("abc"), platform::base::Date::now().addingSeconds(3600)));

    // Id, type and noTrack are not set here, yet they are expected on the wire below: the contract
    // or the request layer has to supply them.
    auto click = std::make_shared<ZT_ClkRequestData>();
    // The slash, plus and equals signs would be changed by URL encoding; the server must get this
    // text back unaltered.
    click->encData = "clk/opaque+=";
    click->cookie = ZT_CookiesManager::current()->getRequestCookies();
    click->ipAddress = wrapper.getIpAddress();
    click->deviceId = platform::system::DeviceInfo::uniqueIdentifier();
    auto clickCaller = std::make_shared<RecordingCaller<ZT_ClkResponseData>>();
    manager->beginClickTrackRequestWithDelegateFinishedSelectorFailedSelector(
        click, clickCaller, &RecordingCaller<ZT_ClkResponseData>::finished, &RecordingCaller<ZT_ClkResponseData>::failed);

    auto show = std::make_shared<ZT_TrkRequestData>();
    show->publisher = wrapper.getPublisherId();
    show->zone = wrapper.getZone();
    show->placement = wrapper.getPlacement();
    show->encData = "trk-1";
    show->cookie = ZT_CookiesManager::current()->getRequestCookies();
    auto showCaller = std::make_shared<RecordingCaller<ZT_ClkResponseData>>();
    // A show report is answered through a callback without an argument, unlike the click report
    // above, so the recorder's other finished method is passed.
    manager->beginAdTrackRequestWithDelegateFinishedSelectorFailedSelector(
        show, showCaller, &RecordingCaller<ZT_ClkResponseData>::finishedWithoutArgument,
        &RecordingCaller<ZT_ClkResponseData>::failed);
    // Both reports are under way at once. No order between them is assumed, as each is read from
    // its own endpoint below.
    settle();

    // A cookie goes out as its name and value alone; the expiry set above stays on the client.
    const Value cookies(platform::json::Array{platform::json::Object{{"name", "sid"}, {"value", "abc"}}});
    auto clicks = server.received(FakeAdServer::kClick);
    ASSERT_EQ(clicks.size(), 1u);
    const Value& c = dataOf(clicks[0]);
    EXPECT_EQ(keysOf(&c), (std::set<std::string>{"Id", "type", "encData", "cookie", "noTrack", "ipAddress", "deviceId"}));
    EXPECT_EQ(*c.member("type"), Value("cq"));
    EXPECT_EQ(*c.member("encData"), Value("clk/opaque+="));
    EXPECT_EQ(*c.member("noTrack"), Value(0));  // a number here, a text in the ad request
    EXPECT_EQ(*c.member("cookie"), cookies);
    EXPECT_TRUE(isContractId(c.member("Id")));

    auto shows = server.received(FakeAdServer::kTrack);
    ASSERT_EQ(shows.size(), 1u);
    const Value& s = dataOf(shows[0]);
    // The show report has no noTrack, ipAddress or deviceId, which the click report does carry.
    EXPECT_EQ(keysOf(&s), (std::set<std::string>{"Id", "type", "publisher", "zone", "placement", "encData", "cookie"}));
    EXPECT_EQ(*s.member("type"), Value("tq"));
    EXPECT_EQ(*s.member("placement"), Value(""));
    EXPECT_EQ(*s.member("encData"), Value("trk-1"));
    EXPECT_EQ(*s.member("cookie"), cookies);
    ASSERT_EQ(showCaller->snapshot().size(), 1u);
    EXPECT_EQ(showCaller->snapshot()[0].what, "finished");
}

TEST_F(AdServerProtocolTest, TheLogUploadSendsTheLogUnderLogLog) {
    auto logManager = ZT_ZentrelManager::current()->logManager();
    logManager->addLogRecord("first");
    // The backslash and the quotes need escaping in JSON, so this record shows that the log
    // survives the trip unchanged.
    logManager->addLogRecord("second \\ with \"quotes\"");
    ZT_ZentrelManager::current()->logRequestManager()->beginUploadCrashLogs();
    ZT_ZentrelManager::current()->logRequestManager()->beginUploadCrashLogs();
    settle();
    auto uploads = server.received(FakeAdServer::kLogUpload);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(keysOf(&uploads[0].body), std::set<std::string>{"log"});
    // The body is nested twice, as {"log":{"log":"first..."}}, so the text sits one level below
    // the member read here.
    const Value* inner = uploads[0].body.member("log");
    EXPECT_EQ(keysOf(inner), std::set<std::string>{"log"});
    // The log is read after both uploads have ended, so this also fails if an upload adds a record
    // of its own.
    EXPECT_EQ(*inner->member("log")->string(), logManager->getLog());
    EXPECT_EQ(uploads[0].request.body, uploads[1].request.body);  // uploading does not clear the log
    EXPECT_EQ(log().find("Sending request with data={log"), std::string::npos);  // uploads are not logged
}

TEST_F(AdServerProtocolTest, AFullAnswerReadsIntoTheContracts) {
    // The answer mixes known members with ones no check below expects, such as unknownTop and
    // extendedProperty. These must not disturb the reading of the rest.
    server.answer(FakeAdServer::kAdRequest, Answer::json(R"({
        "Id":"ANSWER01","type":"ir","width":320,"height":50,"selCR":"s","selAO":"a","selPool":"p","message":"m","trans":"8.15",
        "unknownTop":{"x":[1,2]},
        "cookie":[{"name":"sid","value":"v1","path":"/","domain":"ads","expires":"Fri, 01 Jan 2027 00:00:00 GMT"},
                  {"name":"odd","value":"v2","expires":"2027-01-01"}],
        "color":{"bd":"FFFFFF","bg":"#000080"},
        "data":[
          {"dataType":64,"textAdType":0,"destType":1,"adType":{"width":300,"height":50,"extendedProperty":9},
           "adText":"Buy","clkData":"c1","iTrkData":"t1","data":"d","name":"img","parms":"","imageUrl":"http://x/a.png",
           "crid":17,"aoid":5,"adPool":2,"Id":"ignored","type":"ignored",
           "cookie":[{"name":"adc","value":"1","expires":"Fri, 01 Jan 2027 00:00:00 GMT"}]},
          {"dataType":1,"textAdType":0,"name":"Custom","parms":"admob?{\"publisherId\":\"a14\"}","crid":42}
        ]})"));
    auto answer = requestAd();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Id(), "ANSWER01");
    EXPECT_EQ(answer->width, 320);
    EXPECT_EQ(answer->height, 50);
    EXPECT_EQ(answer->trans, "8.15");
    ASSERT_TRUE(answer->cookie);
    ASSERT_EQ(answer->cookie->size(), 2u);
    // The expected value is in seconds since 1970: 20819 days of 86400 seconds give 1798761600,
    // the midnight that starts 2027 in GMT.
    EXPECT_EQ((*answer->cookie)[0]->expires, platform::base::Date(1798761600.0));
    EXPECT_EQ((*answer->cookie)[0]->domain, "ads");
    EXPECT_FALSE((*answer->cookie)[1]->expires);  // a date in another form is not read
    ASSERT_TRUE(answer->color);
    EXPECT_EQ(ZT_Value::map(*answer->color)["bg"].asText(), "#000080");

    ASSERT_TRUE(answer->data);
    ASSERT_EQ(answer->data->size(), 2u);
    const auto& image = *(*answer->data)[0];
    EXPECT_EQ(image.dataType, 64);
    EXPECT_EQ(image.destType(), 1);
    ASSERT_TRUE(image.adType);
    EXPECT_EQ(image.adType->width, 300);
    EXPECT_EQ(image.adType->height, 50);
    EXPECT_EQ(image.clkData, "c1");
    EXPECT_EQ(image.iTrkData, "t1");
    EXPECT_EQ(image.imageUrl, "http://x/a.png");
    EXPECT_EQ(image.crid, 17);
    ASSERT_TRUE(image.cookie);
    EXPECT_EQ((*image.cookie)[0]->name, "adc");
    const auto& custom = *(*answer->data)[1];
    EXPECT_EQ(custom.name, "Custom");
    EXPECT_EQ(custom.parms, "admob?{\"publisherId\":\"a14\"}");
    // The second candidate names no adType, and the field stays null instead of turning into a
    // size of zero. Code that uses it has to check.
    EXPECT_FALSE(custom.adType);

    EXPECT_NE(log().find("Response received with data="), std::string::npos);
}

// Values of the wrong kind are left out; the rest of the answer stands.
TEST_F(AdServerProtocolTest, WrongKindsInAnAnswerAreLeftOut) {
    server.answer(FakeAdServer::kAdRequest, Answer::json(R"({
        "width":"300px","height":[1],"message":["x"],"cookie":{"name":"a"},"color":null,
        "data":[{"adText":{"t":1},"crid":"17","adType":"300x50","cookie":"sid=1","destType":2.9}, 5, "text", null]})"));
    auto answer = requestAd();
    ASSERT_TRUE(answer);
    // The leading digits of a text are read as the number, so "300px" gives 300, while the array
    // given for the height leaves it at 0.
    EXPECT_EQ(answer->width, 300);
    EXPECT_EQ(answer->height, 0);
    EXPECT_FALSE(answer->message);
    EXPECT_FALSE(answer->cookie);
    // A null colour gives an empty map and not an absent one, unlike the message and cookie above.
    ASSERT_TRUE(answer->color);
    EXPECT_TRUE(answer->color->empty());
    ASSERT_TRUE(answer->data);
    // Of the four entries just the object becomes a candidate; the number, the text and the null
    // are dropped.
    ASSERT_EQ(answer->data->size(), 1u);
    const auto& ad = *(*answer->data)[0];
    EXPECT_FALSE(ad.adText);
    EXPECT_EQ(ad.crid, 17);
    EXPECT_FALSE(ad.adType);
    EXPECT_FALSE(ad.cookie);
    // The fraction is cut off and not rounded: 2.9 gives 2.
    EXPECT_EQ(ad.destType(), 2);
}

TEST_F(AdServerProtocolTest, AClickAnswerGivesTheDestination) {
    server.answer(FakeAdServer::kClick,
                  Answer::json(R"({"Id":"C1","location":"tel://5551234","message":"ok",)"
                               R"("cookie":[{"name":"k","value":"v","expires":"Fri, 01 Jan 2027 00:00:00 GMT"}]})"));
    auto caller = std::make_shared<RecordingCaller<ZT_ClkResponseData>>();
    auto click = std::make_shared<ZT_ClkRequestData>();
    click->encData = "c";
    manager->beginClickTrackRequestWithDelegateFinishedSelectorFailedSelector(
        click, caller, &RecordingCaller<ZT_ClkResponseData>::finished, &RecordingCaller<ZT_ClkResponseData>::failed);
    settle();
    auto calls = caller->snapshot();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_TRUE(calls[0].answer);
    // The destination is passed on as it came, with its tel scheme.
    EXPECT_EQ(calls[0].answer->location, "tel://5551234");
    ASSERT_TRUE(calls[0].answer->cookie);
    EXPECT_EQ((*calls[0].answer->cookie)[0]->value, "v");
}
