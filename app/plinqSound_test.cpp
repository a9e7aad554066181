// The sound player on real WAVE files in a resources folder of its own.
#include "app/plinqSound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/Log.h"
#include "platform/system/Bundle.h"
#include "platform/system/test/TestEnvironment.h"
#include "resources/ResourceGenerator.h"

namespace fs = std::filesystem;

namespace {

class PlinqSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir);
        auto wav = resources::makeBeepWav(0.05);
        for (const char* name : {"beep.wav", "two.dots.wav", "beep"}) write(name, {wav.begin(), wav.end()});
        write("bad.wav", "not a sound at all");
        platform::system::Bundle::setMainPath(dir.string());
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // The names of the files played, from the `from`th played sound on.
    static std::vector<std::string> playedFiles(std::size_t from = 0) {
        std::vector<std::string> out;
        auto played = platform::ui::playedSounds();
        for (std::size_t i = from; i < played.size(); ++i)
            out.push_back(played[i].path.empty() ? "" : fs::path(played[i].path).filename().string());
        return out;
    }

    tests::TestEnvironment env{"plinq"};
    const fs::path dir{env.file("resources")};
};

TEST_F(PlinqSoundTest, TheNameIsSplitAtTheFirstDotIntoResourceAndType) {
    struct Case {
        const char* text;
        std::vector<std::string> played;
    };
    const Case cases[] = {
        {"beep.wav", {"beep.wav"}},
        // Resource "two" of type "dots.wav".
        {"two.dots.wav", {"two.dots.wav"}},
        // No dot, or a dot first: nothing is looked up (a file "beep" exists).
        {"beep", {}},
        {".wav", {}},
        {"", {}},
        // A missing resource plays nothing and says nothing.
        {"missing.wav", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto before = platform::ui::playedSounds().size();
        platform::base::Log::clear();
        plinqSound player;
        player.playSound(c.text);
        EXPECT_EQ(playedFiles(before), c.played);
        EXPECT_TRUE(platform::base::Log::lines().empty());
    }
}

TEST_F(PlinqSoundTest, ARejectedFileIsLoggedWithItsCodeAndPlaysNothing) {
    plinqSound player;
    player.playSound("bad.wav");
    EXPECT_TRUE(playedFiles().empty());
    EXPECT_EQ(player.soundID(), 0u);
    auto lines = platform::base::Log::lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], platform::base::format("Error %d loading sound at path: bad",
                                               platform::ui::kSystemSoundErrorUnsupportedFile));
}

TEST_F(PlinqSoundTest, PlayUsesTheFileNameAndTheSoundsGoWithThePlayer) {
    std::vector<platform::ui::SystemSoundID> made;
    {
        plinqSound player("beep.wav");
        EXPECT_EQ(player.sndFileToPlay, "beep.wav");
        player.play();
        player.play();
        player.vibrate();
        EXPECT_EQ(playedFiles(), (std::vector<std::string>{"beep.wav", "beep.wav", ""}));
        EXPECT_EQ(platform::ui::playedSounds().back().id, platform::ui::kSystemSoundIDVibrate);
        for (auto& r : platform::ui::createdSounds()) made.push_back(r.id);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(player.soundID(), made.back());
        // Both are still alive while the player is.
        EXPECT_TRUE(platform::ui::disposedSounds().empty());
    }
    EXPECT_EQ(platform::ui::disposedSounds(), made);

    // A player without a file name plays nothing.
    plinqSound empty;
    empty.play();
    EXPECT_EQ(platform::ui::playedSounds().size(), 3u);
}

}  // namespace
