#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform::host {

// The longest hold or drag: each step of a drag and every timer due meanwhile
// runs, so a huge duration would keep the driver busy for hours.
inline constexpr double kMaxGestureSeconds = 60;

// One line of a script of user actions.
struct Command {
    enum class Kind {
        Open,          // open URL
        TapText,       // tap "TEXT"
        TapPoint,      // tap X Y
        Hold,          // hold X Y SECONDS
        Drag,          // drag X1 Y1 X2 Y2 SECONDS
        Flick,         // flick X1 Y1 X2 Y2
        Shake,         // shake
        Rotate,        // rotate ORIENTATION
        MemoryWarning, // memory-warning
        Alert,         // alert "BUTTON"
        Pick,          // pick FILE
        Wait,          // wait SECONDS
        Expect,        // expect "TEXT"
        ExpectNot,     // expect-not "TEXT"
        Snapshot,      // snapshot FILE.png
        Dump,          // dump
        System,        // system
        Log,           // log
        Store,         // store URL
        StoreScreens,  // store-screens
    };
    Kind kind;
    int line = 0;
    std::string text;             // URL, TEXT, BUTTON, FILE
    std::vector<double> numbers;  // coordinates and seconds, in written order
    int orientation = 0;          // device orientation 0-6
};

struct ScriptError {
    int line = 0;
    std::string message;
};

struct ParsedScript {
    std::vector<Command> commands;
    std::optional<ScriptError> error;  // the first bad line; commands are then empty
};

// One command a line; texts in double quotes (\" and \\ inside); a "#" that
// starts a word starts a comment; blank lines are skipped.
ParsedScript parseScript(const std::string& source);

// Device orientation names ("portrait", "landscape-left", ...) or numbers 0-6.
std::optional<int> parseOrientation(const std::string& word);

}  // namespace platform::host
