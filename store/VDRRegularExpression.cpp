// Compiles a pattern with PCRE2 and returns the text of a named group from its first match. The
// constructor either compiles or throws, so matching can rely on having a compiled pattern. The
// define must stand before pcre2.h, because it makes the plain function names mean the 8-bit ones.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "store/VDRRegularExpression.h"

#include <pcre2.h>

#include "platform/base/Exception.h"

struct VDRRegularExpression::Code {
    pcre2_code* code = nullptr;
    // Also runs when the constructor throws after a failed compile; pcre2_code_free does nothing
    // for null.
    ~Code() { pcre2_code_free(code); }
};

VDRRegularExpression::VDRRegularExpression(std::string_view pattern, unsigned options) : _code(std::make_unique<Code>()) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    std::uint32_t flags = (options & CaseInsensitive) ? PCRE2_CASELESS : 0;
    _code->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error, &offset,
                                nullptr);
    if (!_code->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw platform::base::Exception::invalidArgument("bad pattern at " + std::to_string(offset) + ": " +
                                                         reinterpret_cast<const char*>(message));
    }
}

// Defined here, where Code is complete, since unique_ptr needs the full type to delete it.
VDRRegularExpression::~VDRRegularExpression() = default;

std::optional<std::string> VDRRegularExpression::firstMatchOfGroup(std::string_view text,
                                                                   const std::string& group) const {
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(_code->code, nullptr), &pcre2_match_data_free);
    if (!match) return std::nullopt;
    int rc = pcre2_match(_code->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(),
                         nullptr);
    // Negative means no match or a matching error; the caller gets nullopt for both.
    if (rc < 0) return std::nullopt;
    int number = pcre2_substring_number_from_name(_code->code, reinterpret_cast<PCRE2_SPTR>(group.c_str()));
    // rc is the highest group that matched plus one. For (?<a>x)(?<b>y)? on "x" it is 2, so b,
    // number 2, is rejected. An unknown name gives a negative number.
    if (number < 0 || number >= rc) return std::nullopt;
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    PCRE2_SIZE start = ovector[2 * number], end = ovector[2 * number + 1];
    // A group numbered below rc can still be unset: (?<a>x)|(?<b>y) on "y" gives rc 3 with a
    // unset.
    if (start == PCRE2_UNSET || end < start) return std::nullopt;
    return std::string(text.substr(start, end - start));
}
