/*
 * Checks that values come back unchanged through XML and binary property lists and that bad input
 * reads as none. Most tests put bytes or a value into a file in the fixture's folder, read it back
 * through PropertyList and compare; the malformed inputs are parsed from memory or read from a
 * file. Binary input comes from libplist where an ordinary file will do, and from binaryPlist
 * where the object graph must be one a normal writer would not produce. Failure tests also look at
 * the file or folder afterwards, since a failed read or write must leave what was there.
 */
#include "platform/system/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/system/Files.h"

using namespace platform::base;
using namespace platform::system;

namespace {
// GoogleTest builds a new fixture object for each test, so one test's files are not seen by the
// next and the directory counts start from an empty folder.
struct PropertyListTest : ::testing::Test {
    TemporaryFolder dir;

    static Value everyKind() {
        return Dictionary{
            {"text", "caf\xC3\xA9 <&> \"quoted\""},
            {"empty", ""},
            {"int", 42},
            {"negative", -7},
            {"big", 9007199254740993LL},
            {"real", 0.1},
            {"yes", true},
            {"no", false},
            {"date", Date(1700000000.0)},
            {"data", Data{0x00, 0xFF, 0x10, 0x80}},
            {"list", Array{"a", 1, Array{}, Dictionary{}}},
            {"nested", Dictionary{{"k&<", Array{Date(0), 2.5}}}},
        };
    }
};
}  // namespace

TEST_F(PropertyListTest, EveryKindRoundTripsThroughAnXmlFile) {
    std::string path = dir.file("all.plist");
    ASSERT_TRUE(PropertyList::write(path, everyKind()));
    auto back = PropertyList::read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, everyKind());
    EXPECT_TRUE(back->find("yes")->isBoolean());  // not an integer 1
    auto text = Files::read(path);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<?xml"), std::string::npos);
    // Pins the text form as well as the round trip: 1700000000 seconds after 1970 is this moment
    // in UTC, so a writer using local time would fail here even if its reader undid the shift.
    EXPECT_NE(text->find("<date>2023-11-14T22:13:20Z</date>"), std::string::npos);
    // Only the file itself is left in the folder: the temporary one was renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(PropertyListTest, DatesAreWholeSecondsUtc) {
    std::string path = dir.file("d.plist");
    // Fractions round down, not toward zero: 1000.75 becomes 1000 and -0.5 becomes -1, where plain
    // truncation would give 0. The negative date is what tells the two apart.
    ASSERT_TRUE(PropertyList::write(path, Array{Date(1000.75), Date(-0.5)}));
    auto back = PropertyList::readArray(path);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0], Value(Date(1000.0)));
    EXPECT_EQ((*back)[1], Value(Date(-1.0)));
}

TEST_F(PropertyListTest, BinaryFilesAreRead) {
    plist_t root = plist_new_dict();
    // The dictionary takes ownership of the nodes set into it, so the single plist_free of the
    // root below releases them too.
    plist_dict_set_item(root, "names", plist_new_string("x"));
    plist_dict_set_item(root, "count", plist_new_uint(3));
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(root, &bin, &len);
    std::string path = dir.file("bin.plist");
    // The length is passed explicitly because binary content holds zero bytes, at which a C string
    // would end.
    ASSERT_TRUE(Files::writeAtomically(path, std::string_view(bin, len)));
    plist_to_bin_free(bin);
    plist_free(root);
    auto back = PropertyList::readDictionary(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(Value(*back), Value(Dictionary{{"names", "x"}, {"count", 3}}));
}

TEST_F(PropertyListTest, CorruptOrTruncatedFilesReadAsNothingAndStayUntouched) {
    std::string whole = *PropertyList::toXml(everyKind());
    plist_t root = nullptr;
    char* bin = nullptr;
    uint32_t binLen = 0;
    // Goes from XML to libplist's tree to binary, so the truncated binary case starts from the
    // same content as the truncated XML ones.
    plist_from_xml(whole.data(), static_cast<uint32_t>(whole.size()), &root);
    plist_to_bin(root, &bin, &binLen);
    std::string binary(bin, binLen);
    plist_to_bin_free(bin);
    plist_free(root);

    // The last case loses eight bytes of the 32-byte trailer. The binary reader finds the trailer
    // by counting back from the end, so each field is then taken from eight bytes too early and
    // the position of the offset table is wrong.
    const std::string cases[] = {
        whole.substr(0, whole.size() / 2),
        whole.substr(0, whole.size() - 3),  // only the closing tag cut
        "",
        "not a property list at all",
        "<html><body>error</body></html>",
        binary.substr(0, binary.size() - 8),
    };
    for (const auto& content : cases) {
        std::string path = dir.file("broken.plist");
        ASSERT_TRUE(Files::writeAtomically(path, content));
        EXPECT_FALSE(PropertyList::read(path)) << content.size();
        EXPECT_FALSE(PropertyList::readDictionary(path));
        // Reading must not repair, replace or delete a file it cannot understand; the bytes are
        // compared after both readers have refused them.
        EXPECT_EQ(Files::read(path), content);
    }
    EXPECT_FALSE(PropertyList::read(dir.file("missing.plist")));
    // The right root kind is required.
    ASSERT_TRUE(PropertyList::write(dir.file("array.plist"), Array{"x"}));
    EXPECT_FALSE(PropertyList::readDictionary(dir.file("array.plist")));
    EXPECT_TRUE(PropertyList::readArray(dir.file("array.plist")));
}

TEST_F(PropertyListTest, WriteIntoMissingFolderFails) {
    // Writing does not create folders. The next check makes sure the failed attempt did not leave
    // one behind, and the same write succeeds once the folder exists.
    EXPECT_FALSE(PropertyList::write(dir.file("vdr/downloads"), Array{}));
    EXPECT_FALSE(Files::exists(dir.file("vdr")));
    ASSERT_TRUE(Files::createDirectories(dir.file("vdr")));
    EXPECT_TRUE(PropertyList::write(dir.file("vdr/downloads"), Array{}));
    // An empty array is a value in its own right and must not be confused with none.
    EXPECT_EQ(PropertyList::readArray(dir.file("vdr/downloads")), Array{});
}

TEST_F(PropertyListTest, ValuesWithoutAPropertyListFormFailWithoutTouchingTheFile) {
    std::string path = dir.file("keep.plist");
    ASSERT_TRUE(PropertyList::write(path, Array{"old"}));
    // The null comes after a valid entry, so the write must fail as a whole: neither "new" alone
    // nor an empty file may replace the old content.
    EXPECT_FALSE(PropertyList::write(path, Array{"new", Value()}));
    EXPECT_EQ(PropertyList::readArray(path), (Array{"old"}));
}

TEST_F(PropertyListTest, InterruptedWriteLeavesTheOldFileWhole) {
    std::string path = dir.file("history.plist");
    ASSERT_TRUE(PropertyList::write(path, Array{"old entry"}));
    auto before = Files::read(path);

    // The disk "fills up" during the write: the process may not write files larger
    // than 4 KiB, and the new content is far larger.
    Array big(2000, Value("entry entry entry"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write call fails with an error instead, much as it does on a full disk.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may raise
    // the soft one again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = PropertyList::write(path, big);
    // The limit is restored before the signal's handling and both before the checks, so nothing
    // written from here on, test output included, meets the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Files::read(path), before);
    EXPECT_EQ(PropertyList::readArray(path), (Array{"old entry"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
    EXPECT_TRUE(PropertyList::write(path, big));  // with room again it works
}

namespace {
// A binary property list made by hand: each object is its marker bytes followed
// by its references to other objects; object 0 is the root.
struct BinaryObject {
    // Holds the marker byte and anything that precedes the references, which for a text or integer
    // is its whole content: {0x53, 'a', 0, 'x'} is a three-character ASCII text.
    std::vector<std::uint8_t> marker;
    // Indexes into the list of objects. A dictionary lists its keys first, then its values, so
    // {0xD1} with {1, 2} is one entry with object 1 as key and object 2 as value.
    std::vector<std::uint32_t> refs;
};
// Lays out the 8-byte header, the objects, the table of their offsets and the 32-byte trailer.
// References are not checked, which lets a test make loops and indexes past the end. Offsets take
// four bytes because 40,000 nested arrays of three bytes each run to about 120,000 bytes, more
// than two bytes can address.
std::string binaryPlist(const std::vector<BinaryObject>& objects) {
    const std::size_t refSize = objects.size() > 0xFFFF ? 4 : 2, offsetSize = 4;
    std::string out = "bplist00";
    std::vector<std::uint32_t> offsets;
    auto put = [&](std::uint64_t v, std::size_t n) {
        // Writes the highest byte first, as the format requires. The test precedes the decrement,
        // so the unsigned index runs from n - 1 down to 0 without wrapping: put(0x0102, 2) appends
        // 01, then 02.
        for (std::size_t i = n; i-- > 0;) out += char((v >> (8 * i)) & 0xFF);
    };
    for (const auto& o : objects) {
        // Taken before the marker is appended, so it is the object's start counted from the
        // beginning of the file; the first is 8, just after the header.
        offsets.push_back(std::uint32_t(out.size()));
        out.append(o.marker.begin(), o.marker.end());
        for (auto r : o.refs) put(r, refSize);
    }
    std::uint64_t table = out.size();
    for (auto o : offsets) put(o, offsetSize);
    // The trailer must come to exactly 32 bytes: six zeros, two width bytes and three 8-byte
    // numbers for the object count, the root's index and the table's position.
    out.append(6, '\0');
    out += char(offsetSize);
    out += char(refSize);
    put(objects.size(), 8);
    put(0, 8);
    put(table, 8);
    return out;
}
// The marker of an array of n references.
std::vector<std::uint8_t> arrayOf(std::size_t n) {
    // The marker's low half holds counts up to 14; 15 means that an integer object with the count
    // follows. For 100 the result is AF 12 00 00 00 64, where 12 marks an integer of 2^2 = 4
    // bytes.
    if (n < 15) return {std::uint8_t(0xA0 | n)};
    return {0xAF, 0x12, std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
}
std::string nestedXml(std::size_t levels) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    for (std::size_t i = 0; i < levels; ++i) xml += "<array>";
    for (std::size_t i = 0; i < levels; ++i) xml += "</array>";
    return xml + "\n</plist>\n";
}
// Each array refers to the next object and the last one is empty: three levels give object 0
// holding 1, 1 holding 2, and 2 with no references.
std::string nestedBinary(std::size_t levels) {
    std::vector<BinaryObject> objects;
    for (std::size_t i = 0; i + 1 < levels; ++i) objects.push_back({arrayOf(1), {std::uint32_t(i + 1)}});
    objects.push_back({arrayOf(0), {}});
    return binaryPlist(objects);
}
}  // namespace

// Deep nesting used to overflow the stack; a file nested deeper than the limit
// now reads as none, in either form, and one at the limit still reads.
TEST_F(PropertyListTest, NestingDeeperThanTheLimitReadsAsNone) {
    // Follows first elements in a loop, not by recursion. The innermost empty array counts as a
    // level, matching how nestedXml and nestedBinary count.
    auto depthOf = [](const Value& v) {
        std::size_t depth = 0;
        for (const Value* at = &v; at && at->isArray(); at = at->array()->empty() ? nullptr : &at->array()->front())
            ++depth;
        return depth;
    };
    const std::size_t limit = PropertyList::kMaxDepth;
    // Tests both sides of the boundary in each form. The binary walk refuses to open a container
    // while kMaxDepth are already open, so 512 levels pass and the 513th fails.
    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
    } cases[] = {
        {"xml at the limit", nestedXml(limit), true},
        {"xml one deeper", nestedXml(limit + 1), false},
        {"xml of 40,000 levels", nestedXml(40000), false},
        {"binary at the limit", nestedBinary(limit), true},
        {"binary one deeper", nestedBinary(limit + 1), false},
        {"binary of 40,000 levels", nestedBinary(40000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("deep.plist");
        ASSERT_TRUE(Files::writeAtomically(path, c.bytes));
        auto v = PropertyList::read(path);
        ASSERT_EQ(v.has_value(), c.readable);
        if (v) {
            EXPECT_EQ(depthOf(*v), limit);
        }
        EXPECT_EQ(Files::read(path), c.bytes);
    }
    EXPECT_GT(nestedXml(40000).size(), 600000u);

    // What could not be read back is not written either.
    Value deep = Array{};
    // Starts at 1 because the empty array is already one level; after the loop the value is
    // exactly at the limit, and wrapping it once more goes past it.
    for (std::size_t i = 1; i < limit; ++i) deep = Array{deep};
    EXPECT_TRUE(PropertyList::toXml(deep));
    EXPECT_FALSE(PropertyList::write(dir.file("deeper.plist"), Array{deep}));
    EXPECT_FALSE(Files::exists(dir.file("deeper.plist")));
}

// References in the binary form may loop, or share an array at every level so
// that 40 levels of two references each stand for 2^40 nodes; a key with a NUL
// made libplist abort, and it cuts other texts at a NUL.
TEST_F(PropertyListTest, BinaryFilesThatLoopMultiplyOrHoldANulKeyReadAsNone) {
    // Forty arrays, each naming the next one twice, end in a single integer. The file is only 406
    // bytes, but the node counts run 3, 7, 15 and so on from the innermost array outwards; the
    // eighth reaches 511, more than the file has bytes, and the walk stops there.
    std::vector<BinaryObject> shared;
    for (std::uint32_t i = 0; i < 40; ++i) shared.push_back({arrayOf(2), {i + 1, i + 1}});
    shared.push_back({{0x10, 7}, {}});
    std::vector<BinaryObject> fewShared;  // a text referenced many times is normal
    // Sharing alone must not be refused: this makes 101 nodes in a file of 256 bytes, well within
    // the bound of one node per byte.
    fewShared.push_back({arrayOf(100), std::vector<std::uint32_t>(100, 1)});
    fewShared.push_back({{0x51, 'x'}, {}});
    // For UTF-16 texts only a unit with both bytes zero is a NUL. The zero high bytes in 0, 'a',
    // 0, 'x' are ordinary, so that text must read as "ax".
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<Value> expected;
    } cases[] = {
        {"an array holding itself", binaryPlist({{arrayOf(1), {0}}}), std::nullopt},
        {"two arrays holding each other", binaryPlist({{arrayOf(1), {1}}, {arrayOf(1), {0}}}), std::nullopt},
        {"an array shared at every level", binaryPlist(shared), std::nullopt},
        {"a reference past the last object", binaryPlist({{arrayOf(1), {5}}}), std::nullopt},
        {"a key holding a NUL", binaryPlist({{{0xD1}, {1, 2}}, {{0x53, 'a', 0, 'x'}, {}}, {{0x10, 7}, {}}}), std::nullopt},
        {"a UTF-16 key holding a NUL", binaryPlist({{{0xD1}, {1, 2}}, {{0x62, 0, 'a', 0, 0}, {}}, {{0x10, 7}, {}}}),
         std::nullopt},
        {"a text value holding a NUL", binaryPlist({{{0xD1}, {1, 2}}, {{0x51, 'k'}, {}}, {{0x53, 'a', 0, 'x'}, {}}}),
         std::nullopt},
        {"texts without", binaryPlist({{{0xD1}, {1, 2}}, {{0x51, 'k'}, {}}, {{0x62, 0, 'a', 0, 'x'}, {}}}),
         Value(Dictionary{{"k", "ax"}})},
        {"one text shared by a hundred entries", binaryPlist(fewShared), Value(Array(100, Value("x")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = PropertyList::parse(c.bytes);
        EXPECT_EQ(v, c.expected) << (v ? v->description() : "none");
    }
}

// Texts are written by pointer and length: a NUL, raw bytes that are not UTF-8
// and every character the XML form escapes come back exactly, in values and keys.
TEST_F(PropertyListTest, EveryTextRoundTripsByteForByte) {
    // Texts holding a NUL are built with an explicit length, because construction from a bare
    // literal would stop at the first zero byte and leave the case untested.
    const std::string texts[] = {
        std::string("a\0x", 3), std::string("v1\0tail", 7), std::string("\0", 1), "\xFF\xFE raw",
        "&amp; <tag> ]]> \"'", "line\r\nbreak\ttab", "  padded  ", "\x01\x1F control",
    };
    std::string path = dir.file("texts.plist");
    for (const auto& t : texts) {
        SCOPED_TRACE(t);
        // Puts the same text in both places, since keys and values could be escaped or cut
        // differently.
        Value v = Dictionary{{t, Array{t}}};
        ASSERT_TRUE(PropertyList::write(path, v));
        EXPECT_EQ(PropertyList::read(path), v);
    }
}

TEST_F(PropertyListTest, XmlWrittenElsewhereIsRead) {
    // Gathers forms that other writers may use: a byte order mark, a DOCTYPE, a comment, character
    // references, CDATA, empty-element tags, padded and hexadecimal integers, and base64 broken
    // across lines.
    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" \"plist.dtd\">\n"
        "<!-- made by hand -->\n"
        "<plist version=\"1.0\"><dict>\n"
        "  <key>t</key><string>caf&#xE9; &#38; &lt;<![CDATA[<raw>]]></string>\n"
        "  <key>e</key><string/>\n"
        "  <key>n</key><integer> -12 </integer>\n"
        "  <key>h</key><integer>0x10</integer>\n"
        "  <key>r</key><real>2.5e3</real>\n"
        "  <key>i</key><real>-infinity</real>\n"
        "  <key>d</key><date>2023-11-14T22:13:20Z</date>\n"
        "  <key>b</key><data>\n\tAP8Q\n\tgA==\n</data>\n"
        "  <key>y</key><true/><key>a</key><array/>\n"
        "</dict></plist>\n\0\0";
    auto v = PropertyList::parse(std::string_view(xml.data(), xml.size()));
    ASSERT_TRUE(v);
    // The string joins its pieces: the reference E9 becomes the UTF-8 bytes C3 A9, and &lt;
    // followed by the CDATA text gives "<<raw>". The base64 pieces AP8Q and gA== decode to 00 FF
    // 10 and 80.
    EXPECT_EQ(*v, Value(Dictionary{
                      {"t", "caf\xC3\xA9 & <<raw>"},
                      {"e", ""},
                      {"n", -12},
                      {"h", 16},
                      {"r", 2500.0},
                      {"i", -HUGE_VAL},
                      {"d", Date(1700000000.0)},
                      {"b", Data{0x00, 0xFF, 0x10, 0x80}},
                      {"y", true},
                      {"a", Array{}},
                  }));
    // Bad content must make the whole document read as none, not be skipped or partly used: 12x
    // may not become 12, nor 30 February roll over into March.
    const char* broken[] = {
        "<plist><dict><key>k</key></dict></plist>",            // a key without a value
        "<plist><dict><string>v</string></dict></plist>",      // a value without a key
        "<plist><array><key>k</key></array></plist>",          // a key in an array
        "<plist><array></dict></plist>",                       // crossed tags
        "<plist><string>a</string><string>b</string></plist>", // two roots
        "<plist><integer>12x</integer></plist>",
        "<plist><date>2023-02-30T00:00:00Z</date></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>x</string></plist> trailing",
        "<plist></plist>",
    };
    for (const char* b : broken) EXPECT_FALSE(PropertyList::parse(b)) << b;
}
