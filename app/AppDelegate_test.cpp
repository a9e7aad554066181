/*
 * Drives the whole application on a simulated device against a fake gallery server and checks what
 * the application delegate does. Most tests set the server's answer first, because the news
 * request goes out during start(), and then look at the alert, the navigation stack, the requests
 * received and the URLs handed to the system. A stack of 1 means that the home menu alone is
 * showing, 2 that one screen was pushed on it. Tests that loop over cases reset the device after
 * each launch, so that the next case starts a new application.
 */
#include "app/AppDelegate.h"

#include "app/CatalogController.h"
#include "app/test/AppTestSupport.h"
#include "platform/toolkit/WebViewController.h"
#include "platform/base/Exception.h"
#include "platform/system/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

using tests::Answer;
using tests::FakeGalleryServer;

namespace {

using AppDelegateTest = tests::GalleryAppTest;

// Gives "" when the navigator knows no URL for the screen on top, so a comparison fails with a
// readable value instead of an empty optional being read.
std::string urlOfTop() {
    auto top = tests::GalleryAppTest::top();
    auto url = platform::toolkit::Navigator::shared()->URLOfViewController(top.get());
    return url.value_or("");
}

TEST_F(AppDelegateTest, LaunchOpensTheHomeMenuAndAsksForTheNews) {
    // An empty body has no bytes to show, so the launch must end without an alert although the
    // request was answered.
    server.answer(FakeGalleryServer::kNews, "");
    start();
    EXPECT_TRUE(std::dynamic_pointer_cast<CatalogController>(top()));
    EXPECT_EQ(stackSize(), 1u);
    EXPECT_TRUE(device->expect("Vorl V3.0"));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(server.count(FakeGalleryServer::kNews), 1u);

    auto navigator = platform::toolkit::Navigator::shared();
    EXPECT_TRUE(navigator->supportsShakeToReload());
    EXPECT_EQ(navigator->persistenceMode(), 2);
    // The list is compared in order, so adding, removing or moving a route in registerRoutes must
    // be matched here.
    EXPECT_EQ(navigator->urlMap().patterns(),
              (std::vector<std::string>{"*", "tt://catalog", "tt://photoTest1", "tt://photoTest2", "tt://photoTest3",
                                        "tt://photoTest4", "tt://photoTest5", "tt://upload", "tt://video"}));
    // The news form carries the bundle's type and the device's identity.
    auto fields = FakeGalleryServer::formFields(server.requests(FakeGalleryServer::kNews).at(0).body);
    // An assertion rather than an expectation, because the next line dereferences the fields.
    ASSERT_TRUE(fields);
    EXPECT_EQ(*fields, (std::map<std::string, std::string>{
                           {"type", "vorl"}, {"id", kDeviceId}, {"username", kDeviceName}}));
}

// Each case makes two news requests: one at launch, whose first piece becomes the message, and one
// on "Read more", whose second piece is the link. Giving the two different answers shows which one
// each value comes from.
TEST_F(AppDelegateTest, NewsAlertAndReadMore) {
    struct Case {
        const char* name;
        std::string first, second;  // the launch answer, the Read more answer
        std::string message;        // of the alert
        std::string opened;         // URL of the screen on top after Read more; "" none
        int status = 200;           // of the launch answer
    } cases[] = {
        {"plain text", "Welcome back, fans!", "Welcome back, fans!", "Welcome back, fans!", ""},
        {"greeting and link", "Hello_____tt://photoTest3", "Hello_____tt://photoTest3", "Hello", "tt://photoTest3"},
        {"link of the second answer", "Hi_____tt://photoTest2", "Hi_____tt://photoTest4", "Hi", "tt://photoTest4"},
        {"further pieces unused", "A_____tt://photoTest5_____tt://video", "A_____tt://photoTest5_____tt://video", "A",
         "tt://photoTest5"},
        {"second answer empty", "Hi_____tt://photoTest2", "", "Hi", ""},
        {"another success", "Down for repairs_____tt://photoTest1", "Back_____tt://photoTest1", "Down for repairs",
         "tt://photoTest1", 203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server outlives the device of each case, so its requests are cleared to let the
        // count of 2 below hold for this case alone.
        server.server().clearRequests();
        // The queued answer serves the launch request; the standing answer set next serves the one
        // after it. In the case "link of the second answer" the launch gets photoTest2 and the tap
        // gets photoTest4, and photoTest4 must open.
        server.server().enqueue("POST", FakeGalleryServer::kNews, Answer::text(c.first, c.status));
        server.answer(FakeGalleryServer::kNews, c.second);
        start();
        auto shown = alert();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title(), "News & Announcements");
        EXPECT_EQ(shown->message(), c.message);
        EXPECT_EQ(shown->buttonTitles(), (std::vector<std::string>{"Read more", "Ignore"}));

        ASSERT_TRUE(device->alert("Read more"));
        device->wait(1);
        EXPECT_EQ(server.count(FakeGalleryServer::kNews), 2u);
        // Without a link, either because the text has no separator or because the second answer is
        // empty, the tap must leave the menu on top.
        if (c.opened.empty()) {
            EXPECT_EQ(stackSize(), 1u);
        } else {
            EXPECT_EQ(stackSize(), 2u);
            EXPECT_EQ(urlOfTop(), c.opened);
            EXPECT_TRUE(navigation()->lastTransitionAnimated());
        }
        device.reset();
    }
}

// A 404 answered "no" showed a news alert saying "no": an error page is no
// news, as a server that is down gives none.
TEST_F(AppDelegateTest, AnErrorPageIsNoNews) {
    for (int status : {404, 500}) {
        SCOPED_TRACE(status);
        // The body is one that would give both a message and a link under a success status, so the
        // missing alert can be due only to the status.
        server.answer(FakeGalleryServer::kNews, Answer::text("no_____tt://photoTest1", status));
        start();
        EXPECT_FALSE(alert());
        EXPECT_EQ(stackSize(), 1u);
        device.reset();
    }
}

TEST_F(AppDelegateTest, ALongNewsTextScrollsInItsAlertAndBothButtonsWork) {
    std::string text;
    // Builds "fans0 fans1 ... fans1999" with single spaces and none at the end, so the text shown
    // can be compared exactly.
    for (int i = 0; i < 2000; ++i) text += (i ? " " : "") + std::string("fans") + std::to_string(i);
    server.answer(FakeGalleryServer::kNews, text + "_____tt://photoTest3");
    // A button tap closes the alert, so each button needs a launch of its own.
    for (std::string button : {"Read more", "Ignore"}) {
        SCOPED_TRACE(button);
        start();
        auto shown = std::dynamic_pointer_cast<platform::ui::AlertView>(alert());
        ASSERT_TRUE(shown);
        // The scroll view is used further down, so the test must stop here if the message was laid
        // out without one.
        ASSERT_TRUE(shown->messageScrolls());
        EXPECT_EQ(shown->shownMessage(), text) << "2,000 words are shown whole";
        auto scroller = shown->messageScrollView();
        EXPECT_EQ(scroller->contentOffset().y, 0);
        EXPECT_TRUE(device->expect("fans0 fans1 fans2"));
        // Dragged up until its end shows.
        auto m = shown->messageFrame();
        float end = scroller->maximumContentOffset().y;
        // Each drag runs from 5 points above the bottom of the message to 5 below its top, so it
        // covers the frame's height less 10. The limit of 200 ends the loop if the text does not
        // move; the check after it then fails instead of the test hanging.
        for (int i = 0; i < 200 && scroller->contentOffset().y < end; ++i)
            device->drag(m.midX(), m.maxY() - 5, m.midX(), m.y() + 5, 0.3);
        EXPECT_EQ(scroller->contentOffset().y, end);
        // Even with the text scrolled to its end, both buttons must start on the screen and below
        // the message, or a long text would have pushed them out of reach.
        for (const auto& name : {"Read more", "Ignore"}) {
            auto element = platform::ui::Inspector::findVisibleText(name);
            ASSERT_TRUE(element);
            EXPECT_TRUE(platform::ui::Screen::bounds().contains(element->frame.origin));
            EXPECT_GE(element->frame.y(), m.maxY());
        }
        ASSERT_TRUE(device->tap(button));
        device->wait(1);
        EXPECT_EQ(alert(), nullptr);
        EXPECT_EQ(stackSize(), button == "Read more" ? 2u : 1u);
        device.reset();
    }
}

// The answer carries a link, so the stack of 1 shows that "Ignore" drops it, and the count of 1
// that no second request is made.
TEST_F(AppDelegateTest, IgnoreSendsNothing) {
    server.answer(FakeGalleryServer::kNews, "Hello_____tt://photoTest3");
    start();
    ASSERT_TRUE(device->alert("Ignore"));
    device->wait(1);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(server.count(FakeGalleryServer::kNews), 1u);
    EXPECT_EQ(stackSize(), 1u);
}

TEST_F(AppDelegateTest, ReadMoreWithAWebLinkEndsInTheWebPageScreen) {
    server.answer(FakeGalleryServer::kNews, "Read this_____" + server.server().url("/news.html"));
    start();
    ASSERT_TRUE(device->alert("Read more"));
    device->wait(1);
    auto web = std::dynamic_pointer_cast<platform::toolkit::WebViewController>(top());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->URL(), server.server().url("/news.html"));
}

// Three outcomes are told apart: a route opens its screen, a URL holding "open_pro_link" sends the
// system to the full edition's address, and an unknown scheme is passed on unchanged. The marker
// counts in the query, the path or the fragment, but only in lower case: "?OPEN_PRO_LINK" still
// opens photoTest2.
TEST_F(AppDelegateTest, HandedInURLs) {
    start();
    const std::string store = platform::system::Settings::get("app.fullEditionUrl");
    struct Case {
        std::string url;
        std::string className;  // of the screen on top; "" when none is pushed
        std::string toSystem;   // the URL handed to the system; "" none
    } cases[] = {
        {"tt://video", "VideoController", ""},
        {"tt://photoTest1", "PhotoSeason1Controller", ""},
        {"tt://photoTest1?open_pro_link=1", "", store},
        {"http://example.invalid/open_pro_link", "", store},
        {"tt://catalog#x-open_pro_link-y", "", store},
        {"tt://photoTest2?OPEN_PRO_LINK", "PhotoSeason2Controller", ""},
        {"http://example.invalid/Open_Pro_Link", "WebViewController", ""},
        // A scheme no route knows belongs to another application.
        {"otherapp://page?x=1", "", "otherapp://page?x=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Each case starts from the menu alone, so a stack of 2 afterwards means that exactly this
        // URL pushed a screen.
        navigation()->popToRootViewControllerAnimated(false);
        device->wait(1);
        // The device's list of system URLs grows across the cases, so each case compares against
        // the length it found.
        auto before = device->systemUrls().size();
        EXPECT_TRUE(platform::ui::Application::shared().handOpenURL(c.url));
        device->wait(1);
        auto handed = device->systemUrls();
        if (!c.toSystem.empty()) {
            EXPECT_EQ(stackSize(), 1u);
            ASSERT_EQ(handed.size(), before + 1);
            EXPECT_EQ(handed.back(), c.toSystem);
        } else {
            EXPECT_EQ(handed.size(), before);
            ASSERT_EQ(stackSize(), 2u);
            EXPECT_EQ(top()->className(), c.className);
        }
    }
}

// Whatever the news request meets, the launch must show the menu, raise no alert and still open a
// screen from a row.
TEST_F(AppDelegateTest, ServerThatMisbehavesLeavesTheMenuWorking) {
    Answer hang;
    hang.hang = true;
    Answer cut = Answer::text(std::string(1000, 'x'));
    // The body is 1000 bytes long but the connection gives up after 10, so the answer never
    // arrives whole.
    cut.cutAfter = 10;
    struct Case {
        const char* name;
        std::optional<Answer> answer;  // none: the server is down
        // The short time-out applies to the hanging case and keeps that launch from waiting for
        // the usual limit.
        std::vector<std::string> settings;
    } cases[] = {
        {"down", std::nullopt, {}},
        {"hangs past the time-out", hang, {"net.timeout=0.3"}},
        {"answer cut short", cut, {}},
        {"not UTF-8", Answer::text("\xC3\x28 news \xFF"), {}},
        {"20 MB body", Answer::text(std::string(20 * 1024 * 1024, 'A') + "_____tt://video"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> settings = c.settings;
        if (!c.answer) {
            // This server exists just long enough to give its address. It is destroyed at the end
            // of the block, before start(), so the application calls an address where it no longer
            // listens.
            auto gone = std::make_unique<FakeGalleryServer>();
            settings.push_back("gallery.base=" + gone->baseUrl());
        } else {
            server.answer(FakeGalleryServer::kNews, *c.answer);
        }
        start(settings);
        EXPECT_TRUE(device->expect("Vorl V3.0"));
        EXPECT_TRUE(device->expect("Upload image"));
        EXPECT_EQ(alert(), nullptr);
        ASSERT_TRUE(device->tap("Vorl video"));
        device->wait(1);
        EXPECT_EQ(top()->className(), "VideoController");
        device.reset();
    }
}

// The first run ends with the video screen open, and the second gets the same data folder, so
// anything the first one saved is there to be found. The menu must still come up alone.
TEST_F(AppDelegateTest, RestartBeginsAtTheHomeMenu) {
    start();
    device->open("tt://video");
    device->wait(1);
    ASSERT_EQ(stackSize(), 2u);
    // The path is copied now because the device that reports it is destroyed before the second one
    // is made.
    auto home = device->dataDir();
    device->terminate();
    device.reset();

    platform::host::DeviceOptions options;
    options.dataDir = home.string();
    // This device is built by hand rather than by start(), so it must be pointed at the fake
    // server and given its delegate here.
    options.settings = {"gallery.base=" + server.baseUrl()};
    options.delegate = [] { return std::make_shared<AppDelegate>(); };
    device = std::make_unique<platform::host::Device>(options);
    device->launch();
    EXPECT_EQ(stackSize(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<CatalogController>(top()));
    // The second device was handed the folder, so it is ours to remove.
    device.reset();
    std::filesystem::remove_all(home);
}

TEST_F(AppDelegateTest, PushTokenIsSentWhenTheSystemHandsOneIn) {
    start();
    server.answer(FakeGalleryServer::kPush, "ignored");
    // Five bytes show how the printed form groups them: the first four stand together and the
    // fifth follows after a space.
    platform::ui::Application::shared().deliverRemoteNotificationToken({0x0a, 0x1b, 0x2c, 0x3d, 0x4e});
    auto sent = server.requests(FakeGalleryServer::kPush);
    ASSERT_EQ(sent.size(), 1u);
    auto fields = FakeGalleryServer::formFields(sent[0].body);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->at("token"), "<0a1b2c3d 4e>");
    EXPECT_EQ(fields->at("username"), kDeviceName);
    EXPECT_TRUE(platform::base::Log::contains("devToken=<0a1b2c3d 4e>"));
}

}  // namespace

namespace {

// Calls the handlers directly on the running delegate with alerts made here, since only the title
// of an alert decides what a tap does.
TEST_F(AppDelegateTest, OtherAlertsAndTheReachabilityHandlers) {
    start();
    auto delegate = std::dynamic_pointer_cast<AppDelegate>(platform::ui::Application::shared().delegate());
    ASSERT_TRUE(delegate);
    platform::ui::AlertView wifi("WiFi access required", "");
    delegate->alertViewClickedButtonAtIndex(wifi, 0);
    platform::ui::AlertView other("Something else", "");
    delegate->alertViewClickedButtonAtIndex(other, 0);
    // One URL after two taps: the offline alert opened its page and the alert with the unknown
    // title added nothing.
    EXPECT_EQ(device->systemUrls(), std::vector<std::string>{server.baseUrl() + "/offline.html"});
    // The one request is that of the launch; neither tap asked for news again.
    EXPECT_EQ(server.count(FakeGalleryServer::kNews), 1u);

    // Set to true first, so that false afterwards can only come from the handler.
    delegate->quit_sign = true;
    delegate->reachabilityChanged(platform::system::Reachability::shared());
    EXPECT_FALSE(delegate->quit_sign);  // the monitor answers Wi-Fi
    EXPECT_TRUE(platform::base::Log::contains("wifi is available"));
    try {
        // A std::string inside the std::any is not a monitor pointer, so the cast gives null and
        // the check must raise an assertion exception.
        delegate->reachabilityChanged(std::string("not a monitor"));
        ADD_FAILURE() << "no assertion failure";
    } catch (const platform::base::Exception& e) {
        EXPECT_EQ(e.name(), platform::base::kInternalInconsistencyException);
        EXPECT_NE(e.reason().find("Invalid parameter not satisfying: "), std::string::npos);
    }
}

}  // namespace
