#include "platform/ui/AlertView.h"

#include "platform/ui/Bars.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/UiTest.h"

namespace platform::ui {
namespace {

using testing::UiTest;

class Recorder : public AlertViewDelegate, public ActionSheetDelegate {
public:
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
    for (auto& c : cases) {
        auto a = make<AlertView>("t", "m", rec, c.cancel, c.others);
        EXPECT_EQ(a->buttonTitles(), c.titles);
        EXPECT_EQ(a->cancelButtonIndex(), c.cancelIndex);
    }
    auto a = make<AlertView>("Thank you!", "", rec);
    EXPECT_EQ(a->addButtonWithTitle("OK"), 0);
}

TEST_F(AlertTest, APressTellsClickedThenDismissedAndTheAlertGoes) {
    showWindow();
    std::weak_ptr<AlertView> weak;
    {
        auto a = make<AlertView>("News & Announcements", "Hello", rec, std::nullopt,
                                 std::vector<std::string>{"Read more", "Ignore"});
        a->show();
        weak = a;
    }
    ASSERT_FALSE(weak.expired()) << "a shown alert is kept alive";
    EXPECT_TRUE(Inspector::findVisibleText("Hello"));
    ASSERT_TRUE(Inspector::tapText("Ignore"));
    EXPECT_EQ(rec->log, (std::vector<std::string>{"clicked 1 News & Announcements shown", "dismissed 1"}));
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
    Input::tap({30, 458});
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(AlertTest, AnActionSheetPutsCancelLast) {
    auto window = showWindow();
    auto sheet = make<ActionSheet>(std::nullopt, rec, "Cancel", std::nullopt, std::vector<std::string>{"Open in Safari"});
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"Open in Safari", "Cancel"}));
    EXPECT_EQ(sheet->cancelButtonIndex(), 1);
    sheet->showInView(window);
    ASSERT_TRUE(Inspector::tapText("Open in Safari"));
    EXPECT_EQ(rec->log, (std::vector<std::string>{"sheet 0"}));
    EXPECT_FALSE(sheet->isShown());
}

}  // namespace
}  // namespace platform::ui
