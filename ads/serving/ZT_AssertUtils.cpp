/*
 * Checks arguments and turns a failed check into a report followed by an exception. The public
 * checks all pass through notNil, which looks at the name as well as the value. A check that fails
 * calls the current assertion handler first and throws only if that handler returns, so a caller
 * never continues past a failed value check.
 */
#include "ads/serving/ZT_AssertUtils.h"

#include "platform/base/AssertionHandler.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"

using platform::base::AssertionHandler;
using platform::base::Exception;
using platform::base::format;

namespace {
// The class object stands in for the receiver of these class methods.
const void* const kReceiver = "ZT_AssertUtils";

// Text made up of whitespace alone counts as empty: three spaces trim to nothing, while "  a  "
// leaves "a".
bool isBlank(const std::string& s) { return platform::base::trimWhitespace(s).empty(); }
}  // namespace

void ZT_AssertUtils::notNil(bool present, const char* name) {
    // A null name is reported but raises nothing here by itself; if the handler returns, a present
    // value still passes.
    if (name == nullptr) {
        AssertionHandler::current().handleFailure("+[ZT_AssertUtils notNilArgumentWithValue:andName:]", kReceiver,
                                                  __FILE__, __LINE__, "The argument 'name' cannot be nil.");
    }
    if (present) return;
    std::string shown = name ? name : "(null)";
    AssertionHandler::current().handleFailure("+[ZT_AssertUtils notNilArgumentWithValue:andName:]", kReceiver,
                                              __FILE__, __LINE__,
                                              format("The argument '%@' cannot be nil.", shown));
    throw Exception::invalidArgument(format("The argument '%@' cannot be nil", shown));
}

void ZT_AssertUtils::notEmptyArgumentWithValueAndName(const std::optional<std::string>& value, const char* name) {
    notNil(value.has_value(), name);
    // An empty optional has already thrown in notNil, so the test only guards the dereference.
    if (value) notEmptyArgumentWithValueAndName(*value, name);
}

void ZT_AssertUtils::notEmptyArgumentWithValueAndName(const std::string& value, const char* name) {
    // A string object is always present, so this call checks just the name.
    notNil(true, name);
    if (!isBlank(value)) return;
    std::string shown = name ? name : "(null)";
    AssertionHandler::current().handleFailure("+[ZT_AssertUtils notEmptyArgumentWithValue:andName:]", kReceiver,
                                              __FILE__, __LINE__,
                                              format("The argument '%@' cannot be empty.", shown));
    throw Exception::invalidArgument(format("The argument '%@' cannot be empty.", shown));
}

void ZT_AssertUtils::notFalseCondition(bool flag, const char* condition) {
    // The text is checked even when the flag is true, so a null condition throws on its own
    // account.
    notNil(condition != nullptr, "condition");
    if (flag || condition == nullptr) return;
    AssertionHandler::current().handleFailure("+[ZT_AssertUtils notFalse:condition:]", kReceiver, __FILE__,
                                              __LINE__, format("The condition '%@' is not met.", condition));
    throw Exception::invalidArgument(format("The condition '%@' must be true", std::string(condition)));
}
