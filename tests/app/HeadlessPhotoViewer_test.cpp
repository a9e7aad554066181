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

#include "platform/graphics/Image.h"
#include "tests/support/FakeGalleryServer.h"

namespace fs = std::filesystem;

namespace {

struct HeadlessPhotoViewer : ::testing::Test {
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vorl-photos-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // No news, so no alert covers the viewer.
        server.answer(tests::FakeGalleryServer::kNews, "");
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the script in the folder; the exit status and everything printed.
    std::pair<int, std::string> run(const std::string& script) {
        std::ofstream(folder / "script.vorl") << script;
        std::string command = "cd '" + folder.string() + "' && '" + VORL_EXE + "' --headless --resources '" +
                              VORL_BUNDLE + "' --data-dir home --set gallery.base=" + server.baseUrl() +
                              " --script script.vorl 2>&1";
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

}  // namespace
