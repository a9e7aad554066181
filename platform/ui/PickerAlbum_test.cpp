/*
 * Checks which files the photo picker's albums list and in what order, using real files under the
 * test's home folder. The fixture points the setting "picker.folder" at a folder of its own,
 * helpers write files of a chosen age into it, and read() carries an album's asynchronous load to
 * its end so that a test can compare the names. The capped file reader and the lookup of the
 * pictures folder are tested directly. Settings and environment variables belong to the whole
 * process, so a test sets those it depends on before it builds an album.
 */
#include "platform/ui/PickerAlbum.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "platform/graphics/Image.h"
#include "platform/system/Files.h"
#include "platform/system/Settings.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::UiTest;
namespace fs = std::filesystem;

// A 1 x 1 red GIF.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x00\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       43);

class PickerAlbumTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        folder = _home / "Pictures";
        fs::create_directories(folder);
        system::Settings::set("picker.folder", folder.string());
    }
    static std::shared_ptr<graphics::Image> picture(int w, int h) {
        auto img = std::make_shared<graphics::Image>(w, h);
        // Each colour follows from the position, so the pictures are not one flat colour. The cast
        // wraps past 255: x = 399 in the 400 wide picture gives 143.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img->setPixel(x, y, {uint8_t(x), uint8_t(y), 90, 255});
        return img;
    }
    // A file whose time lies `age` seconds back.
    fs::path file(const std::string& name, const std::string& bytes, int age) {
        auto p = folder / name;
        // The unnamed stream closes, and so writes its bytes, at the end of this statement. Were
        // it still open below, the late write would replace the time set there.
        std::ofstream(p, std::ios::binary) << bytes;
        // Setting the time gives the files a definite order without waiting between them: age 300
        // is older than age 100 and is listed after it.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(age));
        return p;
    }
    fs::path png(const std::string& name, int w, int h, int age) {
        auto bytes = picture(w, h)->encodePNG();
        return file(name, std::string(bytes.begin(), bytes.end()), age);
    }
    // Reads the album to its end, as the picker does when it appears.
    std::vector<std::string> read(PickerAlbum& album) {
        int changes = 0;
        album.reload([&] { ++changes; });
        // The files are read off the main thread and the results arrive on it, so it has to be
        // turned for them. The limit of 100 makes a load that never ends fail below instead of
        // hanging the test.
        for (int i = 0; i < 100 && album.isLoading(); ++i) turn();
        EXPECT_FALSE(album.isLoading());
        // Holds for an empty album too, since the end of the list is announced even when no
        // picture came.
        EXPECT_GE(changes, 1);
        std::vector<std::string> names;
        for (auto& p : album.pictureList()) names.push_back(p.file.filename().string());
        return names;
    }
    fs::path folder;
};

TEST_F(PickerAlbumTest, PicturesAreThePicturesOfTheFolderNewestFirstAndNothingElse) {
    png("old.png", 400, 300, 300);
    auto jpeg = picture(30, 60)->encodeJPEG();
    // The upper-case extension must count as a picture's name just as a lower-case one does.
    file("middle.JPG", std::string(jpeg.begin(), jpeg.end()), 200);
    file("new.gif", kGif, 100);
    // Left out: a text, a broken PNG, a picture in a subfolder, a FIFO, a
    // link to an endless device, a picture without a picture's name.
    file("notes.txt", "not a picture", 50);
    // The eight bytes are a complete PNG signature, but no header chunk follows. A check of the
    // signature alone would let this file in.
    file("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "no more", 40);
    fs::create_directories(folder / "inside");
    picture(4, 4)->writePNG(folder / "inside" / "deep.png");
    // Opening a FIFO for reading waits for a writer, and none comes here. An album that simply
    // opened it would still be loading when read() gives up.
    ASSERT_EQ(::mkfifo((folder / "waiting.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "endless.jpg");
    // The content is a good PNG and newer than the three expected pictures, so it would be listed
    // ahead of them if the content alone decided.
    png("picture.bin", 4, 4, 10);

    auto album = PickerAlbum::pictures();
    EXPECT_EQ(album->name(), "Pictures");
    EXPECT_EQ(read(*album), (std::vector<std::string>{"new.gif", "middle.JPG", "old.png"}));
    // Thumbnails 48 points on the longer side; small pictures keep their pixels.
    const auto& list = album->pictureList();
    EXPECT_EQ(list[2].thumbnail->size(), (graphics::Size{48, 36}));
    EXPECT_EQ(list[2].thumbnail->pixelWidth(), 96);
    EXPECT_EQ(list[1].thumbnail->size(), (graphics::Size{24, 48}));
    EXPECT_EQ(list[1].thumbnail->pixelWidth(), 30);
    EXPECT_EQ(fs::path(list[0].thumbnail->source()), folder / "new.gif");

    // The saved photos are an album of their own.
    writeImageToSavedPhotosAlbum(picture(5, 5));
    writeImageToSavedPhotosAlbum(picture(6, 6));
    auto saved = PickerAlbum::savedPhotos();
    EXPECT_EQ(saved->name(), "Saved Photos");
    auto names = read(*saved);
    // An ASSERT, because the next line indexes both names and must not run on a shorter list.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_GT(names[0], names[1]) << "the later save first";

    // Both albums hold to one rule of what a picture's name is.
    auto savedFolder = savedPhotos().front().parent_path();
    std::ofstream(savedFolder / "IMG_000900.GIF", std::ios::binary) << kGif;
    std::ofstream(savedFolder / "notes.txt") << "not a picture";
    names = read(*PickerAlbum::savedPhotos());
    // The two saved photos and the GIF; the text file adds nothing.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_NE(std::find(names.begin(), names.end(), "IMG_000900.GIF"), names.end());
}

TEST_F(PickerAlbumTest, AnEmptyOrMissingFolderIsAnEmptyAlbum) {
    struct Case {
        const char* name;
        fs::path folder;
    } cases[] = {
        {"empty", folder},
        {"missing", _home / "no such folder"},
        {"a file", _home / "a-file"},
        {"not set and no pictures folder anywhere", ""},
    };
    // The file that the third case names. It must exist before the loop, or that case would merely
    // repeat the missing folder.
    std::ofstream(_home / "a-file") << "x";
    ::setenv("XDG_PICTURES_DIR", (_home / "nowhere").c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system::Settings::set("picker.folder", c.folder.string());
        auto album = PickerAlbum::pictures();
        EXPECT_TRUE(read(*album).empty());
    }
}

TEST_F(PickerAlbumTest, AFileIsReadOnlyWhenItIsARegularFileWithinTheCap) {
    auto small = png("small.png", 3, 3, 0);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        fs::path file;
        // In bytes. The cap of 10 below is under the size of any PNG, whose signature and header
        // chunk alone take 8 + 25 = 33.
        std::size_t cap;
        bool read;
    } cases[] = {
        {"a picture", small, kMaxPickedFileBytes, true},
        {"larger than the cap", small, 10, false},
        {"a folder", folder, kMaxPickedFileBytes, false},
        {"a FIFO with no writer", folder / "fifo", kMaxPickedFileBytes, false},
        {"a device", "/dev/zero", kMaxPickedFileBytes, false},
        {"missing", folder / "none.png", kMaxPickedFileBytes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = system::Files::readOwnFile(c.file.string(), c.cap);
        EXPECT_EQ(file.state == system::Files::OwnFile::State::Read, c.read);
        if (c.read) {
            // The whole file must arrive, not a part of it.
            EXPECT_EQ(file.bytes.size(), fs::file_size(c.file));
        }
    }
}

TEST_F(PickerAlbumTest, ThePicturesFolderIsTheSettingElseTheUsersPicturesFolder) {
    // Put back what the process had.
    struct Env {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"XDG_PICTURES_DIR", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
    // Each value is copied into a string, since the setenv calls below may invalidate the pointer
    // from getenv. A variable that was not set stays without a value and is unset again at the
    // end.
    for (auto& e : saved)
        if (const char* v = std::getenv(e.name)) e.value = v;
    // Kept apart from the HOME set below, so that a folder found through user-dirs.dirs shows that
    // XDG_CONFIG_HOME was followed.
    auto config = _home / "config";
    fs::create_directories(config);
    ::setenv("HOME", (_home / "me").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    struct Case {
        const char* name;
        // The first row fills in all three with different folders, so the result tells which one
        // won.
        std::string setting, xdg, userDirs;
        fs::path expected;
    } cases[] = {
        {"the setting", "/data/pics", "/xdg/pics", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", "/data/pics"},
        {"the environment", "", "/xdg/pics", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", "/xdg/pics"},
        {"the user's dirs", "", "", "# a comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_PICTURES_DIR=\"$HOME/Fotos\"\n",
         _home / "me" / "Fotos"},
        {"an absolute one there", "", "", "XDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
        {"the home folder named: none there", "", "", "XDG_PICTURES_DIR=\"$HOME/\"\n", _home / "me" / "Pictures"},
        {"nothing named", "", "", "", _home / "me" / "Pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system::Settings::set("picker.folder", c.setting);
        if (c.xdg.empty())
            ::unsetenv("XDG_PICTURES_DIR");
        else
            ::setenv("XDG_PICTURES_DIR", c.xdg.c_str(), 1);
        // Truncated in each pass and closed at once, so no entry from an earlier row is left to be
        // found.
        std::ofstream(config / "user-dirs.dirs", std::ios::trunc) << c.userDirs;
        // The test creates none of the expected folders: the path is returned whether or not it
        // exists.
        EXPECT_EQ(picturesFolder(), c.expected);
    }
    // A failed EXPECT does not leave the test, so this is reached even when a row fails.
    for (auto& e : saved) {
        if (e.value)
            ::setenv(e.name, e.value->c_str(), 1);
        else
            ::unsetenv(e.name);
    }
}

}  // namespace
}  // namespace platform::ui
