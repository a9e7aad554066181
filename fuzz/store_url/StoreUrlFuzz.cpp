// Any text as a handle URL: the store's matcher agrees with a plain scan of
// the text, and an id it answers is never empty and holds only the id's
// characters.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Strings.h"
#include "store/Vendra.h"

namespace {

bool isWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdChar(char c) { return isWord(c) || c == '.' || c == '-'; }

// The run after the first "key=" (any letter case) that starts a run of at
// least one accepted character.
template <typename Accept>
std::optional<std::string> firstRunAfter(std::string_view text, std::string_view key, Accept accept) {
    for (std::size_t i = 0; i + key.size() < text.size(); ++i) {
        if (!platform::base::equalsIgnoringCase(text.substr(i, key.size()), key)) continue;
        std::size_t start = i + key.size(), end = start;
        while (end < text.size() && accept(text[end])) ++end;
        if (end > start) return std::string(text.substr(start, end - start));
    }
    return std::nullopt;
}

std::optional<std::string> reference(const platform::net::Url& url) {
    auto host = url.host();
    if (!host || platform::base::toLower(*host) != "brevix") return std::nullopt;
    auto id = firstRunAfter(url.relativeString(), "productId=", isIdChar);
    auto type = firstRunAfter(url.relativeString(), "handleType=", isWord);
    if (!id || type != "inapp") return std::nullopt;
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = platform::net::Url::parse(text);
    if (!url) return 0;
    auto id = Vendra::productIdOfHandleUrl(*url);
    if (id != reference(*url)) __builtin_trap();
    if (id) {
        if (id->empty()) __builtin_trap();
        for (char c : *id)
            if (!isIdChar(c)) __builtin_trap();
    }
    return 0;
}
