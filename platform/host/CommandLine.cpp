/*
 * Turns the command line into Options or one message for the user, and works out the data folder
 * when none is named. The argc form drops the program's name and hands the rest to the vector
 * form, which walks the arguments from left to right and stops at the first problem. Rules between
 * options are checked after the walk, so their order on the line does not matter, and the default
 * data folder is filled in last.
 */
#include "platform/host/CommandLine.h"

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/system/Settings.h"

namespace platform::host {

namespace {
// The whole text must be a number: in `2x` strtod stops at the x, so *end is not the terminator
// and the text is refused. The range test is negated so that NaN, which fails both comparisons, is
// refused too. `out` is written only on success.
bool parseScale(const std::string& text, double& out) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || *end != '\0') return false;
    // The renderer draws at any positive scale; beyond 4 the window no longer fits a screen.
    if (!(v >= 0.5 && v <= 4.0)) return false;
    out = v;
    return true;
}
}  // namespace

std::string defaultDataDir() {
    namespace fs = std::filesystem;
    // An empty or relative value is passed over, and HOME decides instead.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return (fs::path(xdg) / "vorl").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "vorl").string();
    // With an error code, current_path reports a failure instead of throwing; the result is then
    // ./vorl-data.
    std::error_code ec;
    auto here = fs::current_path(ec);
    return ((ec ? fs::path(".") : here) / "vorl-data").string();
}

// The words after `--scale N` must also stand in README.md, which a test compares, so change both
// together.
std::string usageText() {
    return "usage: vorl [options]\n"
           "  --headless            run without a window, on the virtual clock (needs --script)\n"
           "  --script FILE         run the script of user actions in FILE\n"
           "  --data-dir DIR        the phone's home folder (default " + defaultDataDir() + ")\n"
           "  --set name=value      override a setting (may be repeated; --settings lists them)\n"
           "  --settings            list every setting with its default, values and meaning\n"
           "  --resources DIR       the application's resources\n"
           "  --scale N             the window's size and the snapshots' pixels: N per point (0.5 to 4, default 1)\n"
           "  --help                show this text\n";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    Options o;
    auto fail = [](std::string msg) { return ParsedCommandLine{std::nullopt, std::move(msg)}; };
    // An option of one value given twice would silently take the last.
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Cut at the first = only: `--set=net.timeout=5` gives the name --set and the value
            // net.timeout=5.
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // Takes the text after = if there is one, else the next argument, moving i past it so that
        // the loop does not read it as an option. False means the line ended first.
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        auto flag = [&](bool& out) -> bool {
            if (inlineValue) return false;
            out = true;
            return true;
        };
        std::string v;
        static const std::set<std::string> once = {"--script", "--data-dir", "--resources", "--scale"};
        // The name has lost its =value by now, so both spellings count as one option. --set is not
        // in the list, as its values add up.
        if (once.count(arg) && !given.insert(arg).second)
            return fail(arg + " is given twice; it takes one value");
        if (arg == "--headless") {
            if (!flag(o.headless)) return fail("--headless takes no value");
        } else if (arg == "--help" || arg == "-h") {
            if (!flag(o.help)) return fail("--help takes no value");
        } else if (arg == "--settings") {
            // The value is read only after =, so `--settings markdown` fails with markdown as an
            // unknown argument.
            o.listSettings = inlineValue.value_or("text");
            if (o.listSettings != "text" && o.listSettings != "markdown")
                return fail("--settings takes no value, or =markdown for the README's table");
        } else if (arg == "--script") {
            if (!value(v) || v.empty()) return fail("--script needs a FILE");
            o.script = v;
        } else if (arg == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a DIR");
            o.dataDir = v;
        } else if (arg == "--resources") {
            if (!value(v) || v.empty()) return fail("--resources needs a DIR");
            o.resources = v;
        } else if (arg == "--set") {
            if (!value(v)) return fail("--set needs name=value");
            // The first = ends the name: `ads.zone=z=1` sets ads.zone to z=1. An empty value
            // passes here and is left to problemWith.
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return fail("--set needs name=value, got '" + v + "'");
            if (auto problem = system::Settings::problemWith(v.substr(0, eq), v.substr(eq + 1)))
                return fail("--set " + v + ": " + *problem);
            o.settings.push_back(v);
        } else if (arg == "--scale") {
            if (!value(v)) return fail("--scale needs a number");
            if (!parseScale(v, o.scale)) return fail("--scale needs a number from 0.5 to 4, got '" + v + "'");
        } else {
            return fail("unknown argument '" + args[i] + "'");
        }
    }
    // Help and the list of settings skip the rules below, and dataDir may stay empty. A bad
    // argument anywhere on the line has already failed by now.
    if (o.help || !o.listSettings.empty()) return {o, {}};
    if (o.headless && o.script.empty()) return fail("--headless needs --script FILE");
    if (!o.headless && !o.script.empty()) return fail("--script runs only with --headless");
    // Empty can only mean not given, as --data-dir refuses an empty value.
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    return {o, {}};
}

ParsedCommandLine parseCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseCommandLine(args);
}

}  // namespace platform::host
