/*
 * Tests the argument checks and the string helpers. Most check tests run with a recording handler
 * that returns, so control goes on to the exception the check throws itself and both the report
 * and the reason can be compared. One test removes that handler to see the default one raise. The
 * string tests use no fixture and look at the form of UUIDs and contract ids and at Base64 output.
 */
#include "ads/serving/ZT_AssertUtils.h"

#include <gtest/gtest.h>

#include <vector>

#include "ads/serving/ZT_StringUtils.h"
#include "platform/base/AssertionHandler.h"
#include "platform/base/Exception.h"
#include "platform/system/test/TestEnvironment.h"

using platform::base::AssertionHandler;
using platform::base::Exception;

namespace {
// A handler that records the description and returns, so the checks go on.
struct RecordingHandler : AssertionHandler {
    std::vector<std::string> descriptions;
    void handleFailure(const std::string&, const void*, const std::string&, int, const std::string& d) override {
        descriptions.push_back(d);
    }
};

struct ZT_AssertUtilsTest : ::testing::Test {
    tests::TestEnvironment env;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    // GoogleTest builds a new fixture for each test and calls SetUp before its body, so the
    // recorded descriptions start out empty.
    void SetUp() override { AssertionHandler::setCurrent(handler); }

    // The reason of the invalid-argument exception `fn` raises, or "" if none.
    template <typename F>
    std::string reasonOf(F fn) {
        // Only the platform's exceptions are caught; another type leaves this helper and fails the
        // test. A wrong exception name marks a failure, but the reason is still returned because
        // EXPECT does not stop the run.
        try {
            fn();
        } catch (const Exception& e) {
            EXPECT_EQ(e.name(), "NSInvalidArgumentException");
            return e.reason();
        }
        return "";
    }
};
}  // namespace

TEST_F(ZT_AssertUtilsTest, DefaultHandlerRaisesInternalInconsistencyWithTheDescription) {
    // Null takes away the handler set in SetUp, so the default one throws first. Its reason is the
    // description with the closing full stop, and the check's own exception is not reached.
    AssertionHandler::setCurrent(nullptr);
    try {
        ZT_AssertUtils::notNilArgumentWithValueAndName(std::shared_ptr<int>(), "delegate");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
        EXPECT_EQ(e.reason(), "The argument 'delegate' cannot be nil.");
    }
}

TEST_F(ZT_AssertUtilsTest, FailuresReportThenRaiseWithTheirReasons) {
    struct Case {
        const char* what;
        std::function<void()> check;
        const char* description;  // given to the handler
        const char* reason;       // of the invalid-argument exception
    };
    // The expected texts differ in small ways: for a nil argument the description ends with a full
    // stop and the reason does not, while for an empty argument both have it.
    const std::vector<Case> cases = {
        {"nil pointer", [] { ZT_AssertUtils::notNilArgumentWithValueAndName(std::shared_ptr<int>(), "view"); },
         "The argument 'view' cannot be nil.", "The argument 'view' cannot be nil"},
        {"nil text", [] { ZT_AssertUtils::notNilArgumentWithValueAndName(std::optional<std::string>(), "name"); },
         "The argument 'name' cannot be nil.", "The argument 'name' cannot be nil"},
        {"empty check of nil",
         [] { ZT_AssertUtils::notEmptyArgumentWithValueAndName(std::optional<std::string>(), "iu"); },
         "The argument 'iu' cannot be nil.", "The argument 'iu' cannot be nil"},
        {"only spaces", [] { ZT_AssertUtils::notEmptyArgumentWithValueAndName(std::string("   "), "iconURL"); },
         "The argument 'iconURL' cannot be empty.", "The argument 'iconURL' cannot be empty."},
        {"only line ends", [] { ZT_AssertUtils::notEmptyArgumentWithValueAndName(std::string("\n\r\n"), "x"); },
         "The argument 'x' cannot be empty.", "The argument 'x' cannot be empty."},
        {"unicode blanks", [] { ZT_AssertUtils::notEmptyArgumentWithValueAndName(std::string("\xC2\xA0\xE2\x80\xA8"), "x"); },
         "The argument 'x' cannot be empty.", "The argument 'x' cannot be empty."},
        {"false flag", [] { ZT_AssertUtils::notFalseCondition(false, "a > b"); }, "The condition 'a > b' is not met.",
         "The condition 'a > b' must be true"},
        {"nil condition with true flag", [] { ZT_AssertUtils::notFalseCondition(true, nullptr); },
         "The argument 'condition' cannot be nil.", "The argument 'condition' cannot be nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler is shared by the cases in this loop; without clearing it, the second case
        // would find two descriptions and fail the size check.
        handler->descriptions.clear();
        EXPECT_EQ(reasonOf(c.check), c.reason);
        // ASSERT leaves the test on a wrong count, since indexing an empty list on the next line
        // would be undefined behaviour.
        ASSERT_EQ(handler->descriptions.size(), 1u);
        EXPECT_EQ(handler->descriptions[0], c.description);
    }
}

TEST_F(ZT_AssertUtilsTest, PassingChecksAreSilent) {
    int x = 1;
    EXPECT_EQ(reasonOf([&] {
                  ZT_AssertUtils::notNilArgumentWithValueAndName(&x, "x");
                  ZT_AssertUtils::notNilArgumentWithValueAndName(std::make_shared<int>(2), "p");
                  // Text objects are never nil, the empty one included.
                  ZT_AssertUtils::notNilArgumentWithValueAndName(std::string(), "s");
                  ZT_AssertUtils::notNilArgumentWithValueAndName(std::string_view("v"), "v");
                  // Trimming leaves "a", so blanks around real text do not make it empty.
                  ZT_AssertUtils::notEmptyArgumentWithValueAndName(std::string("  a  "), "a");
                  ZT_AssertUtils::notFalseCondition(true, "true");
              }),
              "");
    EXPECT_TRUE(handler->descriptions.empty());
}

TEST_F(ZT_AssertUtilsTest, NilNameIsReportedAndTheCheckGoesOn) {
    int x = 1;
    // The address of x is present, so notNil returns after reporting the null name, and reasonOf
    // gives back "".
    EXPECT_EQ(reasonOf([&] { ZT_AssertUtils::notNilArgumentWithValueAndName(&x, nullptr); }), "");
    EXPECT_EQ(handler->descriptions, std::vector<std::string>{"The argument 'name' cannot be nil."});
}

TEST(ZT_StringUtilsTest, UuidsAndContractIdsAreFreshUpperCaseHex) {
    std::string uuid = ZT_StringUtils::stringWithNewUUID();
    ASSERT_EQ(uuid.size(), 36u);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        // The 36 characters are 32 hex digits in groups of 8, 4, 4, 4 and 12, which puts the four
        // hyphens at indexes 8, 13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(uuid[i], '-');
        else EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(uuid[i])) && !std::islower(uuid[i])) << uuid;
    }
    std::string a = ZT_StringUtils::getDataContractId(), b = ZT_StringUtils::getDataContractId();
    EXPECT_EQ(a.size(), 8u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(ZT_StringUtilsTest, Base64MatchesTheStandardVectors) {
    // The inputs cover every remainder of a division by three: "f" leaves one byte over and gets
    // two padding signs, "fo" leaves two and gets one, "foo" needs none.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                           {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},   {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (auto [in, out] : vectors) {
        std::string s = in;
        EXPECT_EQ(ZT_StringUtils::encodeLength(reinterpret_cast<const std::uint8_t*>(s.data()),
                                               static_cast<std::int32_t>(s.size())),
                  out);
    }
    // Bytes above 0x7F must not be sign-extended, and a zero byte must not end the input. The 24
    // bits split into 63, 63, 56 and 0, which are "/", "/", "4" and "A".
    const std::uint8_t high[] = {0xFF, 0xFE, 0x00};
    EXPECT_EQ(ZT_StringUtils::encodeLength(high, 3), "//4A");
    // A negative length counts as no input and gives empty text, even though the pointer is valid.
    EXPECT_EQ(ZT_StringUtils::encodeLength(high, -5), "");
}
