/*
 * Drives the upload screen on a simulated device against a fake gallery server, from the tap in
 * the menu to the alert with the answer. The fixture opens the screen and picks a generated
 * picture, and the tests then move time past the 0.3 seconds the screen waits before sending. They
 * check the bytes of the request, the picker's album listing, the message for each kind of answer,
 * and the drawing of a picture larger than the screen.
 */
#include "app/UploadController.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/test/AppTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/system/Files.h"
#include "platform/toolkit/ActivityLabel.h"
#include "platform/ui/Label.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/ImageView.h"

using platform::graphics::Image;
using platform::graphics::Pixel;
using tests::Answer;
using tests::FakeGalleryServer;

namespace {

struct UploadControllerTest : tests::GalleryAppTest {
    // A picture whose every pixel tells where it is.
    static std::shared_ptr<Image> picture(int width, int height) {
        auto image = std::make_shared<Image>(width, height);
        // Red is x and green is y, both modulo 256, and blue is their exclusive or. Pixel (300, 2)
        // gets red 44, green 2 and blue 46, so a shifted or mirrored picture fails a comparison by
        // pixels.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->setPixel(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
        return image;
    }
    std::filesystem::path writePicture(int width, int height) {
        // The size is part of the name, so pictures of different sizes do not overwrite each
        // other.
        auto path = device->dataDir() / ("picked-" + std::to_string(width) + "x" + std::to_string(height) + ".png");
        picture(width, height)->writePNG(path);
        return path;
    }
    // Returns after the pick without waiting for the upload timer, so a caller can still look at
    // the uploading state. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value; the result may therefore be null.
    std::shared_ptr<UploadController> openAndPick(int width, int height) {
        EXPECT_TRUE(device->tap("Upload image"));
        device->wait(1);
        auto upload = std::dynamic_pointer_cast<UploadController>(top());
        EXPECT_TRUE(upload);
        EXPECT_TRUE(upload && upload->imgPicker());
        EXPECT_TRUE(device->pick(writePicture(width, height)));
        return upload;
    }
};

TEST_F(UploadControllerTest, PickedPictureIsShownThenSentAsOnePart) {
    server.answer(FakeGalleryServer::kUpload, "Got it: 100% \"new\" %d %@");
    start();
    auto upload = openAndPick(40, 30);
    ASSERT_TRUE(upload);
    EXPECT_FALSE(upload->imgPicker()->presentingViewController() && upload->modalViewController());
    EXPECT_TRUE(device->expect("Uploading & checking duplication ..."));
    // The label is already up while the request still waits for the timer.
    EXPECT_EQ(server.count(FakeGalleryServer::kUpload), 0u);
    auto label = upload->label();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->style(), platform::toolkit::ActivityLabelStyle::WhiteBox);
    EXPECT_EQ(label->frame().y(), upload->view()->frame().maxY() / 2);
    EXPECT_EQ(label->frame().width(), upload->view()->frame().width());
    // The whole text fits the band, not cut (drawn smaller where it would not).
    auto text = label->textLabel();
    // The font is chosen for the width of the text's bounds, so the layout has to be settled
    // before they are read.
    label->layoutIfNeeded();
    auto font = text->fontForWidth(text->bounds().width());
    EXPECT_LE(font.pointSize(), text->font().pointSize());
    EXPECT_LE(platform::graphics::measureText(UploadController::kUploadingText, font).width, text->bounds().width());
    EXPECT_GE(text->frame().x(), 0.0f);
    EXPECT_LE(text->frame().maxX(), label->bounds().width());

    device->wait(0.3);
    auto sent = server.requests(FakeGalleryServer::kUpload);
    ASSERT_EQ(sent.size(), 1u);
    // The header carries the bare boundary. In the body each delimiter has two more dashes in
    // front, and the closing one has two behind as well.
    const std::string boundary = "---------------------------14737809831466499882746641449";
    EXPECT_EQ(sent[0].header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    // Inside the quoted file name a double quote stands as %22, since a bare one would end the
    // value; the apostrophe, spaces, & and = stay as they are.
    const std::string head = "\r\n--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"userfile\"; "
                             "filename=\"dev-0123abcd_____Bob's %22Phone%22 & Co=1\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    const std::string& body = sent[0].body;
    // Strictly longer than both ends together, so there is data between them and neither substr
    // below runs out of range.
    ASSERT_GT(body.size(), head.size() + tail.size());
    EXPECT_EQ(body.substr(0, head.size()), head);
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
    auto part = FakeGalleryServer::parseUpload(sent[0]);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->fileName, "dev-0123abcd_____Bob's %22Phone%22 & Co=1");
    // PNG is lossless, so the upload must match the original pixel for pixel, even though the
    // screen decodes and encodes the picture again on the way.
    auto sentPicture = Image::decode(part->data);
    ASSERT_TRUE(sentPicture);
    auto original = picture(40, 30);
    ASSERT_EQ(sentPicture->pixelWidth(), 40);
    ASSERT_EQ(sentPicture->pixelHeight(), 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(sentPicture->pixelAt(x, y), original->pixelAt(x, y)) << x << "," << y;

    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), "Thank you!");
    // The percent signs must come through unchanged, which would fail if the answer were used as a
    // format string.
    EXPECT_EQ(shown->message(), "Got it: 100% \"new\" %d %@");
    EXPECT_EQ(shown->buttonTitles(), std::vector<std::string>{"OK"});
    // Only the picture stays behind the alert.
    ASSERT_EQ(upload->view()->subviews().size(), 1u);
    EXPECT_EQ(upload->view()->subviews()[0]->className(), "ImageView");
    ASSERT_TRUE(device->alert("OK"));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(top(), upload);
}

TEST_F(UploadControllerTest, APictureOfTheUsersPicturesFolderIsPickedFromItsAlbum) {
    namespace fs = std::filesystem;
    platform::system::TemporaryFolder pictures("vorl-pictures");
    fs::path folder = pictures.path();
    // The age in seconds moves the file's time back, so a smaller number means a newer file.
    auto put = [&](const std::string& name, const std::string& bytes, int age) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    };
    auto pngOf = [](int w, int h) {
        auto bytes = picture(w, h)->encodePNG();
        return std::string(bytes.begin(), bytes.end());
    };
    put("beach.png", pngOf(12, 10), 300);
    put("castle.png", pngOf(20, 16), 200);
    put("dunes.png", pngOf(16, 12), 100);
    put("notes.txt", "not a picture", 50);
    // The name and the eight signature bytes are those of a PNG, but no image follows. It is also
    // the newest file, so it would head the list if it were not left out.
    put("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short", 10);
    server.answer(FakeGalleryServer::kUpload, "Thanks!");
    start({"picker.folder=" + folder.string()});
    // One picture in the other album makes the two counts differ.
    platform::ui::writeImageToSavedPhotosAlbum(picture(5, 5));

    ASSERT_TRUE(device->tap("Upload image"));
    device->wait(1);
    // "Photo Albums": two rows with their counts.
    auto texts = device->visibleTexts();
    // An album's count is the text that directly follows its name among the visible texts;
    // "(none)" stands for a missing name or a name with nothing after it.
    auto count = [&](const std::string& album) {
        auto at = std::find(texts.begin(), texts.end(), album);
        return at == texts.end() || at + 1 == texts.end() ? std::string("(none)") : *(at + 1);
    };
    EXPECT_EQ(count("Saved Photos"), "1");
    // Five files lie in the folder, but the text file and the broken picture do not count.
    EXPECT_EQ(count("Pictures"), "3");
    ASSERT_TRUE(device->tap("Pictures"));
    device->wait(1);
    texts = device->visibleTexts();
    std::vector<std::string> names;
    for (const auto& t : texts)
        if (t.size() > 4 && t.substr(t.size() - 4) == ".png") names.push_back(t);
    // Newest first: the ages are 100, 200 and 300 seconds.
    EXPECT_EQ(names, (std::vector<std::string>{"dunes.png", "castle.png", "beach.png"}));

    ASSERT_TRUE(device->tap("castle.png"));
    // Longer than the 0.3-second timer, so the upload is over when this returns.
    device->wait(1);
    auto sent = server.requests(FakeGalleryServer::kUpload);
    ASSERT_EQ(sent.size(), 1u);
    auto part = FakeGalleryServer::parseUpload(sent[0]);
    ASSERT_TRUE(part);
    auto sentPicture = Image::decode(part->data);
    ASSERT_TRUE(sentPicture);
    // Only castle.png measures 20 by 16, so the size tells which file was sent.
    EXPECT_EQ(sentPicture->pixelWidth(), 20);
    EXPECT_EQ(sentPicture->pixelHeight(), 16);
    EXPECT_TRUE(device->expect("Thanks!"));
    // Ends the device while the folder still exists: locals are destroyed before the fixture's
    // members, so the folder would otherwise go first.
    device.reset();
}

TEST_F(UploadControllerTest, AnswersAndFailures) {
    const std::string failure = "Either you don't have network access or our server is down.\nTry again later:)";
    Answer hang;
    hang.hang = true;
    // A body alone does not make a success: the same text is shown with status 201 and replaced by
    // the failure message with 500. Bytes that are not UTF-8 count as an answer, so their message
    // is empty.
    struct Case {
        const char* name;
        std::optional<Answer> answer;  // none: the server is down
        std::string message;
    } cases[] = {
        {"empty body", Answer::text(""), failure},
        {"error page with a body", Answer::text("Duplicate picture", 500), failure},
        {"success with a body", Answer::text("Duplicate picture", 201), "Duplicate picture"},
        {"hangs past the time-out", hang, failure},
        {"down", std::nullopt, failure},
        {"not UTF-8", Answer::text("\xFF\xFE\xFD"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> settings = {"net.timeout=0.3"};
        if (c.answer) {
            server.answer(FakeGalleryServer::kUpload, *c.answer);
        } else {
            // This server ends with the block, so its address no longer answers when the
            // application starts below.
            FakeGalleryServer gone;
            settings.push_back("gallery.base=" + gone.baseUrl());
        }
        start(settings);
        openAndPick(8, 8);
        // The alert is made in the same call that sends, so waiting for the timer is enough even
        // when that call lasts until the time-out.
        device->wait(0.3);
        auto shown = alert();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title(), "Thank you!");
        EXPECT_EQ(shown->message(), c.message);
        device.reset();
    }
}

TEST_F(UploadControllerTest, LargePictureIsCutAtTheScreensEdges) {
    server.answer(FakeGalleryServer::kUpload, "ok");
    start();
    auto upload = openAndPick(400, 600);
    device->wait(0.3);
    // The alert has to go first, or it would cover part of the picture in the screenshot.
    ASSERT_TRUE(device->alert("OK"));
    auto imageView = std::dynamic_pointer_cast<platform::ui::ImageView>(upload->view()->subviews().at(0));
    ASSERT_TRUE(imageView);
    // The view keeps the picture's full size; the cutting happens only when the screen is drawn.
    EXPECT_EQ(imageView->frame(), platform::graphics::Rect(0, 0, 400, 600));

    auto shot = device->screenshot();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->pixelWidth(), 320);
    ASSERT_EQ(shot->pixelHeight(), 480);
    // The picture starts at the view's top-left corner and reaches past the
    // right and bottom edges of the screen.
    auto origin = upload->view()->screenFrame().origin;
    // Turns a screen point into a picture point by taking off the view's origin: with an origin of
    // (0, 20), screen point (200, 300) is picture point (200, 280).
    auto expectPicture = [&](int sx, int sy) {
        int px = sx - static_cast<int>(origin.x), py = sy - static_cast<int>(origin.y);
        EXPECT_EQ(shot->pixelAt(sx, sy), picture(400, 600)->pixelAt(px, py)) << sx << "," << sy;
    };
    expectPicture(0, static_cast<int>(origin.y));
    // The last pixel of the 320 by 480 screen, still inside the picture.
    expectPicture(319, 479);
    expectPicture(200, 300);
}

}  // namespace
