/*
 * Runs the fixture application inside the test's own process through Device, and checks both the
 * Outcome of a call and what the application noted in fixture::record(). A test typically starts a
 * Device, taps or opens something by its visible text, waits a second for animations to end, and
 * then looks at the screen or the record. The record is one global that starts empty with each
 * application launch, so it speaks for the latest device. A second Device beside a living one
 * throws, so the tests keep one alive at a time.
 */
#include "platform/host/Device.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "FixtureApp.h"
#include "Process.h"
#include "platform/base/Exception.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/host/Script.h"
#include "platform/system/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace platform::host;
using platform::graphics::Image;
using platform::graphics::Pixel;

namespace {

// Running the factory is what empties fixture::record(), so several devices made in turn from one
// options object each begin with an empty record.
DeviceOptions fixtureOptions(float scale = 1) {
    DeviceOptions o;
    o.delegate = fixture::delegateFactory();
    o.scale = scale;
    return o;
}

// Takes x and y in points and multiplies them by the image's scale: (160, 300) reads pixel (320,
// 600) at scale 2. The image must therefore carry the scale it was drawn at, or another pixel is
// read. Colour channels may differ by 2, while alpha has to be exactly 255.
void expectColour(const Image& image, float x, float y, fixture::Rgb want) {
    Pixel p = image.pixelAt(static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
    EXPECT_NEAR(p.r, want.r, 2) << "at " << x << "," << y;
    EXPECT_NEAR(p.g, want.g, 2) << "at " << x << "," << y;
    EXPECT_NEAR(p.b, want.b, 2) << "at " << x << "," << y;
    EXPECT_EQ(p.a, 255) << "at " << x << "," << y;
}

}  // namespace

TEST(DeviceTest, TapOnRowTextReachesTheRowsSelectionAndOpensItsScreen) {
    Device device(fixtureOptions());
    ASSERT_TRUE(device.tap("Green")) << device.dump();
    // Green is index 1 of the fixture's rows; the single entry also shows that one tap selects
    // once.
    EXPECT_EQ(fixture::record().selectedRows, std::vector<int>{1});
    // The new screen is pushed with an animation, and until that ends the rows of the list may
    // still be in view.
    device.wait(1);
    EXPECT_TRUE(device.expect("Chose Green"));
    // The list slid off screen: its rows are no longer visible.
    EXPECT_TRUE(device.expectNot("Blue")) << device.dump();
    // The list's title is still on screen after the push, now as the way back.
    EXPECT_TRUE(device.isShowing("Colours")) << "back button";
}

TEST(DeviceTest, FailedExpectAndTapNameTheTextAndListWhatIsVisible) {
    Device device(fixtureOptions());
    // Both calls are made before the first pass of the loop, and a failed tap has to explain
    // itself just as a failed expect does.
    for (const Outcome& r : {device.expect("Purple"), device.tap("Purple")}) {
        EXPECT_FALSE(r);
        EXPECT_NE(r.message.find("\"Purple\": no visible element shows it"), std::string::npos) << r.message;
        for (const char* shown : {"\"Red\"", "\"Green\"", "\"Blue\"", "\"Colours\"", "\"Help\""})
            EXPECT_NE(r.message.find(shown), std::string::npos) << shown << " in " << r.message;
    }
    Outcome no = device.expectNot("Red");
    EXPECT_FALSE(no);
    EXPECT_NE(no.message.find("shows \"Red\""), std::string::npos) << no.message;
    // A tap that finds no text must not put a finger down anywhere: a row hit by chance would be
    // recorded here.
    EXPECT_TRUE(fixture::record().selectedRows.empty());
}

TEST(DeviceTest, AlertButtonsArePressedByTitle) {
    Device device(fixtureOptions());
    Outcome none = device.alert("OK");
    EXPECT_FALSE(none);
    EXPECT_NE(none.message.find("no alert or action sheet is on screen"), std::string::npos) << none.message;

    ASSERT_TRUE(device.tap("Help"));
    EXPECT_TRUE(device.expect("Pick a colour."));
    // A wrong title presses nothing and leaves the alert up, which the successful press of OK
    // below depends on.
    Outcome wrong = device.alert("Maybe");
    EXPECT_FALSE(wrong);
    // The buttons are named in index order, with Cancel at 0 and OK at 1.
    EXPECT_NE(wrong.message.find("the alert \"Help\" has no such button; its buttons: \"Cancel\", \"OK\""),
              std::string::npos)
        << wrong.message;

    EXPECT_TRUE(device.alert("OK"));
    EXPECT_EQ(fixture::record().alertButtons, std::vector<int>{1});  // the cancel button is 0
    // Gives the alert time to leave the screen before its text is looked for.
    device.wait(1);
    EXPECT_TRUE(device.expectNot("Pick a colour."));
}

TEST(DeviceTest, HandedInUrlsReachTheDelegateAndHandOnsAreListed) {
    Device device(fixtureOptions());
    // Both addresses go to the fixture's delegate, which records them and hands on to the system
    // those that do not begin with "fixture:". So two are recorded and one is listed by
    // systemUrls.
    device.open("fixture://colours");
    device.open("http://127.0.0.1:9/page?a=1");
    EXPECT_EQ(fixture::record().handedUrls,
              (std::vector<std::string>{"fixture://colours", "http://127.0.0.1:9/page?a=1"}));
    EXPECT_EQ(device.systemUrls(), std::vector<std::string>{"http://127.0.0.1:9/page?a=1"});
}

TEST(DeviceTest, SnapshotShowsTheScreenAtItsScale) {
    // The process number keeps test runs that go on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("vorl-snap-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Device device(fixtureOptions(scale));
        ASSERT_TRUE(device.tap("Blue"));
        device.wait(1);
        // A folder that is not there is not made.
        auto missing = device.snapshot(dir / "none" / "blue.png");
        EXPECT_FALSE(missing);
        EXPECT_NE(missing.message.find("there is no folder " + (dir / "none").string()), std::string::npos)
            << missing.message;
        // The refusal must leave no trace on disk, or a mistyped path would litter folders.
        EXPECT_FALSE(std::filesystem::exists(dir / "none"));
        auto file = dir / "sub" / "blue.png";
        ASSERT_TRUE(device.snapshot(file));
        auto image = Image::fromFile(file);
        ASSERT_TRUE(image);
        // The screen is 320 by 480 points, so the file is 320 by 480 pixels at scale 1 and 640 by
        // 960 at scale 2.
        EXPECT_EQ(image->pixelWidth(), static_cast<int>(320 * scale));
        EXPECT_EQ(image->pixelHeight(), static_cast<int>(480 * scale));
        // Gives the decoded picture the device's scale, so that the checks below can be written in
        // points for both passes.
        auto shown = image->withScale(scale);
        // y 300 lies on the page and y 470 on the banner, which begins at 440.
        expectColour(*shown, 160, 300, fixture::kBlue);
        expectColour(*shown, 160, 470, fixture::kBanner);
        // The navigation bar is drawn over the top of the screen, not the page.
        Pixel bar = shown->pixelAt(static_cast<int>(5 * scale), static_cast<int>(40 * scale));
        // The page is pure blue, so any other colour at (5, 40) shows that the bar covers it
        // there.
        EXPECT_FALSE(bar.r == 0 && bar.g == 0 && bar.b == 255);
    }
    std::filesystem::remove_all(dir);
}

TEST(DeviceTest, EachDeviceStartsAFreshPhone) {
    std::filesystem::path home;
    {
        Device device(fixtureOptions());
        // No data folder was named in the options, so the device works in one of its own; the path
        // is kept to check after the device is gone.
        home = device.dataDir();
        ASSERT_TRUE(std::filesystem::is_directory(home));
        device.open("http://127.0.0.1:9/first");
        // The first device is still alive here, and a process can run only one at a time.
        EXPECT_THROW(Device second, std::exception);
    }
    // The device's own folder goes away with it.
    EXPECT_FALSE(std::filesystem::exists(home));
    Device device(fixtureOptions());
    // The address opened on the first device must not be carried over to this one.
    EXPECT_TRUE(device.systemUrls().empty());
    EXPECT_TRUE(device.expect("Colours"));
}

// A device claims a folder it is given as a program does: refused while a
// program holds it, taken once that one is killed, handed on from one device
// to the next in one process, and held against a program while it lives.
TEST(DeviceTest, ADeviceClaimsTheFolderItIsGivenAsAProgramDoes) {
    platform::system::TemporaryFolder folder("vorl-hosttest");
    const std::filesystem::path dir = folder.path();
    const auto home = dir / "home";
    // The program holds the folder while it waits for its script to arrive.
    ASSERT_EQ(::mkfifo((dir / "arriving.vorl").c_str(), 0644), 0);
    // Nothing ever writes to the pipe, so the program stays at its script, holding the folder,
    // until it is killed below.
    tests::Child program({HOST_FIXTURE_APP, "--headless", "--script", "arriving.vorl", "--data-dir", home.string()},
                         dir);
    // The lock file holds the owner's process number and a line feed, which tells the test that
    // the claim is complete.
    const std::string programLine = std::to_string(program.pid()) + "\n";
    // Looks every 10 ms up to 2000 times, about 20 seconds, because the program starts at its own
    // pace.
    for (int i = 0; i < 2000 && tests::readFile(home / "vorl.lock") != programLine; ++i) ::usleep(10000);
    ASSERT_EQ(tests::readFile(home / "vorl.lock"), programLine) << program.err();

    auto options = fixtureOptions();
    options.dataDir = home.string();
    try {
        Device refused(options);
        ADD_FAILURE() << "a device was made on a folder a program holds";
    } catch (const platform::base::Exception& e) {
        EXPECT_EQ(e.reason(), "the data folder " + home.string() + " is in use by another vorl (process " +
                                  std::to_string(program.pid()) + ")");
    }
    // SIGKILL cannot be caught, so the program gets no chance to give the folder back; the devices
    // below must be able to take it all the same. A death by signal is reported as 128 plus its
    // number, 137 here.
    EXPECT_EQ(program.stop(SIGKILL), 128 + SIGKILL);

    // The second round passes only if the first device gave up its claim when it was destroyed.
    for (int round = 0; round < 2; ++round) {
        Device device(options);
        EXPECT_TRUE(device.expect("Colours")) << "round " << round;
    }
    tests::writeFile(dir / "second.vorl", "snapshot second.png\n");
    const std::vector<std::string> second = {HOST_FIXTURE_APP, "--headless", "--script", "second.vorl", "--data-dir",
                                             home.string()};
    {
        // Now the roles are turned round: this process holds the folder, so the program's message
        // has to name the test's own process number.
        Device device(options);
        auto refused = tests::run(second, dir);
        EXPECT_EQ(refused.status, 2) << refused.err;
        EXPECT_EQ(refused.err, "vorl: the data folder " + home.string() + " is in use by another vorl (process " +
                                   std::to_string(::getpid()) + ")\n");
        // The refusal comes before the script runs, so its snapshot is not written.
        EXPECT_FALSE(std::filesystem::exists(dir / "second.png"));
    }
    // The device went out of scope above, so the very same command now gets the folder.
    auto after = tests::run(second, dir);
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "second.png"));
}

TEST(DeviceTest, PickChoosesAPictureInTheOpenPhotoPicker) {
    Device device(fixtureOptions());
    auto picture = device.dataDir() / "wide.png";
    ASSERT_TRUE(Image(30, 20).writePNG(picture));
    auto notPicture = device.dataDir() / "notes.txt";
    std::ofstream(notPicture) << "not a picture";

    // A good picture is refused too while no picker is open.
    Outcome closed = device.pick(picture);
    EXPECT_FALSE(closed);
    EXPECT_NE(closed.message.find("no photo picker is open"), std::string::npos) << closed.message;

    ASSERT_TRUE(device.tap("Photo"));
    device.wait(1);
    // A file that cannot be read leaves the picker open: the next pick works without another tap
    // on Photo.
    Outcome bad = device.pick(notPicture);
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.message.find("not a picture that can be read"), std::string::npos) << bad.message;
    EXPECT_TRUE(device.pick(picture));
    // Exactly one entry, so neither of the two failed picks reached the delegate.
    EXPECT_EQ(fixture::record().pickedSizes, std::vector<std::string>{"30x20"});
    device.wait(1);
    EXPECT_TRUE(device.expect("Colours")) << "the picker closed";
}

// A drag or hold of a huge duration kept the driver busy with a step every
// sixtieth of a second; durations past the cap are cut to it and logged.
TEST(DeviceTest, HugeGestureDurationsAreCutToTheCap) {
    Device device(fixtureOptions());
    double start = platform::base::Clock::monotonicSeconds();
    device.hold(300, 400, 1e12);
    EXPECT_NEAR(platform::base::Clock::monotonicSeconds() - start, kMaxGestureSeconds, 1);
    device.drag(300, 400, 310, 300, 1e12);
    // The start is not reset after the hold, so this is the sum of both gestures: twice the cap,
    // with twice the tolerance.
    EXPECT_NEAR(platform::base::Clock::monotonicSeconds() - start, 2 * kMaxGestureSeconds, 2);
    auto lines = device.log();
    auto logged = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    };
    EXPECT_TRUE(logged("Device: a hold of 1e+12 seconds lasts 60 seconds"));
    EXPECT_TRUE(logged("Device: a drag of 1e+12 seconds lasts 60 seconds"));
    EXPECT_TRUE(device.expect("Colours"));
}

// A picture over the pixel cap, or a file over the byte cap, goes the way of a
// file that is not a picture.
TEST(DeviceTest, PicturesOverTheCapsArePickedAsNotAPicture) {
    DeviceOptions options = fixtureOptions();
    // The cap itself is still allowed: 25 x 20 is exactly 500 pixels and is taken, 30 x 20 is 600
    // and is refused.
    options.settings = {"image.maxPixels=500"};
    Device device(options);
    auto small = device.dataDir() / "small.png";
    auto large = device.dataDir() / "large.png";
    ASSERT_TRUE(Image(25, 20).writePNG(small));
    ASSERT_TRUE(Image(30, 20).writePNG(large));
    ASSERT_TRUE(device.tap("Photo"));
    device.wait(1);
    Outcome refused = device.pick(large);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find("not a picture that can be read"), std::string::npos) << refused.message;
    EXPECT_TRUE(device.pick(small));
    EXPECT_EQ(fixture::record().pickedSizes, std::vector<std::string>{"25x20"});
}

// A view over the text that lets touches through (user interaction off) is
// no cover: the tap reaches the row under it. One that takes touches is,
// and the tap touches nothing.
TEST(DeviceTest, TapOnTextUnderAViewThatLetsTouchesThroughReachesTheText) {
    struct Row {
        const char* what;
        bool takesTouches;
        const char* failure;  // nullptr: the tap goes through
    };
    const Row rows[] = {
        {"a shade that lets touches through", false, nullptr},
        {"a shade that takes touches", true, "tap \"Green\": it is covered by a View"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Device device(fixtureOptions());
        ASSERT_TRUE(device.expect("Green"));
        // The device runs in this process, so the test can ask the live view tree where the text
        // lies.
        auto green = platform::ui::Inspector::findVisibleText("Green");
        ASSERT_TRUE(green);
        // Spans the screen's width and reaches 4 points above and below the text, so a tap on the
        // text has to meet it.
        auto shade = std::make_shared<platform::ui::View>(
            platform::graphics::Rect(0, green->frame.y() - 4, 320, green->frame.height() + 8));
        // Black at 30% opacity, so the text still shows through.
        shade->setBackgroundColor(platform::graphics::Color::fromWhite(0, 0.3f));
        shade->setUserInteractionEnabled(row.takesTouches);
        // Added to the window after the list, so it lies in front. It is never taken away, and
        // each row of the table therefore starts its own device.
        platform::ui::Application::shared().keyWindow()->addSubview(shade);
        auto outcome = device.tap("Green");
        if (!row.failure) {
            EXPECT_TRUE(outcome) << outcome.message;
            EXPECT_EQ(fixture::record().selectedRows, std::vector<int>{1});
        } else {
            EXPECT_FALSE(outcome);
            EXPECT_EQ(outcome.message, row.failure);
            EXPECT_TRUE(fixture::record().selectedRows.empty());
        }
    }
}

// A tap on text under an alert or another screen used to report success and
// touch the cover instead; it fails, naming the cover, and touches nothing.
TEST(DeviceTest, TapOnCoveredTextFailsNamingWhatCoversIt) {
    Device device(fixtureOptions());
    ASSERT_TRUE(device.tap("Help"));
    device.wait(1);
    // Green is still visible beside the alert, so the failure has to speak of a cover and not of
    // missing text.
    auto covered = device.tap("Green");
    EXPECT_FALSE(covered);
    EXPECT_EQ(covered.message, "tap \"Green\": it is covered by the alert \"Help\"");
    EXPECT_TRUE(fixture::record().selectedRows.empty());
    EXPECT_TRUE(fixture::record().alertButtons.empty()) << "the tap reached the alert";
    // The alert has to go first, as it would cover the Photo row just as it covers Green.
    ASSERT_TRUE(device.alert("OK"));
    device.wait(1);

    // The photo picker slides over the list.
    ASSERT_TRUE(device.tap("Photo"));
    device.wait(1);
    auto underPicker = device.tap("Blue");
    EXPECT_FALSE(underPicker);
    EXPECT_NE(underPicker.message.find("tap \"Blue\": it is covered by a "), std::string::npos) << underPicker.message;
    EXPECT_NE(underPicker.message.find("showing \"Saved Photos\""), std::string::npos) << underPicker.message;
    // Row 3 is Photo, recorded when the picker was opened. A tap that got through to Blue would
    // have added a 2.
    EXPECT_EQ(fixture::record().selectedRows, std::vector<int>{3});
}

// What a page or a server wrote (escape, bell, terminal sequences) reaches
// the terminal through dump and a failing expect or tap escaped, as the log
// writes it, so that it cannot set the terminal's title or move its cursor.
TEST(DeviceTest, DumpAndFailuresEscapeControlCharactersAsTheLogDoes) {
    Device device(fixtureOptions());
    ASSERT_TRUE(device.expect("Green"));
    auto label = std::make_shared<platform::ui::Label>(platform::graphics::Rect(0, 300, 320, 40));
    // A hex escape takes in all hex digits that follow it; here a bracket or a space ends each
    // one. A letter from a to f put straight after one would become part of the character.
    label->setText("Hostile \x1b]0;owned\x07 text \x1b[2J");
    platform::ui::Application::shared().keyWindow()->addSubview(label);
    // The doubled backslashes stand for visible text: one escape byte becomes the four characters
    // \x1b.
    const std::string escaped = "Hostile \\x1b]0;owned\\x07 text \\x1b[2J";
    // The label is on screen, so it is listed in the failures of expect and tap although they look
    // for something else. expectNot is given only the first word and still has to show the label's
    // whole text.
    for (auto& [what, text] : std::vector<std::pair<std::string, std::string>>{
             {"dump", device.dump()},
             {"expect", device.expect("Absent\x1b[1m").message},
             {"tap", device.tap("Absent\x07").message},
             {"expect-not", device.expectNot("Hostile").message}}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << platform::base::Log::escape(text);
        EXPECT_NE(text.find(escaped), std::string::npos) << text;
    }
    // The text that was asked for is escaped as well, not just the texts found on screen.
    EXPECT_NE(device.tap("Absent\x07").message.find("tap \"Absent\\x07\""), std::string::npos);
}
