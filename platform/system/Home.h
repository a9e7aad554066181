#pragma once
#include <string>

namespace platform::system {

// The phone's home folder, rooted in a data folder that the host (--data-dir) or a
// test chooses. Every folder below is created on demand when asked for.
class Home {
public:
    // Roots the home folder at `dir` (created if missing). Until set, the root is
    // $XDG_DATA_HOME/vorl, else ~/.local/share/vorl; "" forgets the choice.
    static void setRoot(const std::string& dir);
    static std::string root();
    // The root chosen with setRoot, "" when none was (which root() does not make).
    static std::string chosenRoot();

    static std::string documents();    // <root>/Documents
    static std::string library();      // <root>/Library
    static std::string preferences();  // <root>/Library/Preferences
    static std::string caches();       // <root>/Library/Caches
    static std::string tmp();          // <root>/tmp
    static std::string photoAlbum();   // <root>/Media/PhotoAlbum: pictures the user saved
};

}  // namespace platform::system
