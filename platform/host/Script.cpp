/*
 * Turns script text into a list of checked commands, one line at a time. parseScript numbers the
 * lines and gives each to splitWords, which cuts it into words and remembers which were quoted,
 * and then to parseLine, which finds the first word in a table of shapes and checks the arguments
 * against its row. The first bad line ends the work and empties the list, so a caller gets the
 * whole script or one error, not a part of the script.
 */
#include "platform/host/Script.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string_view>

#include "platform/base/Format.h"
#include "platform/base/Strings.h"

namespace platform::host {

namespace {

struct Word {
    std::string text;
    // Kept because quotes change the meaning: tap "10" looks for a text, tap 10 20 is a point, and
    // a quoted number is refused as a coordinate.
    bool quoted = false;
};

// Splits a line into words; false with a message on an unterminated quote.
bool splitWords(const std::string& line, std::vector<Word>& words, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // The carriage return counts as a blank, so lines ending in CR LF leave none on their last
        // word.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Tested only where a word begins: wait 2 # pause gives two words, while open page#top
        // keeps its whole address.
        if (c == '#') break;
        Word w;
        if (c == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // A backslash escapes only a quote or another backslash; before any other
                // character it stays in the text, so "a\n" is the three characters a, backslash
                // and n.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    w.text += line[i++];
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    w.text += d;
                }
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
            // Refuses "OK"x instead of reading it as two words. Inside an unquoted word a quote is
            // an ordinary character.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                error = "a quoted text must be followed by a space";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w.text += line[i++];
        }
        words.push_back(std::move(w));
    }
    return true;
}

// Accepts the text only if all of it is one finite number: 12px leaves characters over, and inf,
// nan and 1e999 are not finite. Empty text needs its own test, since strtod would stop at its end
// and look successful. On failure out is left untouched.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Looks at the last path part alone and ignores case: shots/a.PNG passes, while a bare .png has no
// name before the ending and fails.
bool hasPngName(const std::string& file) {
    auto name = std::filesystem::path(file).filename().string();
    return name.size() > 4 && base::toLower(name.substr(name.size() - 4)) == ".png";
}

// One table row, filled in by position, so the order of the fields matters. A duration is capped
// only if the row also has a name: wait has a seconds index but no name, so wait 90 is accepted
// while a hold of 90 seconds is not.
struct Shape {
    Command::Kind kind;
    enum Arg { None, Text, QuotedText, Points, Orientation } arg;
    int numbers = 0;      // for Points: how many numbers
    int seconds = -1;     // index of the number that is a duration (must be >= 0)
    const char* usage;
    const char* name = nullptr;  // of a gesture whose duration is capped
};

const std::map<std::string, Shape>& shapes() {
    using K = Command::Kind;
    // A new command needs a row here, a Kind in Script.h and a case in runCommands. tap has no row
    // because its two forms do not fit one shape.
    static const std::map<std::string, Shape> table = {
        {"open", {K::Open, Shape::Text, 0, -1, "open URL"}},
        {"hold", {K::Hold, Shape::Points, 3, 2, "hold X Y SECONDS", "a hold"}},
        {"drag", {K::Drag, Shape::Points, 5, 4, "drag X1 Y1 X2 Y2 SECONDS", "a drag"}},
        {"flick", {K::Flick, Shape::Points, 4, -1, "flick X1 Y1 X2 Y2"}},
        {"shake", {K::Shake, Shape::None, 0, -1, "shake"}},
        {"rotate", {K::Rotate, Shape::Orientation, 0, -1, "rotate ORIENTATION"}},
        {"memory-warning", {K::MemoryWarning, Shape::None, 0, -1, "memory-warning"}},
        {"alert", {K::Alert, Shape::QuotedText, 0, -1, "alert \"BUTTON\""}},
        {"pick", {K::Pick, Shape::Text, 0, -1, "pick FILE"}},
        {"wait", {K::Wait, Shape::Points, 1, 0, "wait SECONDS"}},
        {"expect", {K::Expect, Shape::QuotedText, 0, -1, "expect \"TEXT\""}},
        {"expect-not", {K::ExpectNot, Shape::QuotedText, 0, -1, "expect-not \"TEXT\""}},
        {"snapshot", {K::Snapshot, Shape::Text, 0, -1, "snapshot FILE.png"}},
        {"dump", {K::Dump, Shape::None, 0, -1, "dump"}},
        {"system", {K::System, Shape::None, 0, -1, "system"}},
        {"log", {K::Log, Shape::None, 0, -1, "log"}},
        {"store", {K::Store, Shape::Text, 0, -1, "store URL"}},
        {"store-screens", {K::StoreScreens, Shape::None, 0, -1, "store-screens"}},
    };
    return table;
}

// Reads one non-empty line; an empty message means success.
std::string parseLine(const std::vector<Word>& words, Command& cmd) {
    // Relies on parseScript skipping lines without words; an empty list has no first word to read.
    const Word& head = words[0];
    if (head.quoted) return "a line must begin with a command, not a quoted text";
    std::vector<Word> args(words.begin() + 1, words.end());

    // "tap" has two forms.
    if (head.text == "tap") {
        if (args.size() == 1 && args[0].quoted) {
            cmd.kind = Command::Kind::TapText;
            cmd.text = args[0].text;
            return {};
        }
        if (args.size() == 2 && !args[0].quoted && !args[1].quoted) {
            double x, y;
            if (parseNumber(args[0].text, x) && parseNumber(args[1].text, y)) {
                cmd.kind = Command::Kind::TapPoint;
                cmd.numbers = {x, y};
                return {};
            }
        }
        return "expected: tap \"TEXT\" or tap X Y";
    }

    auto it = shapes().find(head.text);
    if (it == shapes().end()) {
        // tap is added by hand since the table lacks it; otherwise a misspelt tap could not be
        // answered with the right name.
        std::vector<std::string> names = {"tap"};
        for (const auto& [name, shape] : shapes()) names.push_back(name);
        return "unknown command '" + head.text + "'; did you mean " + base::nearestOf(head.text, names) + "?";
    }
    const Shape& s = it->second;
    cmd.kind = s.kind;
    auto usage = [&] { return std::string("expected: ") + s.usage; };
    switch (s.arg) {
        case Shape::None:
            if (!args.empty()) return usage();
            break;
        case Shape::Text:
            // Quotes are optional here, so a file name with a space can be given in them, but
            // empty quotes are refused.
            if (args.size() != 1 || args[0].text.empty()) return usage();
            cmd.text = args[0].text;
            // The bytes written are a PNG's, whatever the name says.
            if (s.kind == Command::Kind::Snapshot && !hasPngName(cmd.text))
                return "a snapshot is a PNG: its name ends in .png, not '" + cmd.text + "'; " + usage();
            break;
        case Shape::QuotedText:
            if (args.size() != 1 || !args[0].quoted) return usage();
            cmd.text = args[0].text;
            break;
        case Shape::Orientation: {
            if (args.size() != 1 || args[0].quoted) return usage();
            auto o = parseOrientation(args[0].text);
            if (!o)
                return "unknown orientation '" + args[0].text +
                       "' (portrait, portrait-upside-down, landscape-left, landscape-right, face-up, face-down, "
                       "or 0-6)";
            cmd.orientation = *o;
            break;
        }
        case Shape::Points:
            // The exact count is what lets runCommands index the numbers without checking: drag 0
            // 0 100 0 2 fills indices 0 to 4, with the seconds at 4.
            if (static_cast<int>(args.size()) != s.numbers) return usage();
            for (std::size_t i = 0; i < args.size(); ++i) {
                double v;
                if (args[i].quoted || !parseNumber(args[i].text, v))
                    return "'" + args[i].text + "' is not a number; " + usage();
                if (static_cast<int>(i) == s.seconds && v < 0) return "a duration cannot be negative; " + usage();
                // The limit itself is allowed: with a limit of 60, a drag of 60 seconds passes and
                // one of 60.5 is refused.
                if (static_cast<int>(i) == s.seconds && s.name && v > kMaxGestureSeconds)
                    return base::format("%s lasts at most %g seconds; ", s.name, kMaxGestureSeconds) + usage();
                cmd.numbers.push_back(v);
            }
            break;
    }
    return {};
}

}  // namespace

std::optional<int> parseOrientation(const std::string& word) {
    static const std::map<std::string, int> names = {
        {"unknown", 0},         {"portrait", 1},  {"portrait-upside-down", 2}, {"upside-down", 2},
        {"landscape-left", 3},  {"landscape-right", 4}, {"face-up", 5}, {"face-down", 6},
    };
    if (auto it = names.find(word); it != names.end()) return it->second;
    // Exactly one digit, so 07 and 10 are refused; 3 gives the same value as landscape-left.
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '6') return word[0] - '0';
    return std::nullopt;
}

ParsedScript parseScript(const std::string& source) {
    ParsedScript result;
    // A byte-order mark that an editor put first is no part of the first line.
    const std::string_view bom = "\xEF\xBB\xBF";
    // Searching backwards from position 0 can match only at the very start, so the same bytes
    // further on stay in the text.
    std::istringstream in(source.rfind(bom, 0) == 0 ? source.substr(bom.size()) : source);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // one an editor shows.
        ++number;
        std::vector<Word> words;
        std::string error;
        if (!splitWords(line, words, error)) {
            result.commands.clear();
            result.error = ScriptError{number, error};
            return result;
        }
        if (words.empty()) continue;
        Command cmd{};
        cmd.line = number;
        error = parseLine(words, cmd);
        if (!error.empty()) {
            result.commands.clear();
            result.error = ScriptError{number, error};
            return result;
        }
        result.commands.push_back(std::move(cmd));
    }
    return result;
}

}  // namespace platform::host
