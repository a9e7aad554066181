/*
 * Checks the home menu on a simulated device: its sections and rows as data and on the screen, the
 * screens that its rows push, and the mail address handed to the system. The support address is
 * passed to start() as a setting, because the menu builds its mail link from that setting when it
 * makes its rows.
 */
#include "app/CatalogController.h"

#include "app/test/AppTestSupport.h"
#include "platform/toolkit/TableDataSource.h"
#include "platform/ui/TableView.h"

namespace {

using CatalogControllerTest = tests::GalleryAppTest;

TEST_F(CatalogControllerTest, FourOneRowSectionsTheFirstWithoutHeader) {
    start({"app.supportEmail=fans@vorl.test"});
    auto menu = std::dynamic_pointer_cast<CatalogController>(top());
    ASSERT_TRUE(menu);
    auto table = menu->tableView();
    EXPECT_EQ(table->style(), platform::ui::TableViewStyle::Grouped);
    ASSERT_TRUE(table->backgroundColor());
    EXPECT_TRUE(table->backgroundColor()->isPattern());

    // An empty header here means that the section reports none at all, which differs from a header
    // with empty text.
    struct Row {
        std::optional<std::string> header;
        std::string text, url;
    } rows[] = {
        {std::nullopt, "Upload image", "tt://upload"},
        {"Vorl image", "Vorl images", "tt://photoTest1"},
        {"Vorl video", "Vorl video", "tt://video"},
        {"Reviews and feedbacks", "Send us Email", "mailto:fans@vorl.test"},
    };
    auto source = std::dynamic_pointer_cast<platform::toolkit::SectionedDataSource>(menu->dataSource());
    ASSERT_TRUE(source);
    // Stops the test on another count, since the loop below reads exactly four sections and four
    // expected rows.
    ASSERT_EQ(source->numberOfSections(), 4);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(rows[s].text);
        EXPECT_EQ(source->headerOfSection(s), rows[s].header);
        ASSERT_EQ(source->numberOfItemsInSection(s), 1);
        auto item = std::dynamic_pointer_cast<platform::toolkit::TableTextItem>(source->itemAtIndexPath({s, 0}));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(), rows[s].text);
        EXPECT_EQ(item->URL(), rows[s].url);
        // The rows above are read from the data source; this one checks that the text also reaches
        // the screen.
        EXPECT_TRUE(device->expect(rows[s].text));
    }
}

// Each row must push exactly one screen, and "Home" must lead back to the menu, where the next
// case taps its row.
TEST_F(CatalogControllerTest, RowsOpenTheirScreensWithAHomeBackButton) {
    start();
    struct Case {
        const char* row;
        const char* className;
    } cases[] = {
        {"Vorl video", "VideoController"},
        {"Vorl images", "PhotoSeason1Controller"},
        {"Upload image", "UploadController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(device->tap(c.row));
        device->wait(1);
        ASSERT_EQ(stackSize(), 2u);
        EXPECT_EQ(top()->className(), c.className);
        // The upload's picker covers the bar; the back button is there beneath.
        if (std::string(c.className) != "UploadController") {
            ASSERT_TRUE(device->tap("Home"));
        } else {
            // The picker is taken away first, without animation, and the wait lets that settle
            // before the bar beneath it is tapped.
            top()->dismissModalViewControllerAnimated(false);
            device->wait(1);
            ASSERT_TRUE(device->tap("Home"));
        }
        device->wait(1);
        EXPECT_EQ(stackSize(), 1u);
    }
}

// The address went out raw: a space, a "?" or a line break in it made
// another address, or headers of the mail.
TEST_F(CatalogControllerTest, SendUsEmailLeavesForTheSystemsMail) {
    // The setting holds a space, a "?", a line break and a "%", each of which must be encoded to
    // stay part of the address.
    start({"app.supportEmail=fans team@vorl.test?subject=x\n%"});
    ASSERT_TRUE(device->tap("Send us Email"));
    device->wait(1);
    EXPECT_EQ(stackSize(), 1u);
    // The space becomes %20, "?" %3F, the line break %0A and "%" %25, while "@" and "=" stay as
    // they are. With no bare "?" left, "subject=x" remains address text and does not set a
    // subject.
    EXPECT_EQ(device->systemUrls(), (std::vector<std::string>{"mailto:fans%20team@vorl.test%3Fsubject=x%0A%25"}));
}

}  // namespace
