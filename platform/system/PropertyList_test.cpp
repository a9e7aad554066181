#include "platform/system/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/system/Files.h"

using namespace platform::base;
using namespace platform::system;

namespace {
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
    EXPECT_NE(text->find("<date>2023-11-14T22:13:20Z</date>"), std::string::npos);
    // Only the file itself is left in the folder: the temporary one was renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(PropertyListTest, DatesAreWholeSecondsUtc) {
    std::string path = dir.file("d.plist");
    ASSERT_TRUE(PropertyList::write(path, Array{Date(1000.75), Date(-0.5)}));
    auto back = PropertyList::readArray(path);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0], Value(Date(1000.0)));
    EXPECT_EQ((*back)[1], Value(Date(-1.0)));
}

TEST_F(PropertyListTest, BinaryFilesAreRead) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "names", plist_new_string("x"));
    plist_dict_set_item(root, "count", plist_new_uint(3));
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(root, &bin, &len);
    std::string path = dir.file("bin.plist");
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
    plist_from_xml(whole.data(), static_cast<uint32_t>(whole.size()), &root);
    plist_to_bin(root, &bin, &binLen);
    std::string binary(bin, binLen);
    plist_to_bin_free(bin);
    plist_free(root);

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
        EXPECT_EQ(Files::read(path), content);
    }
    EXPECT_FALSE(PropertyList::read(dir.file("missing.plist")));
    // The right root kind is required.
    ASSERT_TRUE(PropertyList::write(dir.file("array.plist"), Array{"x"}));
    EXPECT_FALSE(PropertyList::readDictionary(dir.file("array.plist")));
    EXPECT_TRUE(PropertyList::readArray(dir.file("array.plist")));
}

TEST_F(PropertyListTest, WriteIntoMissingFolderFails) {
    EXPECT_FALSE(PropertyList::write(dir.file("vdr/downloads"), Array{}));
    EXPECT_FALSE(Files::exists(dir.file("vdr")));
    ASSERT_TRUE(Files::createDirectories(dir.file("vdr")));
    EXPECT_TRUE(PropertyList::write(dir.file("vdr/downloads"), Array{}));
    EXPECT_EQ(PropertyList::readArray(dir.file("vdr/downloads")), Array{});
}

TEST_F(PropertyListTest, ValuesWithoutAPropertyListFormFailWithoutTouchingTheFile) {
    std::string path = dir.file("keep.plist");
    ASSERT_TRUE(PropertyList::write(path, Array{"old"}));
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
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = PropertyList::write(path, big);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Files::read(path), before);
    EXPECT_EQ(PropertyList::readArray(path), (Array{"old entry"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
    EXPECT_TRUE(PropertyList::write(path, big));  // with room again it works
}
