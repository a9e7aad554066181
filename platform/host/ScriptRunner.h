#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/host/Device.h"
#include "platform/host/Script.h"

namespace platform::host {

// Exit statuses of a headless run.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;  // a failed expect or an action that found nothing
inline constexpr int kExitUsage = 2;   // a bad command line or script

// Runs the commands on the device, printing what they ask for to `out` and the
// first failure ("NAME:LINE: message") to `err`, where it stops. Relative
// paths of `pick` and `snapshot` are taken from the working folder, as a
// command line's are. A signal to end (EndSignals.h) stops the run before the
// next command: "vorl: SIGTERM ended the run before NAME:LINE", 128 + the
// signal's number.
int runCommands(Device& device, const std::vector<Command>& commands, const std::string& scriptName,
                std::ostream& out, std::ostream& err);

// Reads, checks and runs a script file on a new device (a bad line runs nothing).
int runScriptFile(const std::filesystem::path& script, DeviceOptions options, std::ostream& out, std::ostream& err);

}  // namespace platform::host
