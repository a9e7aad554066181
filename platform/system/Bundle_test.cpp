/*
 * Checks bundles on real folders and the replacement of methods in class tables. The fixture
 * writes a small application folder and makes it the main bundle; the first two tests then read
 * its property list, resources, nested bundles and texts. The third swaps the info lookup in the
 * table that bundles share and puts the old one back at the end, because that table outlives the
 * test. The last test works on plain tables of its own and needs neither the fixture nor a bundle.
 */
#include "platform/system/Bundle.h"

#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/system/Files.h"
#include "platform/system/MethodTable.h"
#include "platform/system/PropertyList.h"
#include "platform/system/test/TestEnvironment.h"

using namespace platform::base;
using namespace platform::system;

namespace {
// A small synthetic application bundle with a toolkit bundle and a settings bundle.
struct BundleTest : ::testing::Test {
    tests::TestEnvironment env;
    TemporaryFolder dir;
    void SetUp() override {
        ASSERT_TRUE(PropertyList::write(dir.file("Info.plist"),
                                        Dictionary{{"CFBundleIdentifier", "com.example.vorl"},
                                                   {"type", "lite"},
                                                   {"MCLogLevel", 3}}));
        ASSERT_TRUE(Files::createEmptyFile(dir.file("beep.wav")));
        ASSERT_TRUE(Files::createEmptyFile(dir.file("10001.small.jpg")));
        ASSERT_TRUE(Files::createDirectories(dir.file("Kit.bundle/images")));
        ASSERT_TRUE(Files::createEmptyFile(dir.file("Kit.bundle/images/good.png")));
        ASSERT_TRUE(PropertyList::write(dir.file("Kit.bundle/Localizable.plist"), Dictionary{{"Photo", "Picture"}}));
        ASSERT_TRUE(Files::createDirectories(dir.file("Settings.bundle")));
        ASSERT_TRUE(PropertyList::write(
            dir.file("Settings.bundle/Root.plist"),
            Dictionary{{"PreferenceSpecifiers", Array{Dictionary{{"Key", "scalingMode"}, {"DefaultValue", 2}}}}}));
        // Set last, once the files exist. Setting the path also drops the previous test's main
        // bundle, and with it any dictionary that test put in memory.
        Bundle::setMainPath(dir.path());
    }
};

using Sig = std::string(int);
// Builds a method whose reply shows which implementation ran: answer("own ") called with 1 gives
// "own 1". The receiver is ignored, so the sends below can pass nullptr.
Implementation answer(std::string text) {
    return Implementation::of<Sig, void>([text](void*, const std::string&, int n) { return text + std::to_string(n); });
}
}  // namespace

TEST_F(BundleTest, InfoDictionaryAndIdentifier) {
    auto main = Bundle::main();
    EXPECT_EQ(main->bundleIdentifier(), "com.example.vorl");
    EXPECT_EQ(main->objectForInfoDictionaryKey("type"), Value("lite"));
    EXPECT_FALSE(main->objectForInfoDictionaryKey("missing"));
    // A dictionary set through one pointer must show through the next main() call, which therefore
    // has to hand out the same bundle.
    main->setInfoDictionary({{"CFBundleIdentifier", "set.by.test"}});
    EXPECT_EQ(Bundle::main()->bundleIdentifier(), "set.by.test");
    // `main` still holds the old bundle here, but main() now gives one without a folder, so
    // neither the identifier nor beep.wav is found.
    Bundle::setMainPath("");
    EXPECT_EQ(Bundle::main()->bundleIdentifier(), "");
    EXPECT_FALSE(Bundle::main()->pathForResource("beep", "wav"));
}

TEST_F(BundleTest, ResourcesNestedBundlesAndLocalisation) {
    auto main = Bundle::main();
    EXPECT_EQ(main->pathForResource("beep", "wav"), dir.file("beep.wav"));
    // The name has a dot of its own: the type is added after it, not put in place of "small".
    EXPECT_EQ(main->pathForResource("10001.small", "jpg"), dir.file("10001.small.jpg"));
    EXPECT_FALSE(main->pathForResource("beep", "mp3"));
    // For a folder /tmp/x this asks for "../x/beep.wav", which leaves the folder and comes back to
    // a file that exists. It must still give none, so the refusal is due to the way the name is
    // written and not to a missing file.
    EXPECT_FALSE(main->pathForResource("../" + Files::lastComponent(dir.path()) + "/beep", "wav"));

    auto kit = main->nestedBundle("Kit");
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->pathForResource("good", "png", "images"), dir.file("Kit.bundle/images/good.png"));
    EXPECT_EQ(kit->localizedString("Photo"), "Picture");
    // Kit has a table but no such entry; the key comes back unchanged, with its format marks
    // untouched.
    EXPECT_EQ(kit->localizedString("%d of %d"), "%d of %d");
    EXPECT_EQ(main->localizedString("Photo"), "Photo");  // no table at all

    auto settings = main->nestedBundle("Settings.bundle");
    ASSERT_TRUE(settings);
    auto root = PropertyList::readDictionary(*settings->pathForResource("Root", "plist"));
    ASSERT_TRUE(root);
    // Walks dictionary, array, dictionary, so the nesting written in SetUp has to survive the trip
    // through the file.
    EXPECT_EQ(root->at("PreferenceSpecifiers").array()->at(0).find("DefaultValue")->intValue(), 2);
    EXPECT_FALSE(main->nestedBundle("Missing"));
}

TEST_F(BundleTest, ReplacedInfoLookupAnswersFromTheReplacementAndStillReachesTheOriginal) {
    MethodTable& cls = Bundle::objectClass();
    // Kept to restore the table at the end. The assertion guards the later dereference.
    auto original = cls.ownMethod(Bundle::kInfoLookupSelector);
    ASSERT_TRUE(original);

    Log::clearStdout();
    // Answers two keys itself and passes the others to the kept implementation. It must send the
    // prefixed name: the plain selector now leads back to this hook and would recurse without end.
    auto hook = Implementation::of<Bundle::InfoLookupSig, Bundle>(
        [](Bundle& self, const std::string&, const std::string& key) -> std::optional<Value> {
            if (key == "MCApplicationId") return Value("from-instruction");
            if (key == "MCLogLevel") return Value(1);
            return Bundle::objectClass().send<Bundle::InfoLookupSig>(&self, "HOOK_objectForInfoDictionaryKey:", key);
        });
    // The prefix and the selector together form the name the hook sends to, so the two spellings
    // must agree.
    swizzle(&cls, Bundle::kInfoLookupSelector, hook, "HOOK_");
    EXPECT_EQ(Log::stdoutText(), "");

    auto main = Bundle::main();
    EXPECT_EQ(main->objectForInfoDictionaryKey("MCApplicationId"), Value("from-instruction"));
    // The property list says 3; the 1 can only come from the replacement.
    EXPECT_EQ(main->objectForInfoDictionaryKey("MCLogLevel"), Value(1));
    EXPECT_EQ(main->objectForInfoDictionaryKey("CFBundleIdentifier"), Value("com.example.vorl"));
    // Every bundle of the class answers through the replacement.
    EXPECT_EQ(main->nestedBundle("Kit")->objectForInfoDictionaryKey("MCApplicationId"), Value("from-instruction"));

    // A second installation only reports the kept name and changes nothing.
    swizzle(&cls, Bundle::kInfoLookupSelector, hook, "HOOK_");
    // The prefixed name was already taken. Had the hook been stored under it, the hook would now
    // call itself, so the identifier lookup below also shows that the original is still kept
    // there.
    EXPECT_EQ(Log::stdoutText(), "Error: failed to rename1");
    EXPECT_EQ(main->objectForInfoDictionaryKey("CFBundleIdentifier"), Value("com.example.vorl"));
    EXPECT_EQ(main->objectForInfoDictionaryKey("MCApplicationId"), Value("from-instruction"));

    // Back to the platform's own lookup for the other tests of this process.
    cls.replaceMethod(Bundle::kInfoLookupSelector, *original);
    // Without this the kept name would stay in the shared table, and a later swizzle with the same
    // prefix would report rename1.
    cls.removeMethod("HOOK_objectForInfoDictionaryKey:");
}

TEST(MethodTable, SwizzleFollowsTheReplacementRules) {
    // Tables live for the process: fresh class names for each run of this test.
    static int run = 0;
    // The first run defines TestRoot1 and TestChild1, a repeated run in the same process TestRoot2
    // and TestChild2, so addMethod does not meet the methods of the run before.
    std::string suffix = std::to_string(++run);
    MethodTable& root = MethodTable::define("TestRoot" + suffix);
    MethodTable& child = MethodTable::define("TestChild" + suffix, &root);
    ASSERT_TRUE(root.addMethod("describe:", answer("root ")));
    ASSERT_TRUE(child.addMethod("own:", answer("own ")));
    // A second add under a taken name is refused and leaves the first method in place, as the
    // reply "own 1" further down confirms.
    EXPECT_FALSE(child.addMethod("own:", answer("again ")));
    EXPECT_EQ(MethodTable::named("TestChild" + suffix), &child);
    Log::clearStdout();

    // Own method: replaced in place, old one kept under the prefix.
    swizzle(&child, "own:", answer("new own "), "OLD_");
    EXPECT_EQ(child.send<Sig>(nullptr, "own:", 1), "new own 1");
    EXPECT_EQ(child.send<Sig>(nullptr, "OLD_own:", 1), "own 1");

    // Inherited method: added to the child, the parent keeps its own.
    swizzle(&child, "describe:", answer("child "), "OLD_");
    EXPECT_EQ(child.send<Sig>(nullptr, "describe:", 2), "child 2");
    // The kept name on the child leads to the implementation it used to inherit, while the parent
    // gets no such name.
    EXPECT_EQ(child.send<Sig>(nullptr, "OLD_describe:", 2), "root 2");
    EXPECT_EQ(root.send<Sig>(nullptr, "describe:", 2), "root 2");
    EXPECT_FALSE(root.respondsTo("OLD_describe:"));
    EXPECT_EQ(Log::stdoutText(), "");

    // Unknown selector (not even inherited), or no class: nothing, silently.
    swizzle(&child, "unknown:", answer("x"), "OLD_");
    swizzle(nullptr, "own:", answer("x"), "OLD_");
    EXPECT_FALSE(child.respondsTo("OLD_unknown:"));
    EXPECT_EQ(Log::stdoutText(), "");

    // An inherited method with no implementation to add: rename2.
    MethodTable& grandchild = MethodTable::define("TestGrandchild" + suffix, &child);
    // The method is found through the parent, so this gets past the silent case above, but there
    // is nothing to add to the grandchild.
    swizzle(&grandchild, "describe:", std::nullopt, "");
    EXPECT_EQ(Log::stdoutText(), "Error: failed to rename2");
    // The failed replacement leaves inheritance as it was: the call still reaches the child's
    // method.
    EXPECT_EQ(grandchild.send<Sig>(nullptr, "describe:", 3), "child 3");

    // Calls with another signature or an unknown selector are refused.
    EXPECT_THROW(child.send<std::string(double)>(nullptr, "own:", 1.0), Exception);
    // A missing method throws when sent, although swizzling a missing one is silent.
    EXPECT_THROW(child.send<Sig>(nullptr, "nothing:", 1), Exception);
    // The new implementation takes no number and returns an int, which does not match the method
    // in place, so the swizzle itself throws and does not wait for a call.
    EXPECT_THROW(swizzle(&child, "own:", Implementation::of<int(), void>([](void*, const std::string&) { return 1; })),
                 Exception);
}
