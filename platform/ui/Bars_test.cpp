/*
 * Tests the bars from outside: the numbers and texts of system items, the toolbar's layout, and
 * taps sent through the inspector or as raw input. Actions record their runs in local variables,
 * which the tests then compare, so both a missing and an extra run show up.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/Inspector.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::UiTest;

class BarsTest : public UiTest {};

using Kind = BarButtonSystemItem;

TEST_F(BarsTest, SystemItemsCarryTheirNumbers) {
    struct Case {
        Kind kind;
        int value;
        const char* text;
    } cases[] = {{Kind::Done, 0, "Done"},       {Kind::FlexibleSpace, 5, ""}, {Kind::Action, 9, ""},
                 {Kind::Refresh, 13, ""},       {Kind::Stop, 14, ""},         {Kind::Play, 17, ""},
                 {Kind::Pause, 18, ""}};
    for (auto& c : cases) {
        BarButtonItem item(c.kind);
        EXPECT_EQ(int(*item.systemItem()), c.value);
        EXPECT_EQ(item.displayText(), c.text);
    }
    // The kind alone sets the style: no style is passed to this constructor.
    EXPECT_EQ(BarButtonItem(Kind::Done).style(), BarButtonItemStyle::Done);
    EXPECT_EQ(BarButtonItem(Kind::Play).style(), BarButtonItemStyle::Plain);
    EXPECT_EQ(int(BarButtonItemStyle::Bordered), 1);
}

TEST_F(BarsTest, ToolbarLaysItemsOutLeftToRightWithSharedSpaces) {
    auto window = showWindow();
    auto toolbar = make<Toolbar>(Rect{0, 383, 320, 44});
    window->addSubview(toolbar);
    // One object is put in the toolbar three times below, so the layout must count places in the
    // list, not distinct items.
    auto space = std::make_shared<BarButtonItem>(Kind::FlexibleSpace);
    std::vector<std::string> taps;
    auto item = [&](const char* name) {
        // `taps` is captured by reference and must outlive the items' use; `name` is a pointer to
        // a string literal and stays valid.
        return std::make_shared<BarButtonItem>(name, BarButtonItemStyle::Plain, [&taps, name] { taps.push_back(name); });
    };
    auto previous = item("Prev"), save = item("Save"), next = item("Next");
    auto play = std::make_shared<BarButtonItem>(Kind::Play, [&] { taps.push_back("play"); });
    play->setTag(1);
    toolbar->setItems({previous, space, save, space, play, space, next});

    auto slots = toolbar->slots();
    ASSERT_EQ(slots.size(), 7u);
    EXPECT_NEAR(slots.front().frame.x(), 6, 0.01);
    // The bar is 320 wide with a margin of 6, hence 314.
    EXPECT_NEAR(slots.back().frame.maxX(), 314, 0.01) << "spaces push the last item to the right edge";
    EXPECT_FLOAT_EQ(slots[1].frame.width(), slots[3].frame.width()) << "one space item, three equal gaps";
    for (std::size_t i = 1; i < slots.size(); ++i) EXPECT_GE(slots[i].frame.x(), slots[i - 1].frame.maxX());

    ASSERT_TRUE(Inspector::tapText("Next"));
    next->setEnabled(false);
    // The tap must still find the text of a disabled item; it is the item that refuses to run, so
    // `taps` keeps its single entry.
    ASSERT_TRUE(Inspector::tapText("Next"));
    EXPECT_EQ(taps, (std::vector<std::string>{"Next"})) << "a disabled item does nothing";

    // The play item found by its kind, swapped for pause by its tag.
    auto elements = Inspector::elements();
    // 17 is the number of Kind::Play, which has no text to be found by.
    auto it = std::find_if(elements.begin(), elements.end(), [](auto& e) { return e.systemItem == 17; });
    ASSERT_NE(it, elements.end());
    Inspector::tapElement(*it);
    EXPECT_EQ(taps.back(), "play");
    auto pause = std::make_shared<BarButtonItem>(Kind::Pause);
    EXPECT_TRUE(toolbar->replaceItemWithTag(1, pause));
    // Counting from 0 and with the spaces included, play was at index 4.
    EXPECT_EQ(toolbar->items()[4], pause);
    EXPECT_FALSE(toolbar->replaceItemWithTag(7, pause));
    EXPECT_EQ(toolbar->sizeThatFits({320, 0}).height, 44);
}

TEST_F(BarsTest, AnItemMayReplaceItselfWhileItsActionRuns) {
    auto window = showWindow();
    auto toolbar = make<Toolbar>(Rect{0, 436, 320, 44});
    window->addSubview(toolbar);
    std::shared_ptr<BarButtonItem> play;
    int plays = 0;
    play = std::make_shared<BarButtonItem>(Kind::Play, [&] {
        ++plays;
        toolbar->replaceItemWithTag(1, std::make_shared<BarButtonItem>(Kind::Pause));
        // Together with the replacement this drops the test's and the toolbar's references while
        // the action runs. Only the slot held by the bar's touch handling keeps the item, and this
        // lambda inside it, alive until the call is over.
        play.reset();
    });
    play->setTag(1);
    toolbar->setItems({play});
    // The toolbar starts at y 436, so this is (20, 22) within it, inside the icon's slot of x 6 to
    // 42 and y 7 to 37.
    Input::tap({20, 458});
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(*toolbar->items()[0]->systemItem(), Kind::Pause);
}

}  // namespace
}  // namespace platform::ui
