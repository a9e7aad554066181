// The photo viewer through the vorl program itself: a headless script opens
// the first collection, pages once and takes a snapshot.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "tests/ads/FakeAdServer.h"
#include "tests/support/FakeGalleryServer.h"
#include "tests/support/UserHome.h"

namespace fs = std::filesystem;

namespace {

struct HeadlessPhotoViewer : ::testing::Test {
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vorl-photos-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "shots");
        // No news, so no alert covers the viewer.
        server.answer(tests::FakeGalleryServer::kNews, "");
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the script in the folder, with settings of its own ("name=value",
    // no blanks); the exit status and everything printed.
    std::pair<int, std::string> run(const std::string& script, const std::vector<std::string>& settings = {}) {
        std::ofstream(folder / "script.vorl") << script;
        // The program's engine keeps what it keeps for the user in the test's folder.
        std::string command = "cd '" + folder.string() + "' && " + tests::userHomeAssignments(folder / "user") + "'" +
                              VORL_EXE + "' --headless --resources '" +
                              VORL_BUNDLE + "' --data-dir home --set gallery.base=" + server.baseUrl();
        for (const auto& setting : settings) command += " --set '" + setting + "'";
        command += " --script script.vorl 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return {-1, "cannot start vorl"};
        std::array<char, 4096> buffer{};
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
        int status = ::pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }

    fs::path folder;
    tests::FakeGalleryServer server;
};

TEST_F(HeadlessPhotoViewer, OpenPageOnceAndSnapshot) {
    // (300, 405) is the next button at the right end of the toolbar.
    auto [status, output] = run(R"(open tt://photoTest1
wait 1
expect "1 of 210"
expect-not "Building photo list ..."
tap 300 405
wait 1
expect "2 of 210"
snapshot shots/photo2.png
)");
    ASSERT_EQ(status, 0) << output;

    auto shot = platform::graphics::Image::fromFile(folder / "shots" / "photo2.png");
    ASSERT_TRUE(shot) << output;
    ASSERT_EQ(shot->pixelWidth(), 320);
    ASSERT_EQ(shot->pixelHeight(), 480);
    // The second picture fills the screen between the translucent bars, and
    // shows through the empty banner area.
    auto picture = platform::graphics::Image::fromFile(fs::path(VORL_BUNDLE) / "10002.jpg");
    ASSERT_TRUE(picture);
    for (auto [x, y] : {std::pair{160, 150}, std::pair{40, 300}, std::pair{290, 350}, std::pair{160, 470}}) {
        auto got = shot->pixelAt(x, y), want = picture->pixelAt(x, y);
        EXPECT_NEAR(got.r, want.r, 3) << x << "," << y;
        EXPECT_NEAR(got.g, want.g, 3) << x << "," << y;
        EXPECT_NEAR(got.b, want.b, 3) << x << "," << y;
    }
    // Not the first picture.
    auto first = platform::graphics::Image::fromFile(fs::path(VORL_BUNDLE) / "10001.jpg");
    ASSERT_TRUE(first);
    EXPECT_NE(shot->pixelAt(160, 150), first->pixelAt(160, 150));
}

// The banner with the ad server and a network's server set: the firm's ad,
// a tap through its click flow, and after ten seconds of paging the ad of
// the network that the next answer names, with its own click flow.
TEST_F(HeadlessPhotoViewer, TheBannerShowsTheServersAdsAndATapGoesThroughTheClickFlow) {
    tests::FakeAdServer ads;
    ads.serveStandardIcons();
    tests::FakeServer network;
    auto page = [](const std::string& title) {
        return tests::Answer::text("<html><head><title>" + title + "</title></head><body>" + title + "</body></html>");
    };
    ads.server().on("GET", "/shop", page("Vorl shop"));
    ads.server().on("GET", "/landing", page("Vorl cards"));
    tests::FakeAd firm = tests::FakeAd::text("Collect every card", 5);
    firm.clkData = "clk-firm";
    tests::FakeAd custom = tests::FakeAd::custom("admob?{\"pubID\":\"a14\"}", 6);
    custom.clkData = "clk-custom";
    ads.enqueue(tests::FakeAdServer::kAdRequest, tests::FakeAdServer::adAnswer({firm}));
    ads.enqueue(tests::FakeAdServer::kAdRequest, tests::FakeAdServer::adAnswer({custom}));
    ads.answer(tests::FakeAdServer::kClick, tests::FakeAdServer::clickAnswer(ads.url("/shop")));
    network.on("GET", "/ad", tests::Answer::json(R"({"text":"Vorl figures, hand painted","link":")" +
                                                 ads.url("/landing") + R"("})"));
    // (160, 450) lies in the banner area, (300, 405) is the next button.
    auto [status, output] = run(R"(open tt://photoTest1
wait 1
expect "Collect every card"
tap 160 450
wait 2
expect "Vorl shop"
tap "Done"
wait 2
expect-not "Vorl shop"
wait 11
tap 300 405
wait 1
expect "Vorl figures, hand painted"
expect-not "Collect every card"
snapshot shots/network.png
tap 160 450
wait 1
expect "Vorl cards"
tap "Done"
wait 1
expect-not "Vorl cards"
)",
                                {"ads.server=" + ads.base(), "ads.icons=" + ads.iconsBase(),
                                 "adnetworks.admob.server=" + network.url("/ad")});
    ASSERT_EQ(status, 0) << output;
    auto clicks = ads.received(tests::FakeAdServer::kClick);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(*clicks[0].member("encData")->string(), "clk-firm");
    EXPECT_EQ(*clicks[1].member("encData")->string(), "clk-custom");
    EXPECT_EQ(network.requests("GET", "/ad").at(0).queryParam("publisherId"), "a14");
    EXPECT_TRUE(platform::graphics::Image::fromFile(folder / "shots" / "network.png"));
}

// The same through a script: after a memory warning over the grid, the
// viewer shows the thumbnail tapped, not its first photo.
TEST_F(HeadlessPhotoViewer, AMemoryWarningOverTheGridKeepsTheTappedThumbnail) {
    // (300, 405) is the next button; below the bars the grid has rows of 4
    // thumbnails 79 points apart: (120, 260) is the 10th, the second of the
    // third row.
    auto [status, output] = run(R"(open tt://photoTest1
wait 1
tap 300 405
wait 1
tap 300 405
wait 1
expect "3 of 210"
tap "See All"
wait 1
memory-warning
tap 120 260
wait 1
expect "10 of 210"
)");
    EXPECT_EQ(status, 0) << output;
}

}  // namespace
