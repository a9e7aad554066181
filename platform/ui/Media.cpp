/*
 * Saves pictures to an album folder, offers them in a picker, keeps and plays system sounds, and
 * shows a full-screen window for a movie. Album settings, sounds and players live in one
 * process-wide state, whose mutex guards the album and sound fields. The picker reads the album
 * folder afresh when its list appears and hands a chosen picture to its delegate. Sounds must be
 * created before their id can be played or disposed of. A movie player takes the key window when
 * it starts and gives it back when it stops, and observers hear of it through the notification
 * center.
 */
#include "platform/ui/Media.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/net/Url.h"
#include "platform/system/Home.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {
// The mutex is not recursive, so code holding it must not call another function here that locks
// it.
struct MediaState {
    std::mutex mutex;
    std::optional<fs::path> albumFolder;
    double albumDelay = 0;
    std::uint64_t albumCounter = 0;
    SystemSoundID nextSound = 1;
    std::map<SystemSoundID, std::pair<std::string, std::vector<std::uint8_t>>> sounds;
    std::vector<SoundRecord> created, played;
    std::vector<SystemSoundID> disposed;
    std::function<void(const std::string&, const std::vector<std::uint8_t>&)> output;
    // Strong references: a player that was asked to play stays alive until resetMedia, even if its
    // creator lets go of it.
    std::vector<std::shared_ptr<MoviePlayerController>> players;
    std::weak_ptr<MoviePlayerController> current;
    std::weak_ptr<ImagePickerController> picker;
};
// Allocated once and not deleted, so the state is still there for code that runs during static
// destruction.
MediaState& media() {
    static auto* s = new MediaState();
    return *s;
}

// Judges by the extension alone, in any letter case: "a.JPG" counts. The unsigned char parameter
// matters, since std::tolower is undefined for negative values.
bool isPicture(const fs::path& p) {
    auto ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}
}  // namespace

// --- Photo album -------------------------------------------------------------------

fs::path photoAlbumFolder() {
    {
        std::lock_guard lock(media().mutex);
        if (media().albumFolder) return *media().albumFolder;
    }
    return fs::path(system::Home::photoAlbum());
}

void setPhotoAlbumFolder(fs::path folder) {
    std::lock_guard lock(media().mutex);
    media().albumFolder = std::move(folder);
}

void setPhotoAlbumCompletionDelay(double seconds) {
    std::lock_guard lock(media().mutex);
    media().albumDelay = std::max(0.0, seconds);
}

// The file is written before this returns; only the completion is put off. Without a completion an
// error is dropped.
void writeImageToSavedPhotosAlbum(ImageRef image, PhotoAlbumCompletion completion) {
    std::optional<Error> error;
    if (!image) {
        error = Error{"PhotoAlbum", 1, "There is no picture to save."};
    } else {
        fs::path folder = photoAlbumFolder();
        std::error_code ec;
        fs::create_directories(folder, ec);
        std::uint64_t n;
        {
            std::lock_guard lock(media().mutex);
            // Taking the number under the lock gives two simultaneous callers different starting
            // numbers.
            n = ++media().albumCounter;
        }
        // Names sort in saving order and never overwrite an earlier picture.
        fs::path file;
        // The counter starts at 0 in each process, so files from earlier runs are stepped over:
        // with n = 1 and IMG_000001.png and IMG_000002.png present, the picture becomes
        // IMG_000003.png.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            file = folder / base::format("IMG_%06d.png", int(n + attempt));
            if (!fs::exists(file, ec)) break;
        }
        if (!image->writePNG(file)) error = Error{"PhotoAlbum", 2, "The picture could not be written to the album."};
    }
    if (!completion) return;
    double delay;
    {
        std::lock_guard lock(media().mutex);
        delay = media().albumDelay;
    }
    // Failures take this path too, so a caller is not called back from inside its own call.
    base::RunLoop::main().performAfter(delay, [completion = std::move(completion), image, error] { completion(image, error); });
}

std::vector<fs::path> savedPhotos() {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error code, a folder that is missing or cannot be opened gives an empty range
    // instead of an exception.
    for (auto& entry : fs::directory_iterator(photoAlbumFolder(), ec))
        if (entry.is_regular_file(ec) && isPicture(entry.path())) out.push_back(entry.path());
    // Directory order is unspecified, so the order comes from sorting the paths; file times play
    // no part.
    std::sort(out.begin(), out.end());
    return out;
}

// --- Image picker --------------------------------------------------------------------

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissModalViewControllerAnimated(true);
}

namespace {
// The list of album pictures inside the picker.
class PickerListController : public TableViewController {
public:
    explicit PickerListController(ImagePickerController* picker) : _picker(picker) { setTitle("Photo Albums"); }
    std::string className() const override { return "ImagePickerList"; }

    void viewWillAppear(bool animated) override {
        // The files are read before the reload, so the row count and the cells come from the same
        // fresh list.
        _files = savedPhotos();
        TableViewController::viewWillAppear(animated);
        tableView()->reloadData();
    }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return int(_files.size()); }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>();
        if (ip.row < int(_files.size())) {
            cell->textLabel().setText(_files[ip.row].filename().string());
            if (auto picture = Image::fromFile(_files[ip.row])) {
                // Drawn 48 points on its longer side, from the picture's own pixels.
                float side = float(std::max(picture->pixelWidth(), picture->pixelHeight()));
                // The scale is pixels per point: a picture of 480 by 320 gets 480 / 48 = 10 and is
                // drawn 48 by 32. The lower bound of 1 keeps the scale above zero for an empty
                // picture.
                auto thumb = picture->withScale(std::max(1.0f, side) / 48.0f);
                thumb->setSource(_files[ip.row].string());
                cell->imageView().setImage(thumb);
            }
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        }
        return cell;
    }
    std::optional<float> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) override { return 56.0f; }
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        table.deselectRowAtIndexPathAnimated(ip, false);
        // Picking may dismiss the picker, so it comes last, after the row is deselected.
        if (ip.row < int(_files.size())) _picker->pickImageAtPath(_files[ip.row]);
    }

private:
    // Not owning: the picker holds this list as its view controller, and a strong pointer back
    // would keep both alive for good.
    ImagePickerController* _picker;
    std::vector<fs::path> _files;
};
}  // namespace

ImagePickerController::ImagePickerController() {
    auto list = std::make_shared<PickerListController>(this);
    // The button captures a plain this because no shared pointer owns the picker yet during
    // construction, so weak_from_this would be empty here.
    list->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
        BarButtonSystemItem::Cancel, [this] { cancel(); }));
    setViewControllersAnimated({list}, false);
    navigationBar().setBarStyle(BarStyle::Default);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    return type != ImagePickerSourceType::Camera;
}

std::vector<fs::path> ImagePickerController::pictures() const { return savedPhotos(); }

// For an unreadable file the delegate hears nothing and the picker stays open. With a delegate,
// closing the picker after a pick is the delegate's task, as its default method does nothing;
// without one the picker closes itself.
bool ImagePickerController::pickImageAtPath(const fs::path& file) {
    auto image = Image::fromFile(file);
    if (!image) {
        base::logf("Picker: cannot read the picture %@", file.string());
        return false;
    }
    image->setSource(file.string());
    // Keeps the picker alive until the end of the call, as the delegate may dismiss it and drop
    // the last other reference.
    auto keep = weak_from_this().lock();
    if (auto d = _pickerDelegate.lock())
        d->imagePickerControllerDidFinishPickingImageEditingInfo(*this, image, {});
    else
        dismissModalViewControllerAnimated(true);
    return true;
}

void ImagePickerController::cancel() {
    auto keep = weak_from_this().lock();
    if (auto d = _pickerDelegate.lock())
        d->imagePickerControllerDidCancel(*this);
    else
        dismissModalViewControllerAnimated(true);
}

std::shared_ptr<ImagePickerController> ImagePickerController::current() {
    // The top-most presented picker of any window.
    for (auto& w : Application::shared().windows()) {
        auto root = w->rootViewController();
        for (auto vc = root; vc;) {
            auto next = vc->modalViewController();
            // A controller inside a navigation controller may have done the presenting, so when
            // the navigation controller has no modal of its own, its top controller is asked.
            if (!next) {
                if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc))
                    if (auto top = nav->topViewController()) next = top->modalViewController();
            }
            // Tests the presented controller, not the root: a picker set as a window's root is not
            // found.
            if (auto picker = std::dynamic_pointer_cast<ImagePickerController>(next)) return picker;
            vc = next;
        }
    }
    return nullptr;
}

// --- System sounds --------------------------------------------------------------------

namespace {
// RIFF/WAVE with a "fmt " chunk, by its header.
bool isWave(const std::vector<std::uint8_t>& b) {
    // The size test comes first so that both comparisons stay inside the data. Bytes 4 to 7, the
    // RIFF length, are not looked at.
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}
}  // namespace

// Reads and checks the file before locking, so slow reading does not hold up other sound calls. On
// an error outSoundID is left as it was; it may be null.
int createSystemSoundID(const fs::path& file, SystemSoundID* outSoundID) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return kSystemSoundErrorFileUnreadable;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!isWave(bytes)) return kSystemSoundErrorUnsupportedFile;
    std::lock_guard lock(media().mutex);
    SystemSoundID id = media().nextSound++;
    // Steps over the id reserved for vibration: when the counter reaches 4095, the sound gets
    // 4096.
    if (id == kSystemSoundIDVibrate) id = media().nextSound++;
    media().sounds[id] = {file.string(), std::move(bytes)};
    media().created.push_back({id, file.string(), detail::now()});
    if (outSoundID) *outSoundID = id;
    return kSystemSoundNoError;
}

// Copies what it needs under the lock and calls the output after releasing it, so the output may
// itself call the sound functions without a deadlock. Unknown ids are not recorded; a vibration is
// recorded but does not reach the output.
void playSystemSound(SystemSoundID soundID) {
    std::function<void(const std::string&, const std::vector<std::uint8_t>&)> output;
    std::string path;
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(media().mutex);
        if (soundID == kSystemSoundIDVibrate) {
            media().played.push_back({soundID, {}, detail::now()});
            return;
        }
        auto it = media().sounds.find(soundID);
        if (it == media().sounds.end()) return;
        path = it->second.first;
        media().played.push_back({soundID, path, detail::now()});
        output = media().output;
        if (output) bytes = it->second.second;
    }
    if (output) output(path, bytes);
}

int disposeSystemSoundID(SystemSoundID soundID) {
    std::lock_guard lock(media().mutex);
    // Disposing of the same id twice answers an error the second time and adds no second record.
    if (media().sounds.erase(soundID) == 0) return kSystemSoundErrorUnsupportedFile;
    media().disposed.push_back(soundID);
    return kSystemSoundNoError;
}

std::vector<SoundRecord> createdSounds() {
    std::lock_guard lock(media().mutex);
    return media().created;
}
std::vector<SoundRecord> playedSounds() {
    std::lock_guard lock(media().mutex);
    return media().played;
}
std::vector<SystemSoundID> disposedSounds() {
    std::lock_guard lock(media().mutex);
    return media().disposed;
}
void setSoundOutput(std::function<void(const std::string&, const std::vector<std::uint8_t>&)> output) {
    std::lock_guard lock(media().mutex);
    media().output = std::move(output);
}

// --- Movie player ------------------------------------------------------------------------

std::shared_ptr<MoviePlayerController> MoviePlayerController::create(const std::string& contentURL) {
    auto url = net::Url::parse(contentURL);
    // A host is required except for file URLs, which may have none.
    if (!url || !url->scheme() || (!url->host() && !url->isFileUrl())) return nullptr;
    return std::make_shared<MoviePlayerController>(contentURL);
}

MoviePlayerController::MoviePlayerController(std::string contentURL) : _url(std::move(contentURL)) {}

void MoviePlayerController::setScalingMode(int mode) {
    _scalingMode = mode;
    // Observers get a std::any holding a shared_ptr to the player; it is null when no shared
    // pointer owns the player, where shared_from_this would throw.
    base::NotificationCenter::defaultCenter().post(kMoviePlayerScalingModeDidChangeNotification,
                                                   std::any(weak_from_this().lock()));
}

namespace {
// The full-screen face of a playing movie.
std::shared_ptr<Window> movieWindow(const std::string& url, std::function<void()> done) {
    auto w = std::make_shared<Window>();
    w->setBackgroundColor(Color::black());
    auto title = std::make_shared<Label>(Rect{20, 200, 280, 60});
    // A label starts with a white background, which would hide the white text.
    title->setBackgroundColor(std::nullopt);
    title->setTextColor(Color::white());
    title->setTextAlignment(TextAlignment::Center);
    title->setNumberOfLines(3);
    title->setText(url);
    w->addSubview(title);
    auto button = Button::buttonWithType(ButtonType::RoundedRect);
    button->setFrame({110, 300, 100, 40});
    button->setTitleForState("Done");
    button->addTargetActionForControlEvents(std::move(done), ControlEventTouchUpInside);
    w->addSubview(button);
    return w;
}
}  // namespace

void MoviePlayerController::play() {
    auto self = weak_from_this().lock();
    // Playing again while already playing keeps the window. Otherwise the movie window, now the
    // key window, would be remembered as the previous one. The call is still recorded and the
    // notice posted again.
    if (!_playing) {
        _previousKey = Application::shared().keyWindow();
        // The player owns the window, which holds the button and this closure; a strong reference
        // would form a cycle.
        std::weak_ptr<MoviePlayerController> weak = self;
        _window = movieWindow(_url, [weak] {
            if (auto p = weak.lock()) p->finishPlayback();
        });
        _window->makeKeyAndVisible();
    }
    _playing = true;
    media().players.push_back(self);
    media().current = self;
    base::logf("Movie player: playing %@", _url);
    base::NotificationCenter::defaultCenter().post(kMoviePlayerContentPreloadDidFinishNotification, std::any(self));
}

// Posts no finish notice; finishPlayback does that. Calling it again is harmless, as the window is
// already gone.
void MoviePlayerController::stop() {
    _playing = false;
    if (_window) {
        _window->setHidden(true);
        _window.reset();
        if (auto key = _previousKey.lock()) key->makeKeyWindow();
    }
}

void MoviePlayerController::finishPlayback() {
    auto self = weak_from_this().lock();
    stop();
    // Another player may have started since, and then it must stay the current one.
    if (media().current.lock() == self) media().current.reset();
    // Posted after the stop, so observers already find isPlaying() false and may start the player
    // again.
    base::NotificationCenter::defaultCenter().post(kMoviePlayerPlaybackDidFinishNotification, std::any(self));
}

std::vector<std::shared_ptr<MoviePlayerController>> MoviePlayerController::playedPlayers() { return media().players; }

std::shared_ptr<MoviePlayerController> MoviePlayerController::current() { return media().current.lock(); }

// The sound id and picture counters and the sound output are kept: if the last sound had id 3, the
// next one gets 4 even after a reset.
void resetMedia() {
    std::lock_guard lock(media().mutex);
    auto& m = media();
    m.albumFolder.reset();
    m.albumDelay = 0;
    m.sounds.clear();
    m.created.clear();
    m.played.clear();
    m.disposed.clear();
    m.players.clear();
    m.current.reset();
}

}  // namespace platform::ui
