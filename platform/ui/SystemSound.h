#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

using SystemSoundID = std::uint32_t;
inline constexpr SystemSoundID kSystemSoundIDVibrate = 4095;
// Results of creating a sound.
inline constexpr int kSystemSoundNoError = 0;
inline constexpr int kSystemSoundErrorFileUnreadable = -43;
inline constexpr int kSystemSoundErrorUnsupportedFile = -1500;

// Makes a sound of a RIFF/WAVE file; answers an error code (and no id) for a
// file that cannot be read or is not RIFF/WAVE.
int createSystemSoundID(const std::filesystem::path& file, SystemSoundID* outSoundID);
// Plays without waiting; 4095 vibrates. Unknown ids play nothing.
void playSystemSound(SystemSoundID soundID);
int disposeSystemSoundID(SystemSoundID soundID);

struct SoundRecord {
    SystemSoundID id = 0;
    std::string path;  // empty for the vibration
    double time = 0;   // monotonic seconds
};
// What was made, played and disposed of, in order, since the run began.
std::vector<SoundRecord> createdSounds();
std::vector<SoundRecord> playedSounds();
std::vector<SystemSoundID> disposedSounds();
// The host plays the bytes of each played sound (a window with audio).
void setSoundOutput(std::function<void(const std::string& path, const std::vector<std::uint8_t>& wav)> output);
// Hands RIFF/WAVE bytes (a movie's sound) to the host's output; false when there is none.
bool playSoundBytes(const std::string& path, const std::vector<std::uint8_t>& wav);

}  // namespace platform::ui
