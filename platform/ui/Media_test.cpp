/*
 * Tests the media features: saving pictures to the photo album, playing short sounds, showing a
 * movie and picking a picture. The tests share one fixture that makes small pictures and sound
 * files as input. Work put off for later runs when a test calls turn() or advance(), so checks
 * before such a call see what happened at once, and checks after it see the completions. The album
 * folder, its delay, the sound output and the log are shared by the whole process, which is why
 * some tests reset or clear them between steps.
 */
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/SystemSound.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/test/UiTestSupport.h"
#include "platform/media/test/MediaTestSupport.h"
#include "tests/support/FakeServer.h"

namespace platform::ui {
namespace {

using tests::UiTest;
namespace fs = std::filesystem;

class MediaTest : public UiTest {
protected:
    // One opaque colour fills the whole picture, so a test can read back any pixel and know what
    // to expect.
    std::shared_ptr<graphics::Image> picture(int w = 4, int h = 3) {
        auto img = std::make_shared<graphics::Image>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img->setPixel(x, y, {200, 10, 10, 255});
        return img;
    }
    // The unnamed stream closes at the end of its statement, so the bytes are in the file before
    // the path is returned. A file that already has the name is replaced.
    fs::path writeFile(const std::string& name, const std::string& bytes) {
        auto p = _home / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // A short RIFF/WAVE file of 16-bit mono silence.
    static std::string wave() {
        // Eight zero bytes are four samples of two bytes each. The body then has 4 + 4 + 4 + 16 +
        // 4 + 4 + 8 = 44 bytes, and the whole file 52.
        std::string data(8, '\0');
        // RIFF numbers are little-endian, so the lowest byte goes first: 16 becomes the bytes 16,
        // 0, 0, 0.
        auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
        auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        // PCM, one channel, 8000 samples a second. The next two fields follow from these and must
        // agree with them: 8000 * 1 * 2 = 16000 bytes a second, and 1 * 2 = 2 bytes for each step
        // in time.
        std::string fmt = u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
        std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" + u32(std::uint32_t(data.size())) + data;
        return "RIFF" + u32(std::uint32_t(body.size())) + body;
    }
};

TEST_F(MediaTest, SavingAPictureStoresAFileAndCompletesOnTheMainLoop) {
    std::vector<std::string> calls;
    // The callback holds `calls` by reference, so turn() has to run it while this test is still on
    // the stack.
    writeImageToSavedPhotosAlbum(picture(), [&](ImageRef image, std::optional<Error> error) {
        calls.push_back(image && !error ? "saved" : "failed");
    });
    EXPECT_TRUE(calls.empty()) << "the completion comes later";
    turn();
    EXPECT_EQ(calls, (std::vector<std::string>{"saved"}));
    auto saved = savedPhotos();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].parent_path(), fs::path(system::Home::photoAlbum()));
    // Reading the file back shows that it is a real picture and not just a name in the folder.
    auto back = graphics::Image::fromFile(saved[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelAt(1, 1), (graphics::Pixel{200, 10, 10, 255}));

    // There is no turn() between this save and the count: the file is there when the call returns,
    // and only the completion is put off. The completion itself may be left out.
    writeImageToSavedPhotosAlbum(picture());
    EXPECT_EQ(savedPhotos().size(), 2u) << "a second save is a second file";
}

// With 1,000 pictures the first save of a run wrote over "IMG_001000": the
// names came from a counter that restarted with each run. A save now takes the
// name after the last one, however many exist, and never replaces a file.
TEST_F(MediaTest, SavingNeverReplacesAPictureHoweverManyExist) {
    fs::path folder = system::Home::photoAlbum();
    // The content is text that names its own file, not a picture, so a file that was written over
    // can be told from one that was left alone.
    auto existing = [&](const std::string& name) {
        std::ofstream(folder / name, std::ios::binary) << "earlier " << name;
        return folder / name;
    };
    // Each case gives the files already there and the name the next save must take. The highest
    // number decides, not the count of files or the first gap: with 2 and 7 present the next is 8.
    // A .jpg counts as well as a .png, and a name without a number is passed over.
    struct Case {
        const char* what;
        std::vector<std::string> there;
        std::string next;
    } cases[] = {
        {"an empty album", {}, "IMG_000001.png"},
        {"after a gap", {"IMG_000002.png", "IMG_000007.jpg", "holiday.png"}, "IMG_000008.png"},
        // No number follows the largest: the lowest free one, every time.
        {"after the largest number", {"IMG_18446744073709551615.png"}, "IMG_000001.png"},
        {"after the largest number, past the taken", {"IMG_000001.png", "IMG_000002.png", "IMG_18446744073709551615.png"},
         "IMG_000003.png"},
        {"before the largest number", {"IMG_18446744073709551614.png"}, "IMG_18446744073709551615.png"},
        {"past the largest number", {"IMG_18446744073709551616.png"}, "IMG_000001.png"},  // no number: not counted
        {"past six digits", {"IMG_999999.png"}, "IMG_1000000.png"},  // the last: its album is looked at below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty folder, or the numbers of the case before would decide its next
        // name.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& name : c.there) existing(name);
        base::ResetRegistry::resetAll();  // as a new run of the program
        writeImageToSavedPhotosAlbum(picture());
        // The files made by existing() do not decode, so a picture under this name can come only
        // from the save.
        EXPECT_TRUE(graphics::Image::fromFile(folder / c.next));
        // One file more than before means that none was replaced. The text files are counted too,
        // so the list does not depend on whether a file decodes.
        EXPECT_EQ(savedPhotos().size(), c.there.size() + 1);
    }
    // Sorted as text, IMG_1000000 would come before IMG_999999, because 1 sorts before 9.
    EXPECT_EQ(savedPhotos(), (std::vector<fs::path>{folder / "IMG_999999.png", folder / "IMG_1000000.png"}))
        << "numbers sort by their value";

    fs::remove_all(folder);
    fs::create_directories(folder);
    // Numbers 1 to 1000 leave no gap, so the two saves must take 1001 and 1002. The name of file
    // 1000 is the one at risk.
    for (int i = 1; i <= 1000; ++i) existing(base::format("IMG_%06d.png", i));
    base::ResetRegistry::resetAll();
    writeImageToSavedPhotosAlbum(picture());
    writeImageToSavedPhotosAlbum(picture());
    auto saved = savedPhotos();
    // An assertion, since the indexes below reach 1001 and must not run past the end.
    ASSERT_EQ(saved.size(), 1002u);
    EXPECT_EQ(saved[999].filename(), "IMG_001000.png");
    EXPECT_EQ(saved[1000].filename(), "IMG_001001.png");
    EXPECT_EQ(saved[1001].filename(), "IMG_001002.png");
    // The old text must still be there; a saved picture would have put PNG bytes in its place.
    std::ifstream last(folder / "IMG_001000.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(last), {}), "earlier IMG_001000.png");
}

TEST_F(MediaTest, SavingNothingOrIntoAnUnusableFolderCompletesWithAnError) {
    std::vector<std::optional<Error>> errors;
    auto record = [&](ImageRef, std::optional<Error> e) { errors.push_back(e); };
    writeImageToSavedPhotosAlbum(nullptr, record);
    // A path below a regular file can never become a folder, so the save has nowhere to write.
    auto blocker = writeFile("not-a-folder", "x");
    setPhotoAlbumFolder(blocker / "album");
    writeImageToSavedPhotosAlbum(picture(), record);
    // One turn delivers both completions, the one without a picture and the one without a folder.
    turn();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0]);
    EXPECT_TRUE(errors[1]);
}

// Callers of the album show nothing when a save fails, so the log says where
// and why. The cases fail for root too; a write cut short (the disk full) leaves
// no part of a picture.
TEST_F(MediaTest, AFailedSaveLogsTheFolderAndWhy) {
    auto blocker = writeFile("not-a-folder", "x");
    // This folder is made beforehand because two cases share it, and the check at the end looks
    // inside it.
    fs::create_directories(_home / "album");
    // Writes past a few bytes fail as on a full disk, while it lives.
    struct SmallFileLimit {
        // Members are set before the constructor's body runs, so SIGXFSZ is already ignored when
        // the limit drops. Its default action would end the process; ignored, it lets the write
        // fail with an error instead.
        rlimit old{};
        void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
        SmallFileLimit() {
            ::getrlimit(RLIMIT_FSIZE, &old);
            // Only the soft limit changes. A process without privileges could not raise a lowered
            // hard limit again, and the destructor has to restore the old value.
            rlimit small = old;
            small.rlim_cur = 8;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // The limit goes back first and the handler second, so the signal is never live while the
        // small limit holds.
        ~SmallFileLimit() {
            ::setrlimit(RLIMIT_FSIZE, &old);
            ::signal(SIGXFSZ, oldHandler);
        }
    };
    // The first three reasons are the system's own error texts; the last is the album's. Common
    // file systems allow 255 bytes in a name, so 300 is too long.
    struct Case {
        const char* what;
        fs::path folder;
        bool withPicture;
        bool smallFiles;
        std::string reason;
    } cases[] = {
        {"below a file", blocker / "album", true, false, "Not a directory"},
        {"a name too long", _home / std::string(300, 'n'), true, false, "File name too long"},
        {"the disk full", _home / "album", true, true, "File too large"},
        {"no picture", _home / "album", false, false, "there is no picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        base::Log::clear();
        setPhotoAlbumFolder(c.folder);
        std::optional<Error> error;
        {
            // Empty unless the case asks for it, since merely constructing the object lowers the
            // limit. The block ends before turn(), so only the save itself runs under the limit.
            std::optional<SmallFileLimit> limit;
            if (c.smallFiles) limit.emplace();
            writeImageToSavedPhotosAlbum(c.withPicture ? picture(40, 30) : nullptr,
                                         [&](ImageRef, std::optional<Error> e) { error = e; });
        }
        turn();
        EXPECT_TRUE(error);
        // The whole log is compared, so a second line about the same failure would fail the test
        // too.
        EXPECT_EQ(base::Log::lines(),
                  (std::vector<std::string>{"cannot save the picture to " + c.folder.string() + ": " + c.reason}));
        EXPECT_TRUE(savedPhotos().empty());
    }
    // Looks at the folder itself and not at savedPhotos(), so it would also find a leftover that
    // the album does not list as a picture.
    EXPECT_TRUE(fs::is_empty(_home / "album"));
    base::ResetRegistry::resetLayer(base::ResetLayer::Ui);  // the album's own folder again
    // The last case left its line in the log, which would spoil the check for an empty one.
    base::Log::clear();
    writeImageToSavedPhotosAlbum(picture());
    EXPECT_EQ(savedPhotos().size(), 1u);
    EXPECT_TRUE(base::Log::lines().empty()) << "a save that works logs nothing";
}

// The steps add up to the delay: at 1.4 seconds nothing may have come, and at 1.4 + 0.1 = 1.5 the
// completion is due.
TEST_F(MediaTest, TheCompletionWaitsForTheAlbumsDelay) {
    setPhotoAlbumCompletionDelay(1.5);
    int done = 0;
    writeImageToSavedPhotosAlbum(picture(), [&](ImageRef, std::optional<Error>) { ++done; });
    advance(1.4);
    EXPECT_EQ(done, 0);
    advance(0.1);
    EXPECT_EQ(done, 1);
}

TEST_F(MediaTest, SoundsComeOnlyFromWaveFiles) {
    // All three names end in .wav, so the status must come from the content. An empty file counts
    // as unsupported, while a missing one is reported as unreadable.
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    } cases[] = {
        {"beep.wav", wave(), kSystemSoundNoError},
        {"fake.wav", "ID3 not a wave at all", kSystemSoundErrorUnsupportedFile},
        {"empty.wav", "", kSystemSoundErrorUnsupportedFile},
    };
    for (auto& c : cases) {
        // Starts at zero for each case, so a value other than zero means that the call has written
        // an id.
        SystemSoundID id = 0;
        EXPECT_EQ(createSystemSoundID(writeFile(c.name, c.bytes), &id), c.status) << c.name;
        EXPECT_EQ(id != 0, c.status == kSystemSoundNoError) << c.name;
    }
    SystemSoundID id = 0;
    EXPECT_EQ(createSystemSoundID(_home / "missing.wav", &id), kSystemSoundErrorFileUnreadable);
}

TEST_F(MediaTest, PlayedSoundsAndVibrationsAreRecorded) {
    SystemSoundID id = 0;
    ASSERT_EQ(createSystemSoundID(writeFile("beep.wav", wave()), &id), 0);
    std::vector<std::string> heard;
    // Notes the file name and the byte count of what reaches the output; for the beep that is
    // "beep.wav 52".
    setSoundOutput([&](const std::string& path, const std::vector<std::uint8_t>& bytes) {
        heard.push_back(fs::path(path).filename().string() + " " + std::to_string(bytes.size()));
    });
    playSystemSound(id);
    playSystemSound(kSystemSoundIDVibrate);
    playSystemSound(9999);
    auto played = playedSounds();
    ASSERT_EQ(played.size(), 2u) << "an unknown sound plays nothing";
    EXPECT_EQ(played[0].id, id);
    // The vibration is recorded like a sound but sends nothing to the output, so `heard` has one
    // entry while `played` has two.
    EXPECT_EQ(played[1].id, 4095u);
    EXPECT_EQ(heard, (std::vector<std::string>{"beep.wav " + std::to_string(wave().size())}));
    EXPECT_EQ(disposeSystemSoundID(id), 0);
    playSystemSound(id);
    EXPECT_EQ(playedSounds().size(), 2u) << "a disposed sound plays no more";

    // A new run starts with no records and knows no sound of the run before.
    SystemSoundID before = 0;
    // The file written for the first sound is still on disk; disposing of the id did not touch it.
    ASSERT_EQ(createSystemSoundID(_home / "beep.wav", &before), 0);
    base::ResetRegistry::resetAll();
    EXPECT_TRUE(createdSounds().empty());
    EXPECT_TRUE(playedSounds().empty());
    EXPECT_TRUE(disposedSounds().empty());
    playSystemSound(before);
    EXPECT_TRUE(playedSounds().empty()) << "a sound of the run before plays nothing";
    // The output callback refers to `heard`, which ends with this test, so it must be taken out
    // here.
    setSoundOutput(nullptr);
}

TEST_F(MediaTest, MoviePlayersTellTheEndOfPlaybackToEveryObserver) {
    // The first text is no URL, and the second has no scheme; create() answers both with null.
    EXPECT_FALSE(MoviePlayerController::create("not a url"));
    EXPECT_FALSE(MoviePlayerController::create("relative/path.mp4"));
    tests::FakeServer server;
    server.on("GET", "/video.webm", tests::Answer::text(tests::makeWebm()));
    auto player = MoviePlayerController::create(server.url("/video.webm"));
    ASSERT_TRUE(player);
    int finished = 0;
    // The observer is registered under this object, and its address is what removes it at the end.
    // The callback refers to the local counter, so it must not outlive the test.
    auto owner = std::make_shared<int>(0);
    base::NotificationCenter::defaultCenter().addObserver<int>(
        owner, kMoviePlayerPlaybackDidFinishNotification, [&](int&, const base::Notification&) { ++finished; });
    // Both are set before play(), which builds the window from the values it finds.
    player->setScalingMode(2);
    player->setBackgroundColor(Color::clear());
    auto app = showWindow();
    player->play();
    EXPECT_EQ(MoviePlayerController::current(), player);
    EXPECT_EQ(MoviePlayerController::playingPlayers(), std::vector{player});
    EXPECT_NE(Application::shared().keyWindow(), app) << "the player covers the screen";
    // Done ends playback at once, without waiting for the movie, so the checks need no turn() in
    // between.
    ASSERT_TRUE(Inspector::tapText("Done"));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Application::shared().keyWindow(), app);
    EXPECT_EQ(Application::shared().windows().size(), 1u);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(MoviePlayerController::current(), nullptr);
    EXPECT_TRUE(MoviePlayerController::playingPlayers().empty());
    // The player has already stopped, yet finishPlayback() posts again, because finishing does not
    // ask whether the player is playing.
    player->finishPlayback();
    EXPECT_EQ(finished, 2) << "a test may end playback itself";
    base::NotificationCenter::defaultCenter().removeObserver(owner.get());
}

// Presents the picker and is its delegate too. It keeps the picked picture and closes the picker
// without animation, so both results can be checked right after the tap.
class Picking : public ViewController, public ImagePickerControllerDelegate {
public:
    void imagePickerControllerDidFinishPickingImageEditingInfo(ImagePickerController& picker, ImageRef image,
                                                               const std::map<std::string, std::string>&) override {
        picked = image;
        dismissModalViewControllerAnimated(false);
        (void)picker;
    }
    ImageRef picked;
};

TEST_F(MediaTest, ThePickerOffersTheAlbumAndHandsOverThePickedPicture) {
    // Points the "Pictures" album at a folder that does not exist, so its count is 0 whatever the
    // machine holds.
    system::Settings::set("picker.folder", (_home / "no pictures").string());
    writeImageToSavedPhotosAlbum(picture(8, 6));
    auto window = showWindow();
    auto screen = std::make_shared<Picking>();
    window->setRootViewController(screen);
    auto picker = std::make_shared<ImagePickerController>();
    picker->setDelegate(std::static_pointer_cast<ImagePickerControllerDelegate>(screen));
    screen->presentModalViewControllerAnimated(picker, false);
    EXPECT_EQ(ImagePickerController::current(), picker);
    // The albums, read off the main thread, with their counts.
    turn();
    EXPECT_TRUE(Inspector::findVisibleText("Photo Albums"));
    auto texts = Inspector::visibleTexts();
    // A row's count follows its title in the list of visible texts, so the entry after the title
    // is checked. The assertion comes first because the end must not be read.
    auto at = std::find(texts.begin(), texts.end(), "Saved Photos");
    ASSERT_NE(at, texts.end()) << Inspector::dump();
    EXPECT_EQ(*(at + 1), "1");
    at = std::find(texts.begin(), texts.end(), "Pictures");
    ASSERT_NE(at, texts.end()) << Inspector::dump();
    EXPECT_EQ(*(at + 1), "0");
    ASSERT_TRUE(Inspector::tapText("Saved Photos"));
    // Gives the album's list time to open and load before it is examined.
    advance(1);
    EXPECT_TRUE(Inspector::findVisibleText("Cancel"));
    ASSERT_EQ(picker->pictures().size(), 1u);
    // The row shows the picture itself, shrunk to the row.
    auto views = Inspector::viewsOfClass("ImageView");
    ASSERT_EQ(views.size(), 1u) << Inspector::dump();
    auto thumb = std::dynamic_pointer_cast<ImageView>(views[0]);
    ASSERT_TRUE(thumb && thumb->image());
    EXPECT_EQ(fs::path(thumb->image()->source()), picker->pictures()[0]);
    // 8 by 6 scaled by six gives 48 by 36, so the shape stays 4:3. The size alone changes: the
    // bitmap is still 8 pixels wide.
    EXPECT_EQ(thumb->image()->size(), (Size{48, 36}));
    EXPECT_EQ(thumb->image()->pixelWidth(), 8);

    auto name = picker->pictures()[0].filename().string();
    ASSERT_TRUE(Inspector::tapText(name)) << Inspector::dump();
    ASSERT_TRUE(screen->picked);
    // The delegate gets the picture in its own size, not the 48 by 36 one from the row.
    EXPECT_EQ(screen->picked->size(), (Size{8, 6}));
    EXPECT_EQ(screen->modalViewController(), nullptr);
    EXPECT_EQ(ImagePickerController::current(), nullptr);

    // The content decides, not the extension: text in a .png file is refused.
    EXPECT_FALSE(picker->pickImageAtPath(writeFile("junk.png", "no picture")));
    EXPECT_FALSE(picker->pickImageAtPath(_home)) << "a folder is not a picture";
}

// Picking overrides only the callback for a picked picture, so nothing in it reacts to Cancel and
// the picker has to close itself. The clock moves on by 0.3 seconds before the check, to let the
// closing finish.
TEST_F(MediaTest, CancelClosesThePickerWhenTheDelegateDoesNotAnswer) {
    auto window = showWindow();
    auto screen = std::make_shared<Picking>();
    window->setRootViewController(screen);
    auto picker = std::make_shared<ImagePickerController>();
    picker->setDelegate(std::static_pointer_cast<ImagePickerControllerDelegate>(screen));
    screen->presentModalViewControllerAnimated(picker, false);
    ASSERT_TRUE(Inspector::tapText("Cancel"));
    advance(0.3);
    EXPECT_EQ(screen->modalViewController(), nullptr);
}

}  // namespace
}  // namespace platform::ui
