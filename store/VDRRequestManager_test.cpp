/*
 * Runs the request manager against a test server and looks at both ends: the requests the server
 * got and what the caller heard. Each test describes a request with describe, then post sends it,
 * waits for everything to settle and returns the caller's record. That record grows over the posts
 * of one test, so the expected counts include earlier posts unless the test clears it.
 */
#include "store/VDRRequestManager.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "ads/serving/ZT_VoidResult.h"
#include "platform/json/Reader.h"
#include "store/VDRCallerDescriptor.h"
#include "store/VDRMappingDescriptor.h"
#include "store/VDRProductList.h"
#include "store/VDRRequestDescriptor.h"
#include "tests/store/StoreTestSupport.h"

using tests::Answer;
using tests::StoreTest;

namespace {

// A contract with one text member, for the contract form of the body.
class Ping : public ZT_NSObjectJSONSerializable {
public:
    std::optional<std::string> Word;
    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject() {
        // Made on first use and never deleted, so the reference handed out stays valid until the
        // process ends.
        static const auto* c = new ZT_Class(ZT_makeClass<Ping, ZT_NSObjectJSONSerializable>(
            "Ping", [](ZT_Members<Ping>& m) { m.text("Word", &Ping::Word); }));
        return *c;
    }
};

// Notes each call it gets, with the data and the thread it came on. The mutex is needed because
// finished is called on the operation queue and failed on the main thread, while the test reads
// through snapshot.
struct Caller {
    struct Heard {
        std::string what;
        ZT_Value answer;
        std::string data;
        bool onMainThread;
    };
    std::mutex mutex;
    std::vector<Heard> heard;

    void finished(const ZT_Value& answer, const std::any& data) { record("finished", answer, data); }
    void failed(const std::any& data) { record("failed", {}, data); }
    std::vector<Heard> snapshot() {
        std::lock_guard lock(mutex);
        return heard;
    }

private:
    void record(const char* what, const ZT_Value& answer, const std::any& data) {
        // The pointer form of any_cast gives null for another type instead of throwing, so data
        // that is not a string is recorded as an empty text.
        auto* text = std::any_cast<std::string>(&data);
        std::lock_guard lock(mutex);
        heard.push_back({what, answer, text ? *text : "", platform::base::isMainThread()});
    }
};

// Gives each test a caller and a manager of its own, so neither records nor pending requests carry
// over from one test to the next.
struct RequestManagerTest : StoreTest {
    std::shared_ptr<Caller> caller = std::make_shared<Caller>();
    std::shared_ptr<VDRRequestManager> manager = std::make_shared<VDRRequestManager>();

    std::shared_ptr<VDRRequestDescriptor> describe(const std::string& path, VDRMappingDescriptor::RequestData data,
                                                   std::type_index resultClass,
                                                   std::shared_ptr<const ZT_JSONMapperBase> mapper = nullptr) {
        auto c = std::make_shared<VDRCallerDescriptor>(caller, &Caller::finished, &Caller::failed, resultClass);
        // "data" is the name bodyFor writes the datum under, hence the {"data":...} bodies
        // expected below.
        auto m = std::make_shared<VDRMappingDescriptor>(std::move(data), "data", std::move(mapper));
        auto d = std::make_shared<VDRRequestDescriptor>(path, m, c);
        d->setAdditionalData(std::string("extra"));
        return d;
    }
    // Posts, runs everything to its end and answers what the caller heard.
    std::vector<Caller::Heard> post(const std::shared_ptr<VDRRequestDescriptor>& d) {
        // The caller's finished is reached only through this end selector, so a "finished" in the
        // record shows that the manager ran it with status 1.
        EXPECT_TRUE(manager->postRequestWithAndEndSelector(d, [this](const std::shared_ptr<VDRRequestResult>& r) {
            EXPECT_EQ(r->resultStatus(), 1);
            r->callerDescriptor()->finished(r->retrievedObject(), r->additionalData());
        }));
        settle();
        // Holds for failed requests as well as finished ones: neither may leave a pending entry
        // behind.
        EXPECT_EQ(manager->pendingCount(), 0u);
        return caller->snapshot();
    }
};

}  // namespace

TEST_F(RequestManagerTest, PostsTheDatumAsJsonToTheStoreBasePlusThePath) {
    server.server().on("POST", "/Echo", Answer::json("{}"));
    auto ping = std::make_shared<Ping>();
    ping->Word = "hi";
    post(describe("Echo", std::string(R"(say "hi" \ bye)"), typeid(ZT_VoidResult)));
    post(describe("Echo", ping, typeid(ZT_VoidResult)));
    // Without the trailing "/" the path is joined without a separator.
    ZT_Settings::current()->setInappUrlBase(server.server().baseUrl() + "/Ec");
    // "/Ec" and "ho" join to "/Echo", so this third request lands on the same route and is counted
    // below.
    post(describe("ho", std::string("x"), typeid(ZT_VoidResult)));

    auto sent = server.server().requests("POST", "/Echo");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].header("Content-Type"), "text/json");
    // The quotes and the backslash arrive escaped, so the datum stays one string value and cannot
    // end it early.
    EXPECT_EQ(sent[0].body, R"({"data":"say \"hi\" \\ bye"})");
    EXPECT_EQ(sent[1].body, R"({"data":{"Word":"hi"}})");
    EXPECT_EQ(sent[2].body, R"({"data":"x"})");
}

TEST_F(RequestManagerTest, AnswersAreReadWithTheMapperOnTheQueueUnlessTheResultIsVoid) {
    server.server().on("POST", "/Catalog",
                       Answer::json(R"({"List":[{"Name":"One","ProductId":"p1","PreviewIconUrl":"i",)"
                                    R"("PreviewImageUrl":"m","CurrentRevision":3},{"Name":"Two"}],"Other":1})"));
    auto heard = post(describe("Catalog", std::string("all"), typeid(VDRProductList),
                               std::make_shared<VDRProductListMapper>()));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].what, "finished");
    // The end selector runs straight on the operation queue, unlike the failed selector, which is
    // posted to the main thread.
    EXPECT_FALSE(heard[0].onMainThread);
    EXPECT_EQ(heard[0].data, "extra");
    auto list = std::dynamic_pointer_cast<VDRProductList>(heard[0].answer.asObject());
    ASSERT_TRUE(list && list->_list);
    ASSERT_EQ(list->_list->size(), 2u);
    const auto& one = *(*list->_list)[0];
    EXPECT_EQ(one._name, "One");
    EXPECT_EQ(one._productId, "p1");
    EXPECT_EQ(one._previewIconUrl, "i");
    EXPECT_EQ(one._previewImageUrl, "m");
    EXPECT_EQ(one._currentRevision, 3);
    // The second item has a Name only; a member the answer lacks stays without a value and does
    // not fail the reading.
    EXPECT_EQ((*list->_list)[1]->_productId, std::nullopt);

    // Without this the record would still hold the first answer and the size below would be 2.
    caller->heard.clear();
    heard = post(describe("Catalog", std::string("all"), typeid(ZT_VoidResult),
                          std::make_shared<VDRProductListMapper>()));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].answer.isNil()) << "a void result reads no body";
}

TEST_F(RequestManagerTest, NetworkHttpAndReadingFailuresAllReachTheFailedSelectorOnTheMainThread) {
    server.server().on("POST", "/Error", Answer::text("boom", 500));
    // The bytes FF and FE never occur in UTF-8, so this body arrives whole but fails in the
    // reading step.
    server.server().on("POST", "/Garbled", Answer::json("{\"List\":\"\xff\xfe\"}"));
    std::vector<std::shared_ptr<VDRRequestDescriptor>> requests = {
        describe("Error", std::string("x"), typeid(VDRProductList)),
        describe("Garbled", std::string("x"), typeid(VDRProductList), std::make_shared<VDRProductListMapper>()),
    };
    for (const auto& d : requests) post(d);
    // Changed only after the loop, since the first two requests must still reach the test server;
    // this one has to fail at the connection.
    ZT_Settings::current()->setInappUrlBase("http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/");
    auto heard = post(describe("Any", std::string("x"), typeid(VDRProductList)));
    // One entry for each of the three posts: every kind of failure is reported, and none of them
    // twice.
    ASSERT_EQ(heard.size(), 3u);
    for (const auto& h : heard) {
        EXPECT_EQ(h.what, "failed");
        EXPECT_EQ(h.data, "extra");
        EXPECT_TRUE(h.onMainThread);
    }
}

TEST_F(RequestManagerTest, ARequestThatCannotBeMadeIsNotSent) {
    EXPECT_FALSE(manager->postRequestWithAndEndSelector(nullptr, nullptr));
    ZT_Settings::current()->setInappUrlBase("not a url base");
    // The descriptor is sound here and only the base address is unusable, so the refusal comes
    // from the address.
    EXPECT_FALSE(manager->postRequestWithAndEndSelector(describe("Any", std::string("x"), typeid(ZT_VoidResult)), nullptr));
    settle();
    EXPECT_EQ(manager->pendingCount(), 0u);
    EXPECT_TRUE(server.server().requests().empty());
    // A request refused at once is told by the false return alone; the failed selector is not
    // called as well.
    EXPECT_TRUE(caller->snapshot().empty());

    // A null contract is turned down when the mapping is built, so such a request never gets as
    // far as the manager.
    EXPECT_THROW(VDRMappingDescriptor(std::shared_ptr<ZT_NSObjectJSONSerializable>(), "data", nullptr),
                 platform::base::Exception);
}
