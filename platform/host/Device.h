#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/system/Files.h"
#include "platform/ui/Application.h"

namespace platform::host {

class DataFolderClaim;

struct DeviceOptions {
    // The phone's home folder; empty: a new temporary folder, removed with the device.
    // A given folder is claimed as a program claims it (DataFolderClaim.h):
    // making a device on a folder another program uses throws.
    std::string dataDir;
    // The application's resources; empty: the bundle the build generates.
    std::string resources;
    // "name=value" overrides of settings, applied in order.
    std::vector<std::string> settings;
    // Pixels per point of snapshots.
    float scale = 1;
    // Makes the application's delegate; empty: an application without a delegate.
    ui::DelegateFactory delegate;
    // Whether a screen of the application answers a URL handed in; empty:
    // every URL is taken. A script's `open` of a URL it refuses is a bad line.
    std::function<bool(const std::string& url)> opensScreenFor;
};

// Whether a step worked, and if not, a message for people.
struct Outcome {
    bool ok = true;
    std::string message;
    explicit operator bool() const { return ok; }
    static Outcome success() { return {}; }
    static Outcome failure(std::string message) { return {false, std::move(message)}; }
};

// The phone as a test or a script drives it, on the virtual clock: what a user
// does (taps, holds, drags, flicks, shakes, rotations, alert buttons, picked
// pictures, waiting) and what a user or a test sees (texts on screen, the view
// tree, snapshots, URLs handed to the system, the system log).
//
// A device owns the process-wide state (clock, run loop, application,
// settings, home folder, bundle): one at a time, on the main thread. Every
// action runs the run loop until it is quiet again; only the timed actions and
// wait move the clock.
class Device {
public:
    explicit Device(DeviceOptions options = {});
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Starts the application: makes the delegate and tells it launching has
    // finished. Every action launches first if needed.
    void launch();
    bool isLaunched() const;

    // --- What a user does ----------------------------------------------------
    // The system hands the application a URL.
    void open(const std::string& url);
    // The visible element showing the text (label, button, bar item, table cell,
    // alert button, navigation title).
    Outcome tap(const std::string& text);
    // A point off the screen (as it is turned) where the finger comes down
    // fails and touches nothing.
    Outcome tap(float x, float y);
    // Durations are held to 0 ... kMaxGestureSeconds of Script.h (a log line says so).
    Outcome hold(float x, float y, double seconds);
    Outcome drag(float x1, float y1, float x2, float y2, double seconds);
    Outcome flick(float x1, float y1, float x2, float y2);
    void shake();
    // Device orientation 0-6.
    void rotate(int orientation);
    void memoryWarning();
    void terminate();
    // Presses the button of the alert or action sheet on screen.
    Outcome alert(const std::string& button);
    // Chooses the picture in the file in the open photo picker.
    Outcome pick(const std::filesystem::path& file);
    // Lets virtual time pass.
    void wait(double seconds);
    // A host application of the content store hands it the URL; the store's
    // notices and its answer appear in the log as "store: ..." lines. Fails
    // when the build has no store entry (StoreEntry.h).
    Outcome store(const std::string& url);
    // Presents the content store's own screens modally over the current
    // screen, where they stay; a second call leaves them as they are. Fails
    // without a store entry or a screen to present them over.
    Outcome storeScreens();

    // --- What a user or a test sees -----------------------------------------
    bool isShowing(const std::string& text);
    Outcome expect(const std::string& text);
    Outcome expectNot(const std::string& text);
    std::vector<std::string> visibleTexts();
    // One line a view: depth, class, frame, alpha, hidden, text.
    std::string dump();
    std::shared_ptr<graphics::Image> screenshot();
    // Writes the screen as a PNG into a folder that exists (none is made).
    Outcome snapshot(const std::filesystem::path& file);
    // URLs the application handed to the system so far.
    std::vector<std::string> systemUrls() const;
    // The system log so far.
    std::vector<std::string> log() const;

    const std::filesystem::path& dataDir() const { return _dataDir; }
    const DeviceOptions& options() const { return _options; }

private:
    void settle();
    std::string visibleList();
    DeviceOptions _options;
    std::filesystem::path _dataDir;
    // The home folder made for this device when none was given.
    std::optional<system::TemporaryFolder> _ownDataDir;
    std::shared_ptr<DataFolderClaim> _claim;
};

// Why a snapshot cannot be written to the file's folder (missing, or not a
// folder), naming it; none when the folder is there.
std::optional<std::string> snapshotFolderProblem(const std::filesystem::path& file);

// The folder of the generated application bundle in this build tree.
std::string defaultResourcesDir();

}  // namespace platform::host
