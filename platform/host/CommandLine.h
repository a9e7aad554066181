#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform::host {

// What `vorl` was asked to do.
struct Options {
    bool headless = false;
    std::string script;                  // headless: the script to run (required there)
    std::string dataDir;                 // the phone's home folder
    std::string resources;               // the application's bundle folder
    std::vector<std::string> settings;   // "name=value", in command-line order
    double scale = 1.0;                  // window size and snapshot scale
    bool help = false;
    // --settings: print every setting ("text"), or the README's table ("markdown").
    std::string listSettings;
};

// The outcome of reading the command line: options, or a message for the user.
struct ParsedCommandLine {
    std::optional<Options> options;
    std::string error;
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);
ParsedCommandLine parseCommandLine(int argc, char** argv);

// $XDG_DATA_HOME/vorl, else ~/.local/share/vorl, else ./vorl-data.
std::string defaultDataDir();

std::string usageText();

}  // namespace platform::host
