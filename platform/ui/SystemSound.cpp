/*
 * Keeps a table of sounds loaded from files, plays them through a function set by the host, and
 * records what was created, played and disposed of. All of it lives in one state object guarded by
 * one mutex. Creating a sound reads and checks the file first and only then takes the lock to give
 * out an id; playing looks the id up under the lock but calls the host after letting go of it.
 */
#include "platform/ui/SystemSound.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/ResetRegistry.h"
#include "platform/system/Files.h"
#include "platform/ui/Internal.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {
struct SoundState {
    std::mutex mutex;
    // Not put back by a reset, so an id from before the reset does not soon come to mean a newer
    // sound.
    SystemSoundID nextSound = 1;
    std::map<SystemSoundID, std::pair<std::string, std::vector<std::uint8_t>>> byId;
    std::vector<SoundRecord> created, played;
    std::vector<SystemSoundID> disposed;
    std::function<void(const std::string&, const std::vector<std::uint8_t>&)> output;
};
SoundState& sounds() {
    // A reset forgets every sound made, played and disposed of. The sound
    // output is the host's, set around its window: it stays.
    static auto* s = base::withReset(new SoundState(), base::ResetLayer::Ui, "system sounds", [](SoundState& s) {
        std::lock_guard lock(s.mutex);
        s.byId.clear();
        s.created.clear();
        s.played.clear();
        s.disposed.clear();
    });
    return *s;
}
}  // namespace

namespace {
// Larger than any system sound.
constexpr std::size_t kMaxSoundFileBytes = 16 * 1024 * 1024;

// RIFF/WAVE with a "fmt " chunk, by its header.
bool isWave(const std::vector<std::uint8_t>& b) {
    // The second tag ends at byte 12, so the size test must come first to keep both compares
    // inside the buffer.
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}
}  // namespace

// Every failure returns before an id is taken, leaving the table, the records and outSoundID
// untouched. A null outSoundID is accepted.
int createSystemSoundID(const fs::path& file, SystemSoundID* outSoundID) {
    // Only a regular file (a folder would end the read in an exception).
    auto read = system::Files::readOwnFile(file.string(), kMaxSoundFileBytes);
    if (read.state != system::Files::OwnFile::State::Read) return kSystemSoundErrorFileUnreadable;
    std::vector<std::uint8_t> bytes(read.bytes.begin(), read.bytes.end());
    if (!isWave(bytes)) return kSystemSoundErrorUnsupportedFile;
    std::lock_guard lock(sounds().mutex);
    SystemSoundID id = sounds().nextSound++;
    // The vibration has a fixed id that no file may take: after 4094 comes 4096.
    if (id == kSystemSoundIDVibrate) id = sounds().nextSound++;
    sounds().byId[id] = {file.string(), std::move(bytes)};
    sounds().created.push_back({id, file.string(), detail::now()});
    if (outSoundID) *outSoundID = id;
    return kSystemSoundNoError;
}

// Path, bytes and output are copied under the lock and used after it. The mutex is not recursive,
// so an output that called back into these functions with the lock held would deadlock.
void playSystemSound(SystemSoundID soundID) {
    std::function<void(const std::string&, const std::vector<std::uint8_t>&)> output;
    std::string path;
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(sounds().mutex);
        if (soundID == kSystemSoundIDVibrate) {
            // A vibration is recorded but never reaches the output.
            sounds().played.push_back({soundID, {}, detail::now()});
            return;
        }
        auto it = sounds().byId.find(soundID);
        if (it == sounds().byId.end()) return;
        path = it->second.first;
        // Recorded even when no output is set; the bytes are copied only when there is one.
        sounds().played.push_back({soundID, path, detail::now()});
        output = sounds().output;
        if (output) bytes = it->second.second;
    }
    if (output) output(path, bytes);
}

int disposeSystemSoundID(SystemSoundID soundID) {
    std::lock_guard lock(sounds().mutex);
    // An id that is unknown or already disposed of gives the error and adds no record.
    if (sounds().byId.erase(soundID) == 0) return kSystemSoundErrorUnsupportedFile;
    sounds().disposed.push_back(soundID);
    return kSystemSoundNoError;
}

std::vector<SoundRecord> createdSounds() {
    std::lock_guard lock(sounds().mutex);
    return sounds().created;
}
std::vector<SoundRecord> playedSounds() {
    std::lock_guard lock(sounds().mutex);
    return sounds().played;
}
std::vector<SystemSoundID> disposedSounds() {
    std::lock_guard lock(sounds().mutex);
    return sounds().disposed;
}
// An empty function turns the output off.
void setSoundOutput(std::function<void(const std::string&, const std::vector<std::uint8_t>&)> output) {
    std::lock_guard lock(sounds().mutex);
    sounds().output = std::move(output);
}

// Needs no id and leaves no record among the played sounds. As in playSystemSound, the output runs
// outside the lock.
bool playSoundBytes(const std::string& path, const std::vector<std::uint8_t>& wav) {
    std::function<void(const std::string&, const std::vector<std::uint8_t>&)> output;
    {
        std::lock_guard lock(sounds().mutex);
        output = sounds().output;
    }
    if (!output) return false;
    output(path, wav);
    return true;
}

}  // namespace platform::ui
