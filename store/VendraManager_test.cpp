/*
 * Drives the manager through the public Vendra calls and through its notices, with a recording
 * delegate, recording views and a test server in place of the real ones. Most tests start with
 * stepFor, which runs a product step to its failure and leaves a current product with a view to
 * work on. Notices and view messages are posted to the main run loop, so a test calls settle()
 * before it looks at what was heard. The tests cover which URLs are accepted, who hears which
 * notice, and when views open, close and are replaced.
 */
#include "store/VendraManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/base/Exception.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "store/VDFullScreenView.h"
#include "store/VDRProductsHolder.h"
#include "store/Vendra.h"
#include "tests/store/StoreTestSupport.h"

using tests::RecordingDelegate;
using tests::StoreTest;

namespace {

// The virtual destructor makes the type polymorphic, so initializeWithDelegate takes its
// dynamic_pointer_cast branch. The cast gives null for an object that is present, which leads to
// the "does not conform" reason.
struct NotADelegate {
    virtual ~NotADelegate() = default;
};

std::optional<platform::net::Url> url(const std::string& text) { return platform::net::Url::parse(text); }

// Raises on another thread, as the download path does.
void fromBackground(const std::function<void()>& fn) { std::thread(fn).join(); }

// The recording views are installed before a test runs its first step, because deliverProduct
// takes its factory at the start of the step.
struct ManagerTest : StoreTest {
    std::shared_ptr<RecordingDelegate> delegate;
    tests::RecordingViews views;
    std::shared_ptr<VendraManager> manager = VendraManager::current();

    void SetUp() override {
        StoreTest::SetUp();
        views.install();
        delegate = registerDelegate();
    }

    // A product step whose content request finds no such product: it ends
    // with the product current and its view held.
    std::shared_ptr<VDRProduct> stepFor(const std::string& id) {
        // The earlier road is kept so that the helper can run twice for one id: the second step
        // for "same" must turn one "downloadFailed" into two.
        auto before = delegate->road(id);
        manager->deliverProduct(id);
        settle();
        before.push_back("downloadFailed");
        EXPECT_EQ(delegate->road(id), before);
        // Returns the table's own record, the one deliverProduct made current. A copy would not
        // do, as the manager compares products by pointer.
        return manager->productsHolder()->getProductById(id);
    }
};

}  // namespace

TEST_F(ManagerTest, InitializeRefusesNilAndObjectsThatAreNoDelegateAndKeepsTheEarlierOne) {
    struct Case {
        std::function<void()> call;
        const char* reason;
    } cases[] = {
        {[] { Vendra::initializeWithDelegate(nullptr); }, "Vendra delegate can not be nil"},
        {[] { Vendra::initializeWithDelegate(std::shared_ptr<RecordingDelegate>()); }, "Vendra delegate can not be nil"},
        {[] { Vendra::initializeWithDelegate(std::make_shared<NotADelegate>()); },
         "Vendra delegate does not conform to VendraDelegate protocol"},
    };
    // The second case is a null pointer of a proper delegate type. It goes through the template
    // overload, which reports the object as not present, and so gets the same reason as a plain
    // nullptr.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.reason;
        } catch (const platform::base::Exception& e) {
            EXPECT_EQ(e.name(), "NSInvalidArgumentException");
            EXPECT_EQ(e.reason(), c.reason);
        }
        EXPECT_EQ(manager->delegate(), delegate);
    }
    auto next = std::make_shared<RecordingDelegate>();
    Vendra::initializeWithDelegate(next);
    EXPECT_EQ(manager->delegate(), next);
}

// The id ends at the first character outside its set, so "abc%20def" gives "abc". The whole text
// is searched, which is why a path or a fragment can hold both parts. "inapps" fails because the
// value must be exactly "inapp", and "x:brevix" has no "//" and so no host.
TEST_F(ManagerTest, HandleUrlAcceptsOnlyBrevixUrlsNamingAProductForInapp) {
    struct Case {
        const char* url;
        bool accepted;
        const char* productId;
    } cases[] = {
        {"vendra://brevix/buy?productId=abc&handleType=inapp", true, "abc"},
        {"HTTP://BREVIX/buy?PRODUCTID=Abc&HANDLETYPE=inapp", true, "Abc"},
        {"x://brevix?productId=a.b-c_d&handleType=inapp", true, "a.b-c_d"},
        {"x://brevix?productId=abc%20def&handleType=inapp", true, "abc"},
        {"x://brevix?productId=first&handleType=inapp&productId=second", true, "first"},
        {"x://brevix/productId=inpath/handleType=inapp", true, "inpath"},
        {"x://brevix/p?q=1#handleType=inapp&productId=frag", true, "frag"},
        {"x://brevix?productId=abc&handleType=INAPP", false, ""},
        {"x://brevix?productId=abc&handleType=inapps", false, ""},
        {"x://brevix?productId=abc", false, ""},
        {"x://brevix?handleType=inapp", false, ""},
        {"x://brevix?productId=&handleType=inapp", false, ""},
        {"x://brevix.example.com?productId=abc&handleType=inapp", false, ""},
        {"x://notbrevix?productId=abc&handleType=inapp", false, ""},
        {"x:brevix?productId=abc&handleType=inapp", false, ""},
    };
    std::vector<std::string> expectedIds;
    for (const auto& c : cases) {
        EXPECT_EQ(Vendra::handleUrl(url(c.url)), c.accepted) << c.url;
        if (c.accepted) expectedIds.push_back(c.productId);
        // Lets each step finish before the next URL, so that the server sees the requests in the
        // order of the table.
        settle();
    }
    EXPECT_FALSE(Vendra::handleUrl(std::nullopt));
    settle();

    std::vector<std::string> asked;
    for (const auto& r : server.contentRequests()) asked.push_back(r.productId);
    // Comparing the whole list also shows that the refused URLs sent no request.
    EXPECT_EQ(asked, expectedIds);
}

TEST_F(ManagerTest, HandleUrlBeforeAnyDelegateAnswersNoAndStartsNothing) {
    // Goes to the manager directly, because initializeWithDelegate raises an exception for nil and
    // keeps the earlier delegate.
    manager->setDelegate(nullptr);
    EXPECT_FALSE(Vendra::handleUrl(url("x://brevix?productId=abc&handleType=inapp")));
    settle();
    EXPECT_TRUE(server.contentRequests().empty());
}

TEST_F(ManagerTest, NoticesReachTheDelegateOnTheMainThreadAndTheOpenViewOfTheCurrentProductOnly) {
    auto p = stepFor("p1");
    auto view = views.at(0);
    ASSERT_TRUE(p && view);
    EXPECT_TRUE(manager->isUIOpened()) << "a delegate without showBuiltinUI gets the status view";
    EXPECT_EQ(view->messages(), (std::vector<std::string>{"open", "failedToDownloadContent"}));
    view->clear();

    auto other = tests::product("p1");  // the same id, another record
    fromBackground([&] {
        manager->callDownloadStarted(p);
        manager->callSetDownloadProgressForProduct(0.5f, p);
        // A null product is dropped before anything is posted, so 0.7 reaches neither the delegate
        // nor the view.
        manager->callSetDownloadProgressForProduct(0.7f, nullptr);
        manager->callDecompressionStarted(other);
        manager->callProductDelivered(p);
    });
    settle();

    auto heard = delegate->notices();
    ASSERT_EQ(heard.size(), 5u);  // the stepFor failure and four more
    std::vector<std::string> names;
    // Starts at 1 to skip the failure that stepFor left at index 0.
    for (std::size_t i = 1; i < heard.size(); ++i) {
        names.push_back(heard[i].what);
        EXPECT_TRUE(heard[i].onMainThread) << heard[i].what;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"downloadStarted", "setDownloadProgress", "decompressionStarted",
                                               "productDelivered"}));
    EXPECT_FLOAT_EQ(heard[2].progress, 0.5f);
    EXPECT_EQ(heard[3].product, other);
    // The view has no "decompressingContent": that notice was raised for the other record, which
    // is not the current product although its id is the same.
    EXPECT_EQ(view->messages(),
              (std::vector<std::string>{"downloadingContent", "setDownloadPregress 0.500000", "done"}));
    EXPECT_TRUE(view->allOnMainThread());
}

TEST_F(ManagerTest, AViewThatClosedOrWasNeverOpenedHearsNothingMore) {
    auto p = stepFor("p1");
    auto view = views.at(0);
    Vendra::hideUI();
    settle();
    EXPECT_FALSE(manager->isUIOpened());
    EXPECT_EQ(manager->fullScreenView(), nullptr);
    manager->callDownloadStarted(p);
    settle();
    EXPECT_EQ(view->messages(), (std::vector<std::string>{"open", "failedToDownloadContent", "close"}));
    // Closing the view does not silence the delegate, which still hears downloadStarted.
    EXPECT_EQ(delegate->road("p1"), (std::vector<std::string>{"downloadFailed", "downloadStarted"}));

    // A host that shows its own status: the view is made but never opened,
    // hears nothing, and hideUI closes it all the same.
    delegate->builtinUI = false;
    // The hideUI above left the flag clear, and this step does not call showUI. With the flag set,
    // the new view would hear notices even without being opened.
    auto q = stepFor("q1");
    auto quiet = views.at(1);
    manager->callDownloadStarted(q);
    settle();
    EXPECT_TRUE(quiet->messages().empty());
    Vendra::hideUI();
    settle();
    EXPECT_EQ(quiet->messages(), std::vector<std::string>{"close"});
}

TEST_F(ManagerTest, ANoticeOnItsWayToAViewThatIsHiddenOrReplacedMeanwhileIsNotShown) {
    // The notice is queued for the view; before it runs, the host hides the
    // view, or a newer product's step closes it. The delegate hears it all the same.
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
    } cases[] = {
        {"hidden", [] { Vendra::hideUI(); }},
        {"replaced", [this] { manager->deliverProduct("next"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string id = std::string("p-") + c.what;
        auto p = stepFor(id);
        // Takes the newest view, since the index depends on the case: the first step makes view 0,
        // the second makes view 1, and "next" then adds view 2.
        auto view = views.at(views.count() - 1);
        manager->callDownloadStarted(p);
        // There must be no settle() before this call. The notice has to be still waiting in the
        // queue when the view is hidden or replaced, so that the second check in tellView is what
        // stops it.
        c.meanwhile();
        settle();
        EXPECT_EQ(view->messages(), (std::vector<std::string>{"open", "failedToDownloadContent", "close"}));
        EXPECT_EQ(delegate->road(id), (std::vector<std::string>{"downloadFailed", "downloadStarted"}));
        // Leaves no view and a clear flag behind. A flag still set without a view would keep the
        // next step from opening its own.
        Vendra::hideUI();
        settle();
    }
}

TEST_F(ManagerTest, ShowUIOpensOnceAndWithoutAViewOnlySetsTheFlag) {
    stepFor("p1");
    auto first = views.at(0);
    // The step has already opened the view and set the flag, so both calls return early and the
    // list below holds a single "open".
    Vendra::showUI();
    Vendra::showUI();
    Vendra::hideUI();
    settle();
    EXPECT_EQ(first->messages(), (std::vector<std::string>{"open", "failedToDownloadContent", "close"}));

    // No view now: the flag alone is set, so the next product's view is not
    // opened by its step, yet hears that product's notices.
    Vendra::showUI();
    EXPECT_TRUE(manager->isUIOpened());
    stepFor("p2");
    EXPECT_EQ(views.at(1)->messages(), std::vector<std::string>{"failedToDownloadContent"});
}

TEST_F(ManagerTest, ANewProductStepClosesTheEarlierViewAndOpensItsOwn) {
    stepFor("p1");
    stepFor("p2");
    auto first = views.at(0), second = views.at(1);
    EXPECT_EQ(first->messages(), (std::vector<std::string>{"open", "failedToDownloadContent", "close"}));
    EXPECT_EQ(second->messages(), (std::vector<std::string>{"open", "failedToDownloadContent"}));
    // Replacing the first view cleared the flag, and the second step's showUI set it again.
    EXPECT_TRUE(manager->isUIOpened());
    EXPECT_EQ(manager->fullScreenView(), second);
    EXPECT_EQ(manager->currentProduct(), manager->productsHolder()->getProductById("p2"));
}

TEST_F(ManagerTest, TheProductStepReplacesTheRecordOfTheSameId) {
    auto first = stepFor("same");
    auto second = stepFor("same");
    // The local pointer keeps the first record alive, so the second cannot reuse its address and
    // the comparison is sound.
    EXPECT_NE(first, second);
    EXPECT_EQ(manager->productsHolder()->count(), 1);
    EXPECT_EQ(manager->productsHolder()->getProductById("same"), second);
}

TEST_F(ManagerTest, TheDefaultStatusViewShowsTheFailureAndClosesItselfTwoSecondsLater) {
    // An empty factory brings back the default one, so this test gets a real VDFullScreenView
    // instead of a recording view.
    manager->setStatusViewFactory(nullptr);
    manager->deliverProduct("p1");
    settle();
    auto view = std::dynamic_pointer_cast<VDFullScreenView>(manager->fullScreenView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->actionLabel()->text(), "Failed to download content");
    EXPECT_TRUE(view->isOpened());
    EXPECT_TRUE(view->progressView()->isHidden());
    // The two advances bracket the two seconds: at 1.9 the view must still be open, at 2.1 it must
    // have closed.
    platform::base::RunLoop::main().advance(1.9);
    EXPECT_FALSE(view->isClosed());
    platform::base::RunLoop::main().advance(0.2);
    EXPECT_TRUE(view->isClosed());
    // No one called hideUI. The view reported its own closing through statusViewClosed, which
    // cleared the flag and let the view go.
    EXPECT_FALSE(manager->isUIOpened());
    EXPECT_EQ(manager->fullScreenView(), nullptr);
}
