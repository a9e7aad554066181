/*
 * Fills function tables from the real C library and zlib and calls through them, then asks for
 * libraries and functions that do not exist to see which one is reported. It needs libc.so.6 and
 * libz.so.1 on the machine.
 */
#include "platform/base/RuntimeLibrary.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

// Declared but never defined: the table macro uses these names only inside decltype and as
// strings, so nothing has to link.
extern "C" int vorl_function_no_library_has(int);
extern "C" int vorl_other_function_no_library_has(int);

namespace platform::base {
namespace {

#define VORL_TEST_FUNCTIONS(X) X(strlen) X(zlibVersion) X(adler32)
struct TestFunctions {
    VORL_RUNTIME_FUNCTIONS(VORL_TEST_FUNCTIONS)
};

// Two names are missing, with one that exists between them, so the test can tell that the first
// problem is kept and not overwritten.
#define VORL_MISSING_FUNCTIONS(X) \
    X(strlen) X(vorl_function_no_library_has) X(zlibVersion) X(vorl_other_function_no_library_has)
struct MissingFunctions {
    VORL_RUNTIME_FUNCTIONS(VORL_MISSING_FUNCTIONS)
};

// A name is looked up in each library in turn; a library is the first of
// its file names that loads.
TEST(RuntimeLibraryTest, FunctionsComeFromWhicheverLibraryHasThemAndAreCalledThroughTheTable) {
    auto opened = openFunctionTable<TestFunctions>({{"libc.so.6"}, {"libvorl-no-such-library.so.7", "libz.so.1"}});
    ASSERT_FALSE(opened.problem) << opened.problem->text();
    EXPECT_EQ(opened.functions.strlen("vorl"), 4u);
    EXPECT_STREQ(opened.functions.zlibVersion(), ZLIB_VERSION);
    const Bytef bytes[] = {'a', 'b', 'c'};
    // The low half is 1+97+98+99 = 295 (0x127), the high half the sum of its running values,
    // 98+196+295 = 589 (0x24d).
    EXPECT_EQ(opened.functions.adler32(1, bytes, 3), 0x024d0127u);
}

TEST(RuntimeLibraryTest, AMissingLibraryOrFunctionIsNamedAndLeavesTheTableUnused) {
    // The first of several missing is named: it is the one to install first.
    auto noLibrary = openFunctionTable<TestFunctions>(
        {{"libc.so.6"}, {"libvorl-no-such-library.so.7"}, {"libz.so.1"}, {"libvorl-other-missing-library.so.2"}});
    ASSERT_TRUE(noLibrary.problem);
    EXPECT_EQ(noLibrary.problem->library, "libvorl-no-such-library.so.7");
    EXPECT_EQ(noLibrary.problem->text().rfind("cannot load libvorl-no-such-library.so.7: ", 0), 0u)
        << noLibrary.problem->text();
    EXPECT_EQ(noLibrary.functions.strlen, nullptr) << "nothing is looked up once a library is missing";

    auto noFunction = openFunctionTable<MissingFunctions>({{"libc.so.6"}, {"libz.so.1"}});
    ASSERT_TRUE(noFunction.problem);
    EXPECT_EQ(noFunction.problem->function, "vorl_function_no_library_has");
    EXPECT_EQ(noFunction.problem->text(), "no function vorl_function_no_library_has");
}

}  // namespace
}  // namespace platform::base
