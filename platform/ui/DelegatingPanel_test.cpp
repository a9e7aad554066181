/*
 * Tests that alerts and action sheets report to their delegates in a fixed order: clicked, will
 * dismiss, did dismiss. One recorder serves as delegate for both kinds of panel and writes each
 * notice into a shared log, which the test compares as a whole. It then covers dismissal by code
 * and a delegate that has been destroyed.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::UiTest;

// Every notice of both kinds of panel, with the panel's title and the index.
class Notices : public AlertViewDelegate, public ActionSheetDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView& a, int i) override { add("alert clicked", a, i); }
    void alertViewWillDismissWithButtonIndex(AlertView& a, int i) override { add("alert will dismiss", a, i); }
    void alertViewDidDismissWithButtonIndex(AlertView& a, int i) override { add("alert did dismiss", a, i); }
    void actionSheetClickedButtonAtIndex(ActionSheet& s, int i) override { add("sheet clicked", s, i); }
    void actionSheetWillDismissWithButtonIndex(ActionSheet& s, int i) override { add("sheet will dismiss", s, i); }
    void actionSheetDidDismissWithButtonIndex(ActionSheet& s, int i) override { add("sheet did dismiss", s, i); }
    void add(const std::string& what, const AlertPanel& panel, int index) {
        // The suffix records whether the panel was still up when the notice came, for example
        // "alert clicked Saved 1 shown". That is how the log proves that "will dismiss" comes
        // before the panel goes and "did dismiss" after.
        log.push_back(what + " " + panel.title() + " " + std::to_string(index) + (panel.isShown() ? " shown" : ""));
    }
    std::vector<std::string> log;
};

class DelegatingPanelTest : public UiTest {};

TEST_F(DelegatingPanelTest, EachPanelTellsItsOwnDelegateEveryNoticeInOrder) {
    auto window = showWindow();
    auto notices = std::make_shared<Notices>();
    // The cancel button of the alert has index 0 and "Open" index 1. In the sheet the cancel
    // button comes after "Mail", so there "Cancel" is 1.
    auto alert = make<AlertView>("Saved", "", notices, "OK", std::vector<std::string>{"Open"});
    auto sheet = make<ActionSheet>("Share", notices, "Cancel", std::nullopt, std::vector<std::string>{"Mail"});
    alert->show();
    sheet->showInView(window);
    ASSERT_TRUE(alert->pressButtonWithTitle("Open"));
    ASSERT_TRUE(sheet->pressButtonWithTitle("Cancel"));
    EXPECT_EQ(notices->log, (std::vector<std::string>{"alert clicked Saved 1 shown", "alert will dismiss Saved 1 shown",
                                                      "alert did dismiss Saved 1", "sheet clicked Share 1 shown",
                                                      "sheet will dismiss Share 1 shown", "sheet did dismiss Share 1"}));

    // Dismissed by code: no click, both dismiss notices; a delegate that is
    // gone hears nothing and costs nothing.
    notices->log.clear();
    // The same alert is shown a second time, so a dismissed panel must be reusable.
    alert->show();
    alert->dismissWithClickedButtonIndexAnimated(0, false);
    EXPECT_EQ(notices->log, (std::vector<std::string>{"alert will dismiss Saved 0 shown", "alert did dismiss Saved 0"}));
    // Drops the test's own reference to the delegate before the sheet is used again; the press
    // must still close the sheet.
    notices.reset();
    sheet->showInView(window);
    EXPECT_TRUE(sheet->pressButtonWithTitle("Mail"));
    EXPECT_FALSE(sheet->isShown());
}

}  // namespace
}  // namespace platform::ui
