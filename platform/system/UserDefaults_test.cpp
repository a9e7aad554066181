#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/base/ResetRegistry.h"
#include "platform/system/Bundle.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/PropertyList.h"
#include "platform/system/test/TestEnvironment.h"

using namespace platform::base;
using namespace platform::system;

namespace {
struct UserDefaultsTest : ::testing::Test {
    tests::TestEnvironment env;
    void SetUp() override { Bundle::main()->setInfoDictionary({{"CFBundleIdentifier", "com.example.vorl"}}); }
    // A later run of the program in the same home folder.
    void newRun() {
        ResetRegistry::resetAll();
        SetUp();
    }
    std::string file() const { return Files::join(env.home(), "Library/Preferences/com.example.vorl.plist"); }
};
}  // namespace

TEST_F(UserDefaultsTest, ValuesAreKeptInThePreferencesFileOfTheHomeFolder) {
    auto& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.path(), file());
    EXPECT_EQ(defaults.integerForKey("missing"), 0);
    EXPECT_FALSE(defaults.stringForKey("missing"));

    defaults.setObject("stack", Array{"tt://catalog", "tt://photoTest1"});
    defaults.setInteger("controlMode", 2);
    defaults.setObject("scalingMode", "3");
    EXPECT_EQ(defaults.integerForKey("scalingMode"), 3);  // texts read as integers
    EXPECT_EQ(defaults.stringForKey("controlMode"), "2");  // and numbers as texts

    auto onDisk = PropertyList::readDictionary(file());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(Value(*onDisk), Value(Dictionary{{"stack", Array{"tt://catalog", "tt://photoTest1"}},
                                               {"controlMode", 2},
                                               {"scalingMode", "3"}}));

    // Another process (a fresh object) reads them back.
    UserDefaults again(file());
    EXPECT_EQ(again.arrayForKey("stack"), (Array{"tt://catalog", "tt://photoTest1"}));
    again.removeObject("stack");
    EXPECT_FALSE(UserDefaults(file()).objectForKey("stack"));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNeverWritten) {
    auto& defaults = UserDefaults::standard();
    defaults.registerDefaults({{"scalingMode", 2}, {"backgroundColor", 14}});
    EXPECT_EQ(defaults.integerForKey("scalingMode"), 2);
    EXPECT_EQ(defaults.stringForKey("scalingMode"), "2");
    defaults.setInteger("backgroundColor", 5);
    EXPECT_EQ(defaults.integerForKey("backgroundColor"), 5);  // the user's value wins
    auto onDisk = PropertyList::readDictionary(file());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(Value(*onDisk), Value(Dictionary{{"backgroundColor", 5}}));
    defaults.removeObject("backgroundColor");
    EXPECT_EQ(defaults.integerForKey("backgroundColor"), 14);
}

TEST_F(UserDefaultsTest, SettingWhatTheFileHoldsLeavesTheFileAlone) {
    auto inode = [&] {
        struct stat st{};
        return ::stat(file().c_str(), &st) == 0 ? st.st_ino : 0;
    };
    UserDefaults::standard().setObject("stack", Array{"tt://catalog"});
    auto written = inode();
    ASSERT_NE(written, 0u);

    // The next run sets the same history at its quit: nothing to write.
    UserDefaults next(file());
    next.setObject("stack", Array{"tt://catalog"});
    EXPECT_EQ(inode(), written);

    next.setObject("stack", Array{"tt://catalog", "tt://photoTest1"});
    EXPECT_NE(inode(), written);
    EXPECT_EQ(UserDefaults(file()).arrayForKey("stack"), (Array{"tt://catalog", "tt://photoTest1"}));

    // A value equal to a registered default is still the user's own and is kept.
    next.registerDefaults({{"scalingMode", 2}});
    next.setInteger("scalingMode", 2);
    EXPECT_EQ(UserDefaults(file()).objectForKey("scalingMode"), Value(2));
}

TEST_F(UserDefaultsTest, ACorruptFileReadsAsEmptyAndIsNotRewrittenByReading) {
    ASSERT_TRUE(Files::createDirectories(Files::deletingLastComponent(file())));
    ASSERT_TRUE(Files::writeAtomically(file(), std::string_view("<?xml garbage")));
    auto& defaults = UserDefaults::standard();
    EXPECT_FALSE(defaults.objectForKey("anything"));
    EXPECT_EQ(Files::read(file()), "<?xml garbage");
}

TEST_F(UserDefaultsTest, ANewHomeFolderGivesItsOwnPreferences) {
    UserDefaults::standard().setInteger("n", 1);
    TemporaryFolder other;
    Home::setRoot(other.path());
    EXPECT_EQ(UserDefaults::standard().integerForKey("n"), 0);
    Home::setRoot(env.home());
    EXPECT_EQ(UserDefaults::standard().integerForKey("n"), 1);
}

// A truncated file used to be rewritten with only the keys of this run; a file
// nested 40,000 deep crashed the reader, and a FIFO hung it. Each now reads as
// empty and is kept as "NAME.bad" when the first change is written.
TEST_F(UserDefaultsTest, AnUnreadableFileIsMovedAsideBeforeTheFirstWrite) {
    std::string whole = *PropertyList::toXml(Dictionary{{"a", 1}, {"b", "two"}, {"stack", Array{"tt://catalog"}}});
    std::string deep = "<?xml version=\"1.0\"?><plist>";
    for (int i = 0; i < 40000; ++i) deep += "<array>";
    for (int i = 0; i < 40000; ++i) deep += "</array>";
    deep += "</plist>";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::optional<std::string> kept;  // what NAME.bad holds, when a regular file
    } cases[] = {
        {"truncated", [&](const std::string& p) { Files::writeAtomically(p, whole.substr(0, whole.size() - 20)); },
         whole.substr(0, whole.size() - 20)},
        {"nested 40,000 deep", [&](const std::string& p) { Files::writeAtomically(p, deep); }, deep},
        {"root is a list", [&](const std::string& p) { PropertyList::write(p, Array{"x"}); },
         *PropertyList::toXml(Array{"x"})},
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newRun();
        Files::remove(file());
        Files::remove(file() + ".bad");
        ASSERT_TRUE(Files::createDirectories(Files::deletingLastComponent(file())));
        c.make(file());

        auto& defaults = UserDefaults::standard();
        EXPECT_FALSE(defaults.objectForKey("a"));
        EXPECT_FALSE(Files::exists(file() + ".bad")) << "reading moves nothing";
        defaults.setInteger("c", 3);
        EXPECT_EQ(PropertyList::readDictionary(file()), (Dictionary{{"c", 3}}));
        ASSERT_TRUE(Files::exists(file() + ".bad"));
        if (c.kept) {
            EXPECT_EQ(Files::read(file() + ".bad"), *c.kept);
        }
        // Only the first write moves the file aside.
        defaults.setInteger("d", 4);
        if (c.kept) {
            EXPECT_EQ(Files::read(file() + ".bad"), *c.kept);
        }
        EXPECT_EQ(PropertyList::readDictionary(file()), (Dictionary{{"c", 3}, {"d", 4}}));
    }
    // A missing file is simply created.
    newRun();
    Files::remove(file());
    Files::remove(file() + ".bad");
    UserDefaults::standard().setInteger("e", 5);
    EXPECT_FALSE(Files::exists(file() + ".bad"));
}

// A second damaged file in a later run used to replace the first copy.
TEST_F(UserDefaultsTest, EachUnreadableFileKeepsACopyOfItsOwn) {
    ASSERT_TRUE(Files::createDirectories(Files::deletingLastComponent(file())));
    for (const char* damaged : {"<plist><dict><key>first", "<plist><dict><key>second"}) {
        newRun();
        ASSERT_TRUE(Files::writeAtomically(file(), std::string_view(damaged)));
        UserDefaults::standard().setInteger("c", 3);
    }
    EXPECT_EQ(Files::read(file() + ".bad"), "<plist><dict><key>first");
    EXPECT_EQ(Files::read(file() + ".bad.1"), "<plist><dict><key>second");
}
