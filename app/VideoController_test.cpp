/*
 * Runs the video list screen against a fake gallery server and reads the table's cells back as
 * plain values. The screen's 0.2-second timer sets the rhythm: tests look at the screen before it
 * fires, then move time on and look again. They cover the layout of rows, odd shapes of answers,
 * the list that outlives a screen, the second request after a short answer, and the number of
 * requests when the server hangs.
 */
#include "app/VideoController.h"

#include "app/test/AppTestSupport.h"
#include "platform/toolkit/EmbeddedVideoView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

using platform::toolkit::EmbeddedVideoView;
using platform::ui::IndexPath;
using tests::Answer;
using tests::FakeGalleryServer;

namespace {

// What one cell shows, reduced to values. Texts stay empty both when the labels are empty and when
// the cell does not hold exactly two labels.
struct RowView {
    std::string title, subtitle;
    std::optional<std::string> video = std::nullopt;  // URL of the embedded video view
    platform::graphics::Rect titleFrame = {};
    platform::graphics::Point videoCenter = {};
};

RowView readRow(const platform::ui::TableViewCellRef& cell) {
    RowView row;
    std::vector<std::shared_ptr<platform::ui::Label>> labels;
    // The labels are told apart by order alone: the cell adds its title before its subtitle, and
    // changing that order would swap the two here.
    for (const auto& v : cell->contentView().subviews()) {
        if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(v)) labels.push_back(label);
        if (auto video = std::dynamic_pointer_cast<EmbeddedVideoView>(v)) {
            row.video = video->URL();
            row.videoCenter = video->center();
        }
    }
    if (labels.size() == 2) {
        row.title = labels[0]->text();
        row.subtitle = labels[1]->text();
        row.titleFrame = labels[0]->frame();
    }
    return row;
}

struct VideoControllerTest : tests::GalleryAppTest {
    // Without the slide the screen is whole on screen at once, before its
    // 0.2-second timer.
    std::shared_ptr<VideoController> openList() {
        platform::toolkit::Navigator::shared()->openURLAnimated("tt://video", false);
        device->wait(0);
        auto screen = std::dynamic_pointer_cast<VideoController>(top());
        EXPECT_TRUE(screen);
        return screen;
    }
    static std::vector<RowView> rows(VideoController& screen) {
        std::vector<RowView> out;
        auto table = screen.tableView();
        // Asks the table, not the answer, for the number of rows, so the result reflects the
        // table's last count. A row without a cell is left out, which the size checks in the tests
        // then notice.
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r)
            if (auto cell = table->cellForRowAtIndexPath({0, r})) out.push_back(readRow(cell));
        return out;
    }
};

// Rows are separated by _-_-_ and fields by -----, so this answer holds two rows of three fields:
// an address, a title and a subtitle.
TEST_F(VideoControllerTest, RowsOfThreeFieldsShowVideoBesideTextsAndTheLastRowLinks) {
    server.answer(FakeGalleryServer::kVideoList,
                  "http://127.0.0.1:9/a.mp4-----First clip-----Season one_-_-_tt://photoTest2-----More pictures-----Tap here");
    start();
    auto screen = openList();
    ASSERT_TRUE(screen);
    // The label shows before the list is asked for.
    device->wait(0.1);
    EXPECT_TRUE(device->expect("Building video list ..."));
    EXPECT_EQ(screen->listlabel()->style(), platform::toolkit::ActivityLabelStyle::BlackBox);
    EXPECT_EQ(server.count(FakeGalleryServer::kVideoList), 0u);
    // Completes the 0.2 seconds: the timer fires, the one request goes out and the label is
    // hidden.
    device->wait(0.1);
    EXPECT_EQ(server.count(FakeGalleryServer::kVideoList), 1u);
    EXPECT_TRUE(screen->listlabel()->isHidden());
    // The device's id is the only field the request sends.
    auto fields = FakeGalleryServer::formFields(server.requests(FakeGalleryServer::kVideoList)[0].body);
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"id", kDeviceId}}));

    auto shown = rows(*screen);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].video, "http://127.0.0.1:9/a.mp4");
    EXPECT_EQ(shown[0].videoCenter, (platform::graphics::Point{70, 50}));
    EXPECT_EQ(shown[0].title, "First clip");
    EXPECT_EQ(shown[0].subtitle, "Season one");
    EXPECT_EQ(shown[0].titleFrame, platform::graphics::Rect(150, 20, 300, 20));
    // The last row never gets a video view, and its texts start further left, at 25 instead of
    // 150.
    EXPECT_FALSE(shown[1].video);
    EXPECT_EQ(shown[1].title, "More pictures");
    EXPECT_EQ(shown[1].subtitle, "Tap here");
    EXPECT_EQ(shown[1].titleFrame, platform::graphics::Rect(25, 20, 275, 20));
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath({0, 1}).height(), 100);
    EXPECT_TRUE(device->expect("Vorl video"));

    // A tap on an ordinary row opens nothing; the last row opens its link.
    screen->tableView()->tapRowAtIndexPath({0, 0});
    device->wait(1);
    EXPECT_EQ(top(), screen);
    ASSERT_TRUE(device->tap("More pictures"));
    device->wait(1);
    EXPECT_EQ(top()->className(), "PhotoSeason2Controller");
    EXPECT_EQ(platform::toolkit::Navigator::shared()->URLOfViewController(top().get()), "tt://photoTest2");
}

TEST_F(VideoControllerTest, ShapesOfAnswers) {
    // What a row shows depends on its place as well as its fields: a sole row is also the last, so
    // it has no video and acts as a link. Texts appear from three fields on, whereas the video or
    // the link needs just the first.
    struct Case {
        const char* name;
        std::string answer;
        std::vector<RowView> rows;
        std::string opens;  // URL of the screen a tap on the last row opens
    } cases[] = {
        {"no row separator: one last row", "tt://photoTest1-----Only row-----Its subtitle",
         {{"Only row", "Its subtitle", std::nullopt}}, "tt://photoTest1"},
        {"two fields: video and no texts", "http://127.0.0.1:9/1.mp4-----Title only_-_-_tt://photoTest5-----L-----S",
         {{"", "", "http://127.0.0.1:9/1.mp4"}, {"L", "S", std::nullopt}}, "tt://photoTest5"},
        {"percent signs shown exactly",
         "http://127.0.0.1:9/2.mp4-----100% %d %@ %s fun-----50%_-_-_tt://photoTest3-----%n-----%%",
         {{"100% %d %@ %s fun", "50%", "http://127.0.0.1:9/2.mp4"}, {"%n", "%%", std::nullopt}}, "tt://photoTest3"},
        {"last row of one field: no texts, still a link", "http://127.0.0.1:9/3.mp4-----A-----B_-_-_tt://photoTest4",
         {{"A", "B", "http://127.0.0.1:9/3.mp4"}, {"", "", std::nullopt}}, "tt://photoTest4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(FakeGalleryServer::kVideoList, c.answer);
        start();
        auto screen = openList();
        device->wait(0.2);
        auto shown = rows(*screen);
        ASSERT_EQ(shown.size(), c.rows.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].title, c.rows[i].title) << i;
            EXPECT_EQ(shown[i].subtitle, c.rows[i].subtitle) << i;
            EXPECT_EQ(shown[i].video, c.rows[i].video) << i;
        }
        // The last row is the one that opens something, whatever the number of its fields.
        screen->tableView()->tapRowAtIndexPath({0, static_cast<int>(c.rows.size()) - 1});
        device->wait(1);
        ASSERT_NE(top(), screen);
        EXPECT_EQ(platform::toolkit::Navigator::shared()->URLOfViewController(top().get()), c.opens);
        // The list is shared by the screens of a run, so each case gets a run of its own.
        device.reset();
    }
}

TEST_F(VideoControllerTest, SecondVisitShowsTheOldRowsFirst) {
    server.answer(FakeGalleryServer::kVideoList, "http://127.0.0.1:9/old.mp4-----Old clip-----x_-_-_l-----Old link-----y");
    start();
    auto first = openList();
    device->wait(0.2);
    ASSERT_TRUE(device->tap("Home"));
    device->wait(1);

    // The answer changes between the visits, so the titles tell which fetch the rows come from.
    server.answer(FakeGalleryServer::kVideoList, "http://127.0.0.1:9/new.mp4-----New clip-----x_-_-_l-----New link-----y");
    auto second = openList();
    // A different controller, so the rows it shows before its timer fires can only come from the
    // shared list.
    ASSERT_NE(first, second);
    auto before = rows(*second);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].title, "Old clip");
    device->wait(0.1);
    EXPECT_TRUE(device->expect("Building video list ..."));
    // The old rows stay up together with the label until the new list is in.
    EXPECT_TRUE(device->expect("Old clip"));
    device->wait(0.1);
    auto after = rows(*second);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].title, "New clip");
    EXPECT_EQ(after[1].title, "New link");
    // One request for each visit: the old list is longer than nine units, so drawing it asked for
    // nothing.
    EXPECT_EQ(server.count(FakeGalleryServer::kVideoList), 2u);
}

TEST_F(VideoControllerTest, ShortAnswerIsAskedAgainWhileTheRowsDraw) {
    // The queued answer serves the first request only; the standing answer below serves those
    // after it. At nine units this one is just short enough to be fetched again.
    server.enqueue(FakeGalleryServer::kVideoList, "too short");  // 9 characters
    server.answer(FakeGalleryServer::kVideoList, "http://127.0.0.1:9/a.mp4-----Clip-----Sub_-_-_l-----Link-----Sub");
    start();
    auto screen = openList();
    device->wait(0.2);
    // The first answer gave one row; drawing it asked again and got the list.
    EXPECT_EQ(server.count(FakeGalleryServer::kVideoList), 2u);
    // The list grew after the table had counted its single row, so only a reload brings up the
    // second.
    screen->tableView()->reloadData();
    device->wait(0);
    auto shown = rows(*screen);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Clip");
    // The list is now long enough, so drawing it again sends no further request.
    EXPECT_EQ(server.count(FakeGalleryServer::kVideoList), 2u);
}

TEST_F(VideoControllerTest, ServerThatIsDownCostsOneTimeOutPerOpening) {
    Answer hang;
    hang.hang = true;
    // The counts follow from who asks first. With "x" left from before, drawing its row asks and
    // hangs, and the timer's fetch is then skipped: one request. With "short", the timer's request
    // is answered, but drawing that five-unit row asks again and hangs: two.
    struct Case {
        const char* name;
        std::optional<std::string> previous;  // the list an earlier visit got
        std::vector<std::string> firstAnswers;  // answered before the server hangs
        std::size_t requests;                  // that reach the server per opening
    } cases[] = {
        {"hangs from the start", std::nullopt, {}, 1},
        {"short list from before, then hangs", std::string("x"), {}, 1},
        {"short answer, then hangs", std::nullopt, {"short"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left on the server, above all its hanging answer.
        server.server().clearRequests();
        server.server().clearAnswers();
        start({"net.timeout=0.3"});
        // The silence belongs to a screen, not to the run, so the second opening has to ask again
        // and reach the same count.
        for (int opening = 0; opening < 2; ++opening) {
            SCOPED_TRACE(opening);
            if (c.previous) {
                // An earlier visit leaves its list behind for the next screen.
                server.answer(FakeGalleryServer::kVideoList, *c.previous);
                openList();
                device->wait(0.3);
                ASSERT_TRUE(device->tap("Home"));
                device->wait(1);
            }
            // The earlier visit sent requests of its own, which must not be counted.
            server.server().clearRequests();
            // These are used up first; the hanging answer set below then meets whatever request
            // follows.
            for (const auto& a : c.firstAnswers) server.enqueue(FakeGalleryServer::kVideoList, a);
            server.answer(FakeGalleryServer::kVideoList, hang);
            auto screen = openList();
            device->wait(0.2);
            // A further second in which a screen that had not fallen silent could send more
            // requests.
            device->wait(1);
            EXPECT_TRUE(screen->serverSilent());
            EXPECT_EQ(server.count(FakeGalleryServer::kVideoList), c.requests);
            // The label is hidden after a failed fetch too, since the timer's handler does so
            // whatever the outcome.
            EXPECT_TRUE(screen->listlabel()->isHidden());
            // The screen still answers: back to the menu.
            ASSERT_TRUE(device->tap("Home"));
            device->wait(1);
            EXPECT_EQ(stackSize(), 1u);
        }
        device.reset();
    }
}

}  // namespace
