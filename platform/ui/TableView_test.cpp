/*
 * Checks the table through what it asks of its data source and where it puts its rows. The fixture
 * shows a table fed by a Menu, lets a layout pass build the cells, and then reads the table's log
 * of cell requests, which tests clear before the step they want to watch. Further tests send taps,
 * drags and flicks, try a single cell without a table, and show a table controller as a window's
 * root.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/Inspector.h"
#include "platform/ui/Label.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::UiTest;

// A table of texts in sections; section titles as given.
class Menu : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    float height = 0;  // 0: the table's row height
    std::vector<IndexPath> selected;

    int numberOfSectionsInTableView(TableView&) override { return int(sections.size()); }
    int tableViewNumberOfRowsInSection(TableView&, int s) override { return int(sections[s].second.size()); }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override { return sections[s].first; }
    // Makes a new cell for each request, so a cell that is found again later must have been kept
    // by the table.
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = make<TableViewCell>();
        cell->textLabel().setText(sections[ip.section].second[ip.row]);
        return cell;
    }
    std::optional<float> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) override {
        if (height > 0) return height;
        return std::nullopt;
    }
    // Keeps every selection in order, so a test can tell one tap from two, or from none.
    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
};

class TableViewTest : public UiTest {
protected:
    // The source is attached before the layout pass, so the rows on screen are already built when
    // the table is returned.
    std::shared_ptr<TableView> showTable(TableViewStyle style, Rect frame = {0, 0, 320, 480}) {
        window = showWindow();
        auto table = make<TableView>(frame, style);
        table->setDataSource(menu);
        table->setDelegate(menu);
        window->addSubview(table);
        Application::shared().layoutIfNeeded();
        return table;
    }
    std::vector<IndexPath> requested(const TableView& t) {
        std::vector<IndexPath> out;
        for (auto& r : t.cellRequests()) out.push_back(r.indexPath);
        return out;
    }
    std::shared_ptr<Menu> menu = std::make_shared<Menu>();
    // Held by the fixture so that the window stays alive after showTable returns.
    std::shared_ptr<Window> window;
};

std::vector<std::string> numbered(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("Row " + std::to_string(i));
    return out;
}

TEST_F(TableViewTest, OnlyRowsOnScreenAreBuiltAndAgainAfterReload) {
    menu->sections = {{"Vorl video", numbered(30)}};
    menu->height = 100;
    auto table = showTable(TableViewStyle::Plain);
    // A 22-point header, then rows of 100: rows 0 to 4 reach into the 480 points.
    EXPECT_EQ(requested(*table), (std::vector<IndexPath>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}));
    Application::shared().layoutIfNeeded();
    EXPECT_EQ(table->cellRequests().size(), 5u) << "a layout without changes builds nothing";

    // From here on the log holds only what the scroll causes. Rows 2 to 4 stay on screen and must
    // not be asked for again.
    table->clearCellRequests();
    table->setContentOffset({0, 250});
    Application::shared().layoutIfNeeded();
    // Now 250 to 730: rows 2 (222 to 322) to 7 (722 to 822).
    EXPECT_EQ(requested(*table), (std::vector<IndexPath>{{0, 5}, {0, 6}, {0, 7}}));
    EXPECT_EQ(table->indexPathsForVisibleRows(),
              (std::vector<IndexPath>{{0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}))
        << "rows that left the screen are dropped";

    table->clearCellRequests();
    table->reloadData();
    Application::shared().layoutIfNeeded();
    // All six rows in view, 2 to 7, are requested, although their cells existed before the reload.
    EXPECT_EQ(requested(*table).size(), 6u) << "a reload asks for every row on screen again";
    // The header and all 30 rows count, built or not: 3022 points.
    EXPECT_EQ(table->contentSize().height, 22 + 30 * 100);
}

TEST_F(TableViewTest, GroupedSectionsKeepTheirTitlesAndInsetRows) {
    menu->sections = {{"", {"Upload image"}},
                      {"Vorl image", {"Vorl images"}},
                      {"Vorl video", {"Vorl video"}},
                      {"Reviews and feedbacks", {"Send us Email"}}};
    auto table = showTable(TableViewStyle::Grouped);
    EXPECT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->headerTitleForSection(0), std::nullopt) << "an empty title shows no header";
    EXPECT_EQ(table->headerTitleForSection(3), "Reviews and feedbacks");
    Rect first = table->rectForRowAtIndexPath({0, 0});
    // Grouped rows are inset by 10 on each side, which leaves 300 of the 320 points.
    EXPECT_EQ(first.x(), 10);
    EXPECT_EQ(first.width(), 300);
    EXPECT_GT(table->rectForRowAtIndexPath({1, 0}).y(), first.maxY() + 20) << "a titled header lies between";
    auto cell = table->cellForRowAtIndexPath({3, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel().text(), "Send us Email");
    EXPECT_TRUE(Inspector::findVisibleText("Vorl image")) << "section titles are visible texts";
}

TEST_F(TableViewTest, ATapOnARowTextSelectsThatRow) {
    menu->sections = {{"", {"Upload image"}}, {"Vorl image", {"Vorl images"}}};
    auto table = showTable(TableViewStyle::Grouped);
    // Goes through the text on screen rather than an index path, so the touch has to find its way
    // from the label to the row.
    ASSERT_TRUE(Inspector::tapText("Vorl images"));
    EXPECT_EQ(menu->selected, (std::vector<IndexPath>{{1, 0}}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{1, 0}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({1, 0})->isSelected());
    // The table's selection and the cell's own flag must both be cleared.
    table->deselectRowAtIndexPathAnimated({1, 0}, true);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(table->cellForRowAtIndexPath({1, 0})->isSelected());
}

TEST_F(TableViewTest, ADragScrollsInsteadOfSelecting) {
    menu->sections = {{"", numbered(40)}};
    auto table = showTable(TableViewStyle::Plain);
    // The finger moves up 300 points, so the content offset grows by 300. The first row, 44 points
    // high, is then well above the visible part.
    Input::drag({160, 400}, {160, 100}, 0.3);
    EXPECT_TRUE(menu->selected.empty());
    EXPECT_NEAR(table->contentOffset().y, 300, 1);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})) << "the first row left the screen";

    // A flick keeps moving after the finger lifts, then comes to rest.
    float before = table->contentOffset().y;
    // The flick adds at least part of its own 100 points before the release. The 40 rows of 44
    // make 1760 points, so a view 480 high has 1280 to scroll and there is room left to glide.
    Input::flick({160, 400}, {160, 300});
    float atRelease = table->contentOffset().y;
    EXPECT_TRUE(table->isDecelerating());
    advance(3);
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_GT(table->contentOffset().y, atRelease);
    // The finger itself moved the content, and the line above shows that the glide added to it.
    EXPECT_GT(atRelease, before);
    EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y);
}

TEST_F(TableViewTest, InsertedRowsAreAskedForAndLaterRowsMoveDown) {
    menu->sections = {{"", {"a", "c"}}};
    auto table = showTable(TableViewStyle::Plain);
    auto c = table->cellForRowAtIndexPath({0, 1});
    table->clearCellRequests();
    // The source must hold the new row before the table is told of the insertion, because the
    // table asks it for the cell at the new index path.
    menu->sections[0].second = {"a", "b", "c"};
    table->insertRowsAtIndexPathsWithRowAnimation({{0, 1}}, TableViewRowAnimation::None);
    Application::shared().layoutIfNeeded();
    EXPECT_EQ(requested(*table), (std::vector<IndexPath>{{0, 1}}));
    // Compares the pointers: row 1 became row 2 with the very same cell, and only the inserted row
    // was requested.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), c) << "the old row kept its cell";
    // Two rows of 44 lie above it, so it starts at 88. The empty section title takes no room.
    EXPECT_EQ(c->frame().y(), 2 * kDefaultRowHeight);
}

TEST_F(TableViewTest, CellsShowAccessoriesAndHighlightTheirLabels) {
    auto cell = make<TableViewCell>();
    cell->setFrame({0, 0, 320, 60});
    // Added by hand instead of through textLabel, to show that highlighting reaches any label in
    // the content view.
    auto title = make<Label>(Rect{25, 20, 275, 20});
    title->setHighlightedTextColor(Color::fromRGBA(1, 1, 0.9f, 1));
    cell->contentView().addSubview(title);
    cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    cell->layoutIfNeeded();
    // 320 less the 30 point accessory strip.
    EXPECT_EQ(cell->contentView().frame().width(), 290) << "the accessory takes the right edge";
    cell->setSelected(true);
    EXPECT_TRUE(title->isHighlighted());
    EXPECT_EQ(title->currentTextColor(), Color::fromRGBA(1, 1, 0.9f, 1));
    // Deselecting first turns the highlight off, so the last check sees only what selecting with
    // style None does.
    cell->setSelected(false);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setSelected(true);
    EXPECT_FALSE(title->isHighlighted()) << "no highlight with selection style none";
}

// Counts the cells it is asked for, which shows whether rows are built more than once.
class ListScreen : public TableViewController {
public:
    ListScreen() : TableViewController(TableViewStyle::Plain) {}
    int tableViewNumberOfRowsInSection(TableView&, int) override { return rows; }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) override {
        ++built;
        return make<TableViewCell>();
    }
    int rows = 3;
    int built = 0;
};

TEST_F(TableViewTest, ATableScreenIsItsTablesSourceAndLoadsOnAppearing) {
    window = showWindow();
    auto screen = std::make_shared<ListScreen>();
    window->setRootViewController(screen);
    Application::shared().layoutIfNeeded();
    // One request for each of the 3 rows: showing the screen and its first reload together build
    // no row twice.
    EXPECT_EQ(screen->built, 3);
    // The data source is one of several bases and can have an address of its own within the
    // screen, so the cast makes both pointers refer to the same part.
    EXPECT_EQ(screen->tableView()->dataSource().get(), static_cast<TableViewDataSource*>(screen.get()));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
}

}  // namespace
}  // namespace platform::ui
