/*
 * Exercises alerts and action sheets from the outside, mostly by tapping and dragging on a shown
 * window and reading back frames, visible text and delegate notices. A recorder serves as the
 * delegate of both kinds of panel and logs notices as strings, so a test can compare their order
 * and content in one step. The later tests feed messages of very different lengths through the
 * layout and check that the buttons stay on screen and usable.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Toolbar.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::UiTest;

class Recorder : public AlertViewDelegate, public ActionSheetDelegate {
public:
    // The " shown" suffix records isShown() at the moment of the notice, which lets a test tell
    // that clicked comes before the panel goes and dismissed after.
    void alertViewClickedButtonAtIndex(AlertView& a, int i) override {
        log.push_back("clicked " + std::to_string(i) + " " + a.title() + (a.isShown() ? " shown" : ""));
    }
    void alertViewDidDismissWithButtonIndex(AlertView& a, int i) override {
        log.push_back("dismissed " + std::to_string(i) + (a.isShown() ? " shown" : ""));
    }
    void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override { log.push_back("sheet " + std::to_string(i)); }
    std::vector<std::string> log;
};

class AlertTest : public UiTest {
protected:
    // Panels hold their delegate weakly, so the fixture keeps the recorder alive for the length of
    // a test.
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
};

TEST_F(AlertTest, ButtonsAreNumberedWithTheCancelButtonFirst) {
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::vector<std::string> titles;
        int cancelIndex;
    } cases[] = {
        {std::nullopt, {"Read more", "Ignore"}, {"Read more", "Ignore"}, -1},
        {"Cancel", {"Call"}, {"Cancel", "Call"}, 0},
        {std::nullopt, {}, {}, -1},
    };
    // Without a cancel title the index is -1 and the other buttons start at 0; with one, cancel
    // takes 0 and pushes them up.
    for (auto& c : cases) {
        auto a = make<AlertView>("t", "m", rec, c.cancel, c.others);
        EXPECT_EQ(a->buttonTitles(), c.titles);
        EXPECT_EQ(a->cancelButtonIndex(), c.cancelIndex);
    }
    // With no buttons given, the first one added gets index 0.
    auto a = make<AlertView>("Thank you!", "", rec);
    EXPECT_EQ(a->addButtonWithTitle("OK"), 0);
}

TEST_F(AlertTest, APressTellsClickedThenDismissedAndTheAlertGoes) {
    showWindow();
    std::weak_ptr<AlertView> weak;
    {
        // The local pointer ends with this block, so from then on only the application can be
        // keeping the alert alive.
        auto a = make<AlertView>("News & Announcements", "Hello", rec, std::nullopt,
                                 std::vector<std::string>{"Read more", "Ignore"});
        a->show();
        weak = a;
    }
    ASSERT_FALSE(weak.expired()) << "a shown alert is kept alive";
    EXPECT_TRUE(Inspector::findVisibleText("Hello"));
    ASSERT_TRUE(Inspector::tapText("Ignore"));
    EXPECT_EQ(rec->log, (std::vector<std::string>{"clicked 1 News & Announcements shown", "dismissed 1"}));
    // Also shows that the reference pressButtonAtIndex() holds during the press is gone once it
    // returns.
    EXPECT_TRUE(weak.expired()) << "released once dismissed";
    EXPECT_TRUE(Application::shared().alerts().empty());
    EXPECT_FALSE(Inspector::findVisibleText("Hello"));
}

TEST_F(AlertTest, AlertsShownTogetherWaitTheirTurn) {
    showWindow();
    auto first = make<AlertView>("Be patient!", "", rec, std::nullopt, std::vector<std::string>{"OK"});
    auto second = make<AlertView>("Download completes!!", "", rec, std::nullopt, std::vector<std::string>{"OK"});
    first->show();
    second->show();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(second->pressButtonAtIndex(0)) << "a waiting alert cannot be pressed";
    EXPECT_FALSE(Inspector::findVisibleText("Download completes!!"));
    // Both alerts have an OK button, but only the front one is on screen, so this tap dismisses
    // the first and brings up the second.
    ASSERT_TRUE(Inspector::tapText("OK"));
    EXPECT_TRUE(second->isVisible());
    ASSERT_TRUE(Inspector::tapText("OK"));
    EXPECT_EQ(rec->log, (std::vector<std::string>{"clicked 0 Be patient! shown", "dismissed 0",
                                                  "clicked 0 Download completes!! shown", "dismissed 0"}));
}

TEST_F(AlertTest, AnAlertCoversTheScreenBelowIt) {
    auto window = showWindow();
    int taps = 0;
    auto toolbar = make<Toolbar>(Rect{0, 436, 320, 44});
    toolbar->setItems({std::make_shared<BarButtonItem>("Save", BarButtonItemStyle::Bordered, [&] { ++taps; })});
    window->addSubview(toolbar);
    auto a = make<AlertView>("Warning", "Server is not reachable at the moment.", rec, std::nullopt,
                             std::vector<std::string>{"OK"});
    a->show();
    // The point is inside the toolbar, which spans y 436 to 480. The alert's frame covers the
    // screen, so the alert gets the touch; no button of its own is there, so it stays up.
    Input::tap({30, 458});
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(AlertTest, AnActionSheetPutsCancelLast) {
    auto window = showWindow();
    auto sheet = make<ActionSheet>(std::nullopt, rec, "Cancel", std::nullopt, std::vector<std::string>{"Open in Safari"});
    // There is no destructive button, so the other button takes 0 and cancel follows with 1.
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"Open in Safari", "Cancel"}));
    EXPECT_EQ(sheet->cancelButtonIndex(), 1);
    sheet->showInView(window);
    ASSERT_TRUE(Inspector::tapText("Open in Safari"));
    // Just one entry, because the recorder overrides only the clicked notice of a sheet.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"sheet 0"}));
    EXPECT_FALSE(sheet->isShown());
}


// `count` words of a few letters, numbered so every part of the text differs.
std::string words(int count) {
    std::string t;
    // words(3) gives "word0 word1 word2". words(2000) comes to 16,889 bytes, below the limit of
    // 32,768, while words(26000) is far above it.
    for (int i = 0; i < count; ++i) t += (i ? " " : "") + std::string("word") + std::to_string(i);
    return t;
}

TEST_F(AlertTest, AMessageTallerThanTheScreenScrollsAboveTheButtons) {
    showWindow();
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        const char* name;
        std::string message;
        bool scrolls;
        bool cut;
    } cases[] = {
        {"short", "Server is not reachable at the moment.", false, false},
        {"two thousand words", words(2000), true, false},
        // A server's answer of one enormous word, and one of many kilobytes.
        {"one word of 64,000 characters", std::string(64000, 'w'), true, true},
        {"200,000 bytes of words", words(26000), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = make<AlertView>("News & Announcements", c.message, rec, std::nullopt,
                                 std::vector<std::string>{"Read more", "Ignore"});
        a->show();
        // The scroller gets its frame and content size in layoutSubviews(), so layout has to run
        // before they are read.
        a->layoutIfNeeded();
        EXPECT_EQ(a->messageScrolls(), c.scrolls);
        const auto& shown = a->shownMessage();
        auto scroller = a->messageScrollView();
        ASSERT_TRUE(scroller);
        if (c.cut) {
            // Stops here if the text is too short, as the subtraction in the next check would wrap
            // around.
            ASSERT_GT(shown.size(), ellipsis.size());
            EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
            // The ellipsis is added after the cut, so its bytes come on top of the limit.
            EXPECT_LE(shown.size(), AlertView::kMaxMessageBytes + ellipsis.size());
            EXPECT_LE(scroller->contentSize().height,
                      AlertView::kMaxMessageLines * graphics::Font::systemFont(16).lineHeight() + 1);
        } else {
            EXPECT_EQ(shown, c.message);
        }
        // Box, message and buttons on the screen; the message above the buttons.
        Rect screen = a->bounds();
        Rect message = a->messageFrame();
        EXPECT_EQ(scroller->frame(), message);
        EXPECT_GE(message.y(), a->titleFrame().maxY());
        for (const auto& b : a->buttonFrames()) {
            EXPECT_TRUE(screen.contains({b.maxX(), b.maxY()}) && screen.contains(b.origin));
            EXPECT_GE(b.y(), message.maxY());
        }
        if (c.scrolls) {
            EXPECT_GT(scroller->contentSize().height, message.height());
            EXPECT_EQ(scroller->contentOffset().y, 0) << "it shows the message's start";
        } else {
            // A message that fits has content exactly as tall as its area, leaving nothing to
            // scroll.
            EXPECT_EQ(scroller->contentSize().height, message.height());
        }
        ASSERT_TRUE(Inspector::findVisibleText(c.message.substr(0, 20))) << "the start is visible";
        // Clears the screen for the next case, whose alert would otherwise wait behind this one
        // and not be visible.
        a->dismissWithClickedButtonIndexAnimated(0, false);
    }
}

TEST_F(AlertTest, ADragScrollsTheMessageToItsEndAndTheButtonsStillWork) {
    showWindow();
    auto a = make<AlertView>("News & Announcements", words(2000), rec, std::nullopt,
                             std::vector<std::string>{"Read more", "Ignore"});
    a->show();
    a->layoutIfNeeded();
    auto scroller = a->messageScrollView();
    Rect m = a->messageFrame();
    float end = scroller->maximumContentOffset().y;
    ASSERT_GT(end, 0);
    int drags = 0;
    // The count stops the loop after 200 drags if the offset does not get to the end, so a failure
    // shows up in the check below and not as a hang.
    while (scroller->contentOffset().y < end && drags++ < 200) {
        // Runs from 5 points above the area's foot to 5 below its top, staying clear of the title
        // and the buttons.
        Input::drag({m.midX(), m.maxY() - 5}, {m.midX(), m.y() + 5}, 0.3);
        advance(1);
    }
    EXPECT_EQ(scroller->contentOffset().y, end);
    EXPECT_TRUE(rec->log.empty()) << "a drag over the message presses no button";
    // The message's last words are in the visible part now.
    Rect label = a->messageScrollView()->subviews().front()->frame();
    // The label is as tall as the whole text, so at the end its bottom edge, less the offset,
    // falls on the foot of the visible area.
    EXPECT_EQ(label.maxY() - scroller->contentOffset().y, m.height());
    // Turned on its side the area shrinks and the offset stays in range.
    Application::shared().rotate(3);
    a->layoutIfNeeded();
    // Layout sets a new area and content height after the turn and pulls back an offset that has
    // become too large.
    EXPECT_LE(scroller->contentOffset().y, scroller->maximumContentOffset().y);
    for (const auto& b : a->buttonFrames()) EXPECT_LE(b.maxY(), a->bounds().height());
    Application::shared().rotate(1);
    a->layoutIfNeeded();
    // Pressing after two turns checks that hit testing follows the frames of the current screen
    // size.
    ASSERT_TRUE(Inspector::tapText("Read more"));
    EXPECT_EQ(rec->log, (std::vector<std::string>{"clicked 0 News & Announcements shown", "dismissed 0"}));
}

}  // namespace
}  // namespace platform::ui
