#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A compiled PCRE2 pattern. Matching is thread-safe: each match has its own
// match data.
class VDRRegularExpression {
public:
    enum Options : unsigned { None = 0, CaseInsensitive = 1 };

    // Raises NSInvalidArgumentException when the pattern does not compile.
    explicit VDRRegularExpression(std::string_view pattern, unsigned options = None);
    ~VDRRegularExpression();
    VDRRegularExpression(const VDRRegularExpression&) = delete;
    VDRRegularExpression& operator=(const VDRRegularExpression&) = delete;

    // The named group of the first match in the text; none when nothing
    // matches or the group took no part.
    std::optional<std::string> firstMatchOfGroup(std::string_view text, const std::string& group) const;

private:
    struct Code;
    std::unique_ptr<Code> _code;
};
