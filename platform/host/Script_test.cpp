/*
 * Checks parseScript, which turns script text into commands or into one error with a line number
 * and a message. Forms that should be accepted are parsed as one-line scripts and compared field
 * by field with a table row. Lines that should be refused are placed inside an otherwise good
 * script, so the reported line and the absence of commands can be checked as well. A separate test
 * fixes how lines are counted when some of them hold no command.
 */
#include "platform/host/Script.h"

#include <gtest/gtest.h>

using namespace platform::host;
using K = Command::Kind;

TEST(ScriptTest, ReadsEachCommandForm) {
    struct Case {
        std::string line;
        K kind;
        std::string text;
        std::vector<double> numbers;
        // Rows that leave this out expect 0, so they also check that the parser sets no
        // orientation for other commands. A name and a number end in the same field:
        // "landscape-left" gives 3, "6" gives 6.
        int orientation = 0;
    };
    // Quotes decide the kind of a tap: "12 3" in quotes is text, while a bare 160 240.5 is a
    // point. A # inside a word stays, as in a#frag, but one after a space starts a comment.
    const std::vector<Case> cases = {
        {"open tt://photoTest3", K::Open, "tt://photoTest3", {}},
        {"open http://127.0.0.1/a#frag", K::Open, "http://127.0.0.1/a#frag", {}},
        {"tap \"Vorl \\\"images\\\" \\\\ x\"", K::TapText, "Vorl \"images\" \\ x", {}},
        {"tap 160 240.5", K::TapPoint, "", {160, 240.5}},
        {"tap \"12 3\"", K::TapText, "12 3", {}},
        {"hold 10 20 1.5", K::Hold, "", {10, 20, 1.5}},
        {"drag 1 2 3 4 0.25", K::Drag, "", {1, 2, 3, 4, 0.25}},
        {"flick 300 200 -20 200", K::Flick, "", {300, 200, -20, 200}},
        {"\tshake   ", K::Shake, "", {}},
        {"rotate landscape-left", K::Rotate, "", {}, 3},
        {"rotate 6", K::Rotate, "", {}, 6},
        {"memory-warning", K::MemoryWarning, "", {}},
        {"alert \"Read more\"", K::Alert, "Read more", {}},
        {"pick \"/tmp/a b.jpg\"", K::Pick, "/tmp/a b.jpg", {}},
        {"pick photo.png", K::Pick, "photo.png", {}},
        {"wait 0", K::Wait, "", {0}},
        {"expect \"1 of 210\" # after loading", K::Expect, "1 of 210", {}},
        {"expect-not \"News & Announcements\"", K::ExpectNot, "News & Announcements", {}},
        {"snapshot out/home.png", K::Snapshot, "out/home.png", {}},
        {"dump", K::Dump, "", {}},
        {"system\r", K::System, "", {}},
        {"log", K::Log, "", {}},
        {"store vendra://brevix/buy?productId=p1&handleType=inapp", K::Store,
         "vendra://brevix/buy?productId=p1&handleType=inapp", {}},
        {"store-screens", K::StoreScreens, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto s = parseScript(c.line);
        // An ASSERT leaves the whole test, so the rows after a failing one are not tried. Going on
        // would index commands[0] of a list that may be empty.
        ASSERT_FALSE(s.error) << s.error->message;
        ASSERT_EQ(s.commands.size(), 1u);
        const auto& cmd = s.commands[0];
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.text, c.text);
        // Compared exactly, with no tolerance; the fractions in the rows (.5 and .25) have exact
        // binary forms.
        EXPECT_EQ(cmd.numbers, c.numbers);
        EXPECT_EQ(cmd.orientation, c.orientation);
        EXPECT_EQ(cmd.line, 1);
    }
}

TEST(ScriptTest, KeepsSourceLineNumbersPastCommentsAndBlankLines) {
    auto s = parseScript("# tour\n\n   # indented comment\nopen tt://catalog\n\nwait 1\n");
    ASSERT_FALSE(s.error);
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].line, 4);
    EXPECT_EQ(s.commands[1].line, 6);
}

TEST(ScriptTest, RejectsBadLinesNamingTheLineAndTheProblem) {
    struct Case {
        std::string bad;
        std::string message;  // part of the message
    };
    const std::vector<Case> cases = {
        {"tapp \"Home\"", "unknown command 'tapp'; did you mean tap?"},
        {"snapshto home.png", "unknown command 'snapshto'; did you mean snapshot?"},
        {"expectnot \"Home\"", "did you mean expect-not?"},
        {"Wait 1", "unknown command 'Wait'; did you mean wait?"},
        {"store-screen", "did you mean store-screens?"},
        // Equally near (one letter added, or one changed): the first in the list.
        {"lick", "unknown command 'lick'; did you mean flick?"},
        // A changed letter is one edit, as near as a dropped one.
        {"plick", "unknown command 'plick'; did you mean flick?"},
        {"tap Home", "expected: tap \"TEXT\" or tap X Y"},
        {"tap 1", "expected: tap \"TEXT\" or tap X Y"},
        {"tap \"Home", "unterminated quoted text"},
        {"tap \"Home\"x", "followed by a space"},
        {"expect Home", "expected: expect \"TEXT\""},
        {"store-screens now", "expected: store-screens"},
        {"expect \"a\" \"b\"", "expected: expect \"TEXT\""},
        {"hold 1 2", "expected: hold X Y SECONDS"},
        {"hold 1 2 -1", "duration cannot be negative"},
        {"hold 1 2 60.5", "a hold lasts at most 60 seconds; expected: hold X Y SECONDS"},
        {"drag 1 2 3 4 1e9", "a drag lasts at most 60 seconds; expected: drag X1 Y1 X2 Y2 SECONDS"},
        {"wait soon", "'soon' is not a number"},
        {"wait nan", "'nan' is not a number"},
        {"drag 1 2 3 x 1", "'x' is not a number"},
        {"shake hard", "expected: shake"},
        {"rotate sideways", "unknown orientation 'sideways'"},
        {"rotate 7", "unknown orientation '7'"},
        {"open", "expected: open URL"},
        {"snapshot", "expected: snapshot FILE.png"},
        {"\"tap\" 1 2", "must begin with a command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        // The bad line comes third, after a good command and a comment, so 3 is right only if the
        // comment line is counted.
        auto s = parseScript("open tt://catalog\n# fine so far\n" + c.bad + "\nwait 1\n");
        ASSERT_TRUE(s.error);
        EXPECT_EQ(s.error->line, 3);
        EXPECT_NE(s.error->message.find(c.message), std::string::npos) << s.error->message;
        // The good open before the bad line must not be returned either: a script is accepted
        // whole or not at all.
        EXPECT_TRUE(s.commands.empty());
    }
}
