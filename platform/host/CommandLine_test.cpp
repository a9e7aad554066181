/*
 * Checks the command line parser from the outside: accepted spellings, the default data folder,
 * the messages for bad arguments, and that the README and the help text agree on --scale. The
 * tests call the vector form of parseCommandLine directly, so their lists hold no program name.
 * Those about the default folder change the process's environment through a guard that puts it
 * back, so later tests see the old values.
 */
#include "platform/host/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

using namespace platform::host;

// One line mixes `--name value` with `--name=value`, and gives --set three times in both forms.
TEST(CommandLineTest, ReadsEveryOptionInBothSpellings) {
    auto p = parseCommandLine({"--headless", "--script", "tour.vorl", "--data-dir=/tmp/d", "--set", "ads.zone=z=1",
                               "--set=net.timeout=5", "--set", "store.downloadTimeout=86400", "--resources", "/r",
                               "--scale", "2"});
    // Stops the test here on failure, as the lines below read through the optional.
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_TRUE(p.options->headless);
    EXPECT_EQ(p.options->script, "tour.vorl");
    EXPECT_EQ(p.options->dataDir, "/tmp/d");
    EXPECT_EQ(p.options->resources, "/r");
    // The order of the line is kept, and ads.zone keeps the second = as part of its value.
    EXPECT_EQ(p.options->settings,
              (std::vector<std::string>{"ads.zone=z=1", "net.timeout=5", "store.downloadTimeout=86400"}));
    EXPECT_EQ(p.options->scale, 2.0);

    auto list = parseCommandLine({"--settings"});
    ASSERT_TRUE(list.options) << list.error;
    EXPECT_EQ(list.options->listSettings, "text");
    EXPECT_EQ(parseCommandLine({"--settings=markdown"}).options->listSettings, "markdown");
}

namespace {
// Sets an environment variable for one scope and puts the old value back.
struct EnvGuard {
    std::string name;
    // Empty when the variable was not set, so that the destructor unsets it instead of leaving it
    // set to an empty text.
    std::optional<std::string> old;
    EnvGuard(std::string n, const char* value) : name(std::move(n)) {
        // Copied into a string before the change below, which may invalidate the pointer getenv
        // returned.
        if (const char* o = std::getenv(name.c_str())) old = o;
        if (value) setenv(name.c_str(), value, 1); else unsetenv(name.c_str());
    }
    ~EnvGuard() {
        if (old) setenv(name.c_str(), old->c_str(), 1); else unsetenv(name.c_str());
    }
};
}  // namespace

TEST(CommandLineTest, DataDirDefaultsUnderTheXdgDataFolder) {
    // Set for the whole test, so the first half also shows that XDG_DATA_HOME wins over HOME.
    EnvGuard home("HOME", "/tmp/home");
    {
        EnvGuard xdg("XDG_DATA_HOME", "/tmp/xdg");
        EXPECT_EQ(parseCommandLine(std::vector<std::string>{}).options->dataDir, "/tmp/xdg/vorl");
    }
    // Unset or relative, the XDG folder falls back to ~/.local/share.
    for (const char* value : {static_cast<const char*>(nullptr), "relative"}) {
        // Made anew in each round, so the variable is restored before the next value is tried; a
        // null value unsets it.
        EnvGuard xdg("XDG_DATA_HOME", value);
        EXPECT_EQ(parseCommandLine(std::vector<std::string>{}).options->dataDir, "/tmp/home/.local/share/vorl");
    }
}

TEST(CommandLineTest, RejectsBadArgumentsWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        // A part of the expected error is enough, so some cases give only its telling words.
        std::string message;
    };
    // Each case should break one rule only, since parsing stops at the first problem. That is why
    // `--headless=yes` comes with a script, although the flag is refused before the script is
    // read.
    const std::vector<Case> cases = {
        {{"--headless"}, "--headless needs --script FILE"},
        {{"--script", "a.vorl"}, "--script runs only with --headless"},
        {{"--headless", "--script"}, "--script needs a FILE"},
        {{"--set", "novalue"}, "--set needs name=value, got 'novalue'"},
        {{"--set", "=x"}, "--set needs name=value"},
        {{"--scale", "0"}, "--scale needs a number from 0.5 to 4, got '0'"},
        {{"--scale", "2x"}, "got '2x'"},
        {{"--scale"}, "--scale needs a number"},
        {{"--fast"}, "unknown argument '--fast'"},
        {{"--data-dir", "/a", "--data-dir=/b"}, "--data-dir is given twice; it takes one value"},
        {{"--headless", "--script", "a.vorl", "--script", "b.vorl"}, "--script is given twice"},
        {{"--scale", "2", "--scale", "2"}, "--scale is given twice"},
        {{"--headless=yes", "--script", "a"}, "--headless takes no value"},
        // Settings are checked against the list before anything runs.
        {{"--set", "gallery.bse=http://127.0.0.1:1"},
         "--set gallery.bse=http://127.0.0.1:1: no setting is named gallery.bse; the closest is gallery.base"},
        {{"--set", "net.timeout=0"}, "--set net.timeout=0: net.timeout takes seconds, 0.001 to 86400, not '0'"},
        {{"--set", "store.maxEntries=many"}, "store.maxEntries takes a whole number"},
        {{"--set", "ads.server=http://127.0.0.1:1"}, "ads.server takes an http(s) address ending in /"},
        {{"--set", "gallery.base=http:///gallery"},
         "--set gallery.base=http:///gallery: gallery.base takes an http(s) address, not 'http:///gallery'"},
        {{"--set", "store.downloadTimeout=86401"}, "store.downloadTimeout takes seconds, 0.001 to 86400, not '86401'"},
        {{"--settings=json"}, "--settings takes no value, or =markdown"},
    };
    for (const auto& c : cases) {
        auto p = parseCommandLine(c.args);
        // The expected message is printed on failure to tell which case it was.
        EXPECT_FALSE(p.options) << c.message;
        EXPECT_NE(p.error.find(c.message), std::string::npos) << p.error;
    }
}

// The README says what --scale does in the words of --help.
TEST(CommandLineTest, TheReadmeDescribesTheScaleAsHelpDoes) {
    std::string help = usageText();
    auto at = help.find("--scale N");
    ASSERT_NE(at, std::string::npos) << help;
    // Skips the nine characters of `--scale N` and the padding after them; the words then run to
    // the end of that line, so the description has to stay on one line of the help text.
    auto start = help.find_first_not_of(' ', at + 9);
    std::string words = help.substr(start, help.find('\n', start) - start);
    std::ifstream in(std::string(VORL_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    std::string readme;
    // Line breaks become spaces and runs of spaces shrink to one, so a sentence wrapped in the
    // README still matches: `a`, a line break, two spaces and `b` become `a b`.
    for (char c : text.str()) {
        if (c == '\n') c = ' ';
        if (c == ' ' && !readme.empty() && readme.back() == ' ') continue;
        readme += c;
    }
    // A README that cannot be opened reads as empty, and fails here rather than as a difference in
    // wording.
    ASSERT_FALSE(readme.empty());
    EXPECT_NE(readme.find("`--scale N` sets " + words), std::string::npos) << words;
}
