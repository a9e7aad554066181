// The request layer over real HTTP: which callback runs, where, and what the
// traffic log keeps.
#include <gtest/gtest.h>

#include <thread>

#include "ads/serving/ZT_AdRequestManager.h"
#include "ads/serving/ZT_CallerDescriptor.h"
#include "ads/serving/ZT_LogRequestManager.h"
#include "ads/serving/ZT_MappingDescriptor.h"
#include "ads/serving/ZT_RequestDescriptor.h"
#include "ads/serving/ZT_ResponseData.h"
#include "ads/serving/ZT_ResponseDataMapper.h"
#include "ads/serving/ZT_TrkRequestData.h"
#include "ads/serving/ZT_VoidResult.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/json/Reader.h"
#include "tests/ads/AdsTestSupport.h"

using namespace tests;

namespace {
using Caller = RecordingCaller<ZT_ResponseData>;

// Posts requests through a manager to a fake server and checks which callback of the recording
// caller runs, on which thread, and what is logged or uploaded. requestAd starts a request and
// returns at once with the caller; settle lets the work end, and only then do snapshot, the log
// and the server's counts hold the outcome. A failed request calls back on the main thread and an
// answered one on the queue, while an answer that raises during reading gives no callback. A
// pendingCount of zero shows that the request left the manager's table however it ended.
struct RequestLayerTest : AdServerTest {
    // A manager of its own, so that its table of pending requests is this test's.
    std::shared_ptr<ZT_AdRequestManager> manager = std::make_shared<ZT_AdRequestManager>();

    // The caller is shared with the manager, which holds it until the request ends, so a test may
    // drop its own pointer early.
    std::shared_ptr<Caller> requestAd() {
        auto caller = std::make_shared<Caller>();
        auto data = std::make_shared<ZT_RequestData>();
        data->publisher = "p";
        manager->beginRequestAdWithDelegateFinishedSelectorFailedSelector(data, caller, &Caller::finished,
                                                                          &Caller::failed);
        return caller;
    }
};
}  // namespace

TEST_F(RequestLayerTest, AnErrorStatusOrNoServerCallsTheFailedSelectorOnceOnTheMainThread) {
    // The body is valid JSON, so only the status can be the cause of the failure.
    server.answer(FakeAdServer::kAdRequest, Answer::json(R"({"data":[]})", 404));
    auto caller = requestAd();
    settle();
    // Read now, because the second request below writes a record of its own.
    std::string newestAfter404 = newestRecord();
    auto calls = caller->snapshot();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "failed");
    EXPECT_TRUE(calls[0].onMainThread);
    EXPECT_EQ(manager->pendingCount(), 0u);
    // The request was logged as it went out; nothing since.
    EXPECT_EQ(newestAfter404.rfind("Sending request with data={data:{", 0), 0u) << newestAfter404;
    // The system log says why, beside the failure the mediation reports.
    EXPECT_TRUE(platform::base::Log::contains("Zentrel: Services/PubAd.svc/GetSingleAdPlacement failed: HTTP status 404"));

    // Covers the other way to fail, where no HTTP answer comes at all. The manager was made before
    // this change and still uses the new address, so the address is not fixed when the manager is
    // made.
    ZT_Settings::current()->setServerDomainBase(platform::net::Url::parse("http://127.0.0.1:9/"));
    caller = requestAd();
    settle();
    calls = caller->snapshot();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "failed");
    EXPECT_TRUE(calls[0].onMainThread);
    EXPECT_EQ(manager->pendingCount(), 0u);
    EXPECT_TRUE(platform::base::Log::contains("Zentrel: Services/PubAd.svc/GetSingleAdPlacement failed: Could"))
        << "the transport's own words for a refused connection";
}

TEST_F(RequestLayerTest, AnswersAreReadOnTheQueueAndNonJsonGivesNil) {
    server.enqueue(FakeAdServer::kAdRequest, Answer::json(R"({"message":"hi"})"));
    server.enqueue(FakeAdServer::kAdRequest, Answer::text("<html>not json</html>"));
    // The first request settles before the second goes out; otherwise it would be open which of
    // them gets the JSON and which the HTML.
    auto first = requestAd();
    settle();
    auto second = requestAd();
    settle();

    auto calls = first->snapshot();
    ASSERT_EQ(calls.size(), 1u);
    // Unlike the failed selector, the finished one does not run on the main thread, so a caller
    // that touches views has to move there itself.
    EXPECT_FALSE(calls[0].onMainThread);
    ASSERT_TRUE(calls[0].answer);
    EXPECT_EQ(calls[0].answer->message, "hi");

    calls = second->snapshot();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "finished");
    // A body that is not JSON still counts as finished, only with a null answer, so a finished
    // selector must check its pointer before use.
    EXPECT_FALSE(calls[0].answer);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The newest record is still the sending, which means that the unreadable body was not
    // logged.
    EXPECT_EQ(newestRecord().rfind("Sending request", 0), 0u) << newestRecord();
    EXPECT_EQ(manager->pendingCount(), 0u);
}

TEST_F(RequestLayerTest, AVoidResultAnswerIsNeverParsed) {
    // A body that would make any reader raise: the show report must not read it.
    server.answer(FakeAdServer::kTrack, Answer::json(R"({"Id":null,"width":null} trailing)"));
    auto caller = std::make_shared<Caller>();
    auto show = std::make_shared<ZT_TrkRequestData>();
    show->encData = "t";
    // The finished selector here takes no argument, so there is no object to build and the body is
    // left alone.
    manager->beginAdTrackRequestWithDelegateFinishedSelectorFailedSelector(show, caller, &Caller::finishedWithoutArgument,
                                                                           &Caller::failed);
    settle();
    auto calls = caller->snapshot();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "finished");
    EXPECT_EQ(newestRecord().rfind("Sending request with data={data:{", 0), 0u) << newestRecord();
    EXPECT_NE(newestRecord().find("type:tq"), std::string::npos);
    // A raise during reading would have been logged and the log uploaded, so no upload shows that
    // the reader did not run.
    EXPECT_EQ(server.count(FakeAdServer::kLogUpload), 0u);

    // The end selector still gets its result: read, with nothing in it.
    auto mapping = std::make_shared<ZT_MappingDescriptor>(std::make_shared<ZT_TrkRequestData>(), "data",
                                                          std::make_shared<ZT_ResponseDataMapper>());
    // The mapping above names a mapper for ad answers, yet the caller's result type decides: with
    // ZT_VoidResult the body stays unread, the status is 1 and the object is nil.
    auto voidCaller = std::make_shared<ZT_CallerDescriptor>(std::type_index(typeid(ZT_VoidResult)));
    std::shared_ptr<ZT_RequestResult> ended;
    // The end selector writes to a local variable by reference, so settle must come before the
    // variable is read or goes out of scope.
    manager->postRequestWithAndEndSelector(
        std::make_shared<ZT_RequestDescriptor>(FakeAdServer::kTrack, mapping, voidCaller),
        [&](const std::shared_ptr<ZT_RequestResult>& r) { ended = r; });
    settle();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->resultStatus(), 1);
    EXPECT_TRUE(ended->retrievedObject().isNil());
    EXPECT_EQ(manager->pendingCount(), 0u);
}

TEST_F(RequestLayerTest, ACallerThatRaisesIsLoggedAndTheLogUploaded) {
    auto caller = requestAd();
    caller->onFinished = [] { throw platform::base::Exception("NSGenericException", "the \"caller\" broke"); };
    settle();
    // The raised reason has quotation marks around one word and the record has none: they are
    // dropped on the way into the log.
    EXPECT_NE(log().find("Zentrel: Caught NSGenericException: the caller broke"), std::string::npos);
    auto uploads = server.received(FakeAdServer::kLogUpload);
    ASSERT_EQ(uploads.size(), 1u);
    // The upload holds the very record of this failure, so the record has to be written before the
    // log is sent.
    EXPECT_NE(uploads[0].request.body.find("Zentrel: Caught NSGenericException: the caller broke"), std::string::npos);
    // The request must leave the table even though its callback raised.
    EXPECT_EQ(manager->pendingCount(), 0u);
}

// An answer that cannot be stored abandons the reading: no callback at all,
// and the log, uploaded, says why.
TEST_F(RequestLayerTest, AnUnreadableAnswerEndsInTheLogNotInACallback) {
    struct Case {
        const char* what;
        std::string body;
        std::string reason;  // what the record names after the exception's name
    };
    const std::string kLone = "The data holds a lone UTF-16 surrogate";
    const std::vector<Case> answers = {
        // Alike reasons never follow each other, so each row shows its own record.
        {"null for a number", R"({"width":null})", "The number member 'width'"},
        {"a lone high surrogate", R"({"data":[{"adText":"Cards \ud800","crid":1}]})", kLone},
        {"bytes that are not UTF-8", "{\"message\":\"\xC3\x28\"}", "The data is not UTF-8 text"},
        {"a lone low surrogate", R"({"message":"\uDC00 and more"})", kLone},
        {"a date that is no text", R"({"cookie":[{"name":"a","value":"b","expires":5}]})", ""},
        {"a high surrogate before a letter", R"({"message":"\ud83dx"})", kLone},
    };
    // The log keeps the newest record first.
    auto newestCaught = [] {
        std::string all = log();
        // With the newest record first, the first match is the latest one. It is cut at its line
        // end; for a last line without a line break, substr simply stops at the end of the text.
        auto at = all.find("Zentrel: Caught ");
        return at == std::string::npos ? std::string() : all.substr(at, all.find('\n', at) - at);
    };
    for (const auto& c : answers) {
        SCOPED_TRACE(c.what);
        // Removes the previous row's answer, so that the body served is this row's.
        server.clearAnswersFor(FakeAdServer::kAdRequest);
        server.answer(FakeAdServer::kAdRequest, Answer::json(c.body));
        // Uploads add up over the rows, so each row compares with the count from before its own
        // request and expects exactly one more.
        std::size_t uploads = server.count(FakeAdServer::kLogUpload);
        // The date row gives no reason, so for that row only the exception's name is compared.
        const std::string record = "Zentrel: Caught NSInvalidArgumentException: " + c.reason;
        auto caller = requestAd();
        settle();
        EXPECT_TRUE(caller->snapshot().empty());
        EXPECT_EQ(newestCaught().rfind(record, 0), 0u) << newestCaught();
        ASSERT_EQ(server.count(FakeAdServer::kLogUpload), uploads + 1);
        EXPECT_NE(server.received(FakeAdServer::kLogUpload).back().request.body.find(record), std::string::npos);
        EXPECT_EQ(manager->pendingCount(), 0u);
    }
}

TEST_F(RequestLayerTest, RequestsPostedFromTwoThreadsBothComplete) {
    // The handler sends the publisher back as the message, which ties each answer to its request:
    // if answers were swapped, caller 0 would read "thread-1".
    server.server().on("POST", std::string("/") + FakeAdServer::kAdRequest, [](const RecordedRequest& r) {
        auto body = platform::json::Reader::parse(r.body);
        std::string publisher = *body->member("data")->member("publisher")->string();
        return Answer::json(R"({"message":")" + publisher + R"("})");
    });
    std::vector<std::shared_ptr<Caller>> callers(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        callers[i] = std::make_shared<Caller>();
        // The index and the caller are captured by value, because the loop moves on while the
        // thread may not have started yet.
        threads.emplace_back([this, i, caller = callers[i]] {
            auto data = std::make_shared<ZT_RequestData>();
            data->publisher = "thread-" + std::to_string(i);
            manager->beginRequestAdWithDelegateFinishedSelectorFailedSelector(data, caller, &Caller::finished,
                                                                              &Caller::failed);
        });
    }
    // Both threads must have posted before settle runs, or it could return with a request still to
    // come.
    for (auto& t : threads) t.join();
    settle();
    for (int i = 0; i < 2; ++i) {
        auto calls = callers[i]->snapshot();
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_TRUE(calls[0].answer);
        EXPECT_EQ(calls[0].answer->message, "thread-" + std::to_string(i));
    }
    EXPECT_EQ(manager->pendingCount(), 0u);
}

TEST_F(RequestLayerTest, ANilDescriptorPostsNothing) {
    // The nil descriptor is turned down before anything is sent: neither a request nor the end
    // selector follows, and the assertion ends up in the system log instead of being raised to the
    // caller.
    manager->postRequestWithAndEndSelector(nullptr, [](const std::shared_ptr<ZT_RequestResult>&) {
        ADD_FAILURE() << "no end selector may run";
    });
    settle();
    EXPECT_EQ(server.server().requests().size(), 0u);
    EXPECT_EQ(manager->pendingCount(), 0u);
    EXPECT_TRUE(platform::base::Log::contains("*** Assertion failure in +[ZT_AssertUtils notNilArgumentWithValue:andName:]"));
}

TEST_F(RequestLayerTest, TheCallerIsKeptAliveUntilTheRequestEnds) {
    std::weak_ptr<Caller> weak;
    {
        // The inner scope drops the test's own pointer, so from its end on only the request layer
        // can keep the caller alive.
        auto caller = requestAd();
        weak = caller;
    }
    EXPECT_FALSE(weak.expired());
    settle();
    // The layer must also let go at the end; a pointer kept in the table or in a stored callback
    // would leave the caller alive here.
    EXPECT_TRUE(weak.expired());
}
